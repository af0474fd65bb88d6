// The SDL2 back end of the window layer: the window, its events translated
// into the message queue's Windows form, cursors, message boxes, clipboard
// and the display.
#include "Host/Window/HostWindow_Local.h"

#include "Files/Base/Console.h"
#include "Files/Base/Base.h"
#include "Platform/MemoryManager.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace
{
// Drives SDL for the window layer through the table at the end, with the SDL handles kept in
// s_Sdl. Input flows one way: PumpEvents drains SDL's queue, TranslateSdlEvent turns an event into
// zero or more messages, and Post appends them to the shared queue, while a size change goes
// straight into g_HostWindow. Start has to succeed before a window, cursor or joystick can be
// made. Window calls made while no window exists do nothing or give a neutral answer. The two key
// tables serve lookups in both directions.
struct SdlState
{
    bool video = false;           // SDL's video layer is running
    SDL_Window* window = nullptr; // the game window
    // Filled by LoadCursors; a slot stays null when its index has no system shape or SDL could not
    // create it.
    SDL_Cursor* cursors[kHostCursorCount] = {};
    // Kept apart from the pointers, since a null slot does not mean that loading is still to be
    // done.
    bool cursorsLoaded = false;
    bool joystick = false;           // SDL's joystick layer is running
    SDL_Joystick* joysticks[2] = {}; // opened on first read
};
SdlState s_Sdl;

// Every scancode with a key code of its own; ranges (letters, digits,
// function keys, the keypad's digits) are added by KeyTable below.
struct KeyPair
{
    SDL_Scancode scancode;
    uint32_t vk;
    bool right; // the right-hand key of a modifier pair
};
// Zero has its own rows because SDL places it after 9, while the key codes place it before 1, so
// the ten digits cannot form one run. Where two rows share a key code, the right flag tells them
// apart, and the earlier row is the fallback in the reverse lookup.
const KeyPair kKeys[] = {
    {SDL_SCANCODE_0, 0x30, false},
    {SDL_SCANCODE_KP_0, 0x60, false},
    {SDL_SCANCODE_RETURN, VK_RETURN, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, true}, // the keypad's Enter is the extended Return
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false},
    {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, 0x20, false},
    {SDL_SCANCODE_PAGEUP, 0x21, false},
    {SDL_SCANCODE_PAGEDOWN, 0x22, false},
    {SDL_SCANCODE_END, 0x23, false},
    {SDL_SCANCODE_HOME, 0x24, false},
    {SDL_SCANCODE_LEFT, 0x25, false},
    {SDL_SCANCODE_UP, 0x26, false},
    {SDL_SCANCODE_RIGHT, 0x27, false},
    {SDL_SCANCODE_DOWN, 0x28, false},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C, false},
    {SDL_SCANCODE_INSERT, 0x2D, false},
    {SDL_SCANCODE_DELETE, 0x2E, false},
    {SDL_SCANCODE_PAUSE, 0x13, false},
    {SDL_SCANCODE_CAPSLOCK, 0x14, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, false},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, false},
    {SDL_SCANCODE_APPLICATION, 0x5D, false},
    {SDL_SCANCODE_LGUI, VK_LWIN, false},
    {SDL_SCANCODE_RGUI, VK_RWIN, false},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, false},
    {SDL_SCANCODE_KP_MINUS, 0x6D, false},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, false},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F, false},
    {SDL_SCANCODE_SEMICOLON, 0xBA, false},
    {SDL_SCANCODE_EQUALS, 0xBB, false},
    {SDL_SCANCODE_COMMA, 0xBC, false},
    {SDL_SCANCODE_MINUS, 0xBD, false},
    {SDL_SCANCODE_PERIOD, 0xBE, false},
    {SDL_SCANCODE_SLASH, 0xBF, false},
    {SDL_SCANCODE_GRAVE, 0xC0, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, false},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, false},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, true},
    {SDL_SCANCODE_LALT, VK_MENU, false},
    {SDL_SCANCODE_RALT, VK_MENU, true},
};

// Runs of scancodes that map onto runs of key codes.
struct KeyRun
{
    // Both ends belong to the run.
    SDL_Scancode first, last;
    // The key code of first; the others follow in step with the scancodes.
    uint32_t vk;
};
// The function keys need two runs because SDL's scancodes jump between F12 and F13, although the
// key codes go on from 0x7B to 0x7C.
const KeyRun kRuns[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, 0x41},       {SDL_SCANCODE_1, SDL_SCANCODE_9, 0x31},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, 0x70},    {SDL_SCANCODE_F13, SDL_SCANCODE_F24, 0x7C},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, 0x61},
};

