/*
 * Checks the game window on the null backend: how it is created from the game header, how queued
 * messages reach it, and how the window procedure answers single messages. Some tests post to the
 * host's queue and call PumpMessages, others call MainWindowProc directly and need no queue. The
 * outcome is read from g_Window, the graphics settings and the console text. These are globals, so
 * the fixture resets them around each test.
 */
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Trundor/Trundor.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/Trundor/Trundor_Window.h"
#include "Host/Window/HostWindow.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

using vl_test::ConsoleCapture;

namespace
{
class GameWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        InitWindowsLibraries();
    }
    void TearDown() override
    {
        // The libraries are shut down while the null backend is still chosen, and only then is the
        // choice withdrawn.
        ShutdownWindowsLibraries();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
        GR_Window_SetFullscreen(false);
        Game_Reset();
    }
};

TEST_F(GameWindow, CreationAnnouncesItsStepsAndTakesTheHeadersStyle)
{
    // Bit 0x20 shows the cursor: its state is 0 with the bit and -1 without. Bit 0x40 alone makes
    // the window resizable, but together with bit 0x1, as in 0x41, the popup style is used
    // instead.
    struct Case
    {
        uint32_t flags;
        uint32_t style;
        int32_t cursor;
    } cases[] = {{0x2, 0, -1},
                 {0x22, 0, 0},
                 {0x41, HOSTWINDOW_STYLE_POPUP, -1},
                 {0x40, HOSTWINDOW_STYLE_RESIZABLE, -1}};
    for (const Case& k : cases)
    {
        // Each row needs a new window, since style and size are taken from the header at creation.
        HostWindow_Destroy();
        g_GameHeader.windowFlags = k.flags;
        g_GameHeader.windowWidth = 5000; // wider than the screen: the client area is cut to it
        g_GameHeader.windowHeight = 300;
        ConsoleCapture c;
        ASSERT_TRUE(MainWindow_Create(g_GameHeader.windowWidth, g_GameHeader.windowHeight));
        EXPECT_EQ(c.Text(), "AdjustWindowRectEx\nRegisterClassEx\nCreateWindowEx\n");
        EXPECT_EQ(g_Window.style, k.style) << std::hex << k.flags;
        EXPECT_EQ(g_Window.cursorState, k.cursor) << std::hex << k.flags;
        EXPECT_EQ(g_Window.clientWidth, Display_GetWidth());
        EXPECT_EQ(g_Window.clientHeight, 300);
        EXPECT_EQ(GR_Window_GetPrefWidth(), 5000) << "the preferred size is kept unclipped";
        EXPECT_STREQ(GR_Window_GetCaption(), "Vantaloom:Corvel");
    }
}

TEST_F(GameWindow, ClosingTheWindowEndsTheLoopAndAQuitStopsThePump)
{
    ASSERT_TRUE(MainWindow_Create(320, 240));
    // Set by hand, as no game runs here, so that the 0 below is the work of the closing.
    Run_Running = 1;
    HostWindow_PostMessage(WM_CLOSE, 0, 0);
    // A mouse message packs y into the upper 16 bits and x into the lower: this one would set x to
    // 5 and y to 7.
    HostWindow_PostMessage(WM_MOUSEMOVE, 0, (7 << 16) | 5);
    PumpMessages();
    EXPECT_FALSE(HostWindow_Exists()) << "closing destroys the window at once";
    EXPECT_EQ(g_Window.mouseX, 0) << "a destroyed window gets no more messages";
    EXPECT_EQ(Run_Running, 0) << "its destruction posts the quit message";
    EXPECT_TRUE(Window_QuitReceived());

    // A quit ends the pump before the messages queued behind it.
    ASSERT_TRUE(MainWindow_Create(320, 240));
    HostWindow_PostQuit(0);
    HostWindow_PostMessage(WM_MOUSEMOVE, 0, (9 << 16) | 4);
    PumpMessages();
    EXPECT_EQ(g_Window.mouseX, 0);
    // The mouse message was left in the queue and not thrown away, so the next pump delivers it: x
    // 4, y 9.
    PumpMessages();
    EXPECT_EQ(g_Window.mouseX, 4);
    EXPECT_EQ(g_Window.mouseY, 9);
}

TEST_F(GameWindow, ModifierKeysReachTheInputLayerAsTheirSide)
{
    // Windows sends one code for both keys of a pair. The right-hand flag picks the second of two
    // neighbouring codes, 160 or 161 for Shift. Keys without such codes, Return among them, pass
    // through unchanged.
    struct Case
    {
        uint32_t vk;
        bool right;
        int32_t key;
    } cases[] = {{VK_SHIFT, false, 160},  {VK_SHIFT, true, 161},       {VK_CONTROL, false, 162},
                 {VK_CONTROL, true, 163}, {VK_MENU, false, 164},       {VK_MENU, true, 165},
                 {'A', false, 'A'},       {VK_RETURN, true, VK_RETURN}};
    for (const Case& k : cases)
        EXPECT_EQ(Window_SpecificKey(k.vk, k.right ? kKeyRightHand : 0), k.key) << k.vk << " " << k.right;
    EXPECT_EQ(MainWindowProc(WM_KEYDOWN, 'A', 0), 1) << "key messages never reach the system";
    EXPECT_EQ(MainWindowProc(WM_SYSKEYUP, VK_MENU, 0), 1);
    EXPECT_EQ(MainWindowProc(WM_MOUSEWHEEL, 0, 0), 1) << "a zero delta raises nothing";
}

TEST_F(GameWindow, AltEnterTogglesFullScreenOnlyWhenTheOptionAllowsIt)
{
    ASSERT_TRUE(MainWindow_Create(320, 240));
    g_GameOptions.altEnterToggles = 0;
    // The last argument is the character typed with Alt; 13 is Enter.
    MainWindowProc(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_FALSE(GR_Window_GetFullscreen());
    g_GameOptions.altEnterToggles = 1;
    MainWindowProc(WM_SYSCOMMAND, SC_KEYMENU, 'x');
    EXPECT_FALSE(GR_Window_GetFullscreen()) << "Alt with another key opens nothing";
    MainWindowProc(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_TRUE(GR_Window_GetFullscreen());
    // The handler only requests the graphics reset and leaves the carrying out to later code.
    EXPECT_EQ(GR_ResetRequest, 1);
    MainWindowProc(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_FALSE(GR_Window_GetFullscreen());
}

TEST_F(GameWindow, FocusAndActivationFollowTheirMessages)
{
    ConsoleCapture c;
    MainWindowProc(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(g_Window.hasFocus, 0);
    MainWindowProc(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(g_Window.hasFocus, 1);
    // Focus was given back just above, so its loss here shows that deactivating the program clears
    // both flags.
    MainWindowProc(WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(g_Window.appActive, 0);
    EXPECT_EQ(g_Window.hasFocus, 0);
    // The last argument names the window being activated. Only 0, meaning none of this program's,
    // raises the pause.
    MainWindowProc(WM_ACTIVATE, WA_INACTIVE, 1); // another window of this program takes over
    EXPECT_EQ(c.Text(), "");
    MainWindowProc(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(c.Text(), "OS has raised a pause event\n");
}
} // namespace
