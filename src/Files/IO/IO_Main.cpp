// The input module's state, its accessors, the window-procedure handlers that
// write the pending copy, and the per-step update that makes the live copy.
#include "Files/IO/IO_Local.h"

#include "Files/Base/Base_UTF8.h"
#include "Files/Graphics/Graphics.h"
#include "Host/Window/HostWindow.h"

#include <cstring>

// Collects keyboard, mouse and text input in two copies and moves it from one to the other once
// per step. The window handlers write only the pending copy, and the query functions read only the
// live one, so answers don't shift when a message arrives mid-step. IO_Start_Frame clears the live
// press and release flags, then fills the live copy from a playback file or from the pending copy,
// and last writes a record if recording. Setters that must outlast the next update therefore
// change both copies.
IOState g_IO;

// The key map has no initial values of its own in the struct, so a fresh state, including the one
// IO_Reset assigns, gets the identity map here.
IOState::IOState()
{
    for (int32_t k = 0; k < 256; ++k) keyMap[k] = k;
}

namespace
{
// Both references stay valid across IO_Reset, because assigning to g_IO replaces its contents and
// not its address.
IOLiveState& L = g_IO.live;
IOPendingState& P = g_IO.pending;

bool KeyInRange(int32_t key)
{
    return key >= 0 && key <= 255;
}
bool DeviceInRange(int32_t device)
{
    return device >= 0 && device <= 4;
}
bool ButtonInRange(int32_t button)
{
    return button >= 1 && button <= 3;
}
// Index of (button, device) in the live button arrays, -1 outside.
int32_t ButtonSlot(int32_t button, int32_t device)
{
    // Three slots per device: button 2 of device 1 is 1 * 3 + 2 - 1 = 4, and the highest slot is
    // 14.
    return ButtonInRange(button) && DeviceInRange(device) ? device * 3 + button - 1 : -1;
}

// Lets values set in the live copy before the first update survive it; otherwise the empty pending
// copy would overwrite them. The mouse position is not carried over.
void CopyLiveIntoPending()
{
    P.lastChar = static_cast<uint8_t>(L.lastChar & 0xFF);
    std::memcpy(P.keyboardString, L.keyboardString, sizeof P.keyboardString);
    P.keyboardString[1024] = 0;
    P.stringLength = 0;
    while (P.keyboardString[P.stringLength] != 0) ++P.stringLength;
    P.lastKey = L.lastKey;
    P.currentKey = L.currentKey;
    std::memcpy(P.keyDown, L.keyDown, 256);
    std::memcpy(P.keyPressed, L.keyPressed, 256);
    std::memcpy(P.keyReleased, L.keyReleased, 256);
    P.lastButton = L.lastButton[0];
    P.currentButton = L.currentButton[0];
    // Device 0 owns the first three live slots, so three bytes are enough.
    std::memcpy(P.buttonDown, L.buttonDown, 3);
    std::memcpy(P.buttonPressed, L.buttonPressed, 3);
    std::memcpy(P.buttonReleased, L.buttonReleased, 3);
    P.wheelUp = L.wheelUp[0];
    P.wheelDown = L.wheelDown[0];
}

// The key the window named, through the key map; -1 when it maps outside the tables.
int32_t MappedKey(int32_t key)
{
    if (!KeyInRange(key)) return -1;
    // IO_KeyMapSet stores values unchecked, so the mapped result needs its own range test before
    // it can index the tables.
    int32_t k = g_IO.keyMap[key];
    return KeyInRange(k) ? k : -1;
}
} // namespace

void IO_PublishPointer()
{
    GR_DevicePositions[0][0] = L.mouseX;
    GR_DevicePositions[0][1] = L.mouseY;
}

const IOLiveState& IO_Live()
{
    return g_IO.live;
}

// ---- accessors ----
int32_t IO_GetLastChar()
{
    return L.lastChar;
}

void IO_SetLastChar(int32_t value)
{
    // The low byte is sign-extended: 0x41 stays 0x0041, while 0xE9 becomes 0xFFE9. Only the live
    // copy changes, and the next update replaces its low byte.
    L.lastChar = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(value & 0xFF)));
}

// The result points into one shared buffer that the next call overwrites, so callers must copy
// text they want to keep.
const char* IO_GetKeyboardString()
{
    // 1,024 units of at most three bytes each fit the buffer with its terminator.
    char* cursor = g_IO.text;
    for (int32_t k = 0; k < 1024 && L.keyboardString[k] != 0; ++k)
        UTF8_EncodeChar(&cursor, L.keyboardString[k]);
    *cursor = 0;
    return g_IO.text;
}

