// Calls of the start-up, the shutdown and the game-file passes into modules
// that are not built yet. Each stands here, with an empty or minimal body,
// until its module lands; that module then declares it in its own header and
// takes its line out of here and out of Trundor_Pending.cpp.
#pragma once

// The resource modules that start-up and shutdown call.
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_World.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine.h"

#include <cstdint>

// Script engine tables.
void Code_Parser_Free();
