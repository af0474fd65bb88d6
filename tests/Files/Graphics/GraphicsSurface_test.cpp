// Surfaces over the recording device: ids, sizes, the one surface stacked on
// the screen as the target, freeing, draws that do nothing; and the stored
// room-transition settings.
#include "Files/Graphics/Graphics.h"
#include "NullWindowDevice.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Each test runs inside an open frame. The frame itself may put targets on the stack, so depths
// are compared with the one measured after the start and not with 0.
class GraphicsSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl_test::OpenNullWindowDevice(64, 48, false);
        ASSERT_TRUE(GR_D3D_Start_Frame());
        base = RenderTarget_Depth();
    }
    void TearDown() override
    {
        // The frame ends first, as that takes a surface off the target stack before the surfaces
        // and then the textures are released.
        GR_D3D_Finish_Frame(false);
        GR_Surface_Finalise();
        GR_Texture_Finalise();
        vl_test::CloseNullWindowDevice();
    }
    int32_t base = 0;
};

TEST_F(GraphicsSurfaceTest, IdsAreReusedAndSizesOutsideTheLimitsMakeNone)
{
    // Ids count up from 0, and a freed one is handed out again before a new one is made. A caller
    // holding an old id may therefore find another surface behind it.
    int32_t a = GR_Surface_Create(8, 4), b = GR_Surface_Create(2, 2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(GR_Surface_Get_Width(a), 8);
    EXPECT_EQ(GR_Surface_Get_Height(a), 4);
    EXPECT_TRUE(GR_Texture_Exists(GR_Surface_Get_Texture(a)));
    GR_Surface_Free(a);
    EXPECT_FALSE(GR_Surface_Exists(a));
    EXPECT_EQ(GR_Surface_Get_Width(a), -1);
    EXPECT_EQ(GR_Surface_Get_Texture(a), -1);
    EXPECT_EQ(GR_Surface_Create(3, 3), a) << "the freed id comes back";
    // Each side must be from 1 to 8192. The width is tested with three bad values and the height
    // with one.
    for (int32_t size : {0, -4, 8193}) EXPECT_EQ(GR_Surface_Create(size, 4), -1) << size;
    EXPECT_EQ(GR_Surface_Create(4, 8193), -1);
    EXPECT_FALSE(GR_Surface_Exists(-1));
    // Ids below 0 or beyond the table are answered with false, so callers may ask about any
    // number.
    EXPECT_FALSE(GR_Surface_Exists(99));
    GR_Surface_FreeAll();
    EXPECT_FALSE(GR_Surface_Exists(b));
}

TEST_F(GraphicsSurfaceTest, OneSurfaceAtATimeIsStackedOnTheScreen)
{
    int32_t a = GR_Surface_Create(16, 16), b = GR_Surface_Create(8, 8);
    // Values unlike either surface's size, so that it shows whose port and area come back later.
    GR_D3D_Set_View_Port(1, 2, 30, 20);
    GR_D3D_Set_View_Area(5, 6, 30, 20, 0);
    ASSERT_TRUE(GR_Surface_Set_Target(a));
    EXPECT_EQ(RenderTarget_Depth(), base + 1);
    EXPECT_EQ(GR_Surface_Get_Target(), a);
    EXPECT_EQ(GR_NoCulling, 1);
    EXPECT_TRUE(GR_Surface_Set_Target(a)) << "already the target";
    EXPECT_EQ(RenderTarget_Depth(), base + 1);
    // Going straight from a to b must still save the screen's view. Were b stacked on a, the reset
    // below would bring back a's port of 16 x 16 instead of 1, 2, 30, 20.
    ASSERT_TRUE(GR_Surface_Set_Target(b));
    EXPECT_EQ(RenderTarget_Depth(), base + 1) << "a is reset before b is set";
    int32_t port[4];
    GR_D3D_Get_View_Port(port);
    // A surface brings its own port, here b's width of 8.
    EXPECT_EQ(port[2], 8);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    EXPECT_EQ(RenderTarget_Depth(), base);
    GR_D3D_Get_View_Port(port);
    float area[5];
    GR_D3D_Get_View_Area(area);
    const int32_t wantPort[4] = {1, 2, 30, 20};
    EXPECT_EQ(std::memcmp(port, wantPort, sizeof port), 0) << "the screen's port, not a's";
    EXPECT_EQ(area[0], 5.0f);
    EXPECT_EQ(area[3], 20.0f);

    ASSERT_TRUE(GR_Surface_Set_Target(a));
    GR_Surface_Free(a);
    // The reset has to precede the release, or the device would keep drawing to a texture that is
    // gone. It also turns culling back to its normal setting.
    EXPECT_EQ(GR_Surface_Get_Target(), -1) << "freeing the target resets it first";
    EXPECT_EQ(RenderTarget_Depth(), base);
    EXPECT_EQ(GR_NoCulling, 0);
    EXPECT_FALSE(GR_Surface_Set_Target(a));

    ASSERT_TRUE(GR_Surface_Set_Target(b));
    ASSERT_TRUE(GR_D3D_Finish_Frame(false));
    EXPECT_EQ(GR_Surface_Get_Target(), -1) << "the frame's end puts the screen back";
    GR_D3D_Get_View_Port(port);
    EXPECT_EQ(std::memcmp(port, wantPort, sizeof port), 0);
    // TearDown finishes a frame, so one must be open again.
    ASSERT_TRUE(GR_D3D_Start_Frame());
}

TEST_F(GraphicsSurfaceTest, DrawsOfNothingQueueNoVertices)
{
    int32_t s = GR_Surface_Create(16, 16);
    // A width of 0, an id that was not created and a negative id each have to leave the batch
    // empty.
    GR_Surface_Draw_Stretched(s, 0, 0, 0, 10, 0xFFFFFF, 1);
    GR_Surface_Draw(s + 1, 0, 0);
    GR_Surface_Draw_Ext(-1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(Batch_Count(), 0);
    // The counterpart with a real size shows that the zero above comes from the arguments and not
    // from a surface that cannot be drawn.
    GR_Surface_Draw_Stretched(s, 0, 0, 32, 32, 0xFFFFFF, 1);
    EXPECT_GT(Batch_Count(), 0);
}

TEST(GraphicsTransitions, StepsKindsAndDefinitions)
{
    // Anything below 1 is stored as 1, so a transition has at least one step.
    struct Case
    {
        int32_t set, stored;
    } steps[] = {{0, 1}, {-5, 1}, {30, 30}};
    for (const Case& c : steps)
    {
        GR_Transition_SetSteps(c.set);
        EXPECT_EQ(GR_Transition_GetSteps(), c.stored) << c.set;
    }
    GR_Transition_SetSteps(80);

    vl_test::ConsoleCapture log;
    EXPECT_TRUE(GR_Transition_Exists(21));
    EXPECT_TRUE(GR_Transition_Exists(1));
    EXPECT_FALSE(GR_Transition_Exists(22));
    EXPECT_FALSE(GR_Transition_Exists(0));
    // Four questions leave two lines in the log. The text is compared here, before the later
    // Exists call can add to it.
    EXPECT_EQ(log.Text(), "TransFunctionExists()\nTransFunctionExists()\n");

    // The hook stands in for the script lookup: one known name has index 7 and all others give -1,
    // which Define reports as false without storing a function.
    GR_Transition_SetFindHook([](const char* name) { return std::strcmp(name, "scr_wipe") == 0 ? 7 : -1; });
    EXPECT_FALSE(GR_Transition_Define(30, "scr_none"));
    EXPECT_EQ(GR_Transition_GetFunction(30), -1);
    EXPECT_TRUE(GR_Transition_Define(30, "scr_wipe"));
    EXPECT_EQ(GR_Transition_GetFunction(30), 7);
    EXPECT_STREQ(GR_Transition_GetName(30), "scr_wipe");
    EXPECT_FALSE(GR_Transition_Exists(30)) << "defined kinds are not built-in ones";
    EXPECT_TRUE(GR_Transition_Define(1000000, "scr_wipe")) << "found, though the kind keeps nothing";
    // Define's result tells whether the script was found, not whether the kind was stored. For a
    // kind this large GetFunction still answers -1.
    EXPECT_EQ(GR_Transition_GetFunction(1000000), -1);
    EXPECT_TRUE(GR_Transition_Define(2500, "scr_wipe")) << "the table grows";
    EXPECT_EQ(GR_Transition_GetFunction(2500), 7);
    // Growing the table for 2500 must carry the earlier entries over.
    EXPECT_EQ(GR_Transition_GetFunction(30), 7);
    // The definitions and the hook are global, so both are removed for the tests that follow.
    GR_Transition_Finalise();
    GR_Transition_SetFindHook(nullptr);
}
} // namespace
