// Views and the game window: points mapped between the window, the views and
// the room (overlaps, rotation, letterboxing, views that cannot map), and the
// window's settings as game code reads them back.
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
// Each test starts with a null-backend window of 64 x 48 and a preferred size of the same 64 x 48,
// so window and game coordinates agree until a test resizes one of them. SetUp opens no device.
class GraphicsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backend has to be forced before HostWindow_Init, and the window must exist before
        // its size and the views are set.
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_Create(0, 0, 64, 48, 0));
        GR_Window_SetPrefSize(64, 48);
        GR_Views_Init();
    }
    void TearDown() override
    {
        GR_Views_Init();
        GR_Window_SetPrefSize(640, 480);
        // A device exists here only if the test made one, as the letterbox test does. It is shut
        // down while the window is still open.
        if (Graphics_GetDevice())
        {
            Graphics::ReleaseScreen();
            Graphics::Shutdown();
        }
        Graphics_SetDeviceFactory(nullptr);
        // CreateDevice may leave this global set, so it is put back along with the factory and the
        // backend to keep later tests independent.
        Graphics_KeepAspect = 0;
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }
    // Takes the rectangle in the room first and the window port second, the reverse of
    // GR_View_Set, which wants the port first. Swapping the two pairs would still compile.
    static void View(int32_t i, float xv, float yv, float wv, float hv, float xp, float yp, float wp,
                     float hp, float angle = 0)
    {
        GR_View_Set(i, xp, yp, wp, hp, xv, yv, wv, hv, angle, -1);
    }
    static std::pair<int32_t, int32_t> Room(int32_t x, int32_t y)
    {
        // The -999 start values show up in a failed comparison when the mapping wrote nothing.
        int32_t rx = -999, ry = -999;
        GR_Views_WindowToRoom(x, y, &rx, &ry);
        return {rx, ry};
    }
    using P = std::pair<int32_t, int32_t>;
};

TEST_F(GraphicsViewTest, WithoutViewsTheWindowScalesOntoTheGameSize)
{
    EXPECT_EQ(Room(10, 20), P(10, 20));
    HostWindow_SetClientSize(128, 96);
    // 128 / 64 and 96 / 48 are both 2, so (100, 50) becomes (50, 25).
    EXPECT_EQ(Room(100, 50), P(50, 25)) << "a window twice the game size halves the point";
}

TEST_F(GraphicsViewTest, ViewsMapThroughTheHighestThatHoldsThePoint)
{
    View(0, 100, 100, 64, 48, 0, 0, 64, 48);
    EXPECT_EQ(Room(0, 0), P(100, 100));
    int32_t wx = 0, wy = 0;
    GR_View_RoomToWindow(0, 100, 100, &wx, &wy);
    EXPECT_EQ(P(wx, wy), P(0, 0)) << "room (100, 100) lands on pixel (0, 0)";

    View(5, 1000, 1000, 32, 24, 0, 0, 32, 24);
    EXPECT_EQ(Room(10, 10), P(1010, 1010)) << "inside both: the higher-numbered view";
    // View 5's port ends at 32 x 24, so (40, 40) falls to view 0, which adds its room origin: 100
    // + 40 = 140.
    EXPECT_EQ(Room(40, 40), P(140, 140)) << "outside view 5's rectangle: the next view down";
    GR_View_Clear(0);
    EXPECT_EQ(Room(40, 40), P(1040, 1040)) << "contained by none: the last view tried stands";
}

