// The GL device on Mesa's software rasteriser, surfaceless: pixel rules the
// graphics layer relies on. Point-sampled, unblended pixels are exact;
// blended, lit or fogged ones within 2 per channel.
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace D3D;

namespace
{
// The vertices go to the device as raw bytes, so the field order must match FVF_XYZ | FVF_DIFFUSE
// | FVF_TEX1: position, colour, texture coordinates.
struct TexVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// The layout for FVF_XYZ | FVF_DIFFUSE, without texture coordinates; its size is the stride handed
// to the draw calls.
struct ColourVertex
{
    float x, y, z;
    uint32_t colour;
};
// The normal stands between position and colour, where the vertex format expects it; moving it
// would make the device read wrong values for both normal and colour.
struct NormalVertex
{
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// Shifts 0, 8, 16 and 24 pick blue, green, red and alpha. The result is signed so that the
// difference of two channels can go below zero.
int Channel(uint32_t p, int shift)
{
    return int((p >> shift) & 255);
}

::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance = 2)
{
    // The channels are compared one by one, alpha included: a difference of the packed values
    // would weigh red far above blue.
    for (int s : {0, 8, 16, 24})
        if (std::abs(Channel(got, s) - Channel(want, s)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "got 0x" << got << ", want 0x" << want;
    return ::testing::AssertionSuccess();
}

// Each test gets a fixture and a device of its own, so a test may leave render states changed
// without touching the next one.
class GlDeviceTest : public ::testing::Test
{
protected:
    static constexpr int W = 64, H = 48;

    void SetUp() override
    {
        // The final 0 keeps a value the environment already has. The variables must be set before
        // the device is created, as the GL libraries read them when they load and open the
        // display.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/usr/share/glvnd/egl_vendor.d/50_mesa.json", 0);
        PresentParameters pp;
        pp.backBufferWidth = W;
        pp.backBufferHeight = H;
        dev.reset(CreateGlHeadlessDevice(pp));
        ASSERT_TRUE(dev) << "no surfaceless GL 3.3 core context";
        // A new device has lighting on, as the reset test at the end shows. It goes off here, with
        // culling and the depth test, so that a quad's colour reaches the pixels unchanged unless
        // a test asks for more.
        dev->SetRenderState(RS_LIGHTING, 0);
        dev->SetRenderState(RS_CULLMODE, CULL_NONE);
        dev->SetRenderState(RS_ZENABLE, 0);
        // Texture blending as the drawing code sets it: texture times vertex colour and alpha.
        dev->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
        dev->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
        Set2D(W, H);
        dev->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1, 0);
    }

    // The projection the 2D drawing uses: y down, the half-pixel correction applied.
    void Set2D(int w, int h)
    {
        // Only the entries that differ from the identity are written. The view moves the middle of
        // the target to the origin and z = 0 to eye depth 16,000; that offset is the base of the
        // depth and fog numbers in the tests.
        Matrix view;
        view.m[12] = -float(w / 2);
        view.m[13] = -float(h / 2);
        view.m[14] = 16000;
        Matrix proj;
        // One pixel is 2 / w of clip space, so the -1 / w further down is a shift of half a pixel
        // to the left, and 1 / h is half a pixel up.
        proj.m[0] = 2.0f / w;
        proj.m[5] = -2.0f / h;
        // Depth becomes (z - 1) / 31,999: eye depth 1 gives 0 and 32,000 gives 1. A vertex at z =
        // 0, eye depth 16,000, lands at about 0.5.
        proj.m[10] = 1.0f / (32000 - 1);
        proj.m[14] = 1.0f / (1 - 32000.0f);
        proj.m[12] = -1.0f / w;
        proj.m[13] = 1.0f / h;
        dev->SetTransform(TS_VIEW, view);
        dev->SetTransform(TS_PROJECTION, proj);
        dev->SetTransform(TS_WORLD, Matrix());
    }

    uint32_t Pixel(int x, int y, Surface* s = nullptr)
    {
        // Without a surface the back buffer is read, and the reference taken for that is released
        // below. A surface passed in stays the caller's to release.
        Surface* bb = s ? s : dev->GetBackBuffer();
        // A value no test expects, so that a failed read cannot pass for a black or cleared pixel.
        uint32_t p = 0xDEADBEEF;
        EXPECT_TRUE(bb->ReadPixels(x, y, 1, 1, &p));
        if (!s) bb->Release();
        return p;
    }

    // Fills pixels x0 to x1 - 1 and y0 to y1 - 1 with the current states. The four corners run
    // clockwise on screen from the top left, and the fan makes two triangles of them. A failed
    // assertion here leaves only this helper; the calling test goes on.
    void Quad(float x0, float y0, float x1, float y1, uint32_t c, float z = 0)
    {
        ColourVertex v[4] = {{x0, y0, z, c}, {x1, y0, z, c}, {x1, y1, z, c}, {x0, y1, z, c}};
        dev->SetFVF(FVF_XYZ | FVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(ColourVertex)), OK);
    }

    // Stretches the whole texture of stage 0 over the rectangle; when both have the same size,
    // each pixel takes one texel. The caller binds the texture first.
    void TexQuad(float x0, float y0, float x1, float y1, uint32_t c = 0xFFFFFFFFu)
    {
        TexVertex v[4] = {
            {x0, y0, 0, c, 0, 0}, {x1, y0, 0, c, 1, 0}, {x1, y1, 0, c, 1, 1}, {x0, y1, 0, c, 0, 1}};
        dev->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
        ASSERT_EQ(dev->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(TexVertex)), OK);
    }

