// The graphics layer over the recording device: what reaches the device for
// render states, samplers, clears, transforms, batches, textures, render
// targets, resets and frames.
#include "Files/Base/Base_Exit.h"
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace D3D;

namespace
{
class GraphicsDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory has to be set before CreateDevice, which gets its device from it.
        Graphics_SetDeviceFactory([](void*, const PresentParameters& pp)
                                  { return CreateRecordingDevice(pp, true); });
        // Also needed before CreateDevice: the screen texture takes the game's size, not the
        // window's.
        Graphics_GameWidth = 64;
        Graphics_GameHeight = 48;
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, 64, 48, 0));
        GR_ResetRequest = 0;
        Graphics::ResetRenderStates();
        Graphics::InitState();
        dev = Graphics_GetDevice();
        // Drops the calls made by the set-up, so that each test counts its own.
        dev->calls.clear();
    }
    void TearDown() override
    {
        // The open batch and the screen texture go while the device is still there; Shutdown comes
        // after them.
        Batch_EndFrame();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        // The factory, the hook and the repeat setting are globals and would carry over into the
        // next test.
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
        GR_TextureRepeat = 0;
    }
    // Returns copies, so a result stays valid after dev->calls is cleared.
    std::vector<DeviceCall> Calls(CallKind k) const
    {
        std::vector<DeviceCall> out;
        for (const DeviceCall& c : dev->calls)
            if (c.kind == k) out.push_back(c);
        return out;
    }
    Device* dev = nullptr;
};

