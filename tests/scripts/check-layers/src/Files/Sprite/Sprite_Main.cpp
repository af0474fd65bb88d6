#include "Files/Sprite/Sprite_Main.h"

#include "Files/Room/Room_Main.h"
  #  include "Files/Room/Room_Local.h"