    // Made in SetUp and destroyed with the fixture, after the test body has released its own
    // textures and surfaces.
    std::unique_ptr<Device> dev;
};

TEST_F(GlDeviceTest, PointSampledTextureAtTwoTwoCoversPixelsTwoToFive)
{
    int32_t r = 0;
    Texture* t = dev->CreateTexture(4, 4, FMT_A8R8G8B8, false, &r);
    ASSERT_TRUE(t);
    uint32_t texels[16];
    // Red climbs from 0 to 240 while blue falls from 255 to 15, so all 16 texels differ and a
    // shift by one pixel or a mirrored image shows up.
    for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(255 - i * 16);
    // The second argument is the length of a row in bytes, 4 texels of 4 bytes, not the size of
    // the whole image.
    ASSERT_TRUE(t->Upload(texels, 16));
    dev->SetTexture(0, t);
    TexQuad(2, 2, 6, 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(2 + x, 2 + y), texels[y * 4 + x]) << x << "," << y;
    // The ring of pixels around the quad must keep the clear colour: the right and bottom edges at
    // 6 are exclusive, and the half-pixel correction must not let the quad spill to either side.
    for (int i = 1; i <= 6; ++i)
    {
        EXPECT_EQ(Pixel(i, 1), 0xFF000000u) << "row above, column " << i;
        EXPECT_EQ(Pixel(1, i), 0xFF000000u) << "column left, row " << i;
        EXPECT_EQ(Pixel(i, 6), 0xFF000000u) << "row below, column " << i;
        EXPECT_EQ(Pixel(6, i), 0xFF000000u) << "column right, row " << i;
    }
    dev->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GlDeviceTest, ClearsOnlyInsideTheViewportAndATargetChangeResetsIt)
{
    Viewport vp;
    // The viewport spans columns 10 to 29 and rows 5 to 14; the pixels read below are its first
    // and last corners and their neighbours just outside.
    vp.x = 10, vp.y = 5, vp.width = 20, vp.height = 10;
    dev->SetViewport(vp);
    dev->Clear(CLEAR_TARGET, 0xFFFF0000u, 1, 0);
    EXPECT_EQ(Pixel(10, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(29, 14), 0xFFFF0000u);
    EXPECT_EQ(Pixel(9, 5), 0xFF000000u);
    EXPECT_EQ(Pixel(30, 14), 0xFF000000u);
    EXPECT_EQ(Pixel(10, 15), 0xFF000000u);
    Surface* bb = dev->GetBackBuffer();
    // Setting even the same target again puts the viewport back to the full size, so code that
    // changes the target has to set its viewport afterwards.
    dev->SetRenderTarget(0, bb);
    EXPECT_EQ(dev->GetViewport().width, W);
    EXPECT_EQ(dev->GetViewport().height, H);
    dev->Clear(CLEAR_TARGET, 0xFF00FF00u, 1, 0);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(W - 1, H - 1), 0xFF00FF00u);
    bb->Release();
}