// Returns 0 for a scancode in neither table, which makes TranslateSdlEvent drop the key. rightHand
// is written in any case, and stays false for keys found in a run.
uint32_t VirtualKeyFromScancode(SDL_Scancode sc, bool* rightHand)
{
    *rightHand = false;
    // The offset into the run carries over: F5 is 4 past F1, so it gives 0x70 + 4 = 0x74.
    for (const KeyRun& r : kRuns)
        if (sc >= r.first && sc <= r.last) return r.vk + static_cast<uint32_t>(sc - r.first);
    for (const KeyPair& k : kKeys)
        if (k.scancode == sc)
        {
            *rightHand = k.right;
            return k.vk;
        }
    return 0;
}

// The reverse of VirtualKeyFromScancode. It also accepts the sided modifier codes, which that
// function never returns.
SDL_Scancode ScancodeFromVirtualKey(uint32_t vk, bool rightHand)
{
    // A sided modifier names its side itself.
    if (vk >= VK_LSHIFT && vk <= VK_RMENU)
    {
        // The sided codes come in left and right pairs, starting with an even one. VK_RCONTROL is
        // 0xA3: odd, so right, and 3 / 2 = 1 past VK_SHIFT gives VK_CONTROL. The caller's
        // rightHand is overridden.
        rightHand = (vk & 1) != 0;
        vk = VK_SHIFT + (vk - VK_LSHIFT) / 2;
    }
    for (const KeyRun& r : kRuns)
        if (vk >= r.vk && vk <= r.vk + static_cast<uint32_t>(r.last - r.first))
            return static_cast<SDL_Scancode>(r.first + static_cast<int>(vk - r.vk));
    const KeyPair* fallback = nullptr;
    for (const KeyPair& k : kKeys)
        if (k.vk == vk)
        {
            if (k.right == rightHand) return k.scancode;
            // A key without a twin on the wanted side is still found: Escape asked for with
            // rightHand true gives the plain Escape scancode.
            if (!fallback) fallback = &k;
        }
    return fallback ? fallback->scancode : SDL_SCANCODE_UNKNOWN;
}

void Post(uint32_t m, uint64_t w, int64_t l)
{
    HostWindow_Post(m, w, l);
}

// Packs a point as Windows does in lParam, x in the low 16 bits and y in the next 16. The masks
// keep a negative x from spilling into y: (-5, 2) becomes 0x0002FFFB.
int64_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                                static_cast<uint32_t>(x & 0xFFFF));
}

// Reads SDL's current button and modifier state instead of an event, so motion, button and wheel
// messages can share it.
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
    // These four key codes equal their ASCII control characters, so vk serves as the character.
    // SDL's text input does not deliver them, so the two sources don't post a character twice.
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) Post(WM_CHAR, vk, 1);
}

