// The window layer's common part: start-up picks a back end (a table of
// functions, see HostWindow_Local.h), and the message queue, key state,
// window record and cursor index live here for both back ends.
#include "Host/Window/HostWindow_Local.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <csignal>
#include <cstring>

// Forwards window, display and input calls to the driver table chosen at start-up, and holds the
// state both drivers share in this one record. HostWindow_Init must run before a window is made,
// and HostWindow_Quit puts the null driver back. Messages join the back of one queue;
// HostWindow_PeekMessage pumps the driver, takes the front message and updates the key table from
// it. Key state therefore follows the messages read so far, not those still waiting.
WindowState g_HostWindow;

namespace
{
WindowState& s_W = g_HostWindow;
// Outer top-left corner as last placed (creation or a move); the window is only moved through here.
int32_t s_OuterX = 0, s_OuterY = 0;
// Written by the handler and cleared by PumpSystemEvents, hence the volatile sig_atomic_t. Several
// signals between two pumps merge into one quit message.
volatile sig_atomic_t s_SignalQuit = 0;
bool s_SignalsInstalled = false;

void OnQuitSignal(int)
{
    // Only the flag is set here: pushing onto the queue may allocate, which is not allowed inside
    // a signal handler.
    s_SignalQuit = 1;
}

// The null back end and SDL before it has its own handlers: a signal becomes a quit message.
void InstallSignalHandlers()
{
    // The handlers stay in place after HostWindow_Quit, so a second start-up has nothing to
    // install.
    if (s_SignalsInstalled) return;
    s_SignalsInstalled = true;
    for (int sig : {SIGINT, SIGTERM})
    {
        struct sigaction old = {};
        // A null new action only reads the current one. A signal that is being ignored is not
        // SIG_DFL either, so it stays ignored.
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_DFL) continue; // someone else handles it
        struct sigaction sa = {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

void PumpSystemEvents()
{
    if (s_SignalQuit)
    {
        // Cleared before posting, so a signal that arrives during the post is kept for the next
        // pump.
        s_SignalQuit = 0;
        HostWindow_Post(WM_QUIT, 0, 0);
    }
    s_W.driver->PumpEvents();
}

void TrackKeyState(const HostMessage& m)
{
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    // The low byte keeps the index within 0..255, the range HostWindow_GetKeyState accepts.
    uint32_t vk = static_cast<uint32_t>(m.wParam & 0xFF);
    bool right = (m.lParam & kKeyRightHand) != 0;
    uint32_t side = 0;
    if (vk == VK_SHIFT)
        side = right ? VK_RSHIFT : VK_LSHIFT;
    else if (vk == VK_CONTROL)
        side = right ? VK_RCONTROL : VK_LCONTROL;
    else if (vk == VK_MENU)
        side = right ? VK_RMENU : VK_LMENU;
    if (side)
    {
        // With both Shift keys down, releasing the right one clears 0xA1 but leaves 0xA0 set, so
        // VK_SHIFT still reads as down.
        s_W.keyDown[side] = down;
        // The generic key is down while either side is.
        uint32_t a = side & ~1u, b = side | 1u;
        s_W.keyDown[vk] = s_W.keyDown[a] || s_W.keyDown[b];
    }
    else
        s_W.keyDown[vk] = down;
}
} // namespace

void HostWindow_Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    s_W.queue.push_back(HostMessage{message, wParam, lParam});
}

void HostWindow_ForceBackend(HostWindowBackend backend)
{
    // Read only by a HostWindow_Init that starts from HOSTWINDOW_NONE; a back end already running
    // is not switched.
    s_W.forced = backend;
}

void HostWindow_RefuseCreate(bool refuse)
{
    s_W.refuseCreate = refuse;
}

HostWindowBackend HostWindow_Init()
{
    if (s_W.backend != HOSTWINDOW_NONE) return s_W.backend;
    InstallSignalHandlers();
    // A forced null back end skips SDL's Start altogether. Any other setting tries SDL and falls
    // back to null when it does not start.
    if (s_W.forced != HOSTWINDOW_NULL && HostWindow_SdlDriver.Start())
    {
        s_W.driver = &HostWindow_SdlDriver;
        s_W.backend = HOSTWINDOW_SDL;
    }
    else
    {
        s_W.driver = &HostWindow_NullDriver;
        s_W.backend = HOSTWINDOW_NULL;
    }
    return s_W.backend;
}

void HostWindow_Quit()
{
    // The window goes first, while the driver that made it is still running and selected.
    HostWindow_Destroy();
    s_W.driver->Stop();
    s_W.driver = &HostWindow_NullDriver;
    s_W.cursor = -1;
    s_W.queue.clear();
    std::memset(s_W.keyDown, 0, sizeof s_W.keyDown);
    s_W.backend = HOSTWINDOW_NONE;
}

HostWindowBackend HostWindow_Backend()
{
    return s_W.backend;
}

bool HostWindow_IsHeadless()
{
    // Also true before HostWindow_Init and after HostWindow_Quit, when the back end is
    // HOSTWINDOW_NONE.
    return s_W.backend != HOSTWINDOW_SDL || s_W.driver->IsHeadless();
}

// ---- the display ----
void HostWindow_GetScreenSize(int32_t* width, int32_t* height)
{
    HostDisplayMode m;
    int32_t w = 1024, h = 768; // the null back end's screen
    if (s_W.driver->GetDesktopMode(&m)) w = m.width, h = m.height;
    if (width) *width = w;
    if (height) *height = h;
}

int32_t HostWindow_GetDesktopBitsPerPixel()
{
    HostDisplayMode m;
    return s_W.driver->GetDesktopMode(&m) ? m.bitsPerPixel : -1;
}

int32_t HostWindow_GetDesktopRefreshRate()
{
    HostDisplayMode m;
    if (!s_W.driver->GetDesktopMode(&m)) return -1;
    // A readable mode with no known rate counts as 60 Hz; -1 is kept for a mode that cannot be
    // read.
    return m.refreshRate > 0 ? m.refreshRate : 60;
}

bool HostWindow_SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel)
{
    // The desktop's mode is the desktop's: a listed mode counts as set, and nothing changes.
    return HostWindow_TestDisplayMode(width, height, frequency, bitsPerPixel);
}