void IO_SetKeyboardString(const char* utf8)
{
    const char* p = utf8 ? utf8 : "";
    int32_t k = 0;
    while (*p != 0 && k < 1024)
    {
        // A character cut off by the text's end stops the copy.
        const size_t left = std::strlen(p);
        const unsigned char lead = static_cast<unsigned char>(*p);
        // The lead byte tells the length: 0x41 needs 1 byte, 0xC3 needs 2 and 0xE2 needs 3.
        // Checking it before decoding keeps the decoder from running past the terminator.
        const size_t need = lead < 0x80 ? 1 : (lead & 0xE0) == 0xE0 ? 3 : 2;
        if (need > left) break;
        L.keyboardString[k++] = UTF8_DecodeChar(&p);
    }
    L.keyboardString[k] = 0;
    // Without this copy the next update would bring the old text back, and later typing would
    // continue from the old length.
    std::memcpy(P.keyboardString, L.keyboardString, sizeof P.keyboardString);
    P.stringLength = k;
}

int32_t IO_GetLastKey()
{
    return L.lastKey;
}

void IO_SetLastKey(int32_t key)
{
    if (!KeyInRange(key)) return;
    L.lastKey = key;
    // With the pending values at 0, the next update resets both live keys unless a key message
    // arrives first.
    P.lastKey = 0;
    P.currentKey = 0;
}

int32_t IO_GetCurrentKey()
{
    return L.currentKey;
}

void IO_SetCurrentKey(int32_t key)
{
    // Reaches only the live copy, so the value lasts until the next update.
    if (KeyInRange(key)) L.currentKey = key;
}

bool IO_KeyDown(int32_t key)
{
    return KeyInRange(key) && L.keyDown[key] != 0;
}
bool IO_KeyPressed(int32_t key)
{
    return KeyInRange(key) && L.keyPressed[key] != 0;
}
bool IO_KeyReleased(int32_t key)
{
    return KeyInRange(key) && L.keyReleased[key] != 0;
}

// Clearing the live copy alone would let a held key return at the next update. With the pending
// down flag gone, a further key-down message counts as a new press.
void IO_KeyClear(int32_t key)
{
    if (!KeyInRange(key)) return;
    L.keyDown[key] = L.keyPressed[key] = L.keyReleased[key] = 0;
    P.keyDown[key] = P.keyPressed[key] = P.keyReleased[key] = 0;
}

void IO_ClearKeys()
{
    L.lastKey = L.currentKey = 0;
    L.lastChar = 0;
    P.lastKey = P.currentKey = 0;
    P.lastChar = 0;
    std::memset(L.keyDown, 0, 256);
    std::memset(L.keyPressed, 0, 256);
    std::memset(L.keyReleased, 0, 256);
    std::memset(P.keyDown, 0, 256);
    std::memset(P.keyPressed, 0, 256);
    std::memset(P.keyReleased, 0, 256);
}

int32_t IO_GetLastButton(int32_t device)
{
    return DeviceInRange(device) ? L.lastButton[device] : 0;
}
int32_t IO_GetCurrentButton(int32_t device)
{
    return DeviceInRange(device) ? L.currentButton[device] : 0;
}

// Button 0 stands for "none" here, so a script can clear the value.
void IO_SetLastButton(int32_t button, int32_t device)
{
    if ((button == 0 || ButtonInRange(button)) && DeviceInRange(device)) L.lastButton[device] = button;
}
void IO_SetCurrentButton(int32_t button, int32_t device)
{
    if ((button == 0 || ButtonInRange(button)) && DeviceInRange(device)) L.currentButton[device] = button;
}

bool IO_ButtonDown(int32_t button, int32_t device)
{
    int32_t s = ButtonSlot(button, device);
    return s >= 0 && L.buttonDown[s] != 0;
}
bool IO_ButtonPressed(int32_t button, int32_t device)
{
    int32_t s = ButtonSlot(button, device);
    return s >= 0 && L.buttonPressed[s] != 0;
}
bool IO_ButtonReleased(int32_t button, int32_t device)
{
    int32_t s = ButtonSlot(button, device);
    return s >= 0 && L.buttonReleased[s] != 0;
}
bool IO_WheelUp(int32_t device)
{
    return DeviceInRange(device) && L.wheelUp[device] != 0;
}
bool IO_WheelDown(int32_t device)
{
    return DeviceInRange(device) && L.wheelDown[device] != 0;
}

void IO_ButtonClear(int32_t button, int32_t device)
{
    int32_t s = ButtonSlot(button, device);
    if (s < 0) return;
    L.buttonDown[s] = L.buttonPressed[s] = L.buttonReleased[s] = 0;
    // The pending copy covers device 0 only, where the slots are 0 to 2.
    if (device == 0) P.buttonDown[s] = P.buttonPressed[s] = P.buttonReleased[s] = 0;
}