TEST_F(GlDeviceTest, CullModesCullWhatIsClockwiseOrCounterClockwiseOnScreen)
{
    // On screen (y down) these corners run clockwise: top left, top right, bottom right.
    ColourVertex cw[3] = {{10, 10, 0, 0xFFFFFFFFu}, {30, 10, 0, 0xFFFFFFFFu}, {30, 30, 0, 0xFFFFFFFFu}};
    dev->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    struct Case
    {
        uint32_t cull;
        bool drawn;
    } cases[] = {{CULL_CW, false}, {CULL_CCW, true}, {CULL_NONE, true}};
    for (const Case& c : cases)
    {
        // The picture is cleared for each mode, or a triangle drawn under an earlier one would
        // still be there when the next should draw nothing.
        dev->Clear(CLEAR_TARGET, 0xFF000000u, 1, 0);
        dev->SetRenderState(RS_CULLMODE, c.cull);
        dev->DrawPrimitiveUP(PT_TRIANGLELIST, 1, cw, sizeof(ColourVertex));
        EXPECT_EQ(Pixel(25, 15), c.drawn ? 0xFFFFFFFFu : 0xFF000000u) << "cull mode " << c.cull;
    }
}

TEST_F(GlDeviceTest, WithoutTextureModulateGivesTheVertexColourAndFlatShadingTheFirstVertex)
{
    dev->SetTexture(0, nullptr);
    // With no texture bound, the texture factor of the product counts as white, so the vertex
    // colour comes out exactly.
    TexQuad(0, 0, 8, 8, 0xFF336699u);
    EXPECT_EQ(Pixel(4, 4), 0xFF336699u);
    ColourVertex tri[3] = {{0, 10, 0, 0xFFFF0000u}, {40, 10, 0, 0xFF00FF00u}, {0, 40, 0, 0xFF0000FFu}};
    dev->SetRenderState(RS_SHADEMODE, SHADE_FLAT);
    dev->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    dev->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(ColourVertex));
    EXPECT_EQ(Pixel(20, 15), 0xFFFF0000u);
    // This point lies near the blue third corner. Smooth shading would give it about 0.21 red,
    // 0.13 green and 0.67 blue, so pure red proves that the first vertex colours the whole
    // triangle.
    EXPECT_EQ(Pixel(5, 30), 0xFFFF0000u);
    dev->SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    dev->DrawPrimitiveUP(PT_TRIANGLELIST, 1, tri, sizeof(ColourVertex));
    EXPECT_NE(Pixel(5, 30), 0xFFFF0000u);
}

