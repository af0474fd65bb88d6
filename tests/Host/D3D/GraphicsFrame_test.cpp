// The graphics layer's frame on the GL device: the screen texture copied onto
// the back buffer (letterboxed on the window colour), and a batched sprite
// through the corrected projection landing on exact pixels.
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"
#include "HeadlessGl.h"

using D3D::Surface;

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class GraphicsFrameTest : public ::testing::Test
{
protected:
    void Open(int32_t gameW, int32_t gameH, int32_t bbW, int32_t bbH, uint32_t flags)
    {
        vl_test::UseHeadlessGl();
        Graphics_GameWidth = gameW;
        Graphics_GameHeight = gameH;
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, bbW, bbH, flags));
        GR_ResetRequest = 0;
        ASSERT_STREQ(Graphics_GetDevice()->Name(), "gl");
        vl_test::ResetToDrawingStates();
    }
    void TearDown() override
    {
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
        Graphics_KeepAspect = 0;
    }
    uint32_t BackBufferPixel(int32_t x, int32_t y)
    {
        uint32_t* p = Graphics::ReadBackBuffer(4096, 4096, x, y, 1, 1);
        EXPECT_TRUE(p);
        uint32_t v = p ? p[0] : 0;
        MemoryManager::Free(p);
        return v;
    }
};

TEST_F(GraphicsFrameTest, KeepingTheAspectLetterboxesTheGameOnTheWindowColour)
{
    Open(64, 48, 128, 72, 16);
    GR_Window_SetColor(0x00FF00); // green
    Graphics::BeginFrame();
    Graphics::Clear(0xFF0000FF, 1, 0, 1); // the game's frame: opaque red
    Graphics::EndFrame();
    EXPECT_TRUE(Graphics::Present());
    // 96 × 72 at x 16.
    for (int32_t y : {0, 36, 71})
    {
        EXPECT_EQ(BackBufferPixel(15, y), 0xFF00FF00u) << y;
        EXPECT_EQ(BackBufferPixel(16, y), 0xFFFF0000u) << y;
        EXPECT_EQ(BackBufferPixel(111, y), 0xFFFF0000u) << y;
        EXPECT_EQ(BackBufferPixel(112, y), 0xFF00FF00u) << y;
    }
    GR_Window_SetColor(0xFFFFFF);
}

