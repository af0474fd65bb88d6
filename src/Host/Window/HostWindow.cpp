#include "Host/Window/HostWindow.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <SDL.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct WindowState
{
    HostWindowBackend backend = HOSTWINDOW_NONE;
    HostWindowBackend forced = HOSTWINDOW_NONE;
    bool refuseCreate = false;
    bool sdlVideo = false;            // SDL's video layer is running
    SDL_Window* sdlWindow = nullptr;  // the SDL window, null in the null back end
    bool exists = false;              // a window exists (either back end)
    int32_t clientW = 0, clientH = 0; // client size in pixels
    bool fullscreen = false;
    std::string title;
    std::deque<HostMessage> queue;
    uint8_t keyDown[256] = {}; // as of the messages taken from the queue
    SDL_Cursor* cursors[kHostCursorCount] = {};
    bool cursorsLoaded = false;
    int32_t cursor = -1;
};

WindowState s_W;
volatile sig_atomic_t s_SignalQuit = 0;
bool s_SignalsInstalled = false;

void OnQuitSignal(int)
{
    s_SignalQuit = 1;
}

// The null back end and SDL before it has its own handlers: a signal becomes a quit message.
void InstallSignalHandlers()
{
    if (s_SignalsInstalled) return;
    s_SignalsInstalled = true;
    for (int sig : {SIGINT, SIGTERM})
    {
        struct sigaction old = {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_DFL) continue; // someone else handles it
        struct sigaction sa = {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

uint32_t VirtualKeyFromScancode(SDL_Scancode sc, bool* rightHand)
{
    *rightHand = false;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 0x41 + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 0x31 + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return 0x30;
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return 0x7C + (sc - SDL_SCANCODE_F13);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 0x61 + (sc - SDL_SCANCODE_KP_1);
    switch (sc)
    {
        case SDL_SCANCODE_KP_0:
            return 0x60;
        case SDL_SCANCODE_RETURN:
            return VK_RETURN;
        case SDL_SCANCODE_KP_ENTER:
            return VK_RETURN;
        case SDL_SCANCODE_ESCAPE:
            return VK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE:
            return VK_BACK;
        case SDL_SCANCODE_TAB:
            return VK_TAB;
        case SDL_SCANCODE_SPACE:
            return 0x20;
        case SDL_SCANCODE_PAGEUP:
            return 0x21;
        case SDL_SCANCODE_PAGEDOWN:
            return 0x22;
        case SDL_SCANCODE_END:
            return 0x23;
        case SDL_SCANCODE_HOME:
            return 0x24;
        case SDL_SCANCODE_LEFT:
            return 0x25;
        case SDL_SCANCODE_UP:
            return 0x26;
        case SDL_SCANCODE_RIGHT:
            return 0x27;
        case SDL_SCANCODE_DOWN:
            return 0x28;
        case SDL_SCANCODE_PRINTSCREEN:
            return 0x2C;
        case SDL_SCANCODE_INSERT:
            return 0x2D;
        case SDL_SCANCODE_DELETE:
            return 0x2E;
        case SDL_SCANCODE_PAUSE:
            return 0x13;
        case SDL_SCANCODE_CAPSLOCK:
            return 0x14;
        case SDL_SCANCODE_NUMLOCKCLEAR:
            return 0x90;
        case SDL_SCANCODE_SCROLLLOCK:
            return 0x91;
        case SDL_SCANCODE_APPLICATION:
            return 0x5D;
        case SDL_SCANCODE_LGUI:
            return VK_LWIN;
        case SDL_SCANCODE_RGUI:
            return VK_RWIN;
        case SDL_SCANCODE_KP_MULTIPLY:
            return 0x6A;
        case SDL_SCANCODE_KP_PLUS:
            return 0x6B;
        case SDL_SCANCODE_KP_MINUS:
            return 0x6D;
        case SDL_SCANCODE_KP_PERIOD:
            return 0x6E;
        case SDL_SCANCODE_KP_DIVIDE:
            return 0x6F;
        case SDL_SCANCODE_SEMICOLON:
            return 0xBA;
        case SDL_SCANCODE_EQUALS:
            return 0xBB;
        case SDL_SCANCODE_COMMA:
            return 0xBC;
        case SDL_SCANCODE_MINUS:
            return 0xBD;
        case SDL_SCANCODE_PERIOD:
            return 0xBE;
        case SDL_SCANCODE_SLASH:
            return 0xBF;
        case SDL_SCANCODE_GRAVE:
            return 0xC0;
        case SDL_SCANCODE_LEFTBRACKET:
            return 0xDB;
        case SDL_SCANCODE_BACKSLASH:
            return 0xDC;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 0xDD;
        case SDL_SCANCODE_APOSTROPHE:
            return 0xDE;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 0xE2;
        case SDL_SCANCODE_LSHIFT:
            return VK_SHIFT;
        case SDL_SCANCODE_RSHIFT:
            *rightHand = true;
            return VK_SHIFT;
        case SDL_SCANCODE_LCTRL:
            return VK_CONTROL;
        case SDL_SCANCODE_RCTRL:
            *rightHand = true;
            return VK_CONTROL;
        case SDL_SCANCODE_LALT:
            return VK_MENU;
        case SDL_SCANCODE_RALT:
            *rightHand = true;
            return VK_MENU;
        default:
            return 0;
    }
}

void Post(uint32_t m, uint64_t w, int64_t l)
{
    s_W.queue.push_back(HostMessage{m, w, l});
}

int64_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                static_cast<uint32_t>(x & 0xFFFF));
}

uint64_t MouseKeyFlags()
{
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mods = SDL_GetModState();
    uint64_t f = 0;
    if (buttons & SDL_BUTTON_LMASK) f |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) f |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) f |= MK_MBUTTON;
    if (mods & KMOD_SHIFT) f |= MK_SHIFT;
    if (mods & KMOD_CTRL) f |= MK_CONTROL;
    return f;
}

