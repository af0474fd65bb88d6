/*
 * Creates the game window and turns its messages into input and state changes. PumpMessages takes
 * messages from the host queue and hands them to MainWindowProc, which updates g_Window or calls
 * the key, button and wheel functions that feed the IO layer. Closing goes through the same queue:
 * destroying the window posts a quit, and taking that quit clears Run_Running and sets
 * s_QuitReceived. MainWindowProc is also called directly for the create and destroy messages.
 */
#include "Files/Trundor/Trundor_Window.h"

#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Trundor/Trundor.h"
#include "Files/GameFile/GameFile.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Dialog.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Host/Window/HostWindow.h"

namespace
{
bool s_QuitReceived = false;

int32_t LowWord(int64_t v)
{
    return static_cast<int32_t>(v & 0xFFFF);
}
// The cast to 16 bits keeps the sign: 0xFFFF gives -1 here, where LowWord gives 65535.
int32_t SignedLow(int64_t v)
{
    return static_cast<int16_t>(v & 0xFFFF);
}
int32_t SignedHigh(int64_t v)
{
    return static_cast<int16_t>((v >> 16) & 0xFFFF);
}

// Bit 0x80 of the key state says the key is held; the other bits are ignored.
bool Down(uint32_t vk)
{
    return (HostWindow_GetKeyState(vk) & 0x80) != 0;
}

// Shift is 1, Alt 2 and Control 4, so Shift with Control gives 5.
int32_t ModifierMask()
{
    return (Down(VK_SHIFT) ? 1 : 0) | (Down(VK_MENU) ? 2 : 0) | (Down(VK_CONTROL) ? 4 : 0);
}

void DestroyGameWindow();
} // namespace

// The side of a modifier comes with the message, so a key-up names the key that went up.
int32_t Window_SpecificKey(uint64_t wParam, int64_t lParam)
{
    int32_t vk = static_cast<int32_t>(wParam & 0xFF);
    bool right = (lParam & kKeyRightHand) != 0;
    if (vk == VK_SHIFT) return right ? VK_RSHIFT : VK_LSHIFT;
    if (vk == VK_CONTROL) return right ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) return right ? VK_RMENU : VK_LMENU;
    return vk;
}

namespace
{
void DestroyGameWindow()
{
    // A second close request finds no window and posts no further quit.
    if (!HostWindow_Exists()) return;
    HostWindow_Destroy();
    MainWindowProc(WM_DESTROY, 0, 0); // destroying the window delivers its last message at once
}
} // namespace

void Window_Reset()
{
    g_Window = GameWindowState();
    s_QuitReceived = false;
}

bool Window_QuitReceived()
{
    return s_QuitReceived;
}

bool MainWindow_Create(int32_t width, int32_t height)
{
    int32_t sw = 0, sh = 0;
    HostWindow_GetScreenSize(&sw, &sh);
    GameWindowState& w = g_Window;
    // Each side is limited to the screen separately: 2560 by 720 asked for on a 1920 by 1080
    // screen becomes 1920 by 720, so the proportions may change.
    w.clientWidth = width < sw ? width : sw;
    w.clientHeight = height < sh ? height : sh;
    w.windowWidth = w.clientWidth;
    w.windowHeight = w.clientHeight;
    uint32_t flags = g_GameHeader.windowFlags;
    w.style = 0;
    // Bit 0x1 is tested first, so with both bits set the window is a popup and not resizable. With
    // neither, the style stays 0.
    if (flags & 0x1)
        w.style = HOSTWINDOW_STYLE_POPUP;
    else if (flags & 0x40)
        w.style = HOSTWINDOW_STYLE_RESIZABLE;
    GR_Window_SetPrefSize(g_GameHeader.windowWidth, g_GameHeader.windowHeight);

    // Centres the client size, as the frame is not known yet: 640 wide on a 1920 screen puts left
    // at 640.
    int32_t left = (sw - w.clientWidth) / 2, top = (sh - w.clientHeight) / 2;
    g_pConsole->Output("AdjustWindowRectEx\n");
    g_pConsole->Output("RegisterClassEx\n");
    g_pConsole->Output("CreateWindowEx\n");
    if (!HostWindow_Create(left, top, w.clientWidth, w.clientHeight, w.style)) return false;
    int32_t fl = 0, ft = 0, fr = 0, fb = 0;
    HostWindow_GetFrameSize(&fl, &ft, &fr, &fb);
    // The frame can be measured only once the window exists. Borders of 8 on the left and right
    // turn a client width of 640 into a window width of 656.
    w.windowWidth = w.clientWidth + fl + fr;
    w.windowHeight = w.clientHeight + ft + fb;
    MainWindowProc(WM_CREATE, 0, 0);

    GR_Window_SetCaption("Vantaloom:Corvel");
    for (int i = 0; i < 10; ++i)
    {
        HostWindow_Show();
        // A quit taken in these rounds is recorded by PumpMessages, yet this function still
        // returns true; callers learn of it from Window_QuitReceived.
        PumpMessages();
    }
    HostWindow_LoadCursors();
    if (flags & 0x20)
    {
        HostWindow_SetCursor(0);
        w.cursorState = 0;
    }
    else
    {
        HostWindow_SetCursor(1);
        w.cursorState = -1;
    }
    return true;
}