TEST_F(GlDeviceTest, DepthRunsFromZeroToOneAndLessEqualKeepsTheNearerQuad)
{
    dev->SetRenderState(RS_ZENABLE, 1);
    dev->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    // Only the depth is cleared, to 1, the farthest value; the colour argument has no effect
    // without CLEAR_TARGET.
    dev->Clear(CLEAR_ZBUFFER, 0, 1, 0);
    Quad(0, 0, 20, 20, 0xFFFF0000u, -100); // nearer: eye z 15,900
    // The farther quad is drawn second, so only the depth test can keep the first one visible.
    Quad(0, 0, 20, 20, 0xFF00FF00u, 100);
    EXPECT_EQ(Pixel(10, 10), 0xFFFF0000u);
    // Eye z beyond the far plane (32,000) is clipped; just inside it is drawn.
    Quad(30, 0, 40, 10, 0xFF0000FFu, 15990);
    Quad(30, 20, 40, 30, 0xFF0000FFu, 16010);
    EXPECT_EQ(Pixel(35, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(35, 25), 0xFF000000u);
}

TEST_F(GlDeviceTest, DepthSurvivesDrawsAndClearsWithoutTheDepthTest)
{
    dev->SetRenderState(RS_ZENABLE, 1);
    dev->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    dev->Clear(CLEAR_ZBUFFER, 0, 1, 0);
    Quad(0, 0, 20, 20, 0xFFFF0000u, -100);
    // Drawing without the test in between neither reads nor loses the depth written before.
    dev->SetRenderState(RS_ZENABLE, 0);
    Quad(30, 0, 40, 10, 0xFF00FF00u, 100);
    // This quad lies behind the red one but overwrites its colour, as nothing is tested. Had it
    // also written its depth, the blue quad at 100 would pass in front of 500 and cover it.
    Quad(10, 10, 15, 15, 0xFFFFFF00u, 500);
    dev->SetRenderState(RS_ZENABLE, 1);
    Quad(0, 0, 40, 20, 0xFF0000FFu, 100);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);   // behind the first quad
    EXPECT_EQ(Pixel(12, 12), 0xFFFFFF00u); // the untested quad wrote no depth there
    EXPECT_EQ(Pixel(35, 5), 0xFF0000FFu);
    // A depth clear made while the test is off still clears.
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->Clear(CLEAR_ZBUFFER, 0, 1, 0);
    dev->SetRenderState(RS_ZENABLE, 1);
    // At 200 this is farther than the red quad's -100, so it shows only if the depth written
    // earlier is really gone.
    Quad(0, 0, 20, 20, 0xFF00FFFFu, 200);
    EXPECT_EQ(Pixel(5, 5), 0xFF00FFFFu);
}

// The plain 2D states take a shorter shader: its pixels must be the general
// shader's. Fog switched on with no fog mode forces the general one without
// changing what it computes.
TEST_F(GlDeviceTest, PlainStatesDrawTheSamePixelsAsTheGeneralShader)
{
    int32_t r = 0;
    Texture* t = dev->CreateTexture(8, 8, FMT_A8R8G8B8, false, &r);
    ASSERT_TRUE(t);
    uint32_t texels[64];
    for (uint32_t i = 0; i < 64; ++i)
        texels[i] = (i * 4u) << 24 | (i * 37u % 256u) << 16 | (255u - i * 3u) << 8 | i;
    ASSERT_TRUE(t->Upload(texels, 32));
    // Linear filtering, blending, slanted edges and four different corner colours make the two
    // shaders compute as much as possible, so that a small difference between them has somewhere
    // to show.
    dev->SetSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
    dev->SetSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    const uint32_t corners[4] = {0x80FF2040u, 0xFF10E0A0u, 0x4030C0FFu, 0xC0FFFF00u};
    struct Case
    {
        const char* what;
        bool textured;
        uint32_t alphaTest; // alpha function with the test on; 0: test off
    } cases[] = {{"textured", true, 0}, {"untextured", false, 0}, {"alpha test always", true, CMP_ALWAYS}};
    for (const Case& c : cases)
    {
        std::vector<uint32_t> drawn[2];
        // Pass 0 draws with the plain states and pass 1 with fog enabled; everything else is the
        // same. The target is cleared in both, because the blended result depends on what lies
        // below.
        for (int general = 0; general < 2; ++general)
        {
            dev->Clear(CLEAR_TARGET, 0xFF405060u, 1, 0);
            dev->SetRenderState(RS_FOGENABLE, general);
            dev->SetRenderState(RS_ALPHATESTENABLE, c.alphaTest != 0);
            dev->SetRenderState(RS_ALPHAFUNC, c.alphaTest ? c.alphaTest : CMP_ALWAYS);
            dev->SetTexture(0, c.textured ? t : nullptr);
            TexVertex v[4] = {{3.3f, 2.7f, 0, corners[0], 0, 0},
                              {27.6f, 4.1f, 0, corners[1], 1, 0},
                              {25.2f, 21.9f, 0, corners[2], 1, 1},
                              {1.8f, 19.4f, 0, corners[3], 0, 1}};
            dev->SetFVF(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
            ASSERT_EQ(dev->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(TexVertex)), OK);
            // 32 x 24 pixels hold the whole quad, whose farthest corners are at x = 27.6 and y =
            // 21.9.
            drawn[general].resize(32 * 24);
            Surface* bb = dev->GetBackBuffer();
            ASSERT_TRUE(bb->ReadPixels(0, 0, 32, 24, drawn[general].data()));
            bb->Release();
        }
        // The two images must be equal bit for bit, with no tolerance, since the choice of shader
        // may not be visible.
        EXPECT_EQ(drawn[0], drawn[1]) << c.what;
        // The index is pixel (14, 12), inside the quad. Without this check two empty images would
        // count as equal.
        EXPECT_NE(drawn[0][12 * 32 + 14], 0xFF405060u) << c.what << ": the quad was drawn";
    }
    dev->SetRenderState(RS_FOGENABLE, 0);
    dev->SetTexture(0, nullptr);
    t->Release();
}