TEST_F(GraphicsDeviceTest, RenderStateCodesMapToDeviceStatesAndValues)
{
    struct Case
    {
        // code and value are the numbers the graphics layer takes; state and sent are what the
        // device must receive. Values off the end of a list fall back to a default: fill mode 7 is
        // solid, cull mode 9 none, compare 9 always, table fog 5 linear. Blend factors 0 and 18
        // lie on either side of the valid range and give zero. Fog start passes its bits through
        // unchanged: 0x3F800000 is 1.0f.
        int32_t code, value;
        uint32_t state, sent; // state 0: nothing is sent
    } cases[] = {
        {1, 1, RS_ZENABLE, 1},
        {2, 1, RS_FILLMODE, FILL_POINT},
        {2, 2, RS_FILLMODE, FILL_WIREFRAME},
        {2, 7, RS_FILLMODE, FILL_SOLID},
        {3, 1, RS_SHADEMODE, SHADE_FLAT},
        {3, 0, RS_SHADEMODE, SHADE_GOURAUD},
        {5, 1, RS_ALPHATESTENABLE, 1},
        {6, 0, RS_SRCBLEND, BLEND_ZERO},
        {6, 17, RS_SRCBLEND, 17},
        {7, 18, RS_DESTBLEND, BLEND_ZERO},
        {8, 1, RS_CULLMODE, CULL_CW},
        {8, 2, RS_CULLMODE, CULL_CCW},
        {8, 9, RS_CULLMODE, CULL_NONE},
        {10, 77, RS_ALPHAREF, 77},
        {11, 9, RS_ALPHAFUNC, CMP_ALWAYS},
        {11, 7, RS_ALPHAFUNC, 7},
        {12, 1, RS_ALPHABLENDENABLE, 1},
        {13, 1, RS_FOGENABLE, 1},
        {15, 0x123456, RS_FOGCOLOR, 0x123456},
        {16, 2, RS_FOGTABLEMODE, FOG_EXP2},
        {16, 5, RS_FOGTABLEMODE, FOG_LINEAR},
        {17, 0x3F800000, RS_FOGSTART, 0x3F800000},
        {18, 42, RS_FOGEND, 42},
        {20, 1, RS_RANGEFOGENABLE, 1},
        {21, 0, RS_LIGHTING, 0},
        {23, 1, RS_FOGVERTEXMODE, FOG_EXP},
        {4, 1, 0, 0},
        {9, 1, 0, 0},
        {14, 1, 0, 0},
        {19, 1, 0, 0},
        {22, 1, 0, 0},
        {24, 1, 0, 0},
        {-1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Graphics::ResetRenderStates(); // every slot unknown: any value is sent
        dev->calls.clear();
        Graphics::SetRenderState(c.code, c.value);
        std::vector<DeviceCall> sent = Calls(CALL_RENDERSTATE);
        if (c.state == 0)
        {
            EXPECT_TRUE(sent.empty()) << "code " << c.code;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << "code " << c.code;
        EXPECT_EQ(sent[0].a, c.state) << "code " << c.code;
        EXPECT_EQ(sent[0].b, c.sent) << "code " << c.code << " value " << c.value;
    }
}

TEST_F(GraphicsDeviceTest, TheCacheSendsARepeatOnceAndAfterAResetEverythingAgain)
{
    Graphics::SetRenderState(12, 1);
    Graphics::SetRenderState(12, 1);
    Graphics::SetRenderState(6, 5);
    Graphics::SetRenderState(6, 5);
    // Four calls but two states: the second call of each pair matches the cached value and is not
    // sent.
    EXPECT_EQ(Calls(CALL_RENDERSTATE).size(), 2u);
    // The shadows follow every call, sent or not.
    Graphics::SetRenderState(8, 2);
    Graphics::SetRenderState(8, 2);
    Graphics::SetRenderState(1, 0);
    dev->calls.clear();
    Graphics::ResetRenderStates();
    std::vector<DeviceCall> defaults = Calls(CALL_RENDERSTATE);
    ASSERT_EQ(defaults.size(), 25u);
    EXPECT_EQ(defaults[0].a, RS_LIGHTING);
    EXPECT_EQ(defaults[9].a, RS_CULLMODE);
    // The cull mode was set to 2 just before, so this value has to come from the reset's own
    // defaults.
    EXPECT_EQ(defaults[9].b, CULL_NONE);
    EXPECT_EQ(defaults[20].a, RS_FOGEND);
    EXPECT_EQ(defaults[20].b, 1); // the raw value 1
    EXPECT_EQ(defaults[24].a, RS_BLENDOP);
    dev->calls.clear();
    // The reset leaves the cached slots unknown even though it has just sent its defaults, so the
    // first call goes out and the second is dropped as a repeat.
    Graphics::SetRenderState(12, 1); // alpha blending was on before the reset: sent again
    Graphics::SetRenderState(12, 1);
    EXPECT_EQ(Calls(CALL_RENDERSTATE).size(), 1u);
}

TEST_F(GraphicsDeviceTest, SamplerKindsGoThroughTheirCacheWhichAResetInvalidates)
{
    // The arguments are stage, kind and a flag. For the filter kinds 0 and 1, true is point and
    // false linear; for the address kinds 2 and 3, true is clamp and false wrap.
    Graphics::SetSamplerState(0, 0, true);
    Graphics::SetSamplerState(0, 0, true);
    Graphics::SetSamplerState(0, 1, false);
    Graphics::SetSamplerState(1, 2, true);
    Graphics::SetSamplerState(1, 3, false);
    Graphics::SetSamplerState(0, 4, true); // no such kind
    std::vector<DeviceCall> s = Calls(CALL_SAMPLERSTATE);
    // Six calls, four sent: the cache stops the repeat, and kind 4 has no device state.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].b, SAMP_MAGFILTER);
    EXPECT_EQ(s[0].c, TEXF_POINT);
    EXPECT_EQ(s[1].b, SAMP_MINFILTER);
    EXPECT_EQ(s[1].c, TEXF_LINEAR);
    EXPECT_EQ(s[2].a, 1);
    EXPECT_EQ(s[2].b, SAMP_ADDRESSU);
    EXPECT_EQ(s[2].c, TADDRESS_CLAMP);
    EXPECT_EQ(s[3].c, TADDRESS_WRAP);
    Graphics::ResetRenderStates();
    dev->calls.clear();
    Graphics::SetSamplerState(0, 0, true);
    EXPECT_EQ(Calls(CALL_SAMPLERSTATE).size(), 1u);
}

TEST_F(GraphicsDeviceTest, ClearSwapsRedAndBlueAndClearsOnlyTheViewport)
{
    // The last argument says what to clear, so 0 makes no device call at all.
    Graphics::Clear(0x000000FF, 0.5f, 3, 0);
    EXPECT_TRUE(Calls(CALL_CLEAR).empty());
    RenderTarget_Set(ScreenTexture);
    // Fills the whole target with opaque black before the viewport shrinks, so that pixels left
    // alone can be told from cleared ones.
    Graphics::Clear(0xFF000000u, 1, 0, 1);
    Graphics::SetViewport(4, 2, 8, 6);
    Graphics::Clear(0x000000FF, 0.5f, 3, 7);
    std::vector<DeviceCall> c = Calls(CALL_CLEAR);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].a, 7);
    // Red is the low byte of a script colour and bits 16 to 23 at the device.
    EXPECT_EQ(c[1].b, 0x00FF0000);
    uint32_t* px = Graphics::ReadSurface(ScreenTexture, 0, 0, 64, 48);
    ASSERT_TRUE(px);
    // The viewport covers x 4 to 11 and y 2 to 7. These two pixels are its first and last corners;
    // the two after them, (3, 2) and (11, 8), lie just outside.
    EXPECT_EQ(px[2 * 64 + 4], 0x00FF0000u);
    EXPECT_EQ(px[7 * 64 + 11], 0x00FF0000u);
    EXPECT_EQ(px[2 * 64 + 3], 0xFF000000u);
    EXPECT_EQ(px[8 * 64 + 11], 0xFF000000u);
    // ReadSurface hands its buffer over, and the caller frees it through MemoryManager.
    MemoryManager::Free(px);
}

TEST_F(GraphicsDeviceTest, TheProjectionIsCorrectedByHalfAPixelOfTheRoomOrTheDefaultSize)
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, got[16];
    Graphics::SetMatrix(1, m);
    Graphics::GetMatrix(1, got);
    // The identity has no translation, so this is the correction alone. Clip space is 2 units
    // wide, which makes a pixel 2 / 640 and half a pixel 1 / 640. It is 640 x 480 here because no
    // hook gives a size.
    EXPECT_FLOAT_EQ(got[12], -1.0f / 640);
    EXPECT_FLOAT_EQ(got[13], 1.0f / 480);
    // GetMatrix gives back the corrected matrix, the same one the device holds.
    EXPECT_FLOAT_EQ(dev->GetTransform(TS_PROJECTION).m[12], -1.0f / 640);
    Graphics_SetProjectionSizeHook([](int32_t* w, int32_t* h) { *w = 320, *h = 200; });
    Graphics::SetMatrix(1, m);
    Graphics::GetMatrix(1, got);
    EXPECT_FLOAT_EQ(got[12], -1.0f / 320);
    EXPECT_FLOAT_EQ(got[13], 1.0f / 200);
    Graphics::SetMatrix(0, m); // only the projection is corrected
    Graphics::GetMatrix(0, got);
    EXPECT_EQ(got[12], 0.0f);
}

