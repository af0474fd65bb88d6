// Surfaces: off-screen drawing targets that game code creates, draws into and draws with.
#include "Files/Graphics/Graphics_Local.h"

void GR_Surface_FreeAll() {}