// Decodes UTF-8 and posts one WM_CHAR per UTF-16 unit, so a character beyond 0xFFFF takes two
// messages.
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
            // A byte that cannot start a character is skipped alone, and decoding resumes at the
            // next one.
            ++p;
            continue;
        }
        ++p;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. The test also
        // stops at the terminating zero, so a sequence cut short is not read past the end of the
        // text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
        if (cp >= 0x10000)
        {
            // Splits into a surrogate pair, high half first. For 0x1F600 the rest is 0xF600, which
            // gives 0xD83D and then 0xDE00.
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
            // Events for other windows are ignored, as are those still queued after DestroyWindow
            // has cleared the handle.
            if (!s_Sdl.window || e.window.windowID != SDL_GetWindowID(s_Sdl.window)) break;
            switch (e.window.event)
            {
                case SDL_WINDOWEVENT_CLOSE:
                    Post(WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Activation runs from the application to the window and then the focus; the
                    // loss below starts with the window instead.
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
                    // SDL sends this event for resizes by the user and by the program alike, so
                    // the shared size follows both. No message is posted for it.
                    g_HostWindow.clientW = e.window.data1;
                    g_HostWindow.clientH = e.window.data2;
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
            // Without a key code there is nothing the queue's messages could carry.
            if (!vk) break;
            // The second test covers Alt itself, whose release may arrive when the modifier state
            // no longer contains it.
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
            bool down = e.type == SDL_KEYDOWN;
            uint32_t msg = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            // The low bits hold a repeat count of 1. Bit 30 says the key was already down and bit
            // 31 that it is being released, so a left-hand key's release carries 0xC0000001 and
            // its auto-repeat 0x40000001.
            int64_t l = 1 | (right ? kKeyRightHand : 0);
            if (!down)
                l |= int64_t(3) << 30; // previous state down, transition up
            else if (e.key.repeat)
                l |= int64_t(1) << 30;
            Post(msg, vk, l);
            // Alt+Enter is followed by a system command, and keys held with Alt get no control
            // character from here.
            if (down && alt && vk == VK_RETURN)
                Post(WM_SYSCOMMAND, SC_KEYMENU, VK_RETURN);
            else if (down && !alt)
                PostCharForKey(vk);
            break;
        }
        case SDL_TEXTINPUT:
            PostUtf8AsChars(e.text.text);
            // One SDL event may hold several characters.
            break;
        case SDL_MOUSEMOTION:
            Post(WM_MOUSEMOVE, MouseKeyFlags(), PackPoint(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Stays 0 for buttons beyond these three, and nothing is posted for them.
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
            // SDL reports flipped wheels with the sign reversed; negating restores the usual
            // direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            if (dy == 0) break;
            // The position is taken from the mouse state, relative to the window like that of the
            // other mouse messages.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            // A notch counts 120 in the upper half of the low 32 bits. The 16-bit cast keeps a
            // negative step within its field: -1 gives -120, stored as 0xFF88.
            uint64_t w = (static_cast<uint64_t>(static_cast<uint16_t>(dy * 120)) << 16) | MouseKeyFlags();
            Post(WM_MOUSEWHEEL, w, PackPoint(x, y));
            break;
        }
        default:
            break;
    }
}

bool Start()
{
    // SDL keeps its default handling of SIGINT and SIGTERM: they arrive as SDL_QUIT.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        g_pConsole->Output("No video device (%s): running without a visible window\n", SDL_GetError());
        // s_Sdl.video stays false, so a later Stop has no video layer to shut down.
        return false;
    }
    s_Sdl.video = true;
    // Without joysticks the game still runs: they then read as absent.
    s_Sdl.joystick = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return true;
}

// Releases cursors and joysticks while their SDL layers still run, then shuts the layers down.
// Flags and pointers are reset, so a second call does nothing. DestroyWindow belongs before this,
// since the window handle is not touched here.
void Stop()
{
    for (SDL_Cursor*& c : s_Sdl.cursors)
    {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    s_Sdl.cursorsLoaded = false;
    for (SDL_Joystick*& j : s_Sdl.joysticks)
    {
        if (j) SDL_JoystickClose(j);
        j = nullptr;
    }
    if (s_Sdl.joystick) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    s_Sdl.joystick = false;
    if (s_Sdl.video)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        s_Sdl.video = false;
    }
}

bool IsHeadless()
{
    // SDL gives null while its video layer is not running, so the answer is also true before
    // Start. The two named drivers run without showing anything on a screen.
    const char* d = SDL_GetCurrentVideoDriver();
    return !d || std::strcmp(d, "offscreen") == 0 || std::strcmp(d, "dummy") == 0;
}

