// A base header that reaches up into the game world.
#pragma once

#include "Platform/Memory.h"
#include "Files/Room/Room_Main.h"
