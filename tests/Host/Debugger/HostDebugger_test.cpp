/*
 * Checks that a debugger window can live beside the game window in one process without disturbing
 * it. Both share SDL's current GL context and its event queue, so the tests look at what the game
 * sees after the debugger has opened, drawn or closed. The fixture first makes the game window and
 * its context, then each test opens the debugger, hands it a view or pushes SDL events, and reads
 * the results back. Draining the game's messages comes before asking for the debugger's events.
 */
#include "Host/Debugger/HostDebugger.h"
#include "Host/Window/HostWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The game window with a GL context of its own, as the graphics layer makes it.
class DebuggerWindow : public ::testing::Test
{
protected:
    // The video driver has to be chosen before SDL starts. Where video or GL is missing the test
    // is skipped; TearDown still runs then, which is why it checks the context for null.
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (HostWindow_Init() != HOSTWINDOW_SDL) GTEST_SKIP() << "no SDL video";
        ASSERT_TRUE(HostWindow_Create(0, 0, 320, 240, 0));
        game = static_cast<SDL_Window*>(HostWindow_NativeHandle());
        gameContext = SDL_GL_CreateContext(game);
        if (!gameContext) GTEST_SKIP() << "no GL: " << SDL_GetError();
        SDL_GL_MakeCurrent(game, gameContext);
        // Messages left over from creating the window are dropped, so a test starts with an empty
        // queue.
        Drain();
    }
    void TearDown() override
    {
        // The debugger goes first, while the game's window and context still exist, and the
        // context goes before its window.
        HostDebugger_Close();
        if (gameContext) SDL_GL_DeleteContext(gameContext);
        HostWindow_Quit();
    }
    static std::vector<HostMessage> Drain()
    {
        std::vector<HostMessage> all;
        HostMessage m;
        while (HostWindow_PeekMessage(&m)) all.push_back(m);
        return all;
    }
    static uint32_t DebuggerId()
    {
        // SDL numbers its windows from 1 and uses 0 for none, so 0 can report that no window has
        // the title. Only ids up to 63 are tried.
        for (uint32_t id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                if (std::strcmp(SDL_GetWindowTitle(w), "Debugger") == 0) return id;
        return 0;
    }
    static void Key(uint32_t window, SDL_Scancode code)
    {
        // Only the scancode is set and the key symbol stays zero, so the expected 'B' and 'C' must
        // be derived from the scancode.
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }

    SDL_Window* game = nullptr;
    SDL_GLContext gameContext = nullptr;
};

TEST_F(DebuggerWindow, DrawsAFrameBesideTheGameAndGivesTheGameItsContextBack)
{
    ASSERT_TRUE(HostDebugger_Open("Debugger"));
    EXPECT_TRUE(HostDebugger_IsOpen());
    // Opening may make another context current; the game draws into whichever is current, so its
    // own has to be back.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), gameContext);

    const char* names[] = {"x", "1/3"};
    const char* values[] = {"0", "0.3333333333"};
    uint8_t selected[] = {0, 1};
    const char* messages[] = {"second\n", "first\n"};
    HostDebuggerButton run = {32771, "Run", "Run", false};
    // The view points at these local arrays and at the one button, used for both toolbar and menu,
    // so they must outlive both frames.
    HostDebuggerView v;
    v.title = "Debugger";
    v.formVisible = true;
    v.status[0] = "Room Speed: 30";
    v.watchNames = {names, selected, 2};
    v.watchValues = {values, selected, 2};
    v.toolbar = &run;
    v.toolbarCount = 1;
    v.menuItems = &run;
    v.menuItemCount = 1;
    // Only panel 2 is filled in. Panel 0 keeps its defaults, and its rectangle is later expected
    // to be unavailable.
    HostDebuggerPanel& p = v.panels[2];
    p.caption = "Messages";
    p.listCount = 1;
    p.lists[0] = {messages, nullptr, 2};
    p.shown = true;
    p.multiSelect = true;
    p.placeSerial = 1;
    int32_t place[4] = {40, 60, 340, 260};
    std::memcpy(p.placeRect, place, sizeof place);
    // The same view is drawn twice, so the context and window checks also cover a frame that
    // follows another.
    ASSERT_TRUE(HostDebugger_Frame(v));
    ASSERT_TRUE(HostDebugger_Frame(v));
    EXPECT_EQ(SDL_GL_GetCurrentContext(), gameContext);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), game);

    int32_t r[4];
    ASSERT_TRUE(HostDebugger_GetRect(-1, r));
    EXPECT_GT(r[2], r[0]);
    ASSERT_TRUE(HostDebugger_GetRect(2, r));
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(place, place + 4)); // placed where asked
    EXPECT_FALSE(HostDebugger_GetRect(0, r));                                          // never shown

    HostDebuggerEvent e[8];
    EXPECT_EQ(HostDebugger_TakeEvents(e, 8), 0); // nobody touched it
    HostDebugger_Close();
    EXPECT_FALSE(HostDebugger_IsOpen());
    EXPECT_FALSE(HostDebugger_Frame(v));
}

TEST_F(DebuggerWindow, ItsEventsStayOutOfTheGamesQueue)
{
    ASSERT_TRUE(HostDebugger_Open("Debugger"));
    uint32_t mine = DebuggerId();
    ASSERT_NE(mine, 0u);
    // Messages caused by opening are removed, so what is read below comes from the events pushed
    // here.
    Drain();
    Key(mine, SDL_SCANCODE_A);
    Key(SDL_GetWindowID(game), SDL_SCANCODE_B);
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = mine;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    std::vector<uint32_t> keys;
    for (const HostMessage& m : Drain())
    {
        EXPECT_NE(m.message, uint32_t(WM_CLOSE)); // closing the debugger does not close the game
        if (m.message == WM_KEYDOWN) keys.push_back(uint32_t(m.wParam));
    }
    EXPECT_EQ(keys, (std::vector<uint32_t>{'B'}));
    HostDebuggerEvent e[4];
    // Exactly one event is expected: the close request. The A key typed into the debugger reaches
    // neither the game nor this list.
    ASSERT_EQ(HostDebugger_TakeEvents(e, 4), 1);
    EXPECT_EQ(e[0].kind, HOSTDBG_CLOSE);

    // Closed, it takes nothing any more.
    HostDebugger_Close();
    Key(SDL_GetWindowID(game), SDL_SCANCODE_C);
    keys.clear();
    for (const HostMessage& m : Drain())
        if (m.message == WM_KEYDOWN) keys.push_back(uint32_t(m.wParam));
    EXPECT_EQ(keys, (std::vector<uint32_t>{'C'}));
}
} // namespace