// Adds a white material and a dim grey ambient light to the fixture, with lighting on. Each test
// then sets up its own light and draws the same 20 x 20 square.
class LitQuad : public GlDeviceTest
{
protected:
    // A quad facing the camera (normal towards -z, the camera looks along +z).
    void Draw(uint32_t colour, bool withNormal = true)
    {
        NormalVertex v[4] = {{0, 0, 0, 0, 0, -1, colour, 0, 0},
                             {20, 0, 0, 0, 0, -1, colour, 0, 0},
                             {20, 20, 0, 0, 0, -1, colour, 0, 0},
                             {0, 20, 0, 0, 0, -1, colour, 0, 0}};
        if (withNormal)
        {
            dev->SetFVF(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
            dev->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, v, sizeof(NormalVertex));
        }
        else
            Quad(0, 0, 20, 20, colour);
    }
    void SetUp() override
    {
        // The base comes first: it creates the device and turns lighting off, which is turned on
        // again below.
        GlDeviceTest::SetUp();
        Material m;
        m.diffuse = m.ambient = m.specular = {1, 1, 1, 1};
        m.power = 1;
        dev->SetMaterial(m);
        dev->SetRenderState(RS_LIGHTING, 1);
        dev->SetRenderState(RS_AMBIENT, 0xFF202020u);
    }
};

TEST_F(LitQuad, AmbientPlusDirectionalTimesTheVertexColour)
{
    Light l;
    l.type = LIGHT_DIRECTIONAL;
    l.diffuse = {0.5f, 0.5f, 0.5f, 0};
    l.direction = {0, 0, 1}; // along the view, onto the quad's face
    dev->SetLight(0, l);
    dev->LightEnable(0, true);
    // Red gives 32 + 127.5, about 0x9F, green 32 + 64 = 0x60 and blue 32 + 0 = 0x20. The vertex
    // colour scales the directional light only; the ambient part comes through the white material
    // unscaled.
    Draw(0xFFFF8000u);
    // 0x20 + 0.5 × channel.
    EXPECT_TRUE(Near(Pixel(10, 10), 0xFF9F6020u));
    // Without a normal only the ambient light counts.
    Draw(0xFFFF8000u, false);
    EXPECT_TRUE(Near(Pixel(10, 10), 0xFF202020u));
}