TEST_F(GraphicsViewTest, ViewsThatCannotMapWriteNothing)
{
    // Only index 0 is configured by the loop below. Index 3 stays as GR_Views_Init left it, and 32
    // and -1 lie just outside the valid indices.
    struct Case
    {
        const char* what;
        int32_t index;
        float wv, wp;
    } cases[] = {{"view width 0", 0, 0, 64},
                 {"port width 0", 0, 64, 0},
                 {"index 32", 32, 64, 64},
                 {"index -1", -1, 64, 64},
                 {"invisible", 3, 64, 64}};
    for (const Case& c : cases)
    {
        GR_Views_Init();
        if (c.index == 0) View(0, 0, 0, c.wv, 48, 0, 0, c.wp, 48);
        // Starting from -7 rather than 0 tells an untouched output from one that was written as
        // zero.
        int32_t x = -7, y = -7;
        EXPECT_FALSE(GR_View_WindowToRoom(c.index, 5, 5, &x, &y)) << c.what;
        EXPECT_EQ(P(x, y), P(-7, -7)) << c.what;
    }
    GR_Views_Init();
    View(0, 0, 0, 64, 48, 0, 0, 64, 48);
    int32_t x = -7, y = -7;
    // The port scale is a global, so it goes back to 1 before the next mapping is made.
    GR_PortScaleX = 0;
    EXPECT_FALSE(GR_View_WindowToRoom(0, 5, 5, &x, &y)) << "a port scale of 0";
    GR_PortScaleX = 1;
    EXPECT_EQ(GR_View_MouseGetX(40), GR_Window_MouseGetX()) << "an invalid view gives the window coordinate";

    // Room to window through a view of no width gives the rounded room point (ties to even).
    View(1, 0, 0, 0, 48, 0, 0, 64, 48);
    int32_t wx = 0, wy = 0;
    GR_View_RoomToWindow(1, 2.5, 3.5, &wx, &wy);
    EXPECT_EQ(P(wx, wy), P(2, 4));
}

TEST_F(GraphicsViewTest, RoomPointsPastTheIntegersMapToTheOutOfRangeValue)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    View(1, 0, 0, 64, 48, 0, 0, 64, 48);
    View(2, 0, 0, 64, 48, 0, 0, 64, 48, 30);
    // View 0 is not configured in this test, view 1 maps without a turn and view 2 is turned by 30
    // degrees.
    for (int32_t view : {0, 1, 2}) // unmappable, straight, turned
        for (double far : {nan, inf, -inf, 3e9, -3e9})
        {
            // For 3e9 in both coordinates a 30 degree turn gives about 3e9 x (0.866 + 0.5) = 4.1e9
            // on one axis but 3e9 x (0.866 - 0.5) = 1.1e9 on the other, and the second fits an
            // int32_t.
            if (view == 2 && std::isfinite(far)) continue; // turning brings one coordinate back
            int32_t wx = 0, wy = 0;
            GR_View_RoomToWindow(view, far, far, &wx, &wy);
            EXPECT_EQ(P(wx, wy), P(INT32_MIN, INT32_MIN)) << view << " " << far;
        }
}

TEST_F(GraphicsViewTest, RotationStartsAtAHundredthOfADegree)
{
    // The view is huge so that a tiny angle moves its corner by whole pixels. The corner is
    // (-32000, -24000) from the centre; 0.02 degrees is 0.000349 radians, giving shifts of about
    // 24000 x 0.000349 = 8 and 32000 x 0.000349 = 11.
    struct Case
    {
        float angle;
        int32_t x, y; // room (0, 0) in target coordinates
    } cases[] = {{0.005f, 0, 0}, {-0.009f, 0, 0}, {0.02f, -8, 11}};
    for (const Case& c : cases)
    {
        View(0, 0, 0, 64000, 48000, 0, 0, 64000, 48000, c.angle);
        int32_t wx = 0, wy = 0;
        GR_View_RoomToWindow(0, 0, 0, &wx, &wy);
        // The tolerance of 1 still catches a wrongly applied 0.005 degrees, which would move y by
        // nearly 3.
        EXPECT_NEAR(wx, c.x, 1) << c.angle;
        EXPECT_NEAR(wy, c.y, 1) << c.angle;
    }

    // A quarter turn: a point right of the centre shows above it, and maps back.
    View(0, 0, 0, 64, 48, 0, 0, 64, 48, 90);
    int32_t wx = 0, wy = 0;
    // (42, 24) is 10 right of the centre (32, 24), so the turn puts it 10 above, at y = 14.
    GR_View_RoomToWindow(0, 42, 24, &wx, &wy);
    EXPECT_EQ(P(wx, wy), P(32, 14));
    EXPECT_EQ(Room(32, 14), P(42, 24));
}