TEST_F(GraphicsDeviceTest, LightsTakeTheScriptColourAndTheirIndexModuloEight)
{
    Graphics::SetAmbientLight(0x204080); // 0x00BBGGRR
    // 0x204080 is blue 0x20, green 0x40 and red 0x80; the device wants red highest, hence
    // 0x804020.
    EXPECT_EQ(dev->GetRenderState(RS_AMBIENT), 0x00804020u);
    EXPECT_EQ(dev->GetMaterial().diffuse.a, 1.0f);
    EXPECT_EQ(dev->GetMaterial().power, 1.0f);
    // 9 modulo 8 is light 1, and 15 further down is light 7.
    Graphics::SetPointLight(9, 1, 2, 3, 50, 0x0000FF);
    const Light& p = dev->GetLight(1);
    EXPECT_EQ(p.type, LIGHT_POINT);
    EXPECT_EQ(p.diffuse.r, 1.0f);
    EXPECT_EQ(p.diffuse.b, 0.0f);
    EXPECT_EQ(p.position.z, 3.0f);
    EXPECT_EQ(p.attenuation0, 1.0f);
    // The term is 1 / range: with attenuation0 at 1, these two terms halve the light at distance
    // 50, 1 / (1 + 50 / 50).
    EXPECT_FLOAT_EQ(p.attenuation1, 1.0f / 50);
    // A range of 0 needs a case of its own, since 1 / range would divide by zero.
    Graphics::SetPointLight(2, 0, 0, 0, 0, 0xFFFFFF);
    EXPECT_EQ(dev->GetLight(2).attenuation1, 0.0f); // no range: no falloff term
    Graphics::SetDirectionalLight(15, 0, -1, 0, 0x00FF00);
    EXPECT_EQ(dev->GetLight(7).type, LIGHT_DIRECTIONAL);
    EXPECT_EQ(dev->GetLight(7).direction.y, -1.0f);
    EXPECT_EQ(dev->GetLight(7).diffuse.g, 1.0f);
    Graphics::EnableLight(15, 1);
    EXPECT_TRUE(dev->GetLightEnable(7));
}

// ---- batcher ----
TEST_F(GraphicsDeviceTest, BatchesJoinOnTheSameKeyAndStripsAndFansNever)
{
    ::Texture* t = Texture_Create(8, 8, 1, 0, 6);
    // Type, texture and vertex size make up the key. Both requests have the same one, so their 12
    // vertices go out as one draw of 4 triangles.
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, t, 24, 6));
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, t, 24, 6));
    Batch_Flush();
    std::vector<DeviceCall> d = Calls(CALL_DRAW);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].a, PT_TRIANGLELIST);
    EXPECT_EQ(d[0].b, 4); // triangles
    EXPECT_EQ(d[0].c, 24);
    struct Case
    {
        // Each case asks for n vertices twice. Lists join: 5 + 5 line vertices are 5 lines, 3 + 3
        // points are 6. Strips and fans stay apart, because joined they would draw extra
        // primitives between the two shapes: 3 strip vertices are 2 lines, and 4 in a triangle
        // strip or fan are 2 triangles.
        int32_t type, n;
        size_t draws;
        int64_t primitives;
    } cases[] = {{PT_LINESTRIP, 3, 2, 2},
                 {PT_TRIANGLESTRIP, 4, 2, 2},
                 {PT_TRIANGLEFAN, 4, 2, 2},
                 {PT_LINELIST, 5, 1, 5},
                 {PT_POINTLIST, 3, 1, 6}};
    for (const Case& c : cases)
    {
        dev->calls.clear();
        ASSERT_TRUE(Batch_Alloc(c.type, t, 24, c.n));
        ASSERT_TRUE(Batch_Alloc(c.type, t, 24, c.n));
        Batch_Flush();
        d = Calls(CALL_DRAW);
        ASSERT_EQ(d.size(), c.draws) << "type " << c.type;
        EXPECT_EQ(d[0].b, c.primitives) << "type " << c.type;
    }
    // A line list of 5 vertices is 2 lines; a triangle strip of 2 draws nothing.
    dev->calls.clear();
    Batch_Alloc(PT_LINELIST, nullptr, 16, 5);
    Batch_Flush();
    Batch_Alloc(PT_TRIANGLESTRIP, nullptr, 16, 2);
    Batch_Flush();
    d = Calls(CALL_DRAW);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].b, 2);
    Texture_Free(t);
}