TEST_F(LitQuad, PointLightLightsWithinItsRangeOnly)
{
    Light l;
    // The light is 100 away from the pixel that is read, so a range of 50 misses it and 200
    // reaches it. In reach, full light plus the ambient 0x20 exceeds 255 and is held at white.
    l.type = LIGHT_POINT;
    l.diffuse = {1, 1, 1, 0};
    l.position = {10, 10, -100}; // world position: 100 in front of the quad
    l.attenuation0 = 1;
    struct Case
    {
        float range;
        uint32_t want;
    } cases[] = {{50, 0xFF202020u}, {200, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        l.range = c.range;
        dev->SetLight(1, l);
        dev->LightEnable(1, true);
        Draw(0xFFFFFFFFu);
        EXPECT_TRUE(Near(Pixel(10, 10), c.want)) << "range " << c.range;
    }
}

TEST_F(GlDeviceTest, LinearFogByEyeDepth)
{
    // Render states are 32-bit integers, but fog start and end are floats. Their bits are copied
    // unchanged; a numeric conversion would hand over a different value.
    auto bits = [](float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    dev->SetRenderState(RS_FOGENABLE, 1);
    dev->SetRenderState(RS_FOGCOLOR, 0xFF0000FFu);
    dev->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    dev->SetRenderState(RS_FOGSTART, bits(15000));
    dev->SetRenderState(RS_FOGEND, bits(17000));
    // The share of the quad's own colour is (17,000 - eye depth) / 2,000: 1 at 15,000, 0.5 at
    // 16,000 and 0 at 17,000, where only the blue fog colour is left.
    Quad(0, 0, 10, 10, 0xFFFF0000u, -1000); // eye z 15,000: no fog
    Quad(10, 0, 20, 10, 0xFFFF0000u, 0);    // 16,000: half
    Quad(20, 0, 30, 10, 0xFFFF0000u, 1000); // 17,000: all fog
    EXPECT_TRUE(Near(Pixel(5, 5), 0xFFFF0000u));
    EXPECT_TRUE(Near(Pixel(15, 5), 0xFF800080u));
    EXPECT_TRUE(Near(Pixel(25, 5), 0xFF0000FFu));
}

TEST_F(GlDeviceTest, AlphaTestComparesTheByteWithTheReference)
{
    dev->SetRenderState(RS_ALPHATESTENABLE, 1);
    // The reference is a byte, and the cases below lie on it or one step beside it, where a
    // rounding error in the comparison would show.
    dev->SetRenderState(RS_ALPHAREF, 128);
    struct Case
    {
        uint32_t func;
        uint32_t alpha;
        bool drawn;
    } cases[] = {{CMP_GREATER, 128, false}, {CMP_GREATER, 129, true},   {CMP_GREATEREQUAL, 128, true},
                 {CMP_LESS, 127, true},     {CMP_EQUAL, 127, false},    {CMP_NEVER, 255, false},
                 {CMP_NOTEQUAL, 0, true},   {CMP_LESSEQUAL, 129, false}};
    for (const Case& c : cases)
    {
        dev->Clear(CLEAR_TARGET, 0xFF000000u, 1, 0);
        dev->SetRenderState(RS_ALPHAFUNC, c.func);
        Quad(0, 0, 10, 10, c.alpha << 24 | 0x00FFFFFFu);
        // Alpha is masked out, as it differs from case to case. Blending is off, so even a pixel
        // of alpha 0 that passes the test is written in full white.
        EXPECT_EQ(Pixel(5, 5) & 0x00FFFFFFu, c.drawn ? 0x00FFFFFFu : 0u)
            << "func " << c.func << " alpha " << c.alpha;
    }
}

TEST_F(GlDeviceTest, BlendFactorsAndColourWriteMask)
{
    dev->Clear(CLEAR_TARGET, 0xFF0000FFu, 1, 0);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Red becomes 255 × 128 / 255 = 0x80, and the blue below keeps the other 127 / 255, which is
    // 0x7F.
    Quad(0, 0, 10, 10, 0x80FF0000u);
    EXPECT_TRUE(Near(Pixel(5, 5), 0xC080007Fu)); // alpha 0.5 × 0.5 + 1 × 0.5
    dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    Quad(20, 0, 30, 10, 0xFF00FF00u);
    EXPECT_EQ(Pixel(25, 5) & 0x00FFFFFFu, 0x0000FFFFu);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
    // The quad is white, yet the result has green 0 and blue 0xFF: those two channels still hold
    // the clear colour.
    dev->SetRenderState(RS_COLORWRITEENABLE, 1 | 8); // red and alpha only
    Quad(40, 0, 50, 10, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(45, 5), 0xFFFF00FFu);
}

// A render-target texture keeps its own colour buffer; the texture sees it after a copy.
TEST_F(GlDeviceTest, RenderTargetRoundTripWithAndWithoutMultisampling)
{
    for (int32_t samples : {0, 4})
    {
        int32_t r = 0;
        Texture* t = dev->CreateTexture(16, 16, FMT_A8R8G8B8, true, &r);
        Surface* colour = dev->CreateRenderTarget(16, 16, FMT_A8R8G8B8, samples, &r);
        // The depth surface gets the size and sample count of the colour target, since the two are
        // used together.
        Surface* depth = dev->CreateDepthStencilSurface(16, 16, FMT_D24S8, samples, &r);
        ASSERT_TRUE(t && colour && depth) << samples;
        // These two calls hand out references, which are kept until the old target and depth
        // surface are set again and then released.
        Surface* oldTarget = dev->GetRenderTarget(0);
        Surface* oldDepth = dev->GetDepthStencilSurface();
        dev->SetRenderTarget(0, colour);
        dev->SetDepthStencilSurface(depth);
        // The projection is tied to the size of the target, so it is set for 16 x 16 here and for
        // the full size again after the switch back.
        Set2D(16, 16);
        dev->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00u, 1, 0);
        Quad(0, 0, 8, 16, 0xFFFF0000u);
        Surface* level = t->GetSurfaceLevel(0);
        // Null rectangles mean the whole surfaces. With 4 samples the copy also resolves them to
        // one colour per pixel, which the texture needs.
        ASSERT_EQ(dev->StretchRect(colour, nullptr, level, nullptr, true), OK);
        EXPECT_EQ(Pixel(2, 2, level), 0xFFFF0000u) << samples;
        EXPECT_EQ(Pixel(12, 2, level), 0xFF00FF00u) << samples;
        EXPECT_EQ(Pixel(12, 2, colour), 0xFF00FF00u) << samples;
        level->Release();
        dev->SetRenderTarget(0, oldTarget);
        dev->SetDepthStencilSurface(oldDepth);
        oldTarget->Release();
        oldDepth->Release();
        Set2D(W, H);
        dev->Clear(CLEAR_TARGET, 0xFF000000u, 1, 0);
        dev->SetTexture(0, t);
        TexQuad(0, 0, 16, 16);
        EXPECT_EQ(Pixel(3, 8), 0xFFFF0000u) << samples;
        EXPECT_EQ(Pixel(12, 8), 0xFF00FF00u) << samples;
        dev->SetTexture(0, nullptr);
        t->Release();
        colour->Release();
        depth->Release();
    }
}

TEST_F(GlDeviceTest, VertexBuffersDrawFromAStartVertexAndRefuseDrawsPastTheirEnd)
{
    ColourVertex v[8] = {{0, 0, 0, 0xFFFF0000u},   {10, 0, 0, 0xFFFF0000u}, {10, 10, 0, 0xFFFF0000u},
                         {0, 10, 0, 0xFFFF0000u},  {20, 0, 0, 0xFF00FF00u}, {30, 0, 0, 0xFF00FF00u},
                         {30, 10, 0, 0xFF00FF00u}, {20, 10, 0, 0xFF00FF00u}};
    int32_t r = 0;
    VertexBuffer* vb = dev->CreateVertexBuffer(sizeof v, &r);
    ASSERT_TRUE(vb);
    ASSERT_TRUE(vb->Upload(v, sizeof v, 0));
    // The size alone fits, but 4 bytes further on the last 4 would fall outside, so the upload is
    // refused.
    EXPECT_FALSE(vb->Upload(v, sizeof v, 4)); // past the end
    dev->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLEFAN, 0, 2), ERR_INVALIDCALL); // no stream yet
    dev->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
    vb->Release(); // the stream keeps it
    // Vertex 4 is the first corner of the green quad, so that one appears and the place of the red
    // one stays black.
    EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLEFAN, 4, 2), OK);
    EXPECT_EQ(Pixel(25, 5), 0xFF00FF00u);
    EXPECT_EQ(Pixel(5, 5), 0xFF000000u);
    // A fan of two triangles takes four vertices, and the buffer ends at vertex 7; the draw is
    // refused as a whole, not cut short.
    EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLEFAN, 5, 2), ERR_INVALIDCALL); // vertices 5 to 8
    EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLEFAN, 0, 2), OK);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    dev->SetStreamSource(0, nullptr, 0, 0);
}

