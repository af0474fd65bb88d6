#pragma once
#include "Files/Room/Room_Main.h"
#include "Files/Graphics/Graphics.h"