TEST_F(GraphicsDeviceTest, ABatchHoldsExactly32768VerticesAndRefusesALargerRequest)
{
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, nullptr, 16, 32760));
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, nullptr, 16, 8)); // exactly full: joins
    EXPECT_EQ(Batch_Count(), 32768);
    EXPECT_TRUE(Calls(CALL_DRAW).empty());
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, nullptr, 16, 3)); // one more opens a new batch
    EXPECT_EQ(Calls(CALL_DRAW).size(), 1u);
    EXPECT_EQ(Batch_Count(), 3);
    testing::internal::CaptureStdout();
    // The size must be checked before the key. Vertex size 36 differs from the open batch's 16, so
    // checking the key first would have closed that batch and lost the count of 3.
    EXPECT_EQ(Batch_Alloc(PT_TRIANGLELIST, nullptr, 36, 32769), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("32769"), std::string::npos) << out;
    EXPECT_EQ(Batch_Count(), 3); // the open batch is untouched
    // The largest request of the largest vertex fits.
    ASSERT_TRUE(Batch_Alloc(PT_POINTLIST, nullptr, 36, 32768));
}

TEST_F(GraphicsDeviceTest, ReleaseKeepsEarlierVerticesAndFlushSetsAddressingAndTexture)
{
    // Vertices are logged on request: this is what puts the CALL_DRAWVERTEX entries read below
    // into the list.
    dev->recordVertices = true;
    ::Texture* t = Texture_Create(8, 8, 1, 0, 6);
    auto* v = static_cast<VertexTexColour*>(Batch_Alloc(PT_TRIANGLELIST, t, 24, 3));
    for (int i = 0; i < 3; ++i) v[i] = {float(i), 0, 0, 0xFFFFFFFFu, 0, 0};
    // The second request joins the open batch, so its pointer carries straight on from the first.
    auto* w = static_cast<VertexTexColour*>(Batch_Alloc(PT_TRIANGLELIST, t, 24, 3));
    ASSERT_EQ(w, v + 3);
    // Gives back the last three vertices, which were not filled in. The three before them stay and
    // make the one triangle.
    Batch_Release(3);
    // Changed after the vertices were queued, yet it takes effect: the flush reads the setting.
    // Code that changes it while vertices wait must flush first if they need the old value.
    GR_TextureRepeat = 1;
    Batch_Flush();
    std::vector<DeviceCall> d = Calls(CALL_DRAW), s = Calls(CALL_SAMPLERSTATE), x = Calls(CALL_SETTEXTURE);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].b, 1);
    std::vector<DeviceCall> vertices = Calls(CALL_DRAWVERTEX);
    ASSERT_EQ(vertices.size(), 3u);
    float x2;
    // The call log holds integers, so x is stored as the bits of its float and has to be copied
    // back into one.
    uint32_t bits = uint32_t(vertices[2].a);
    std::memcpy(&x2, &bits, 4);
    EXPECT_EQ(x2, 2.0f);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].c, TADDRESS_WRAP);
    ASSERT_FALSE(x.empty());
    EXPECT_EQ(x.back().b, Serial(t->texture));
    // Freeing the texture of the open batch clears its key: a new texture never joins it.
    Batch_Alloc(PT_TRIANGLELIST, t, 24, 3);
    // Keys compare texture pointers, and a new texture may be given the address of the freed one;
    // a key left in place would then match it.
    Texture_Free(t);
    ::Texture* u = Texture_Create(8, 8, 1, 0, 6);
    dev->calls.clear();
    Batch_Alloc(PT_TRIANGLELIST, u, 24, 3);
    // This draw is the old batch, sent when the new key opened another.
    EXPECT_EQ(Calls(CALL_DRAW).size(), 1u);
    // Ends the batch that still uses u before u is freed.
    Batch_EndFrame();
    Texture_Free(u);
}

// ---- textures ----
TEST_F(GraphicsDeviceTest, TextureSizes)
{
    struct Case
    {
        // Rounds up to a power of two and holds the result between 64 and 4096: 65 gives 128, 5000
        // would need 8192 and gives 4096, -3 gives 64.
        int32_t in, out;
    } pow2[] = {{1, 64}, {64, 64}, {65, 128}, {4096, 4096}, {5000, 4096}, {-3, 64}};
    for (const Case& c : pow2) EXPECT_EQ(Texture_NextPow2(c.in), c.out) << c.in;
    ::Texture* rt = Texture_Create(300, 200, 1, 1, 6);
    ::Texture* plain = Texture_Create(300, 200, 1, 0, 6);
    ASSERT_TRUE(rt && plain);
    // A render target keeps the size asked for and gets a depth surface. A plain texture is
    // rounded up, 300 x 200 to 512 x 256, and gets none.
    EXPECT_EQ(rt->Width(), 300);
    EXPECT_EQ(rt->Height(), 200);
    EXPECT_EQ(plain->Width(), 512);
    EXPECT_EQ(plain->Height(), 256);
    EXPECT_NE(rt->depthSurface, nullptr);
    EXPECT_EQ(plain->depthSurface, nullptr);
    EXPECT_EQ(plain->texture->format, FMT_A8R8G8B8);
    // Each side must be from 1 to 8192, for render targets and plain textures alike; the next case
    // shows 8192 being accepted.
    for (auto wh : {std::pair{0, 10}, {10, 0}, {8193, 1}, {1, 8193}})
    {
        EXPECT_EQ(Texture_Create(wh.first, wh.second, 1, 1, 6), nullptr);
        EXPECT_EQ(Texture_Create(wh.first, wh.second, 1, 0, 6), nullptr);
    }
    ::Texture* big = Texture_Create(8192, 2, 1, 0, 6); // capped at 4,096 wide
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Width(), 4096);
    // Rows wider and more than the texture are cut to it.
    std::vector<uint32_t> px(size_t(8192) * 70, 0xFF112233u);
    EXPECT_TRUE(Texture_Upload(big, 0, 8192, 70, px.data()));
    Texture_Free(big);
    Texture_Free(rt);
    Texture_Free(plain);
}

