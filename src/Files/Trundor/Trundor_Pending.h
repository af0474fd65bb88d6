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
bool Extension_Prepare();

// Resources, rooms, objects and instances.
void Motion_GridFreeAll();

// Included files and high scores.
bool DataFile_Prepare();
void DataFile_RemoveAll();
void Highscore_Init();
void Highscore_LoadFile();
void Highscore_SaveFile();

// Extension functions (none until extension packages load).
bool Extension_FindByName(const char* name, int32_t* id);
int32_t Extension_ArgCount(int32_t id); // -100 when no function has the id
// Their calls reach the machine and the tree interpreter through g_VMExtensionHook (VM.h).

// The debugger window and the error dialog.
bool DebugForm_Exists();
void DebugForm_Update();
// Shows an error; true when the player chose Abort. Headless it answers Ignore.
bool ShowErrorDialog(const char* text, bool mayContinue);

// The debugger window: lets it see a message first (debug mode only); true when it took it.
bool Debug_PreTranslateMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// The modeless login dialog: true when it took the message.
bool Dialog_LoginTakesMessage(uint32_t message, uint64_t wParam, int64_t lParam);
