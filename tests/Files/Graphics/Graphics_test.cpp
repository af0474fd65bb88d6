#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
CBitmap32 Checker(int32_t w, int32_t h)
{
    CBitmap32 b(w, h, 0);
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) b.pixels[j * w + i] = 0xFF000000u | static_cast<uint32_t>(j * 16 + i);
    return b;
}

TEST(Bitmap32, SolidBitmapsTakeTheColourWithFullAlphaAndAtLeastOnePixel)
{
    CBitmap32 b(3, 2, 0x0000FF); // red as 0x00BBGGRR
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(b.pixels[5], 0xFFFF0000u);
    CBitmap32 tiny(0, -4, 0xFFFFFF);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
}

TEST(Bitmap32, SubRectanglesMustLieInside)
{
    CBitmap32 src = Checker(8, 4);
    CBitmap32 part(src, 2, 1, 3, 2);
    ASSERT_TRUE(part.valid);
    EXPECT_EQ(part.pixels[0], 0xFF000012u);
    EXPECT_EQ(part.pixels[5], 0xFF000024u);
    for (auto r : {std::array<int, 4>{6, 0, 3, 1}, {0, 3, 1, 2}, {-1, 0, 2, 2}, {0, 0, 0, 1}})
    {
        CBitmap32 bad(src, r[0], r[1], r[2], r[3]);
        EXPECT_FALSE(bad.valid) << r[0] << "," << r[1] << " " << r[2] << "x" << r[3];
    }
    CBitmap32 copy(src);
    EXPECT_EQ(copy.pixels[31], src.pixels[31]);
    EXPECT_NE(copy.pixels, src.pixels);
}

TEST(Bitmap32, BoundingBoxOfThePixelsWithAlpha)
{
    CBitmap32 b(6, 5, 0);
    for (int32_t i = 0; i < 30; ++i) b.pixels[i] = 0;
    std::unique_ptr<CBitmapRect, void (*)(void*)> none(b.GetBoundingBox(), MemoryManager::Free);
    EXPECT_EQ(none->left, 5);
    EXPECT_EQ(none->top, 4);
    EXPECT_EQ(none->right, 0);
    EXPECT_EQ(none->bottom, 0);
    b.pixels[1 * 6 + 2] = 0x01000000u;
    b.pixels[3 * 6 + 4] = 0xFF000000u;
    std::unique_ptr<CBitmapRect, void (*)(void*)> box(b.GetBoundingBox(), MemoryManager::Free);
    EXPECT_EQ(box->left, 2);
    EXPECT_EQ(box->top, 1);
    EXPECT_EQ(box->right, 4);
    EXPECT_EQ(box->bottom, 3);
    CBitmap32 invalid;
    std::unique_ptr<CBitmapRect, void (*)(void*)> zero(invalid.GetBoundingBox(), MemoryManager::Free);
    EXPECT_EQ(zero->left + zero->top + zero->right + zero->bottom, 0);
}

TEST(Bitmap32, ResizeTakesTheNearestSourcePixel)
{
    CBitmap32 b = Checker(4, 2);
    b.Resize(2, 4);
    ASSERT_EQ(b.width, 2);
    EXPECT_EQ(b.pixels[0], 0xFF000000u);
    EXPECT_EQ(b.pixels[1], 0xFF000002u); // column floor(1 * 4 / 2)
    EXPECT_EQ(b.pixels[2], 0xFF000000u); // row floor(1 * 2 / 4) = 0
    EXPECT_EQ(b.pixels[7], 0xFF000012u);
}

TEST(Bitmap32, AlphaFromAnotherBitmapsBrightness)
{
    CBitmap32 b(2, 1, 0xFFFFFF);
    CBitmap32 mask(3, 3, 0x303030); // grey 0x30
    b.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(b.pixels[0] >> 24, 0x30u);
    b.SetAlphaFromBitmap(nullptr);
    EXPECT_EQ(b.pixels[1] >> 24, 0x30u);
}

