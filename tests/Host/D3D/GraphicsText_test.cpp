// Text of the built-in font on the GL device, read back by pixels: a glyph
// lands on the pixels of its rectangle of the glyph sheet, at the pen for left
// alignment and half its width to the left when centred.
#include "Files/Font/Font.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Trundor/Trundor.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
class TextPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 0);
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateGlHeadlessDevice(pp); });
        Graphics_GameWidth = 64;
        Graphics_GameHeight = 48;
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, 64, 48, 0));
        GR_ResetRequest = 0;
        ASSERT_STREQ(Graphics_GetDevice()->Name(), "gl");
        Graphics::ResetRenderStates();
        Graphics::SetRenderState(21, 0);
        Graphics::SetRenderState(1, 0);
        Graphics::SetStageBlending(1);
        Graphics::InitState();
        Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 64, *h = 48; });
        Graphics::BeginFrame();
        Graphics::Clear(0, 1, 0, 1);
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -32, -24, 16000, 1};
        float proj[16] = {2.0f / 64,     0, 0, 0, 0, -2.0f / 48, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0,
                          -1.0f / 31999, 1};
        Graphics::SetMatrix(0, view);
        Graphics::SetMatrix(1, proj);
        GR_Set_Alpha(1);
        uint32_t size = 0;
        const uint8_t* table = BuiltinImages_Table(&size);
        BuiltinImages_Set(table, size); // as start-up installs it
    }
    void TearDown() override
    {
        GR_Text_Set_Halign(0);
        Graphics::EndFrame();
        GR_Text_Finalise();
        BuiltinImages_Set(nullptr, 0);
        Game_Reset();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
    }
    std::vector<uint32_t> Read(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        Batch_Flush();
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x, y, w, h);
        std::vector<uint32_t> out;
        if (px) out.assign(px, px + w * h);
        MemoryManager::Free(px);
        return out;
    }
};

TEST_F(TextPixels, AGlyphLandsOnThePixelsOfItsSheetRectangle)
{
    CFontVL* font = GR_Text_DefaultFont();
    ASSERT_TRUE(GR_Texture_Exists(font->item.texture));
    // Capital A is 11 x 12 at (14, 26) on the sheet; its copy straight from the sheet goes to (40, 30).
    GR_Texture_Draw_Part(font->item.texture, 14, 26, 11, 12, 40, 30, 1, 1, 0xFFFFFF, 1);
    GR_Text_Draw(6, 4, "A", -1, -1);
    GR_Text_Set_Halign(1);
    GR_Text_Draw(30, 4, "A", -1, -1); // 11 / -2 truncates to -5: drawn from x = 25
    std::vector<uint32_t> want = Read(40, 30, 11, 12), left = Read(6, 4, 11, 12),
                          centred = Read(25, 4, 11, 12);
    ASSERT_EQ(want.size(), 132u);
    int inked = 0;
    // The sheet is white with the glyph's coverage as alpha; unblended, the alpha lands as it is.
    for (uint32_t p : want) inked += (p >> 24) != 0;
    EXPECT_GT(inked, 10) << "the glyph has ink";
    EXPECT_LT(inked, 120) << "and background";
    EXPECT_EQ(left, want);
    EXPECT_EQ(centred, want);
    // Nothing is drawn beside the glyph's rectangle.
    for (uint32_t p : Read(5, 4, 1, 12)) EXPECT_EQ(p, 0u);
    for (uint32_t p : Read(17, 4, 8, 12)) EXPECT_EQ(p, 0u);
    for (uint32_t p : Read(6, 16, 30, 1)) EXPECT_EQ(p, 0u);
}
} // namespace