int32_t HostWindow_GetDisplayModes(HostDisplayMode* out, int32_t max)
{
    int32_t n = s_W.driver->GetDisplayModes(out, max);
    if (n == 0 && max > 0)
    {
        // A display that lists nothing has its desktop mode only.
        int32_t w = 0, h = 0;
        HostWindow_GetScreenSize(&w, &h);
        int32_t bpp = HostWindow_GetDesktopBitsPerPixel();
        // An unreadable depth (-1) or 24 becomes 32, while 16 stays 16. The rate is given as 60
        // whatever the desktop reports.
        out[n++] = HostDisplayMode{w, h, bpp == 24 || bpp < 0 ? 32 : bpp, 60};
    }
    return n;
}

bool HostWindow_TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel)
{
    // Only the first 256 modes are compared. A value of 0 or less matches anything, so 800, 600,
    // 0, 0 accepts any 800 x 600 mode.
    HostDisplayMode modes[256];
    int32_t n = HostWindow_GetDisplayModes(modes, 256);
    for (int32_t i = 0; i < n; ++i)
        if ((width <= 0 || modes[i].width == width) && (height <= 0 || modes[i].height == height) &&
            (frequency <= 0 || modes[i].refreshRate == frequency) &&
            (bitsPerPixel <= 0 || modes[i].bitsPerPixel == bitsPerPixel))
            return true;
    return false;
}

void HostWindow_GetGlobalMouse(int32_t* x, int32_t* y)
{
    int32_t gx = 0, gy = 0;
    s_W.driver->GetGlobalMouse(&gx, &gy);
    if (x) *x = gx;
    if (y) *y = gy;
}

void HostWindow_SetGlobalMouse(int32_t x, int32_t y)
{
    s_W.driver->SetGlobalMouse(x, y);
}

// ---- the window ----
bool HostWindow_Create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style)
{
    // An existing window counts as success and keeps its size and style; the arguments are
    // ignored.
    if (s_W.exists) return true;
    if (s_W.refuseCreate)
    {
        g_pConsole->Output("Window creation failed: refused\n");
        return false;
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (!s_W.driver->CreateWindow(x, y, width, height, style)) return false;
    s_W.exists = true;
    s_W.clientW = width;
    s_W.clientH = height;
    int32_t l = 0, t = 0, r = 0, b = 0;
    HostWindow_GetFrameSize(&l, &t, &r, &b);
    // The caller gives the client corner, but the record holds the outer one: client (100, 100)
    // with a frame of 4 left and 30 top gives (96, 70).
    s_OuterX = x - l;
    s_OuterY = y - t;
    return true;
}

void HostWindow_Destroy()
{
    if (!s_W.exists) return;
    s_W.driver->DestroyWindow();
    s_W.exists = false;
    // The next window must not inherit the fullscreen flag of this one.
    s_W.fullscreen = false;
}

bool HostWindow_Exists()
{
    return s_W.exists;
}

void HostWindow_SetTitle(const char* utf8)
{
    s_W.title = utf8 ? utf8 : "";
    s_W.driver->SetTitle(s_W.title.c_str());
}

void HostWindow_Show()
{
    s_W.driver->Show();
}

void HostWindow_Activate()
{
    s_W.driver->Activate();
}

void HostWindow_SetClientSize(int32_t width, int32_t height)
{
    if (!s_W.exists) return;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    // The record takes the size asked for, after the clamp to 1, and HostWindow_GetClientSize
    // answers from it without asking the driver.
    s_W.clientW = width;
    s_W.clientH = height;
    s_W.driver->SetClientSize(width, height);
}

void HostWindow_GetClientSize(int32_t* width, int32_t* height)
{
    if (width) *width = s_W.exists ? s_W.clientW : 0;
    if (height) *height = s_W.exists ? s_W.clientH : 0;
}

void HostWindow_GetFrameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    int32_t l = 0, t = 0, r = 0, b = 0;
    s_W.driver->GetFrameSize(&l, &t, &r, &b);
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}