// Builds a raw block: a four-byte magic, then width, height and mode as 32-bit numbers, then 2
// bytes a pixel in mode 1 and 4 otherwise. extra makes the data longer or shorter than the header
// says.
std::vector<uint8_t> RawBlock(int32_t w, int32_t h, int32_t mode, int32_t extra = 0)
{
    int32_t bpp = mode == 1 ? 2 : 4;
    std::vector<uint8_t> b(16 + size_t(w) * h * bpp + extra);
    std::memcpy(b.data(), "RAW ", 4);
    std::memcpy(&b[4], &w, 4);
    std::memcpy(&b[8], &h, 4);
    std::memcpy(&b[12], &mode, 4);
    // Neighbouring bytes differ by 7, so a wrong offset or a missed channel swap shows up.
    for (size_t i = 16; i < b.size(); ++i) b[i] = uint8_t(i * 7);
    return b;
}

TEST_F(GraphicsDeviceTest, RawBlocksSwapTheirChannelsIntoAPowerOfTwoTexture)
{
    std::vector<uint8_t> raw = RawBlock(100, 30, 0);
    // Loading rewrites the caller's buffer, as the mode 1 check below shows, so expected values
    // must come from a copy.
    std::vector<uint8_t> original = raw;
    ImageInfo info;
    ::Texture* t = Texture_CreateFromImage(raw.data(), int32_t(raw.size()), &info, 0);
    ASSERT_TRUE(t);
    // info reports the image's own size, while the texture around it is 128 x 64.
    EXPECT_EQ(info.width, 100);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ(t->Width(), 128);
    EXPECT_EQ(t->Height(), 64);
    std::vector<uint32_t> px(128 * 64);
    ASSERT_TRUE(t->renderSurface->ReadPixels(0, 0, 128, 64, px.data()));
    // Source rows are 100 pixels wide, not the texture's 128, and start after the 16-byte header.
    auto at = [&](int x, int y, int byte) { return original[16 + (size_t(y) * 100 + x) * 4 + byte]; };
    for (auto xy : {std::pair{0, 0}, {99, 0}, {0, 29}, {57, 13}, {99, 29}})
    {
        uint32_t p = px[size_t(xy.second) * 128 + xy.first];
        // Bytes 0 and 2 of each source pixel change places; byte 3, the alpha, stays on top.
        EXPECT_EQ(p & 0xFF, at(xy.first, xy.second, 2));
        EXPECT_EQ((p >> 16) & 0xFF, at(xy.first, xy.second, 0));
        EXPECT_EQ((p >> 24) & 0xFF, at(xy.first, xy.second, 3));
    }
    // Just right of the image and just below it: the rest of the texture is filled with zero.
    EXPECT_EQ(px[0 * 128 + 100], 0u);
    EXPECT_EQ(px[30 * 128 + 0], 0u);
    Texture_Free(t);

    // Mode 1: the four 4-bit fields of each pixel in reverse order.
    std::vector<uint8_t> raw16 = RawBlock(2, 1, 1);
    // In memory order this is the number 0x4321. Reversed it is 0x1234, whose low byte comes
    // first, so the buffer ends up as 0x34, 0x12.
    raw16[16] = 0x21, raw16[17] = 0x43; // fields 4 3 2 1 from the top
    ::Texture* t16 = Texture_CreateFromImage(raw16.data(), int32_t(raw16.size()), &info, 0);
    ASSERT_TRUE(t16);
    EXPECT_EQ(t16->texture->format, FMT_A4R4G4B4);
    EXPECT_EQ(raw16[16], 0x34);
    EXPECT_EQ(raw16[17], 0x12);
    Texture_Free(t16);

    // A block whose size does not match its pixels, or of another mode, is refused.
    for (const std::vector<uint8_t>& bad :
         {RawBlock(4, 4, 0, 1), RawBlock(4, 4, 0, -1), RawBlock(4, 4, 2), RawBlock(0, 4, 0)})
    {
        std::vector<uint8_t> b = bad;
        EXPECT_EQ(Texture_CreateFromImage(b.data(), int32_t(b.size()), &info, 0), nullptr);
    }
    // Magic and width but no more: 8 bytes cannot hold the 16-byte header, so the length has to be
    // checked before the rest of it is read.
    uint8_t header[8] = {'R', 'A', 'W', ' ', 4, 0, 0, 0};
    EXPECT_EQ(Texture_CreateFromImage(header, 8, &info, 0), nullptr);
}

