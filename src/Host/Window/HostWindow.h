// The game window, its event queue, message boxes, the open-file dialog,
// cursors, clipboard and the display, behind one narrow interface.
//
// Two back ends: SDL2 when its video layer starts, else a null back end that
// keeps a window record in memory so the whole player runs without a display.
// Both keep one message queue in the Windows form the window procedure
// expects (message number, wParam, lParam); SDL events are translated into it.
// SIGINT and SIGTERM post a quit message in both back ends.
#pragma once

#include <cstdint>
#include <string>

// Message numbers, as the window procedure knows them.
enum : uint32_t
{
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_SIZING = 0x0214,
};

// Virtual key codes the games use, and the other constants of the messages.
enum : uint32_t
{
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    WA_INACTIVE = 0,
    WA_ACTIVE = 1,
    HTCLIENT = 1,
    SC_KEYMENU = 0xF100,
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,
};

// Bit 24 of a key message's lParam: the key is the right-hand one of a pair
// (Shift, Control, Alt), so the window procedure need not guess the side.
constexpr int64_t kKeyRightHand = int64_t(1) << 24;

struct HostMessage
{
    uint32_t message = WM_NULL; // WM_* number
    uint64_t wParam = 0;        // as the message defines it
    int64_t lParam = 0;         // as the message defines it
};

enum HostWindowBackend
{
    HOSTWINDOW_NONE = 0, // not started
    HOSTWINDOW_NULL = 1, // no display: an in-memory window
    HOSTWINDOW_SDL = 2,  // SDL2 video
};

// Window styles the game window can ask for.
enum : uint32_t
{
    HOSTWINDOW_STYLE_POPUP = 1,     // borderless
    HOSTWINDOW_STYLE_RESIZABLE = 2, // sizing frame and maximise box
};

// Start-up and shutdown. Init picks SDL when its video layer starts, else the
// null back end; a back end forced before Init is used as it is.
void HostWindow_ForceBackend(HostWindowBackend backend);
// Makes window creation fail while set, to exercise the path of a window that cannot be made.
void HostWindow_RefuseCreate(bool refuse);
HostWindowBackend HostWindow_Init();
void HostWindow_Quit();
HostWindowBackend HostWindow_Backend();
// True when no one can see the window (null back end, or SDL's offscreen or
// dummy driver): message boxes and dialogs then answer as failed at once.
bool HostWindow_IsHeadless();

// The display.
void HostWindow_GetScreenSize(int32_t* width, int32_t* height);
int32_t HostWindow_GetDesktopBitsPerPixel(); // -1 when it cannot be read
// The desktop's mode is never changed: true when such a mode is listed.
bool HostWindow_SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
// True when the display lists such a mode (each value counts only when above 0); nothing changes.
bool HostWindow_TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
int32_t HostWindow_GetDesktopRefreshRate(); // Hz; -1 when it cannot be read
struct HostDisplayMode
{
    int32_t width = 0, height = 0; // pixels
    int32_t bitsPerPixel = 32;     // a 24-bit mode counts as 32
    int32_t refreshRate = 60;      // Hz
};
// The display's modes, at most `max` of them; the number written.
int32_t HostWindow_GetDisplayModes(HostDisplayMode* out, int32_t max);
// The cursor on the desktop.
void HostWindow_GetGlobalMouse(int32_t* x, int32_t* y);
void HostWindow_SetGlobalMouse(int32_t x, int32_t y);

// The one game window. Create places the client area at (x, y) with the given
// size; false when the window cannot be made.
bool HostWindow_Create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style);
void HostWindow_Destroy();
bool HostWindow_Exists();
void HostWindow_SetTitle(const char* utf8);
void HostWindow_Show();
void HostWindow_Activate();
void HostWindow_SetClientSize(int32_t width, int32_t height);
void HostWindow_GetClientSize(int32_t* width, int32_t* height);
// Size of the frame around the client area (0 each where there is none or it is unknown).
void HostWindow_GetFrameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void HostWindow_SetFullscreen(bool on);
void HostWindow_SetStyle(uint32_t style); // HOSTWINDOW_STYLE_* bits
// Moves the window so its outer top-left corner is at (x, y) on the desktop.
void HostWindow_SetPosition(int32_t x, int32_t y);
void HostWindow_GetPosition(int32_t* x, int32_t* y); // outer top-left corner; either may be null
bool HostWindow_HasFocus();                          // the window has the keyboard focus
// The native window for the graphics layer (SDL_Window*), null without one.
void* HostWindow_NativeHandle();