// The control characters that the platform's key translation turns into WM_CHAR.
void PostCharForKey(uint32_t vk)
{
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) Post(WM_CHAR, vk, 1);
}

void PostUtf8AsChars(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80)
            cp = *p;
        else if ((*p & 0xE0) == 0xC0)
            cp = *p & 0x1F, extra = 1;
        else if ((*p & 0xF0) == 0xE0)
            cp = *p & 0x0F, extra = 2;
        else if ((*p & 0xF8) == 0xF0)
            cp = *p & 0x07, extra = 3;
        else
        {
            ++p;
            continue;
        }
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            Post(WM_CHAR, 0xD800 + (cp >> 10), 1);
            Post(WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
        }
        else
            Post(WM_CHAR, cp, 1);
    }
}

void TranslateSdlEvent(const SDL_Event& e)
{
    switch (e.type)
    {
        case SDL_QUIT:
            Post(WM_QUIT, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            if (!s_W.sdlWindow || e.window.windowID != SDL_GetWindowID(s_W.sdlWindow)) break;
            switch (e.window.event)
            {
                case SDL_WINDOWEVENT_CLOSE:
                    Post(WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Post(WM_ACTIVATEAPP, 1, 0);
                    Post(WM_ACTIVATE, WA_ACTIVE, 0);
                    Post(WM_SETFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The window that takes over belongs to another program.
                    Post(WM_ACTIVATE, WA_INACTIVE, 0);
                    Post(WM_ACTIVATEAPP, 0, 0);
                    Post(WM_KILLFOCUS, 0, 0);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    s_W.clientW = e.window.data1;
                    s_W.clientH = e.window.data2;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            bool right = false;
            uint32_t vk = VirtualKeyFromScancode(e.key.keysym.scancode, &right);
            if (!vk) break;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
            bool down = e.type == SDL_KEYDOWN;
            uint32_t msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            int64_t l = 1 | (right ? kKeyRightHand : 0);
            if (!down)
                l |= int64_t(3) << 30; // previous state down, transition up
            else if (e.key.repeat)
                l |= int64_t(1) << 30;
            Post(msg, vk, l);
            if (down && alt && vk == VK_RETURN)
                Post(WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
            else if (down && !alt)
                PostCharForKey(vk);
            break;
        }
        case SDL_TEXTINPUT:
            PostUtf8AsChars(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            Post(WM_MOUSEMOVE, MouseKeyFlags(), PackPoint(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg = 0;
            // SDL numbers the middle button 2 and the right one 3.
            if (e.button.button == SDL_BUTTON_LEFT)
                msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else if (e.button.button == SDL_BUTTON_MIDDLE)
                msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if (msg) Post(msg, MouseKeyFlags(), PackPoint(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL:
        {
            int32_t dy = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            if (dy == 0) break;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            uint64_t w = (static_cast<uint64_t>(static_cast<uint16_t>(dy * 120)) << 16) | MouseKeyFlags();
            Post(WM_MOUSEWHEEL, w, PackPoint(x, y));
            break;
        }
        default:
            break;
    }
}

void PumpSystemEvents()
{
    if (s_SignalQuit)
    {
        s_SignalQuit = 0;
        Post(WM_QUIT, 0, 0);
    }
    if (s_W.backend != HOSTWINDOW_SDL) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

void TrackKeyState(const HostMessage& m)
{
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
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
        s_W.keyDown[side] = down;
        // The generic key is down while either side is.
        uint32_t a = side & ~1u, b = side | 1u;
        s_W.keyDown[vk] = s_W.keyDown[a] || s_W.keyDown[b];
    }
    else
        s_W.keyDown[vk] = down;
}

bool StartSdlVideo()
{
    // SDL keeps its default handling of SIGINT and SIGTERM: they arrive as SDL_QUIT.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    s_W.sdlVideo = true;
    return true;
}

bool RunCaptured(const char* const argv[], std::string& out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0)
    {
        close(fds[0]);
        return false;
    }
    char buf[1024];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

void HostWindow_ForceBackend(HostWindowBackend backend)
{
    s_W.forced = backend;
}

void HostWindow_RefuseCreate(bool refuse) { s_W.refuseCreate = refuse; }

HostWindowBackend HostWindow_Init()
{
    if (s_W.backend != HOSTWINDOW_NONE) return s_W.backend;
    InstallSignalHandlers();
    if (s_W.forced != HOSTWINDOW_NULL && StartSdlVideo())
        s_W.backend = HOSTWINDOW_SDL;
    else
    {
        if (s_W.forced != HOSTWINDOW_NULL)
            g_pConsole->Output("No video device (%s): running without a visible window\n", SDL_GetError());
        s_W.backend = HOSTWINDOW_NULL;
    }
    return s_W.backend;
}

void HostWindow_Quit()
{
    HostWindow_Destroy();
    for (SDL_Cursor*& c : s_W.cursors)
    {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    s_W.cursorsLoaded = false;
    s_W.cursor = -1;
    if (s_W.sdlVideo)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        s_W.sdlVideo = false;
    }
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
    if (s_W.backend != HOSTWINDOW_SDL) return true;
    const char* d = SDL_GetCurrentVideoDriver();
    return !d || std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0;
}

void HostWindow_GetScreenSize(int32_t* width, int32_t* height)
{
    int32_t w = 1024, h = 768; // the null back end's screen
    SDL_DisplayMode m;
    if (s_W.backend == HOSTWINDOW_SDL && SDL_GetDesktopDisplayMode(0, &m) == 0)
    {
        w = m.w;
        h = m.h;
    }
    if (width) *width = w;
    if (height) *height = h;
}

int32_t HostWindow_GetDesktopBitsPerPixel()
{
    if (s_W.backend != HOSTWINDOW_SDL) return 32;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return -1;
    return static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
}

bool HostWindow_SetDisplayMode(int32_t, int32_t, int32_t, int32_t)
{
    // The desktop's mode is the desktop's: a window cannot change it here.
    return false;
}

bool HostWindow_TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel)
{
    HostDisplayMode modes[256];
    int32_t n = HostWindow_GetDisplayModes(modes, 256);
    for (int32_t i = 0; i < n; ++i)
        if ((width <= 0 || modes[i].width == width) && (height <= 0 || modes[i].height == height) &&
            (frequency <= 0 || modes[i].refreshRate == frequency) &&
            (bitsPerPixel <= 0 || modes[i].bitsPerPixel == bitsPerPixel))
            return true;
    return false;
}

int32_t HostWindow_GetDesktopRefreshRate()
{
    if (s_W.backend != HOSTWINDOW_SDL) return 60;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return -1;
    return m.refresh_rate > 0 ? m.refresh_rate : 60;
}

int32_t HostWindow_GetDisplayModes(HostDisplayMode* out, int32_t max)
{
    int32_t n = 0;
    if (s_W.backend == HOSTWINDOW_SDL)
    {
        int32_t count = SDL_GetNumDisplayModes(0);
        for (int32_t i = 0; i < count && n < max; ++i)
        {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
            int32_t bpp = static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
            out[n++] = HostDisplayMode{m.w, m.h, bpp == 24 ? 32 : bpp, m.refresh_rate > 0 ? m.refresh_rate : 60};
        }
    }
    if (n == 0 && max > 0)
    {
        // The null display (or one that lists nothing) has its desktop mode only.
        int32_t w = 0, h = 0;
        HostWindow_GetScreenSize(&w, &h);
        int32_t bpp = HostWindow_GetDesktopBitsPerPixel();
        out[n++] = HostDisplayMode{w, h, bpp == 24 || bpp < 0 ? 32 : bpp, 60};
    }
    return n;
}

void HostWindow_GetGlobalMouse(int32_t* x, int32_t* y)
{
    int gx = 0, gy = 0;
    if (s_W.backend == HOSTWINDOW_SDL) SDL_GetGlobalMouseState(&gx, &gy);
    if (x) *x = gx;
    if (y) *y = gy;
}

void HostWindow_SetGlobalMouse(int32_t x, int32_t y)
{
    if (s_W.backend == HOSTWINDOW_SDL) SDL_WarpMouseGlobal(x, y);
}

bool HostWindow_Create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style)
{
    if (s_W.exists) return true;
    if (s_W.refuseCreate)
    {
        g_pConsole->Output("Window creation failed: refused\n");
        return false;
    }
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (s_W.backend == HOSTWINDOW_SDL)
    {
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if (style & HOSTWINDOW_STYLE_POPUP) flags |= SDL_WINDOW_BORDERLESS;
        if (style & HOSTWINDOW_STYLE_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
        // The graphics device draws through OpenGL 3.3 core; without it the window is still useful.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* w = SDL_CreateWindow(s_W.title.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
        if (!w) w = SDL_CreateWindow(s_W.title.c_str(), x, y, width, height, flags);
        if (!w)
        {
            g_pConsole->Output("Window creation failed: %s\n", SDL_GetError());
            return false;
        }
        s_W.sdlWindow = w;
        SDL_StartTextInput();
    }
    s_W.exists = true;
    s_W.clientW = width;
    s_W.clientH = height;
    return true;
}

void HostWindow_Destroy()
{
    if (!s_W.exists) return;
    if (s_W.sdlWindow)
    {
        SDL_StopTextInput();
        SDL_DestroyWindow(s_W.sdlWindow);
        s_W.sdlWindow = nullptr;
    }
    s_W.exists = false;
    s_W.fullscreen = false;
}

bool HostWindow_Exists()
{
    return s_W.exists;
}

void HostWindow_SetTitle(const char* utf8)
{
    s_W.title = utf8 ? utf8 : "";
    if (s_W.sdlWindow) SDL_SetWindowTitle(s_W.sdlWindow, s_W.title.c_str());
}

void HostWindow_Show()
{
    if (s_W.sdlWindow) SDL_ShowWindow(s_W.sdlWindow);
}

void HostWindow_Activate()
{
    if (s_W.sdlWindow) SDL_RaiseWindow(s_W.sdlWindow);
}

void HostWindow_SetClientSize(int32_t width, int32_t height)
{
    if (!s_W.exists) return;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    s_W.clientW = width;
    s_W.clientH = height;
    if (s_W.sdlWindow) SDL_SetWindowSize(s_W.sdlWindow, width, height);
}

void HostWindow_GetClientSize(int32_t* width, int32_t* height)
{
    if (width) *width = s_W.exists ? s_W.clientW : 0;
    if (height) *height = s_W.exists ? s_W.clientH : 0;
}

void HostWindow_GetFrameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    int t = 0, l = 0, b = 0, r = 0;
    if (!s_W.sdlWindow || SDL_GetWindowBordersSize(s_W.sdlWindow, &t, &l, &b, &r) != 0) t = l = b = r = 0;
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}

void HostWindow_SetFullscreen(bool on)
{
    s_W.fullscreen = on;
    if (s_W.sdlWindow) SDL_SetWindowFullscreen(s_W.sdlWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void HostWindow_SetPosition(int32_t x, int32_t y)
{
    if (s_W.sdlWindow) SDL_SetWindowPosition(s_W.sdlWindow, x, y);
}

bool HostWindow_HasFocus()
{
    if (!s_W.exists) return false;
    if (!s_W.sdlWindow) return true; // the null window is always the active one
    return SDL_GetKeyboardFocus() == s_W.sdlWindow;
}

void* HostWindow_NativeHandle()
{
    return s_W.sdlWindow;
}

bool HostWindow_PeekMessage(HostMessage* out)
{
    PumpSystemEvents();
    if (s_W.queue.empty()) return false;
    *out = s_W.queue.front();
    s_W.queue.pop_front();
    TrackKeyState(*out);
    return true;
}

void HostWindow_PostMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    Post(message, wParam, lParam);
}

void HostWindow_PostQuit(int32_t exitCode)
{
    Post(WM_QUIT, static_cast<uint32_t>(exitCode), 0);
}

int16_t HostWindow_GetKeyState(uint32_t virtualKey)
{
    if (virtualKey > 255) return 0;
    return s_W.keyDown[virtualKey] ? static_cast<int16_t>(0xFF80) : 0;
}

void HostWindow_LoadCursors()
{
    if (s_W.cursorsLoaded || s_W.backend != HOSTWINDOW_SDL) return;
    static const int kinds[kHostCursorCount] = {
        SDL_SYSTEM_CURSOR_ARROW,     -1,
        SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS,
        SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,
        SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,
        SDL_SYSTEM_CURSOR_SIZEALL,
    };
    for (int i = 0; i < kHostCursorCount; ++i)
        if (kinds[i] >= 0) s_W.cursors[i] = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kinds[i]));
    s_W.cursorsLoaded = true;
}

void HostWindow_SetCursor(int32_t index)
{
    bool shown = index >= 0 && index < kHostCursorCount && index != 1;
    s_W.cursor = (index >= 0 && index < kHostCursorCount) ? index : 1;
    if (s_W.backend != HOSTWINDOW_SDL) return;
    if (shown && s_W.cursors[index]) SDL_SetCursor(s_W.cursors[index]);
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

int32_t HostWindow_GetCursor()
{
    return s_W.cursor;
}

int HostWindow_MessageBox(const char* title, const char* text, HostMessageBoxKind kind,
                          HostMessageBoxIcon icon)
{
    if (HostWindow_IsHeadless()) return -1;
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (kind == HOSTMB_YESNO)
    {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
        count = 2;
    }
    else
    {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1,
                      "OK"};
        count = 1;
    }
    uint32_t flags = icon == HOSTMB_ICON_ERROR     ? SDL_MESSAGEBOX_ERROR
                     : icon == HOSTMB_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
    SDL_MessageBoxData data = {};
    data.flags = flags;
    data.window = nullptr;
    data.title = title ? title : "";
    data.message = text ? text : "";
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
    return pressed < 0 ? (kind == HOSTMB_YESNO ? 0 : 1) : pressed;
}

char* HostWindow_OpenFileDialog(const char* title)
{
    if (HostWindow_IsHeadless()) return nullptr;
    // SDL has no file dialog; the desktop's own chooser is used when it is installed.
    std::string t = std::string("--title=") + (title ? title : "");
    const char* argv[] = {"zenity", "--file-selection", t.c_str(), nullptr};
    std::string out;
    if (!RunCaptured(argv, out)) return nullptr;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return nullptr;
    return VL_STRDUP(out.c_str());
}

char* HostWindow_GetClipboardText()
{
    if (s_W.backend != HOSTWINDOW_SDL) return VL_STRDUP("");
    char* t = SDL_GetClipboardText();
    char* r = VL_STRDUP(t ? t : "");
    SDL_free(t);
    return r;
}

bool HostWindow_SetClipboardText(const char* utf8)
{
    if (s_W.backend != HOSTWINDOW_SDL) return false;
    return SDL_SetClipboardText(utf8 ? utf8 : "") == 0;
}

bool HostWindow_HasClipboardText()
{
    return s_W.backend == HOSTWINDOW_SDL && SDL_HasClipboardText() == SDL_TRUE;
}