TEST_F(GraphicsDeviceTest, ImageFilesAreScaledToAPowerOfTwoAndBadOnesGiveATextureWithNothingToDraw)
{
    const uint32_t pixels[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF111111u, 0xFF222222u, 0xFF333333u};
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(pixels, 3, 2, &size);
    ASSERT_TRUE(bmp);
    ImageInfo info;
    ::Texture* t = Texture_CreateFromImage(bmp, size, &info, 0);
    MemoryManager::Free(bmp);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->texture);
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    // An image file is stretched to fill its texture, where a raw block is padded. Width() still
    // gives the 3 of the file while the device texture is 4 wide, and the minimum of 64 does not
    // apply here.
    EXPECT_EQ(t->Width(), 3); // the file's size
    EXPECT_EQ(t->texture->width, 4);
    EXPECT_EQ(t->texture->height, 2);
    uint32_t row[4];
    ASSERT_TRUE(t->renderSurface->ReadPixels(0, 1, 4, 1, row));
    // Column x takes source column x * 3 / 4 cut down: 0, 0.75, 1.5 and 2.25 become 0, 0, 1 and 2.
    const uint32_t want[4] = {0x111111, 0x111111, 0x222222, 0x333333}; // nearest source columns 0, 0, 1, 2
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i] & 0xFFFFFF, want[i]) << i;
    Texture_Free(t);
    uint8_t junk[32] = {1, 2, 3};
    ::Texture* bad = Texture_CreateFromImage(junk, sizeof junk, &info, 0);
    // Unlike a refused raw block, which gives null, this gives a Texture whose device texture is
    // null, so code that draws has to look at both.
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->texture, nullptr);
    Graphics::SetTexture(0, bad); // binds nothing
    EXPECT_EQ(Calls(CALL_SETTEXTURE).back().b, 0);
    Texture_Free(bad);
}

// ---- render targets ----
TEST_F(GraphicsDeviceTest, TheTargetStackRefusesANinthPushAndPopAllEmptiesIt)
{
    EXPECT_FALSE(RenderTarget_Pop());
    for (int i = 0; i < kRenderTargetDepth; ++i) EXPECT_TRUE(RenderTarget_Push()) << i;
    EXPECT_FALSE(RenderTarget_Push());
    EXPECT_EQ(RenderTarget_Depth(), kRenderTargetDepth);
    RenderTarget_PopAll();
    EXPECT_EQ(RenderTarget_Depth(), 0);
    Surface* bb = dev->GetBackBuffer();
    Surface* target = dev->GetRenderTarget(0);
    EXPECT_EQ(target, bb);
    // Both getters add a reference, so each result is released even though they are the same
    // surface.
    target->Release();
    bb->Release();
}

TEST_F(GraphicsDeviceTest, ARenderTargetDrawnIntoIsResolvedWhenBound)
{
    ::Texture* t = Texture_Create(16, 16, 1, 1, 6);
    ASSERT_TRUE(t);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(t));
    // Bit 0 means drawn into but not yet copied to the texture. Setting the target raises it and
    // binding the texture clears it.
    EXPECT_EQ(t->flags & 1, 1u);
    // Setting a target also sets the viewport to the target's size.
    EXPECT_EQ(dev->GetViewport().width, 16);
    Graphics::Clear(0x0000FF, 1, 0, 1);
    ASSERT_TRUE(RenderTarget_Pop());
    dev->calls.clear();
    Graphics::SetTexture(0, t);
    EXPECT_EQ(t->flags & 1, 0u);
    // Drawing goes to a surface of its own; the first bind copies it into the texture, which is
    // how the colour read below gets there.
    ASSERT_EQ(Calls(CALL_STRETCHRECT).size(), 1u);
    Surface* level = t->texture->GetSurfaceLevel(0);
    uint32_t p = 0;
    ASSERT_TRUE(level->ReadPixels(3, 3, 1, 1, &p));
    EXPECT_EQ(p, 0x00FF0000u);
    level->Release();
    dev->calls.clear();
    Graphics::SetTexture(0, t); // clean: no copy
    EXPECT_TRUE(Calls(CALL_STRETCHRECT).empty());
    Graphics::SetTexture(0, nullptr);
    Texture_Free(t);
}

TEST_F(GraphicsDeviceTest, ReadsAreCutToTheSurfaceAndZeroFilledOutsideIt)
{
    RenderTarget_Set(ScreenTexture);
    Graphics::Clear(0xFF0000FFu, 1, 0, 1);
    // Asks for x 60 to 67 and y 40 to 49 of a 64 x 48 surface, so columns 0 to 3 and rows 0 to 7
    // of the result hold pixels.
    uint32_t* px = Graphics::ReadSurface(ScreenTexture, 60, 40, 8, 10);
    ASSERT_TRUE(px);
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[3 * 8 + 3], 0xFFFF0000u);
    EXPECT_EQ(px[3 * 8 + 4], 0u); // x 64 is outside
    EXPECT_EQ(px[8 * 8 + 0], 0u); // y 48 is outside
    MemoryManager::Free(px);
    EXPECT_EQ(Graphics::ReadSurface(ScreenTexture, 0, 0, 0, 4), nullptr);
    // A rectangle wholly outside still gives a buffer, unlike the empty one above, which gives
    // null.
    uint32_t* outside = Graphics::ReadSurface(ScreenTexture, 100, 0, 2, 2);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside[3], 0u);
    MemoryManager::Free(outside);

    Surface* bb = dev->GetBackBuffer();
    dev->SetRenderTarget(0, bb);
    Graphics::Clear(0x00FF00, 1, 0, 1);
    dev->calls.clear();
    // x is raised to 0 without shortening the width.
    uint32_t* b = Graphics::ReadBackBuffer(64, 48, -10, 0, 50, 2);
    ASSERT_TRUE(b);
    std::vector<DeviceCall> s = Calls(CALL_STRETCHRECT);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(b[49], 0x0000FF00u);
    MemoryManager::Free(b);
    // Here a start past the right edge gives null, not the zeros ReadSurface returns, and so does
    // a zero in the size passed first.
    EXPECT_EQ(Graphics::ReadBackBuffer(64, 48, 70, 0, 10, 2), nullptr);
    EXPECT_EQ(Graphics::ReadBackBuffer(0, 48, 0, 0, 10, 2), nullptr);
    bb->Release();
}