// Message queue. Peek takes the oldest message, after moving pending system
// events into the queue; false when the queue is empty.
bool HostWindow_PeekMessage(HostMessage* out);
void HostWindow_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam);
void HostWindow_PostQuit(int32_t exitCode);
// Key state in the GetKeyState form: bit 0x80 set while the key is down.
int16_t HostWindow_GetKeyState(uint32_t virtualKey);

// Joysticks in the form the games read them: axes 0..65535 (centre 32768),
// buttons as a bit mask (bit n - 1 for button n), the point-of-view hat in
// degrees x 100 clockwise from up, HOST_JOY_POV_CENTERED when it rests.
constexpr uint32_t HOST_JOY_POV_CENTERED = 65535;
struct HostJoystickState
{
    uint32_t axes[6] = {32768, 32768, 32768, 32768, 32768, 32768}; // x, y, z, r, u, v
    uint32_t buttons = 0;                                          // bit mask
    uint32_t pov = HOST_JOY_POV_CENTERED;                          // degrees x 100
    int32_t axisCount = 0, buttonCount = 0;                        // what the device has
    char name[64] = {};                                            // the device's name
};
// Joystick 0 or 1 (the games' 1 and 2); false when there is no such device.
bool HostWindow_GetJoystick(int32_t index, HostJoystickState* out);
// A signed 16-bit axis value shifted into 0..65535.
uint32_t HostWindow_JoystickAxis(int32_t value);
// A hat's direction bits (1 up, 2 right, 4 down, 8 left) as degrees x 100.
uint32_t HostWindow_JoystickPov(uint32_t hat);

// Key codes and SDL scancodes, both ways (the right-hand bit chooses the side of a modifier).
uint32_t HostWindow_VirtualKeyFromScancode(int32_t scancode, bool* rightHand);
int32_t HostWindow_ScancodeFromVirtualKey(uint32_t virtualKey, bool rightHand); // 0 when none

// Cursors: 0 arrow, 1 none, 2 cross, 3 I-beam, 4 size NE-SW, 5 size N-S, 6 size NW-SE,
// 7 size W-E, 8 up arrow, 9 wait, 10 hand, 11 no, 12 arrow with hourglass, 13 help, 14 size all.
constexpr int kHostCursorCount = 15;
void HostWindow_LoadCursors();
void HostWindow_SetCursor(int32_t index); // an index outside the table hides the cursor
int32_t HostWindow_GetCursor();           // the index last set, -1 before any

// Message boxes.
enum HostMessageBoxKind
{
    HOSTMB_OK = 0,
    HOSTMB_YESNO = 1,
};
enum HostMessageBoxIcon
{
    HOSTMB_ICON_NONE = 0,
    HOSTMB_ICON_INFORMATION = 1,
    HOSTMB_ICON_WARNING = 2,
    HOSTMB_ICON_ERROR = 3,
};
// 1 for OK or Yes, 0 for No, -1 when no box could be shown (headless included).
int HostWindow_MessageBox(const char* title, const char* text, HostMessageBoxKind kind,
                          HostMessageBoxIcon icon);

// Runs a desktop program from an argument vector (never through a shell) and
// collects what it writes; true when it ran and ended with exit code 0.
bool HostWindow_RunCaptured(const char* const argv[], std::string& out);

// Asks for a file to open: a new managed string (memory manager), or null when
// nothing was chosen or no dialog can be shown.
char* HostWindow_OpenFileDialog(const char* title);

// Clipboard (UTF-8). Get returns a new managed string ("" when empty).
char* HostWindow_GetClipboardText();
bool HostWindow_SetClipboardText(const char* utf8);
bool HostWindow_HasClipboardText();

// Dialogs. A box with up to four buttons: the index of the button chosen, or
// -1 when no box can be shown (headless included). An input box edits a text
// in place (at most size - 1 bytes): 1 for OK, 0 for Cancel; headless it
// answers Cancel at once and leaves the text as it was. A masked text shows as
// asterisks.
int HostWindow_ButtonBox(const char* title, const char* text, const char* const labels[], int count);
int HostWindow_InputBox(const char* title, const char* prompt, char* text, int32_t size, bool masked = false);