TEST_F(GraphicsFrameTest, ABatchedTextureAtTwoTwoCoversPixelsTwoToFiveOfTheScreen)
{
    Open(64, 48, 64, 48, 0);
    Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 64, *h = 48; });
    uint32_t texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | uint32_t(i * 15) << 8 | 0x40;
    // 64 × 64 after rounding; the image is its top-left 4 × 4.
    Texture* t = Texture_CreateFromPixels(texels, 4, 4, nullptr);
    ASSERT_TRUE(t);
    Graphics::BeginFrame();
    Graphics::Clear(0, 1, 0, 1);
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -32, -24, 16000, 1};
    float proj[16] = {2.0f / 64, 0, 0, 0, 0, -2.0f / 48, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0, -1.0f / 31999, 1};
    Graphics::SetMatrix(0, view);
    Graphics::SetMatrix(1, proj);
    auto* v = static_cast<VertexTexColour*>(Batch_Alloc(4, t, 24, 6));
    ASSERT_TRUE(v);
    float u = 4.0f / 64, w = 4.0f / 64;
    VertexTexColour quad[6] = {{2, 2, 0, 0xFFFFFFFFu, 0, 0}, {6, 2, 0, 0xFFFFFFFFu, u, 0},
                               {6, 6, 0, 0xFFFFFFFFu, u, w}, {2, 2, 0, 0xFFFFFFFFu, 0, 0},
                               {6, 6, 0, 0xFFFFFFFFu, u, w}, {2, 6, 0, 0xFFFFFFFFu, 0, w}};
    for (int i = 0; i < 6; ++i) v[i] = quad[i];
    uint32_t* px = Graphics::ReadSurface(ScreenTexture, 0, 0, 8, 8); // flushes the batch first
    ASSERT_TRUE(px);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            uint32_t want = inside ? texels[(y - 2) * 4 + (x - 2)] : 0;
            EXPECT_EQ(px[y * 8 + x], want) << x << "," << y;
        }
    MemoryManager::Free(px);
    Graphics::EndFrame();
    Texture_Free(t);
}
// A render target of its own colour buffer, multisampled or not: what is drawn
// into it reaches its texture when bound, also when it is drawn onto itself.
TEST_F(GraphicsFrameTest, RenderTargetTexturesResolveWhenBoundAndMayBeDrawnOntoThemselves)
{
    Open(64, 48, 64, 48, 0);
    // The projection is corrected by half a pixel of the 16 × 16 target, so edges fall between pixels
    // and multisampled edges are whole.
    Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 16, *h = 16; });
    for (int32_t samples : {0, 4})
    {
        Graphics::SetMultisample(samples);
        ASSERT_TRUE(Graphics::Reset());
        ASSERT_EQ(Graphics_GetDevice()->GetPresentParameters().multiSample, samples);
        Graphics::ResetRenderStates();
        Graphics::SetRenderState(21, 0);
        Graphics::SetRenderState(1, 0);
        Graphics::SetStageBlending(1);
        Texture* t = Texture_Create(16, 16, 1, 1, 6);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->renderSurface->samples, samples);
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -8, -8, 16000, 1};
        float proj[16] = {2.0f / 16,     0, 0, 0, 0, -2.0f / 16, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0,
                          -1.0f / 31999, 1};
        ASSERT_TRUE(RenderTarget_Push());
        ASSERT_TRUE(RenderTarget_Set(t));
        Graphics::SetMatrix(0, view);
        Graphics::SetMatrix(1, proj);
        Graphics::Clear(0xFF00FF00u, 1, 0, 1); // green
        auto* c = static_cast<VertexColour*>(Batch_Alloc(4, nullptr, 16, 6));
        const VertexColour red[6] = {{0, 0, 0, 0xFFFF0000u},  {8, 0, 0, 0xFFFF0000u},
                                     {8, 16, 0, 0xFFFF0000u}, {0, 0, 0, 0xFFFF0000u},
                                     {8, 16, 0, 0xFFFF0000u}, {0, 16, 0, 0xFFFF0000u}};
        for (int i = 0; i < 6; ++i) c[i] = red[i];
        // The texture drawn onto its own target, moved 8 to the right: its red half covers the green one.
        float u = 0.5f;
        auto* v = static_cast<VertexTexColour*>(Batch_Alloc(4, t, 24, 6));
        const VertexTexColour self[6] = {{8, 0, 0, 0xFFFFFFFFu, 0, 0},   {16, 0, 0, 0xFFFFFFFFu, u, 0},
                                         {16, 16, 0, 0xFFFFFFFFu, u, 1}, {8, 0, 0, 0xFFFFFFFFu, 0, 0},
                                         {16, 16, 0, 0xFFFFFFFFu, u, 1}, {8, 16, 0, 0xFFFFFFFFu, 0, 1}};
        for (int i = 0; i < 6; ++i) v[i] = self[i];
        Batch_Flush();
        ASSERT_TRUE(RenderTarget_Pop());
        Graphics::SetTexture(0, t); // resolves
        uint32_t px[16 * 16];
        Surface* level = t->texture->GetSurfaceLevel(0);
        ASSERT_TRUE(level->ReadPixels(0, 0, 16, 16, px));
        level->Release();
        for (int32_t x : {0, 7, 8, 15})
            for (int32_t y : {0, 15})
                EXPECT_EQ(px[y * 16 + x], 0xFFFF0000u) << samples << ": " << x << "," << y;
        Graphics::SetTexture(0, nullptr);
        Texture_Free(t);
    }
}
} // namespace
