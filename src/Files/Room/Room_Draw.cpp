#include "Files/Room/Room_Main.h"

// Drawing waits for the room drawing; a room runs without being drawn.
void Room_Draw() {}
void Room_AdjustWindow() {}