int64_t MainWindowProc(uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
        case WM_CREATE:
            return 0; // the Windows-key hook has nothing to guard here
        case WM_DESTROY:
            HostWindow_PostQuit(0);
            return 0;
        case WM_ACTIVATE:
            // The pause event is raised only when the window goes inactive and lParam, the handle
            // of the other window, is 0.
            if ((wParam & 0xFFFF) == WA_INACTIVE && lParam == 0) OS_RaisePauseEvent();
            return 0;
        case WM_SETFOCUS:
            g_Window.hasFocus = 1;
            return 0;
        case WM_KILLFOCUS:
            g_Window.hasFocus = 0;
            return 0;
        case WM_CLOSE:
            DestroyGameWindow();
            return 0;
        case WM_ACTIVATEAPP:
            g_Window.appActive = g_Window.hasFocus = wParam != 0;
            return 0;
        case WM_SETCURSOR:
            if (LowWord(lParam) == static_cast<int32_t>(HTCLIENT))
            {
                // Inside the client area the current cursor is set again, and 1 reports the
                // message as handled.
                HostWindow_SetCursor(HostWindow_GetCursor());
                return 1;
            }
            return 0;
        case WM_KEYDOWN:
        // Keys pressed while Alt is held arrive as system keys and take the same path, so the
        // input layer sees them as well.
        case WM_SYSKEYDOWN:
            Window_KeyDown(wParam, lParam);
            return 1;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Window_KeyUp(wParam, lParam);
            return 1;
        case WM_CHAR:
            IO_OnChar(static_cast<int32_t>(wParam & 0xFFFF));
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system and must be masked
            // off before comparing. Alt+Enter comes as SC_KEYMENU with character 13, the carriage
            // return.
            if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 13 && g_GameOptions.altEnterToggles)
                GR_Window_SetFullscreen(!GR_Window_GetFullscreen());
            return 0;
        case WM_MOUSEMOVE:
            // Read signed, as the button messages are, so both agree outside the client area.
            g_Window.mouseX = SignedLow(lParam);
            g_Window.mouseY = SignedHigh(lParam);
            IO_OnMouseMove(g_Window.mouseX, g_Window.mouseY);
            return 0;
        case WM_LBUTTONDOWN:
            Window_ButtonDown(1, lParam);
            return 0;
        case WM_RBUTTONDOWN:
            Window_ButtonDown(2, lParam);
            return 0;
        case WM_MBUTTONDOWN:
            Window_ButtonDown(3, lParam);
            return 0;
        case WM_LBUTTONUP:
            Window_ButtonUp(1, lParam);
            return 0;
        case WM_RBUTTONUP:
            Window_ButtonUp(2, lParam);
            return 0;
        case WM_MBUTTONUP:
            Window_ButtonUp(3, lParam);
            return 0;
        case WM_MOUSEWHEEL:
            return Window_Wheel(wParam, lParam);
        case WM_SIZING:
            return 0;
        default:
            return 0;
    }
}

void Window_KeyDown(uint64_t wParam, int64_t lParam)
{
    IO_OnKeyDown(Window_SpecificKey(wParam, lParam), ModifierMask());
}

void Window_KeyUp(uint64_t wParam, int64_t lParam)
{
    IO_OnKeyUp(Window_SpecificKey(wParam, lParam), ModifierMask());
}

void Window_ButtonDown(int32_t button, int64_t lParam)
{
    IO_OnButtonDown(button, LowWord(lParam), SignedHigh(lParam));
}

void Window_ButtonUp(int32_t button, int64_t lParam)
{
    IO_OnButtonUp(button, LowWord(lParam), SignedHigh(lParam));
}

int64_t Window_Wheel(uint64_t wParam, int64_t lParam)
{
    uint32_t keys = static_cast<uint32_t>(wParam & 0xFFFF);
    // The low three bits match ModifierMask, and the mouse buttons add 8, 16 and 32: Shift with
    // the left button gives 9. Alt is asked from the key state because the message's key flags do
    // not include it.
    int32_t mask = ((keys & MK_SHIFT) ? 1 : 0) | (Down(VK_MENU) ? 2 : 0) | ((keys & MK_CONTROL) ? 4 : 0) |
                   ((keys & MK_LBUTTON) ? 8 : 0) | ((keys & MK_RBUTTON) ? 16 : 0) |
                   ((keys & MK_MBUTTON) ? 32 : 0);
    // The wheel distance is the signed high word: 0xFF88 is -120, a turn down. A distance of 0
    // calls neither handler and returns 1.
    int32_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
    bool handled = false;
    if (delta > 0)
        IO_OnWheelUp(mask, SignedLow(lParam), SignedHigh(lParam), &handled);
    else if (delta < 0)
        IO_OnWheelDown(mask, SignedLow(lParam), SignedHigh(lParam), &handled);
    return handled ? 0 : 1;
}

void PumpMessages()
{
    HostMessage m;
    while (HostWindow_PeekMessage(&m))
    {
        // The login dialog is asked first, so a message it takes reaches neither the quit test nor
        // the window.
        if (Dialog_LoginTakesMessage(m.message, m.wParam, m.lParam)) continue;
        // Has to stand before the window test below: the quit posted by DestroyGameWindow arrives
        // when the window is already gone and would otherwise be dropped.
        if (m.message == WM_QUIT)
        {
            Run_Running = 0;
            s_QuitReceived = true;
            return; // what stands behind it in the queue stays there
        }
        if (DebugMode) Debug_PreTranslateMessage(m.message, m.wParam, m.lParam);
        if (!HostWindow_Exists()) continue; // messages of a destroyed window go nowhere
        MainWindowProc(m.message, m.wParam, m.lParam);
    }
}

// Only queues the quit. Run_Running changes when PumpMessages takes it.
void PostQuitToWindow()
{
    HostWindow_PostQuit(0);
}