// Resets text, keys and device 0 in both copies. Devices 1 to 4, the mouse position and the key
// map are left as they are.
void IO_Clear()
{
    L.keyboardString[0] = 0;
    P.keyboardString[0] = 0;
    P.stringLength = 0;
    IO_ClearKeys();
    L.lastButton[0] = L.currentButton[0] = 0;
    P.lastButton = P.currentButton = 0;
    for (int32_t b = 0; b < 3; ++b)
    {
        L.buttonDown[b] = L.buttonPressed[b] = L.buttonReleased[b] = 0;
        P.buttonDown[b] = P.buttonPressed[b] = P.buttonReleased[b] = 0;
    }
    L.wheelUp[0] = L.wheelDown[0] = 0;
    P.wheelUp = P.wheelDown = 0;
}

int32_t IO_KeyMapGet(int32_t key)
{
    return KeyInRange(key) ? g_IO.keyMap[key] : key;
}

void IO_KeyMapSet(int32_t key, int32_t value)
{
    // A value outside 0 to 255 is accepted and in effect mutes the key, because MappedKey then
    // returns -1.
    if (KeyInRange(key)) g_IO.keyMap[key] = value;
}

void IO_KeyMapReset()
{
    for (int32_t k = 0; k < 256; ++k) g_IO.keyMap[k] = k;
}

// Posts a window message instead of touching the state, so an injected key takes the same route as
// a real one.
void IO_InjectKey(int32_t key, bool down)
{
    if (!KeyInRange(key)) return;
    int64_t lParam = 1;
    uint32_t vk = static_cast<uint32_t>(key);
    // A sided modifier travels as the generic key with the right-hand bit, as the window sends it.
    if (vk >= VK_LSHIFT && vk <= VK_RMENU)
    {
        if (vk & 1) lParam |= kKeyRightHand;
        // Left and right codes come in pairs, the odd one being the right: VK_RMENU is 0xA5, and
        // 0x10 + 5 / 2 = 0x12, which is VK_MENU.
        vk = VK_SHIFT + (vk - VK_LSHIFT) / 2;
    }
    // A key-up message carries bits 30 and 31, previously down and now released. The 64-bit
    // operand keeps the shift within range.
    if (!down) lParam |= int64_t(3) << 30;
    HostWindow_PostMessage(down ? WM_KEYDOWN : WM_KEYUP, vk, lParam);
}

// ---- life cycle ----
void IO_Init(bool recording, bool playback, const char* fileName)
{
    IO_EnsureVirtualButtons();
    for (IOTouchPoint& t : g_IO.touches) t = IOTouchPoint();
    IO_Clear();
    IO_KeyMapReset();
    IO_OpenFile(recording, playback, fileName);
}

void IO_End()
{
    IO_CloseFile();
    IO_FreeVirtualButtons();
}

void IO_Reset()
{
    // Must come before the assignment, which would overwrite the file and button-table pointers
    // that IO_End still needs.
    IO_End();
    g_IO = IOState();
}

int32_t IO_StepCount()
{
    return g_IO.steps;
}
bool IO_IsRecording()
{
    return g_IO.recording && g_IO.file != nullptr;
}
bool IO_IsPlayingBack()
{
    return g_IO.playback;
}

void IO_Start_Frame()
{
    ++g_IO.steps;
    std::memset(L.keyPressed, 0, 256);
    std::memset(L.keyReleased, 0, 256);
    // Fifteen bytes are three buttons for each of five devices. These flags last one step, while
    // the down flags persist.
    std::memset(L.buttonPressed, 0, 15);
    std::memset(L.buttonReleased, 0, 15);
    std::memset(L.wheelUp, 0, 5);
    std::memset(L.wheelDown, 0, 5);
    if (g_IO.playback)
        IO_ReadPlayback();
    else
    {
        IO_Update_Live();
        IO_UpdateVirtualKeys();
        IO_CheckLoginAsync();
    }
    // Comes last, when the live state of this step is complete.
    if (g_IO.recording) IO_WriteRecord();
}

