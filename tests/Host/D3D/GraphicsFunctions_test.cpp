// The graphics functions of game code on the GL device: draw_getpixel reads
// what the primitives drew, and screen_save / screen_save_part write BMP
// files that the image decoder reads back with the screen's pixels.
#include "Files/Function/FileFunctionFixture.h"
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Image/HostImage.h"
#include "HeadlessGl.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Draws one small known frame through the script functions, called by name with Real, and checks
// it by two routes: draw_getpixel, and BMP files decoded again. The fixture opens the device but
// draws nothing, so a test calls DrawFrame before it reads pixels.
class GraphicsFunctionPixels : public vl_test::FileFunctionTest
{
protected:
    void SetUp() override
    {
        FileFunctionTest::SetUp();
        Function_Graphics_Init();
        // The tests expect a 64 × 48 image and index its rows by 64, so this size and theirs must
        // change together.
        GR_Window_SetPrefSize(64, 48);
        // A fatal failure inside the helper ends only the helper; the wrapper makes SetUp return
        // too, before GR_Draw_Init runs.
        ASSERT_NO_FATAL_FAILURE(vl_test::OpenHeadlessGlDevice(true));
        GR_Draw_Init();
    }
    void TearDown() override
    {
        // DrawFrame leaves the colour green, and the next test should not start with it.
        GR_Set_Color(0);
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
        FileFunctionTest::TearDown();
    }
    // One frame: black, a red square at (4..11, 4..11) and a green one at (20..23, 4..7), shown.
    void DrawFrame()
    {
        Graphics::BeginFrame();
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0);
        Real("draw_clear", {0});
        Real("draw_set_color", {255});
        // The far corner is not filled: 4 to 12 covers pixels 4 to 11.
        Real("draw_rectangle", {4, 4, 12, 12, 0});
        Real("draw_set_color", {0x00FF00});
        Real("draw_rectangle", {20, 4, 24, 8, 0});
        Graphics::EndFrame();
    }
};

TEST_F(GraphicsFunctionPixels, GetpixelAnswersTheScriptColourUnderThePoint)
{
    DrawFrame();
    EXPECT_EQ(Real("draw_getpixel", {5, 5}), 255) << "red";
    EXPECT_EQ(Real("draw_getpixel", {21, 6}), 0x00FF00) << "green";
    EXPECT_EQ(Real("draw_getpixel", {40, 40}), 0);
    // Outside reads give 0, the same answer as black.
    EXPECT_EQ(Real("draw_getpixel", {-3, 5}), 0) << "outside the screen";
}

TEST_F(GraphicsFunctionPixels, ScreenSavesAreBmpFilesOfTheScreenOrItsClippedPart)
{
    DrawFrame();
    Real("screen_save", {"shot.bmp"});
    Real("screen_save_part", {"part.bmp", -10, 2, 20, 8}); // 10 wide from x = 0
    EXPECT_EQ(LastError(), "");

    HostImage* whole = HostImage_LoadFile((save + "/shot.bmp").c_str());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(HostImage_Width(whole), 64);
    EXPECT_EQ(HostImage_Height(whole), 48);
    const uint32_t* px = HostImage_Frame(whole, 0);
    // Decoded pixels hold red in the high colour byte, where script colours hold it in the low
    // one; the mask drops alpha.
    EXPECT_EQ(px[5 * 64 + 5] & 0xFFFFFF, 0xFF0000u) << "red at (5, 5)";
    EXPECT_EQ(px[6 * 64 + 21] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(px[40 * 64 + 40] & 0xFFFFFF, 0u);
    HostImage_Free(whole);

    HostImage* part = HostImage_LoadFile((save + "/part.bmp").c_str());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(HostImage_Width(part), 10);
    EXPECT_EQ(HostImage_Height(part), 8);
    px = HostImage_Frame(part, 0);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0u) << "(0, 2)";
    // Row 2 of the part is screen y 2 + 2 = 4.
    EXPECT_EQ(px[2 * 10 + 4] & 0xFFFFFF, 0xFF0000u) << "(4, 4) is the square's corner";
    EXPECT_EQ(px[1 * 10 + 4] & 0xFFFFFF, 0u) << "(4, 3) is above it";
    HostImage_Free(part);

    Real("screen_save_part", {"none.bmp", 70, 0, 10, 10});
    EXPECT_FALSE(Exists(save + "/none.bmp")) << "a region off the screen saves nothing";
}
} // namespace