bool GetDesktopMode(HostDisplayMode* out)
{
    SDL_DisplayMode m;
    // Display 0 is the one asked about here and in GetDisplayModes. On failure out is left
    // unchanged.
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
    *out = HostDisplayMode{m.w, m.h, static_cast<int32_t>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
    return true;
}

int32_t GetDisplayModes(HostDisplayMode* out, int32_t max)
{
    // On failure count is negative, so the loop does not run and the result is 0.
    int32_t n = 0, count = SDL_GetNumDisplayModes(0);
    for (int32_t i = 0; i < count && n < max; ++i)
    {
        SDL_DisplayMode m;
        // n grows only for modes that could be read, so a skipped one leaves no gap in out.
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        int32_t bpp = static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
        // SDL counts 24 bits for formats that pad a pixel to 32, so those are listed as 32. A
        // refresh rate of 0 means unknown and becomes 60.
        out[n++] = HostDisplayMode{m.w, m.h, bpp == 24 ? 32 : bpp, m.refresh_rate > 0 ? m.refresh_rate : 60};
    }
    return n;
}

bool CreateWindow(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style)
{
    // The window stays invisible until Show, so it can be sized and placed first.
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (style & HOSTWINDOW_STYLE_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    if (style & HOSTWINDOW_STYLE_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
    // The graphics device draws through OpenGL 3.3 core; without it the window is still useful.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    // SDL reads these attributes when it creates an OpenGL window, so they have to be set before
    // the call below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The title comes from the shared state, so it has to be stored there before the window is
    // created.
    const char* title = g_HostWindow.title.c_str();
    SDL_Window* w = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (!w) w = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!w)
    {
        g_pConsole->Output("Window creation failed: %s\n", SDL_GetError());
        return false;
    }
    s_Sdl.window = w;
    // SDL_TEXTINPUT events, the source of typed characters, arrive only while text input is on.
    SDL_StartTextInput();
    return true;
}

void DestroyWindow()
{
    if (!s_Sdl.window) return;
    SDL_StopTextInput();
    SDL_DestroyWindow(s_Sdl.window);
    // The null handle makes the other window functions here skip their SDL calls.
    s_Sdl.window = nullptr;
}

void SetTitle(const char* utf8)
{
    if (s_Sdl.window) SDL_SetWindowTitle(s_Sdl.window, utf8);
}

void Show()
{
    if (s_Sdl.window) SDL_ShowWindow(s_Sdl.window);
}

void Activate()
{
    if (s_Sdl.window) SDL_RaiseWindow(s_Sdl.window);
}

void SetClientSize(int32_t width, int32_t height)
{
    if (s_Sdl.window) SDL_SetWindowSize(s_Sdl.window, width, height);
}

void GetFrameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    int t = 0, l = 0, b = 0, r = 0;
    // SDL's order is top, left, bottom, right, unlike this function's own. If SDL cannot tell the
    // borders, they count as zero.
    if (!s_Sdl.window || SDL_GetWindowBordersSize(s_Sdl.window, &t, &l, &b, &r) != 0) t = l = b = r = 0;
    *left = l, *top = t, *right = r, *bottom = b;
}

void SetFullscreen(bool on)
{
    // Desktop fullscreen covers the screen at its present resolution and does not switch the
    // display mode.
    if (s_Sdl.window) SDL_SetWindowFullscreen(s_Sdl.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SetPosition(int32_t x, int32_t y)
{
    if (s_Sdl.window) SDL_SetWindowPosition(s_Sdl.window, x, y);
}

void SetStyle(uint32_t style)
{
    if (!s_Sdl.window) return;
    // A popup style means no border, the same mapping that CreateWindow uses, so a style looks
    // alike whether given at creation or later.
    SDL_SetWindowBordered(s_Sdl.window, (style & HOSTWINDOW_STYLE_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(s_Sdl.window, (style & HOSTWINDOW_STYLE_RESIZABLE) ? SDL_TRUE : SDL_FALSE);
}

bool HasFocus()
{
    // The first test matters: with no focused window SDL returns null, which would equal a missing
    // window.
    return s_Sdl.window && SDL_GetKeyboardFocus() == s_Sdl.window;
}

void* NativeHandle()
{
    return s_Sdl.window;
}

void PumpEvents()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

void LoadCursors()
{
    if (s_Sdl.cursorsLoaded) return;
    // Indexed by the layer's cursor number. -1 marks an entry without a system shape, so its slot
    // stays null.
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
        if (kinds[i] >= 0) s_Sdl.cursors[i] = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kinds[i]));
    s_Sdl.cursorsLoaded = true;
}

void ShowCursor(int32_t index, bool shown)
{
    // When shown is true, index has to lie within the cursor array, as it is not checked. An empty
    // slot keeps the previous shape and changes only the visibility.
    if (shown && s_Sdl.cursors[index]) SDL_SetCursor(s_Sdl.cursors[index]);
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// Returns 1 for Yes or OK, 0 for No and -1 when no box could be shown.
int MessageBox(const char* title, const char* text, HostMessageBoxKind kind, HostMessageBoxIcon icon)
{
    if (IsHeadless()) return -1;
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
        // With a single button, both Enter and Escape press it.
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
    // SDL leaves pressed at -1 when the box is closed without a button; that counts as No for a
    // question and as OK otherwise.
    return pressed < 0 ? (kind == HOSTMB_YESNO ? 0 : 1) : pressed;
}

char* GetClipboardText()
{
    char* t = SDL_GetClipboardText();
    // SDL's string must go back through SDL_free, so the caller gets a copy, made before the
    // original is released.
    char* r = VL_STRDUP(t ? t : "");
    SDL_free(t);
    return r;
}

bool SetClipboardText(const char* utf8)
{
    // Null is treated as empty text.
    return SDL_SetClipboardText(utf8 ? utf8 : "") == 0;
}

bool HasClipboardText()
{
    return SDL_HasClipboardText() == SDL_TRUE;
}

// Works in desktop coordinates, as does SetGlobalMouse, whereas the mouse messages are relative to
// the window.
void GetGlobalMouse(int32_t* x, int32_t* y)
{
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    *x = gx, *y = gy;
}

void SetGlobalMouse(int32_t x, int32_t y)
{
    SDL_WarpMouseGlobal(x, y);
}

// SDL's hat bits are passed to HostWindow_JoystickPov unchanged, so the build stops if their
// values differ from these.
static_assert(SDL_HAT_UP == 1 && SDL_HAT_RIGHT == 2 && SDL_HAT_DOWN == 4 && SDL_HAT_LEFT == 8);

// Opens a joystick on first use and keeps it for later calls. index must be 0 or 1, the size of
// the handle array.
bool GetJoystick(int32_t index, HostJoystickState* out)
{
    if (!s_Sdl.joystick) return false;
    SDL_Joystick*& j = s_Sdl.joysticks[index];
    // An unplugged device leaves a stale handle. Closing it lets the code below open whatever is
    // now at this index, in the same call.
    if (j && !SDL_JoystickGetAttached(j))
    {
        SDL_JoystickClose(j);
        j = nullptr;
    }
    if (!j)
    {
        if (index >= SDL_NumJoysticks()) return false;
        j = SDL_JoystickOpen(index);
        if (!j) return false;
    }
    // Refreshes the readings, so they don't depend on when PumpEvents last ran.
    SDL_JoystickUpdate();
    int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j);
    // The limits keep the loops within six axes and the 32 bits of buttons: a device with 40
    // buttons reports its first 32.
    out->axisCount = axes < 6 ? axes : 6;
    out->buttonCount = buttons < 32 ? buttons : 32;
    for (int a = 0; a < out->axisCount; ++a)
        out->axes[a] = HostWindow_JoystickAxis(SDL_JoystickGetAxis(j, a));
    // Bits are only added, so buttons must be zero on entry. Likewise pov keeps the caller's value
    // when the device has no hat.
    for (int b = 0; b < out->buttonCount; ++b)
        if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
    if (SDL_JoystickNumHats(j) > 0) out->pov = HostWindow_JoystickPov(SDL_JoystickGetHat(j, 0));
    const char* name = SDL_JoystickName(j);
    // A long name is cut to fit and still ends in a zero; a missing one becomes empty.
    std::snprintf(out->name, sizeof out->name, "%s", name ? name : "");
    return true;
}
} // namespace

// Opens the lookup to callers outside without SDL types. Here rightHand may be null, while the
// inner function always writes through it.
uint32_t HostWindow_VirtualKeyFromScancode(int32_t scancode, bool* rightHand)
{
    bool right = false;
    uint32_t vk = VirtualKeyFromScancode(static_cast<SDL_Scancode>(scancode), &right);
    if (rightHand) *rightHand = right;
    return vk;
}

// Gives SDL_SCANCODE_UNKNOWN, which is 0, for a key code in neither table.
int32_t HostWindow_ScancodeFromVirtualKey(uint32_t virtualKey, bool rightHand)
{
    return ScancodeFromVirtualKey(virtualKey, rightHand);
}

// The functions above are local to this file and are reached through this table, so a new driver
// operation needs its entry here as well as in the null table.
const HostWindowDriver HostWindow_SdlDriver = {
    .name = "sdl",
    .Start = Start,
    .Stop = Stop,
    .IsHeadless = IsHeadless,
    .GetDesktopMode = GetDesktopMode,
    .GetDisplayModes = GetDisplayModes,
    .CreateWindow = CreateWindow,
    .DestroyWindow = DestroyWindow,
    .SetTitle = SetTitle,
    .Show = Show,
    .Activate = Activate,
    .SetClientSize = SetClientSize,
    .GetFrameSize = GetFrameSize,
    .SetFullscreen = SetFullscreen,
    .SetPosition = SetPosition,
    .SetStyle = SetStyle,
    .HasFocus = HasFocus,
    .NativeHandle = NativeHandle,
    .PumpEvents = PumpEvents,
    .LoadCursors = LoadCursors,
    .ShowCursor = ShowCursor,
    .MessageBox = MessageBox,
    .GetClipboardText = GetClipboardText,
    .SetClipboardText = SetClipboardText,
    .HasClipboardText = HasClipboardText,
    .GetGlobalMouse = GetGlobalMouse,
    .SetGlobalMouse = SetGlobalMouse,
    .GetJoystick = GetJoystick,
};
