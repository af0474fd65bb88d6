// Input from the window system to the frame's events: SDL events pushed into
// SDL's own queue become window messages, the window procedure hands them to
// the input module, and the next frame runs the keyboard and mouse events.
#include "Files/Base/ByteReader.h"
#include "Files/Graphics/Graphics.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Window.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Window/HostWindow.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <string>
#include <vector>

using vl_test::ConsoleCapture;

namespace
{
// The system libraries SDL loads keep blocks the leak checker cannot place
// once they are unloaded; what they allocate while starting is not ours.
struct SystemAllocations
{
#if defined(__SANITIZE_ADDRESS__)
    SystemAllocations()
    {
        __lsan_disable();
    }
    ~SystemAllocations()
    {
        __lsan_enable();
    }
#endif
};

class InputFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        {
            SystemAllocations quiet;
            if (HostWindow_Init() != HOSTWINDOW_SDL) GTEST_SKIP() << "no SDL video";
            ASSERT_TRUE(HostWindow_Create(0, 0, 320, 240, 0));
        }
        Variable_Init();
        Variable_Prepare();
        Run_InitGlobals();
        IO_Init(false, false, nullptr);
    }
    void TearDown() override
    {
        EndGame();
        Game_Reset();
        SystemAllocations quiet;
        HostWindow_Quit();
    }
    static void Key(bool down, SDL_Scancode sc)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
    static void Button(bool down, uint8_t button)
    {
        SDL_Event e = {};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        SDL_PushEvent(&e);
    }
    // The lines the game printed in one frame that follows the pushed events.
    std::vector<std::string> Frame()
    {
        ConsoleCapture c;
        PumpMessages();
        Run_Frame();
        return vl_test::Said(c.Text());
    }
    std::vector<uint8_t> m_Bytes;
};

TEST_F(InputFrame, PushedEventsRunTheKeyboardAndMouseEventsOfTheNextFrame)
{
    vl_test::EventGame g;
    vl_test::ObjectDesc o =
        vl_test::EventObject("obj", {g.Event(5, 'A', "> held A"), g.Event(9, 'A', "> pressed A"),
                                     g.Event(10, 'A', "> released A"), g.Event(9, 0, "> no key pressed"),
                                     g.Event(6, 50, "> left held"), g.Event(6, 51, "> right held"),
                                     g.Event(6, 52, "> middle held"), g.Event(6, 53, "> left pressed"),
                                     g.Event(6, 56, "> left released"), g.Event(6, 60, "> wheel up")});
    m_Bytes = g.Build({o}, {vl_test::EventRoom("rm", {vl_test::Placed(0, 100001)})}, {0});
    ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
    ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
    Run_Start();
    EXPECT_EQ(Frame(), (std::vector<std::string>{"no key pressed"})) << "the first update takes nothing over";

    Key(true, SDL_SCANCODE_A);
    Button(true, SDL_BUTTON_LEFT);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"held A", "pressed A", "left held", "left pressed"}));

    Key(false, SDL_SCANCODE_A);
    Button(false, SDL_BUTTON_LEFT);
    SDL_Event w = {};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    SDL_PushEvent(&w);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"held A", "released A", "no key pressed", "left released",
                                                 "wheel up"}));

    // SDL numbers the middle button 2 and the right one 3; the games the other way round.
    Button(true, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"no key pressed", "right held"}));
    Button(false, SDL_BUTTON_RIGHT);
    Button(true, SDL_BUTTON_MIDDLE);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"no key pressed", "middle held"}));

    // A tap between two frames is a press and a release, and the key is not held.
    Key(true, SDL_SCANCODE_A);
    Key(false, SDL_SCANCODE_A);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"held A", "pressed A", "released A", "middle held"}));
    EXPECT_FALSE(IO_KeyDown('A'));

    // Keys that game code injects arrive through the player's own queue.
    IO_InjectKey(VK_RSHIFT, true);
    IO_InjectKey('A', true);
    Frame();
    EXPECT_TRUE(IO_KeyDown(VK_RSHIFT));
    EXPECT_TRUE(IO_KeyPressed('A'));
}

TEST_F(InputFrame, TheMousePositionReachesTheEventsOnTheInstanceUnderIt)
{
    vl_test::EventGame g;
    g.resources = [](vl_test::GameFileBuilder& b)
    {
        vl_test::TexturePageDesc page;
        page.label = "p0";
        b.TexturePages({page});
        vl_test::SpriteDesc s;
        s.name = "spr";
        s.width = s.height = 10;
        s.right = s.bottom = 9;
        s.precise = 0;
        s.frames = {"p0"};
        s.masks = {std::vector<std::string>(10, std::string(10, '#'))};
        b.Sprites({s});
    };
    vl_test::ObjectDesc o = vl_test::EventObject(
        "obj", {g.Event(6, 0, "> left on me"), g.Event(6, 10, "> enter"), g.Event(6, 11, "> leave")});
    o.sprite = 0;
    vl_test::RoomInstanceDesc at = vl_test::Placed(0, 100001);
    at.x = 20, at.y = 20;
    vl_test::RoomDesc room = vl_test::EventRoom("rm", {at});
    room.width = 320, room.height = 240; // the window keeps its size when the room starts
    m_Bytes = g.Build({o}, {room}, {0});
    ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
    ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
    GR_Window_SetPrefSize(320, 240); // window pixels are room pixels
    Run_Start();
    Frame();
    auto move = [](int32_t x, int32_t y)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    };
    move(25, 25);
    Button(true, SDL_BUTTON_LEFT);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"left on me", "enter"}));
    move(-3, 25);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"leave"}));
    EXPECT_EQ(IO_Live().mouseX, -3);
}
} // namespace