void HostWindow_SetFullscreen(bool on)
{
    s_W.fullscreen = on;
    s_W.driver->SetFullscreen(on);
}

void HostWindow_SetStyle(uint32_t style)
{
    if (s_W.exists) s_W.driver->SetStyle(style);
}

void HostWindow_SetPosition(int32_t x, int32_t y)
{
    s_OuterX = x;
    s_OuterY = y;
    s_W.driver->SetPosition(x, y);
}

void HostWindow_GetPosition(int32_t* x, int32_t* y)
{
    if (x) *x = s_OuterX;
    if (y) *y = s_OuterY;
}

bool HostWindow_HasFocus()
{
    return s_W.exists && s_W.driver->HasFocus();
}

void* HostWindow_NativeHandle()
{
    return s_W.driver->NativeHandle();
}

// ---- the message queue ----
bool HostWindow_PeekMessage(HostMessage* out)
{
    PumpSystemEvents();
    if (s_W.queue.empty()) return false;
    *out = s_W.queue.front();
    s_W.queue.pop_front();
    // Tracked on removal, so a key whose release is still queued reads as down while the caller
    // handles an earlier message.
    TrackKeyState(*out);
    return true;
}

void HostWindow_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    HostWindow_Post(message, wParam, lParam);
}

void HostWindow_PostQuit(int32_t exitCode)
{
    // Going through uint32_t stops sign extension: exit code -1 is posted as 0xFFFFFFFF, not as 64
    // set bits.
    HostWindow_Post(WM_QUIT, static_cast<uint32_t>(exitCode), 0);
}

int16_t HostWindow_GetKeyState(uint32_t virtualKey)
{
    if (virtualKey > 255) return 0;
    // As an int16_t, 0xFF80 is -128, so a test for a negative value succeeds as well as a test of
    // bit 0x80.
    return s_W.keyDown[virtualKey] ? static_cast<int16_t>(0xFF80) : 0;
}

// ---- cursors, message boxes, clipboard ----
void HostWindow_LoadCursors()
{
    s_W.driver->LoadCursors();
}

void HostWindow_SetCursor(int32_t index)
{
    bool inTable = index >= 0 && index < kHostCursorCount;
    // An index outside the table is stored as 1, the empty cursor, so after setting 20
    // HostWindow_GetCursor returns 1.
    s_W.cursor = inTable ? index : 1;
    s_W.driver->ShowCursor(s_W.cursor, inTable && index != 1);
}

int32_t HostWindow_GetCursor()
{
    return s_W.cursor;
}

int HostWindow_MessageBox(const char* title, const char* text, HostMessageBoxKind kind,
                          HostMessageBoxIcon icon)
{
    // Answered before the driver is called, so a headless run cannot block on a box that no one
    // can close.
    if (HostWindow_IsHeadless()) return -1;
    return s_W.driver->MessageBox(title, text, kind, icon);
}

char* HostWindow_GetClipboardText()
{
    char* t = s_W.driver->GetClipboardText();
    // The empty result is a fresh copy rather than a literal, because the caller owns and releases
    // what it gets.
    return t ? t : VL_STRDUP("");
}

bool HostWindow_SetClipboardText(const char* utf8)
{
    return s_W.driver->SetClipboardText(utf8);
}

bool HostWindow_HasClipboardText()
{
    return s_W.driver->HasClipboardText();
}

// ---- joysticks ----
bool HostWindow_GetJoystick(int32_t index, HostJoystickState* out)
{
    // A refused index leaves the output untouched. Past this check it is reset to the resting
    // state, so nothing from an earlier poll remains.
    if (index < 0 || index > 1 || !out) return false;
    *out = HostJoystickState();
    return s_W.driver->GetJoystick(index, out);
}

uint32_t HostWindow_JoystickAxis(int32_t value)
{
    // Clamping first keeps the sum in range: -32768 gives 0, 0 gives 32768, and 40000 is cut to
    // 32767 and gives 65535.
    if (value < -32768) value = -32768;
    if (value > 32767) value = 32767;
    return static_cast<uint32_t>(value + 32768);
}

uint32_t HostWindow_JoystickPov(uint32_t hat)
{
    bool up = hat & 1, right = hat & 2, down = hat & 4, left = hat & 8;
    // Hat 7 (up, right, down) loses up and down here and ends as plain right, 9000.
    if (up && down) up = down = false; // opposite directions cancel
    if (left && right) left = right = false;
    if (up) return right ? 4500 : left ? 31500 : 0;
    if (down) return right ? 13500 : left ? 22500 : 18000;
    if (right) return 9000;
    if (left) return 27000;
    // Reached when no direction is left, as with hat 0 or 5. It must differ from 0, which means
    // straight up.
    return HOST_JOY_POV_CENTERED;
}
