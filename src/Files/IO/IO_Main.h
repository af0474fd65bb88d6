// The input module: the keyboard and mouse state game code reads, kept in a
// pending copy (written by the window procedure's handlers) and a live copy
// (changed once per step by IO_Start_Frame), the key map, input recording and
// playback, and the virtual buttons of "options.ini".
//
// Key codes are 0-255, buttons 1 left, 2 right, 3 middle, devices 0-4 (0 is
// the system mouse). Anything outside those ranges is ignored by setters and
// reads as 0 or false.
#pragma once

#include <cstdint>

class IniFile;

// One step of the live state, in the order a record stores it.
struct IOLiveState
{
    uint16_t lastChar = 0;              // keyboard_lastchar; 0
    uint16_t keyboardString[1025] = {}; // keyboard_string, UTF-16 units, zero-terminated; empty
    int32_t lastKey = 0;                // keyboard_lastkey, 0-255; 0
    int32_t currentKey = 0;             // keyboard_key, 0 when no key is down; 0
    uint8_t keyDown[256] = {};          // 1 while the key is held
    uint8_t keyReleased[256] = {};      // 1 for a key released during the last step
    uint8_t keyPressed[256] = {};       // 1 for a key pressed during the last step
    int32_t lastButton[5] = {};         // per device; 0
    int32_t currentButton[5] = {};      // per device, 0 none
    uint8_t buttonDown[15] = {};        // [device * 3 + button - 1]
    uint8_t buttonReleased[15] = {};    // same indexing
    uint8_t buttonPressed[15] = {};     // same indexing
    uint8_t wheelUp[5] = {};            // per device, 1 when the wheel moved up in the last step
    uint8_t wheelDown[5] = {};          // per device
    int32_t cursorX = 0, cursorY = 0;   // the desktop cursor, screen pixels
    int32_t mouseX = 0, mouseY = 0;     // client pixels of the last mouse move (negative left/above)
};

constexpr int32_t IO_RECORD_SIZE = 2939; // bytes of one recorded step
// Byte offsets of the fields in a record.
enum : int32_t
{
    IO_REC_LASTCHAR = 0,
    IO_REC_STRING = 2,
    IO_REC_LASTKEY = 2052,
    IO_REC_CURRENTKEY = 2056,
    IO_REC_KEYDOWN = 2060,
    IO_REC_KEYRELEASED = 2316,
    IO_REC_KEYPRESSED = 2572,
    IO_REC_LASTBUTTON = 2828,
    IO_REC_CURRENTBUTTON = 2848,
    IO_REC_BUTTONDOWN = 2868,
    IO_REC_BUTTONRELEASED = 2883,
    IO_REC_BUTTONPRESSED = 2898,
    IO_REC_WHEELUP = 2913,
    IO_REC_WHEELDOWN = 2918,
    IO_REC_CURSOR = 2923,
    IO_REC_MOUSEX = 2931,
    IO_REC_MOUSEY = 2935,
};
// Writes the live state as one record of IO_RECORD_SIZE bytes.
void IO_EncodeRecord(const IOLiveState& live, uint8_t* out);
// Reads one record into `live`; false (and `live` untouched) when a field is out of range.
bool IO_DecodeRecord(const uint8_t* in, IOLiveState* live);

// The live state as game code sees it.
const IOLiveState& IO_Live();

// ---- Accessors ----
int32_t IO_GetLastChar();
void IO_SetLastChar(int32_t value); // the low byte, sign-extended
// keyboard_string as UTF-8, in a buffer that the next call overwrites.
const char* IO_GetKeyboardString();
// At most 1,024 code points of the text, in both copies.
void IO_SetKeyboardString(const char* utf8);
int32_t IO_GetLastKey();
// Lasts until the next input update: the pending last and current key are cleared.
void IO_SetLastKey(int32_t key);
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
void IO_KeyClear(int32_t key);
void IO_ClearKeys();
int32_t IO_GetLastButton(int32_t device);
int32_t IO_GetCurrentButton(int32_t device);
void IO_SetLastButton(int32_t button, int32_t device);
void IO_SetCurrentButton(int32_t button, int32_t device);
bool IO_ButtonDown(int32_t button, int32_t device);
bool IO_ButtonPressed(int32_t button, int32_t device);
bool IO_ButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
void IO_ButtonClear(int32_t button, int32_t device);
// Empties the keyboard string and clears every key and device 0's buttons and wheel, in both copies.
void IO_Clear();
int32_t IO_KeyMapGet(int32_t key); // a code outside 0-255 comes back unchanged
void IO_KeyMapSet(int32_t key, int32_t value);
void IO_KeyMapReset();
// A key press or release made by game code: queued for this program's own
// window procedure, so it arrives as a real key would and never leaves the player.
void IO_InjectKey(int32_t key, bool down);

// ---- Virtual buttons ----
struct IOVirtualButton
{
    int16_t flags = 0;             // bit 0 in use, bit 1 visible; 0
    int16_t index = 0;             // place in the table
    int32_t x = 0, y = 0;          // game pixels
    int32_t right = 0, bottom = 0; // x + w, y + h
    int32_t w = 0, h = 0;          // game pixels
    int32_t u = 0, v = 0;          // texture coordinates, unused
    int32_t key = 0;               // key code it acts as, 0 for a mouse button
    int32_t mouseButton = 0;       // button it acts as when key is 0
};
constexpr int32_t IO_VIRTUAL_BUTTONS = 128;
constexpr int32_t IO_TOUCH_POINTS = 128;
struct IOTouchPoint
{
    int32_t state = 0; // bit 31 marks a touch
    int32_t x = 0, y = 0;
};
// The first free entry (flags 0), or -1.
int32_t IO_VirtualKeyAlloc();
void IO_VirtualKeyDelete(int32_t index);
IOVirtualButton* IO_VirtualKey(int32_t index); // null outside the table
IOTouchPoint* IO_TouchPoint(int32_t index);    // null outside the table
// Fills the table from the "IO_VIRTUAL_BUTTONS" and "IO_BUTTON_%d" sections.
void IO_Init_VirtualButtons(IniFile* ini);
void IO_UpdateVirtualKeys();
// When the login dialog has been answered (OK or cancel), queues its hand-over:
// a finished record whose event (63) gets the map "id", "username", "password"
// and "status" (-1 cancelled, else 1); the dialog state then returns to 0.
void IO_CheckLoginAsync();
void IO_DrawVirtualKeys();

// ---- Life cycle ----
// After the window exists: clears the input, resets the key map and opens the
// recording (or, winning over it, the playback) file when a name is given.
void IO_Init(bool recording, bool playback, const char* fileName);
// Closes the recording or playback file and frees the virtual-button table.
void IO_End();
// The per-step update: pressed and released cleared, then the pending copy
// (or one step of the playback) taken in, then the step recorded.
void IO_Start_Frame();
void IO_Update_Live();
// Program start: every field, the file and the tables as they were.
void IO_Reset();
int32_t IO_StepCount();  // input updates so far
bool IO_IsRecording();   // a recording file is open
bool IO_IsPlayingBack(); // playback is on (with or without a file left to read)

// ---- Window-procedure handlers (pending copy) ----
void IO_OnKeyDown(int32_t key, int32_t mask);
void IO_OnKeyUp(int32_t key, int32_t mask);
void IO_OnChar(int32_t ch);
void IO_OnButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp(int32_t mask, int32_t x, int32_t y, bool* handled);
void IO_OnWheelDown(int32_t mask, int32_t x, int32_t y, bool* handled);
void IO_OnMouseMove(int32_t x, int32_t y);
