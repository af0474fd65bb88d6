// Surfaces on the GL device, read back by pixels: drawn into with their own
// port and view area, drawn onto the screen, and copied into bitmaps.
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/TBitmap.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "HeadlessGl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Pixels read back are 0xAARRGGBB, while GR_Clear takes 0xAABBGGRR, so the clear to 0xFF0000FF in
// the test reads back as kRed.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

class SurfacePixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl_test::UseHeadlessGl();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_Create(0, 0, 64, 48, 0));
        // Window, projection and device all get the same 64 x 48, so one drawing unit is one pixel
        // and the coordinates in the test can be read as pixels.
        Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 64, *h = 48; });
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0)); // point sampling
        ASSERT_STREQ(Graphics_GetDevice()->Name(), "gl");
        ASSERT_TRUE(GR_D3D_Start_Frame());
    }
    void TearDown() override
    {
        GR_D3D_Finish_Frame(false);
        GR_Surface_Finalise();
        GR_Texture_Finalise();
        Graphics::ReleaseScreen();
        GR_D3D_Finalise();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }
    static uint32_t ScreenPixel(int32_t x, int32_t y)
    {
        // Draws still waiting in the batch must reach the screen before it is read. A failed read
        // gives 0, which is none of the three colours, so it fails the comparison.
        Batch_Flush();
        uint32_t* p = Graphics::ReadSurface(ScreenTexture, x, y, 1, 1);
        uint32_t v = p ? p[0] : 0;
        MemoryManager::Free(p);
        return v;
    }
};

TEST_F(SurfacePixels, ASurfaceDrawnIntoAndOntoTheScreenKeepsItsPixels)
{
    std::vector<uint32_t> green(16, kGreen);
    // The last argument is the size of all the texels: 16 of 4 bytes each.
    int32_t tex = GR_Texture_Create_From_Pixels(4, 4, green.data(), 64);
    ASSERT_GE(tex, 0);
    int32_t s = GR_Surface_Create(16, 16);
    ASSERT_GE(s, 0);
    int32_t port[4];
    float area[5];
    // The screen's port and area are set to known values first, so that the checks after the reset
    // can tell them from the surface's 16 x 16.
    GR_D3D_Set_View_Port(0, 0, 64, 48);
    GR_D3D_Set_View_Area(0, 0, 64, 48, 0);

    ASSERT_TRUE(GR_Surface_Set_Target(s));
    GR_D3D_Get_View_Port(port);
    EXPECT_EQ(port[2], 16);
    GR_Clear(0xFF0000FFu); // red, 0xAABBGGRR
    GR_Texture_Draw(tex, 2, 2);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    GR_D3D_Get_View_Port(port);
    GR_D3D_Get_View_Area(area);
    EXPECT_EQ(port[2], 64) << "the port from before is back";
    EXPECT_EQ(port[3], 48);
    EXPECT_EQ(area[2], 64.0f);
    EXPECT_EQ(GR_Surface_Get_Target(), -1);

    GR_Clear(0xFFFF0000u); // blue
    GR_Surface_Draw(s, 10, 10);
    // The surface covers screen pixels 10 to 25 each way. The texture at (2, 2) inside it covers
    // 12 to 15. The cases sit on both sides of these edges: 9 and 26 are the first pixels outside.
    struct Case
    {
        int32_t x, y;
        uint32_t colour;
    } cases[] = {{9, 9, kBlue},    {10, 10, kRed}, {11, 11, kRed}, {12, 12, kGreen}, {15, 15, kGreen},
                 {16, 16, kRed},   {12, 16, kRed}, {25, 25, kRed}, {26, 26, kBlue},  {26, 10, kBlue},
                 {15, 12, kGreen}, {16, 12, kRed}, {12, 11, kRed}, {40, 40, kBlue}};
    for (const Case& c : cases) EXPECT_EQ(ScreenPixel(c.x, c.y), c.colour) << c.x << ", " << c.y;

    TBitmap* b = GR_Surface_To_Bitmap(s, 0, 0, 16, 16);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->width, 16);
    uint32_t px[2];
    // The bitmap has 4 bytes a pixel and 16 pixels a row, so (2, 2) starts at byte 136 and is the
    // texture's first pixel; (1, 1) is still the cleared red.
    std::memcpy(&px[0], b->pixels + (2 * 16 + 2) * 4, 4);
    std::memcpy(&px[1], b->pixels + (1 * 16 + 1) * 4, 4);
    EXPECT_EQ(px[0], kGreen);
    EXPECT_EQ(px[1], kRed);
    delete b;
    // Columns 12 to 21 are asked for and only 12 to 15 exist, so the width becomes 4. The negative
    // top does not shorten the height, which stays 10.
    b = GR_Surface_To_Bitmap(s, 12, -3, 10, 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 4) << "cut to the surface";
    EXPECT_EQ(b->height, 10);
    delete b;
    // Column 16 is the first past the surface: no width is left, and the result is null, not an
    // empty bitmap.
    EXPECT_EQ(GR_Surface_To_Bitmap(s, 16, 0, 4, 4), nullptr);
    GR_Texture_Free(tex);
}
} // namespace