TEST_F(GlDeviceTest, PresentKeepsTheBackBufferForReadsAndSizesAreBounded)
{
    Quad(0, 0, 4, 4, 0xFF123456u);
    EXPECT_EQ(dev->Present(), OK);
    EXPECT_EQ(Pixel(1, 1), 0xFF123456u);
    int32_t r = 0;
    // Sides of zero, below zero and 8193 are refused for textures and render targets alike. The
    // first pair names its type so that the others can be plain braces.
    for (auto wh : {std::pair{0, 4}, {4, -1}, {8193, 4}, {4, 8193}})
    {
        EXPECT_EQ(dev->CreateTexture(wh.first, wh.second, FMT_A8R8G8B8, false, &r), nullptr);
        EXPECT_EQ(r, ERR_INVALIDCALL);
        EXPECT_EQ(dev->CreateRenderTarget(wh.first, wh.second, FMT_A8R8G8B8, 0, &r), nullptr);
    }
    Surface* bb = dev->GetBackBuffer();
    uint32_t px[4];
    // Two columns from 63 on would need column 64, which does not exist: the read fails and is not
    // clipped.
    EXPECT_FALSE(bb->ReadPixels(W - 1, 0, 2, 2, px));
    bb->Release();
}

TEST_F(GlDeviceTest, ResetHookFailsResetsAndALostDeviceReportsUntilAResetSucceeds)
{
    EXPECT_EQ(dev->TestCooperativeLevel(), OK);
    dev->ForceLost();
    EXPECT_EQ(dev->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    // FailResets(1) spends itself on the next reset. The device stays lost after that failure, and
    // the second attempt with the same parameters brings it back.
    dev->FailResets(1);
    PresentParameters pp = dev->GetPresentParameters();
    pp.backBufferWidth = 32;
    EXPECT_NE(dev->Reset(pp), OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(pp), OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), OK);
    Surface* bb = dev->GetBackBuffer();
    EXPECT_EQ(bb->width, 32);
    bb->Release();
    // SetUp had turned lighting off, so 1 shows that the reset dropped the state. Whoever resets
    // the device has to set its states again.
    EXPECT_EQ(dev->GetRenderState(RS_LIGHTING), 1u); // states are back to their defaults
}
} // namespace

