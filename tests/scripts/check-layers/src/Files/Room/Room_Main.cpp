#include "Files/Room/Room_Main.h"
#include "Room_Local.h"
#include "Files/Sprite/Sprite_Main.h"
#include <vector>