TEST_F(GraphicsViewTest, LetterboxOffsetsComeOffTheWindowPoint)
{
    Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                              { return D3D::CreateRecordingDevice(pp, false); });
    Graphics_GameWidth = 64;
    Graphics_GameHeight = 48;
    ASSERT_TRUE(Graphics::CreateDevice(nullptr, 128, 72, 16)); // keep the aspect: 96 x 72 at x 16
    HostWindow_SetClientSize(128, 72);
    EXPECT_EQ(Room(16, 0), P(0, 0));
    // The scale is 72 / 48 = 1.5. Taking off the bar gives (111 - 16) / 1.5 = 63.3 and 71 / 1.5 =
    // 47.3, both cut to the last game pixel.
    EXPECT_EQ(Room(111, 71), P(63, 47));
    View(0, 100, 100, 64, 48, 0, 0, 64, 48);
    EXPECT_EQ(Room(16 + 48, 36), P(132, 124));
}

TEST_F(GraphicsViewTest, WindowSettingsReadBackAsSet)
{
    GR_Window_SetColor(0xAB808080);
    // The alpha byte 0xAB is lost either way: one getter returns the colour without alpha, the
    // other with 0xFF.
    EXPECT_EQ(GR_Window_GetColor(), 0x808080u);
    EXPECT_EQ(GR_Window_GetStoredColor(), 0xFF808080u);
    GR_Window_SetColor(0);

    GR_Window_SetCaption("Title");
    EXPECT_STREQ(GR_Window_GetCaption(), "Title");
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");

    struct Case
    {
        int32_t kind, shown; // the window layer's cursor after the kind; -2: unchanged
    } cases[] = {{-15, 11}, {0, 0}, {-1, 1}, {-3, 2}, {-12, 10}, {-21, 10}, {-22, 14}, {5, -2}, {-23, -2}};
    for (const Case& c : cases)
    {
        // Cursor 7 is not the result of any kind in the table, so finding it afterwards proves the
        // window layer was left alone. The kind itself is still recorded for 5 and -23.
        HostWindow_SetCursor(7);
        GR_Window_SetCursor(c.kind);
        EXPECT_EQ(GR_Window_GetCursor(), c.kind);
        EXPECT_EQ(HostWindow_GetCursor(), c.shown == -2 ? 7 : c.shown) << c.kind;
    }

    // Cleared first, so the 1 read below can come only from the fullscreen change.
    GR_ResetRequest = 0;
    GR_Window_SetFullscreen(true);
    EXPECT_TRUE(GR_Window_GetFullscreen());
    EXPECT_EQ(GR_ResetRequest, 1);
    GR_Window_SetFullscreen(false);

    GR_ResetRequest = 0;
    EXPECT_TRUE(GR_Window_SetRectangle(30, 40, 200, 100));
    EXPECT_EQ(GR_Window_GetX(), 30);
    EXPECT_EQ(GR_Window_GetY(), 40);
    int32_t w = 0, h = 0;
    GR_Window_GetWantedSize(&w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(GR_ResetRequest, 1);
    // Reading the flag also clears it, hence true once and then false.
    EXPECT_TRUE(GR_Window_TakeKeepPosition());
    EXPECT_FALSE(GR_Window_TakeKeepPosition());
    // The wanted size and the reset request outlive the fixture, so they are put back by hand.
    GR_Window_SetWantedSize(-1, -1);
    GR_ResetRequest = 0;
}
} // namespace