TEST(Bitmap32, TransparentTakesTheBottomLeftColourAndSmoothSoftensEdges)
{
    TBitmap t(3, 3);
    for (int i = 0; i < 9; ++i) t.pixels[i] = 0xFF00FF00u;
    t.pixels[4] = 0xFFFF0000u; // the middle differs from the key colour
    CBitmap32 plain(&t, true, false);
    EXPECT_EQ(plain.pixels[0] >> 24, 0u);
    EXPECT_EQ(plain.pixels[4], 0xFFFF0000u);
    CBitmap32 smooth(&t, true, true);
    EXPECT_EQ(smooth.pixels[4] >> 24, 0x7Fu);
}

TEST(Bitmap32, EncodedBmpDecodesToTheSamePixels)
{
    CBitmap32 src = Checker(5, 3);
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(src.pixels, 5, 3, &size);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(size, 54 + 16 * 3) << "rows padded to four bytes";
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_CreateFromMemory(bmp, size));
    VL_FREE(bmp);
    ASSERT_EQ(loader->FrameCount(), 1);
    EXPECT_FALSE(loader->HasOwnFrames());
    std::unique_ptr<TBitmap> frame(loader->CreateFrame(0));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, 5);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(frame->pixels[i] | 0xFF000000u, src.pixels[i]) << i;
    std::unique_ptr<BitmapLoader> junk(BitmapLoader_CreateFromMemory("nope", 4));
    EXPECT_EQ(junk->FrameCount(), 0);
    EXPECT_EQ(junk->CreateFrame(0), nullptr);
}

TEST(GraphicsServices, TexturesAndViewsKeepTheirRecords)
{
    CBitmap32 b(4, 2, 0x112233);
    int32_t id = GR_Texture_Create_From_Bitmap32(&b);
    EXPECT_TRUE(GR_Texture_Exists(id));
    EXPECT_EQ(GR_Texture_GetWidth(id), 4);
    GR_Texture_Free(id);
    EXPECT_FALSE(GR_Texture_Exists(id));
    GR_Texture_Free(12345); // outside the table: nothing
    EXPECT_EQ(GR_Texture_Create_From_Image("xx", 2), id) << "a freed slot is reused; undecodable is invalid";
    EXPECT_FALSE(GR_Texture_Exists(id));
    GR_Texture_Finalise();

    GR_Views_Init();
    GR_View_Set(3, 0, 0, 100, 100, 50, 60, 200, 100, 0, -1);
    GR_View_Set(3, 0, 0, 100, 100, 50, 60, 200, 100, 0, -1);
    EXPECT_EQ(GR_Views_VisibleCount(), 1);
    int32_t x = 0, y = 0;
    GR_Views_WindowToRoom(10, 20, &x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
    GR_View_Clear(3);
    GR_View_Clear(3);
    EXPECT_EQ(GR_Views_VisibleCount(), 0);
    EXPECT_EQ(GR_Mouse_GetRoomX(6), 0);

    GR_Transition_SetSteps(0);
    EXPECT_EQ(GR_Transition_GetSteps(), 1);
    GR_3D_SetMode(false);
    GR_3D_SetDepth(500);
    GR_3D_SetMode(true);
    EXPECT_EQ(Particle_MaxSystemDepth(), -1e9);
}

TEST(GraphicsServices, DeviceFramesNeedTheDevice)
{
    EXPECT_FALSE(GR_D3D_Start_Frame());
    EXPECT_FALSE(GR_D3D_Finish_Frame(true));
    HostWindow_ForceBackend(HOSTWINDOW_NULL);
    HostWindow_Init();
    ASSERT_TRUE(HostWindow_Create(0, 0, 64, 64, 0));
    ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0x2));
    EXPECT_TRUE(GR_D3D_Start_Frame());
    EXPECT_TRUE(GR_D3D_Finish_Frame(true));
    GR_D3D_Finalise();
    EXPECT_FALSE(GR_D3D_Start_Frame());
    HostWindow_Quit();
    HostWindow_ForceBackend(HOSTWINDOW_NONE);
}
} // namespace