// ---- frames and resets ----
TEST_F(GraphicsDeviceTest, AFrameDrawsIntoTheScreenAndATargetLeftSetIsCutBack)
{
    Graphics::EndFrame(); // outside a frame: nothing
    EXPECT_TRUE(Calls(CALL_ENDSCENE).empty());
    Graphics::BeginFrame();
    Graphics::BeginFrame(); // nested: ignored
    EXPECT_EQ(Calls(CALL_BEGINSCENE).size(), 1u);
    // The frame pushes the old target once; the nested call must not push again, or the single
    // EndFrame would leave an entry behind.
    EXPECT_EQ(RenderTarget_Depth(), 1);
    Surface* target = dev->GetRenderTarget(0);
    EXPECT_EQ(target, ScreenTexture->renderSurface);
    target->Release();
    // The game leaves two surfaces set.
    ::Texture* a = Texture_Create(8, 8, 1, 1, 6);
    RenderTarget_Push();
    RenderTarget_Set(a);
    RenderTarget_Push();
    RenderTarget_Set(a);
    dev->calls.clear();
    // Three entries are on the stack by now, the frame's and the game's two. Leftovers would add
    // up from frame to frame until the stack refused a push.
    Graphics::EndFrame();
    EXPECT_EQ(RenderTarget_Depth(), 0);
    Surface* bb = dev->GetBackBuffer();
    std::vector<DeviceCall> sets = Calls(CALL_SETTARGET);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front().a, Serial(bb));  // back to the back buffer before the copy
    EXPECT_EQ(Calls(CALL_DRAW).size(), 1u); // the screen quad
    EXPECT_EQ(Calls(CALL_ENDSCENE).size(), 1u);
    bb->Release();
    Texture_Free(a);
}

TEST_F(GraphicsDeviceTest, ALostDeviceIsResetAtTheNextFrameAndTwoFailuresKeepAScreen)
{
    // Draws with 16-byte vertices before the loss. The batch after the reset uses the same format,
    // so it would not be set again if the old one were still remembered.
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, nullptr, 16, 3));
    Batch_Flush();
    dev->ForceLost();
    Graphics::BeginFrame();
    std::vector<DeviceCall> resets = Calls(CALL_RESET);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].a, OK);
    // ResetRenderStates alone sends 25 states.
    EXPECT_EQ(Calls(CALL_RENDERSTATE).size() >= 25u, true); // the drawing state is replayed
    // The reset device lost its vertex format, so the next batch sets it again.
    ASSERT_TRUE(Batch_Alloc(PT_TRIANGLELIST, nullptr, 16, 3));
    Batch_Flush();
    ASSERT_FALSE(Calls(CALL_SETFVF).empty());
    EXPECT_EQ(Calls(CALL_SETFVF).back().a, FVF_XYZ | FVF_DIFFUSE);
    Graphics::EndFrame();
    ASSERT_TRUE(ScreenTexture);
    EXPECT_EQ(ScreenTexture->Width(), 64);

    dev->calls.clear();
    // Turns multisampling on, so that the first attempt has something to give up.
    Graphics::SetMultisample(4);
    // One failure for the attempt as asked and one for the retry, so the reset as a whole fails.
    dev->FailResets(2);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Graphics::Reset());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Change SWAP+Multisample type effect, try Reset() again\n"), std::string::npos);
    EXPECT_EQ(Calls(CALL_RESET).size(), 2u);
    // The retry runs without multisampling, and its parameters stay even though it failed too.
    EXPECT_EQ(dev->GetPresentParameters().multiSample, 0);
    ASSERT_TRUE(ScreenTexture); // recreated at the game size
    EXPECT_EQ(ScreenTexture->Width(), 64);
    EXPECT_EQ(ScreenTexture->Height(), 48);
    Graphics::BeginFrame(); // still lost: tried again, then the frame targets the screen
    Surface* target = dev->GetRenderTarget(0);
    EXPECT_EQ(target, ScreenTexture->renderSurface);
    target->Release();
    Graphics::EndFrame();
}

