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

class IniFile;

// Input.
void IO_Init();
void IO_End();
void IO_Clear();
void IO_Init_VirtualButtons(IniFile* ini);
void IO_OnKeyDown(int32_t key, int32_t mask);
void IO_OnKeyUp(int32_t key, int32_t mask);
void IO_OnChar(int32_t ch);
void IO_OnButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp(int32_t mask, int32_t x, int32_t y, bool* handled);
void IO_OnWheelDown(int32_t mask, int32_t x, int32_t y, bool* handled);

// Script engine tables.
void Code_Parser_Free();
bool Extension_Prepare();

// Resources, rooms, objects and instances.
// The room area that the view being drawn shows (sprite drawing culls against it).
struct RoomRect
{
    int32_t left, top, right, bottom; // room pixels
};
extern RoomRect RoomDrawRect; // {0, 0, 0, 0}
// The live input state of the keyboard and the mouse devices.
extern uint16_t IO_LastChar;             // last typed character (UTF-16 unit); 0
extern uint16_t IO_KeyboardString[1025]; // typed text, zero-terminated, at most 1,024 units
extern int32_t IO_LastKey;               // last key code; 0
extern int32_t IO_CurrentKey;            // key down now, 0 none
extern int32_t IO_LastButton[5];         // last button of devices 0-4; 0
extern int32_t IO_CurrentButton[5];      // button down now, 0 none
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