void IO_Update_Live()
{
    if (g_IO.firstUpdate)
    {
        g_IO.firstUpdate = false;
        CopyLiveIntoPending();
    }
    HostWindow_GetGlobalMouse(&L.cursorX, &L.cursorY);
    // The high byte stays as IO_SetLastChar left it; only the low byte follows the window.
    L.lastChar = static_cast<uint16_t>((L.lastChar & 0xFF00) | P.lastChar);
    std::memcpy(L.keyboardString, P.keyboardString, sizeof L.keyboardString);
    L.mouseX = P.mouseX;
    L.mouseY = P.mouseY;
    IO_PublishPointer();
    std::memcpy(L.keyDown, P.keyDown, 256);
    L.currentKey = P.currentKey;
    L.lastKey = P.lastKey;
    for (int32_t k = 0; k < 256; ++k)
    {
        // Flags are added, not copied, so one already set in the live copy isn't wiped by a
        // pending 0.
        if (P.keyPressed[k]) L.keyPressed[k] = 1;
        if (P.keyReleased[k]) L.keyReleased[k] = 1;
    }
    L.currentButton[0] = P.currentButton;
    L.lastButton[0] = P.lastButton;
    for (int32_t b = 0; b < 3; ++b)
    {
        L.buttonDown[b] = P.buttonDown[b];
        if (P.buttonPressed[b]) L.buttonPressed[b] = 1;
        if (P.buttonReleased[b]) L.buttonReleased[b] = 1;
    }
    L.wheelUp[0] = P.wheelUp;
    L.wheelDown[0] = P.wheelDown;
    // Once handed over, the press and release flags are cleared so that each is reported by a
    // single update. The pending down flags stay, since the key may still be held.
    std::memset(P.keyPressed, 0, 256);
    std::memset(P.keyReleased, 0, 256);
    std::memset(P.buttonPressed, 0, 3);
    std::memset(P.buttonReleased, 0, 3);
    P.wheelUp = P.wheelDown = 0;
}

// ---- window-procedure handlers ----
void IO_OnKeyDown(int32_t key, int32_t)
{
    int32_t k = MappedKey(key);
    if (k < 0) return;
    P.lastKey = k;
    P.currentKey = k;
    // Repeated key-down messages of a held key find the down flag set and make no further press.
    if (!P.keyDown[k]) P.keyPressed[k] = 1;
    P.keyDown[k] = 1;
}

void IO_OnKeyUp(int32_t key, int32_t)
{
    int32_t k = MappedKey(key);
    if (k < 0) return;
    // Only the most recent key clears the current one: press A, press B, release A, and B stays
    // current.
    if (k == P.currentKey) P.currentKey = 0;
    // A press not yet taken by an update stays: a tap between two steps is
    // pressed and released in the next one.
    P.keyDown[k] = 0;
    P.keyReleased[k] = 1;
}

void IO_OnChar(int32_t ch)
{
    P.lastChar = static_cast<uint8_t>(ch & 0xFF);
    if (P.stringLength >= 1023)
    {
        // A full buffer restarts with its last unit. At 1,023 units, typing x leaves the former
        // last unit followed by x, length 2.
        P.keyboardString[0] = P.keyboardString[P.stringLength - 1];
        P.keyboardString[1] = 0;
        P.stringLength = 1;
    }
    // Backspace, code 8, removes one unit. On empty text it falls through to the control-character
    // test below and changes nothing but lastChar.
    if (ch == 8 && P.stringLength > 0)
    {
        P.keyboardString[--P.stringLength] = 0;
        return;
    }
    if (ch < 32) return;
    P.keyboardString[P.stringLength++] = static_cast<uint16_t>(ch);
    P.keyboardString[P.stringLength] = 0;
}

void IO_OnButtonDown(int32_t button, int32_t, int32_t)
{
    if (!ButtonInRange(button)) return;
    P.lastButton = button;
    P.currentButton = button;
    if (!P.buttonDown[button - 1]) P.buttonPressed[button - 1] = 1;
    P.buttonDown[button - 1] = 1;
}

void IO_OnButtonUp(int32_t button, int32_t, int32_t)
{
    if (!ButtonInRange(button)) return;
    // Cleared whichever button was released, unlike keys, where the released one must be the
    // current one.
    P.currentButton = 0;
    P.buttonDown[button - 1] = 0; // a pending press stays, as for keys
    P.buttonReleased[button - 1] = 1;
}

void IO_OnWheelUp(int32_t, int32_t, int32_t, bool* handled)
{
    // A flag, not a count: several wheel steps between two updates appear as one.
    P.wheelUp = 1;
    if (handled) *handled = true;
}

void IO_OnWheelDown(int32_t, int32_t, int32_t, bool* handled)
{
    P.wheelDown = 1;
    if (handled) *handled = true;
}

void IO_OnMouseMove(int32_t x, int32_t y)
{
    // Held here until the next update moves it to the live copy and publishes it as the pointer.
    P.mouseX = x;
    P.mouseY = y;
}
