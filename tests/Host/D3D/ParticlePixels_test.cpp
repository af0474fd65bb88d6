// Particles drawn on the GL device and read back by pixels: a disk colours
// its centre and leaves the corners of its square, a square covers its extent,
// and normal and additive blending mix with what lies below.
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle.h"
#include "Files/Trundor/Trundor.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"
#include "HeadlessGl.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class ParticlePixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion inside the helper only returns from the helper; the wrapper makes
        // SetUp stop too, before anything uses a missing device.
        ASSERT_NO_FATAL_FAILURE(vl_test::OpenHeadlessGlDevice(true));
        // Blending on, source alpha over inverse source alpha, as the game starts.
        Graphics::SetRenderState(12, 1);
        Graphics::SetRenderState(6, 5);
        Graphics::SetRenderState(7, 6);
        Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 64, *h = 48; });
        Graphics::BeginFrame();
        // The view puts the middle of the 64 x 48 picture at the origin and z = 0 at eye depth
        // 16,000; the projection then maps one unit to one pixel, with y down.
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -32, -24, 16000, 1};
        float proj[16] = {2.0f / 64,     0, 0, 0, 0, -2.0f / 48, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0,
                          -1.0f / 31999, 1};
        Graphics::SetMatrix(0, view);
        Graphics::SetMatrix(1, proj);
        uint32_t size = 0;
        const uint8_t* images = BuiltinImages_Table(&size);
        BuiltinImages_Set(images, size);
        Particle_InitTextures();
        sys = ParticleSystem_Create();
    }
    void TearDown() override
    {
        // The particle side is shut down while the device still exists; the screen and the device
        // go last.
        Particle_Shutdown();
        Graphics::EndFrame();
        Game_Reset();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
    }
    // A type of a shape 16 pixels wide (size 0.25) in one colour and alpha.
    static int32_t Type(int32_t shape, float alpha = 1, bool additive = false)
    {
        // Both size values are the same, so every particle of the type has the same width and the
        // pixel positions in the tests hold.
        int32_t t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        ParticleType_Size(t, 0.25f, 0.25f, 0, 0);
        ParticleType_Alpha1(t, alpha);
        ParticleType_Blend(t, additive);
        return t;
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        // Particles may still wait in the batch, so it is flushed before the screen is read.
        Batch_Flush();
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x, y, 1, 1);
        uint32_t v = px ? px[0] : 0;
        MemoryManager::Free(px);
        return v;
    }
    int32_t sys = -1;
};

void ExpectNear(uint32_t got, uint32_t want, int tolerance, const char* what)
{
    // Alpha at shift 24 is left out, so the wanted colours are written as plain 0xRRGGBB.
    for (int shift : {0, 8, 16})
    {
        int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
        EXPECT_LE(std::abs(g - w), tolerance) << what << ": " << std::hex << got << " not near " << want;
    }
}

TEST_F(ParticlePixels, ADiskColoursItsCentreAndNotTheCornersOfItsSquare)
{
    Graphics::Clear(0, 1, 0, 1);
    // Particle colours have red in the lowest byte, so 0x0000FF reads back as 0xFF0000. The square
    // spans 12.5 to 28.5; pixel (13, 13) is inside it but about 10 from the centre, beyond the
    // disk's radius of 8.
    Particles_CreateColor(sys, 20.5f, 20.5f, Type(1), 0x0000FF, 1);
    ParticleSystem_Draw(sys);
    ExpectNear(Pixel(20, 20), 0xFF0000, 2, "centre");
    ExpectNear(Pixel(13, 13), 0, 2, "corner of the 16 x 16 square");
    ExpectNear(Pixel(40, 20), 0, 0, "away from it");
}

TEST_F(ParticlePixels, ASquareCoversItsExtent)
{
    Graphics::Clear(0, 1, 0, 1);
    // The square covers columns 24 to 39 and rows 16 to 31, so (26, 18) is near its corner and row
    // 34 is below it.
    Particles_CreateColor(sys, 32, 24, Type(2), 0x00FF00, 1);
    ParticleSystem_Draw(sys);
    ExpectNear(Pixel(32, 24), 0x00FF00, 2, "centre");
    ExpectNear(Pixel(26, 18), 0x00FF00, 2, "towards the corner");
    ExpectNear(Pixel(32, 34), 0, 0, "below it");
}

TEST_F(ParticlePixels, NormalBlendMixesByAlphaAndAdditiveAddsUp)
{
    Graphics::Clear(0x0000FF, 1, 0, 1); // red below
    // At alpha 0.5 green and the red below each keep half, about 0x80. The additive square leaves
    // the red whole and adds full green, which gives yellow. The two are 32 apart and 16 wide, so
    // they do not overlap.
    Particles_CreateColor(sys, 16, 24, Type(2, 0.5f), 0x00FF00, 1);
    Particles_CreateColor(sys, 48, 24, Type(2, 1, true), 0x00FF00, 1);
    ParticleSystem_Draw(sys);
    ExpectNear(Pixel(16, 24), 0x808000, 3, "half green over red");
    ExpectNear(Pixel(48, 24), 0xFFFF00, 2, "green added to red");
}
} // namespace