namespace
{
// The device on an SDL window (the offscreen video driver): it presents to the window and keeps its
// own back buffer for reads.
TEST(GlWindowDevice, PresentsToTheWindowAndKeepsTheFrame)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(HostWindow_Init(), HOSTWINDOW_SDL) << "no offscreen video driver";
    ASSERT_TRUE(HostWindow_Create(0, 0, 80, 60, 0));
    PresentParameters pp;
    // The back buffer is half the window's size each way, so the checks below show that reads use
    // the buffer's own 40 x 30 and not the window's size.
    pp.backBufferWidth = 40;
    pp.backBufferHeight = 30;
    std::unique_ptr<Device> dev(CreateGlWindowDevice(HostWindow_NativeHandle(), pp));
    ASSERT_TRUE(dev);
    EXPECT_STREQ(dev->Name(), "gl");
    dev->Clear(CLEAR_TARGET, 0xFF204060u, 1, 0);
    EXPECT_EQ(dev->Present(), OK);
    // The second present comes without any drawing in between; the frame must still be readable
    // after it.
    EXPECT_EQ(dev->Present(), OK);
    Surface* bb = dev->GetBackBuffer();
    uint32_t p = 0;
    ASSERT_TRUE(bb->ReadPixels(39, 29, 1, 1, &p));
    EXPECT_EQ(p, 0xFF204060u);
    EXPECT_EQ(bb->width, 40);
    bb->Release();
    // The device presents to the window, so it has to go before the window does.
    dev.reset();
    HostWindow_Quit();
}
} // namespace