// A reset device is back at its own defaults; the display reset replays the drawing state onto it.
TEST_F(GraphicsDeviceTest, TheDisplayResetReplaysTheDrawingState)
{
    ASSERT_TRUE(Graphics::Reset());
    // Blending off and counterclockwise culling are Direct3D's own starting values, so at this
    // point nothing has been replayed.
    EXPECT_EQ(dev->GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(dev->GetRenderState(RS_CULLMODE), CULL_CCW);
    ASSERT_TRUE(GR_D3D_Reset());
    EXPECT_EQ(dev->GetRenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(dev->GetRenderState(RS_SRCBLEND), BLEND_SRCALPHA);
    EXPECT_EQ(dev->GetRenderState(RS_CULLMODE), CULL_NONE);
    EXPECT_EQ(dev->GetRenderState(RS_LIGHTING), 0u);
}

TEST_F(GraphicsDeviceTest, MultisampleCountsOtherThanPowersOfTwoMeanNone)
{
    // 32 is a power of two as well, so there is also an upper limit.
    for (int32_t n : {3, 32, 1, -4})
    {
        Graphics::SetMultisample(n);
        EXPECT_TRUE(Graphics::Reset());
        EXPECT_EQ(dev->GetPresentParameters().multiSample, 0) << n;
        EXPECT_EQ(dev->GetPresentParameters().swapEffect, SWAP_COPY) << n;
    }
    Graphics::SetMultisample(8);
    EXPECT_TRUE(Graphics::Reset());
    EXPECT_EQ(dev->GetPresentParameters().multiSample, 8);
    // Direct3D allows multisampling with the discard swap effect alone, so the two settings have
    // to change together.
    EXPECT_EQ(dev->GetPresentParameters().swapEffect, SWAP_DISCARD);
}

TEST(GraphicsCreation, FullScreenTakesTheDesktopSizeAndNoDeviceAtAllEndsTheProgram)
{
    Graphics_SetDeviceFactory([](void*, const PresentParameters& pp)
                              { return CreateRecordingDevice(pp, false); });
    Graphics_GameWidth = 320;
    Graphics_GameHeight = 240;
    ASSERT_TRUE(Graphics::CreateDevice(nullptr, 320, 240, 1));
    int32_t sw = 0, sh = 0;
    HostWindow_GetScreenSize(&sw, &sh);
    EXPECT_EQ(Graphics_GetDevice()->GetPresentParameters().backBufferWidth, sw);
    EXPECT_EQ(Graphics_GetDevice()->GetPresentParameters().backBufferHeight, sh);
    EXPECT_FALSE(Graphics_GetDevice()->GetPresentParameters().windowed);
    EXPECT_EQ(ScreenTexture->Width(), 320); // the game is drawn at its own size and stretched
    EXPECT_EQ(Graphics_FullscreenInEffect, 1);
    Graphics::ReleaseScreen();
    Graphics::Shutdown();
    // Puts back the globals that full screen changed, or later tests would start with them.
    GR_Window_SetFullscreen(false);
    GR_ResetRequest = 0;
    Graphics_FullscreenInEffect = 0;

    // Neither the first nor the fallback device can be made.
    Graphics_SetDeviceFactory([](void*, const PresentParameters&) -> Device* { return nullptr; });
    // With catching on, ending the program throws ProcessExit, which lets the test read the exit
    // code. It has to be off again afterwards.
    Process_SetExitCatching(true);
    // Stays 0 if nothing is thrown, so the check for -1 also proves that the exit took place.
    int code = 0;
    testing::internal::CaptureStdout();
    try
    {
        Graphics::CreateDevice(nullptr, 320, 240, 0);
    }
    catch (const ProcessExit& e)
    {
        code = e.code;
    }
    std::string out = testing::internal::GetCapturedStdout();
    Process_SetExitCatching(false);
    EXPECT_EQ(code, -1);
    EXPECT_NE(out.find("D16, SwapEffect=Discard, Software Vertex Processing\n"), std::string::npos) << out;
    EXPECT_EQ(Graphics_GetDevice(), nullptr);
    Graphics_SetDeviceFactory(nullptr);
}

TEST(GraphicsLetterbox, OffsetsKeepTheGamesAspectInTheBackBuffer)
{
    struct Case
    {
        // Game size, back buffer size, expected offset. The game is scaled as far as it fits and
        // centred: 640 x 480 in 1280 x 720 grows by 1.5 to 960 x 720 and leaves (1280 - 960) / 2 =
        // 160 on each side. In 1280 x 1024 it doubles to 1280 x 960 and leaves 32 above and below.
        int32_t gw, gh, bw, bh, x, y;
    } cases[] = {{640, 480, 1280, 720, 160, 0},
                 {640, 480, 1280, 1024, 0, 32},
                 {640, 480, 1280, 960, 0, 0},
                 {64, 48, 128, 72, 16, 0}};
    for (const Case& c : cases)
    {
        Graphics_SetDeviceFactory([](void*, const PresentParameters& pp)
                                  { return CreateRecordingDevice(pp, false); });
        Graphics_GameWidth = c.gw;
        Graphics_GameHeight = c.gh;
        ASSERT_TRUE(Graphics::CreateDevice(nullptr, c.bw, c.bh, 16));
        // Starts at -1, so an offset of 0 has to come from the call.
        int32_t x = -1, y = -1;
        Graphics::GetLetterboxOffset(&x, &y);
        EXPECT_EQ(x, c.x) << c.bw << "x" << c.bh;
        EXPECT_EQ(y, c.y) << c.bw << "x" << c.bh;
        // Each case needs another back buffer size, so the device is made and taken down inside
        // the loop.
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
    }
    Graphics_KeepAspect = 0;
    Graphics_SetDeviceFactory(nullptr);
}
} // namespace
