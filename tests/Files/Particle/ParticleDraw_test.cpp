// Particles drawn on the recording device, read back from the vertices sent:
// shapes placed, turned and coloured, the drawing order, additive runs, sprite
// frames through the game world's drawer, and what is never drawn.
#include "Files/Base/Base_Random.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Particle/Particle.h"
#include "Files/Trundor/Trundor.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// One vertex as the recording device received it, rebuilt by Draw from the recorded calls.
struct Vtx
{
    float x, y, z;
    uint32_t colour;
};

// The arguments of one spriteDraw call. The hook fills it by position, so the fields must keep the
// order of the hook's parameters.
struct SpriteCall
{
    int32_t sprite, frame;
    float x, y, xs, ys, angle;
    uint32_t colour;
    float alpha;
};
// The hook lambdas capture nothing, so whatever they record or look up has to be global. SetUp
// empties the list for each test.
std::vector<SpriteCall> g_SpriteCalls;
int32_t g_SpriteFrames = 4;

// The device records a float as its raw bits in a wider integer. The low 32 bits are copied back
// with memcpy, which keeps clear of the aliasing rules: 0x3F800000 gives 1.0.
float Bits(int64_t w)
{
    float f;
    uint32_t u = uint32_t(w);
    std::memcpy(&f, &u, 4);
    return f;
}

class ParticleDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_Create(0, 0, 64, 48, 0));
        // Must be in place before GR_D3D_Init, which makes its device through this factory. The
        // recorder then stands where a real device would.
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, true); });
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        uint32_t size = 0;
        const uint8_t* images = BuiltinImages_Table(&size);
        BuiltinImages_Set(images, size);
        Particle_InitTextures();
        g_SpriteCalls.clear();
        g_SpriteFrames = 4;
        ParticleHooks h;
        h.spriteExists = [](int32_t s) { return s == 7; };
        h.spriteFrames = [](int32_t) { return g_SpriteFrames; };
        h.spriteDraw = [](int32_t s, int32_t f, float x, float y, float xs, float ys, float a, uint32_t c,
                          float al) {
            g_SpriteCalls.push_back({s, f, x, y, xs, ys, a, c, al});
        };
        Particle_SetHooks(h);
        CRT_Srand(3);
        sys = ParticleSystem_Create();
        // Size 0.1 gives a square with a half side of 3.2 pixels, the figure behind the corner
        // positions in the tests.
        type = Type(1, 0.1f);
    }
    void TearDown() override
    {
        // The hooks go first and the device is finalised only after the particles and the screen
        // are released. Factory and backend are put back last, so later tests do not inherit the
        // recorder.
        Particle_SetHooks({});
        Particle_Shutdown();
        Game_Reset();
        Graphics::ReleaseScreen();
        GR_D3D_Finalise();
        Graphics_SetDeviceFactory(nullptr);
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }
    static int32_t Type(int32_t shape, float size)
    {
        int32_t t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        // Equal limits and no change per step make the size exact, so corners can be worked out by
        // hand.
        ParticleType_Size(t, size, size, 0, 0);
        return t;
    }
    // Draws the system; the vertices sent and the number of draw calls.
    std::vector<Vtx> Draw(int32_t* draws = nullptr)
    {
        D3D::Device* dev = Graphics_GetDevice();
        // Sends what earlier drawing left in the batch before the record is emptied, or those
        // vertices would be counted as the system's.
        Batch_Flush();
        dev->calls.clear();
        dev->recordVertices = true;
        ParticleSystem_Draw(sys);
        // The last quads may still be waiting in the batch; they reach the device, and so the
        // record, only through this flush.
        Batch_Flush();
        dev->recordVertices = false;
        std::vector<Vtx> out;
        int32_t n = 0;
        for (const D3D::DeviceCall& c : dev->calls)
        {
            if (c.kind == D3D::CALL_DRAW) ++n;
            if (c.kind == D3D::CALL_DRAWVERTEX)
                out.push_back({Bits(c.a), Bits(c.b), Bits(c.c), uint32_t(c.d)});
        }
        if (draws) *draws = n;
        return out;
    }
    // The centres of the quads, six vertices each.
    static std::vector<float> CentresX(const std::vector<Vtx>& v)
    {
        std::vector<float> xs;
        // Vertices 0 and 2 of a quad are opposite corners, so their mean is the centre: 8.6 and
        // 21.4 give 15. The bound skips an incomplete quad at the end.
        for (size_t i = 0; i + 5 < v.size(); i += 6) xs.push_back((v[i].x + v[i + 2].x) / 2);
        return xs;
    }
    int32_t sys = -1, type = -1;
};

TEST_F(ParticleDraw, AShapeIsASquareOfItsSizeAtTheTruncatedPositionInItsColour)
{
    ParticleType_Scale(type, 2, 1);
    ParticleType_Alpha1(type, 0.5f);
    Particles_CreateColor(sys, 10.9f, 20.2f, type, 0x0000FF, 1);
    // The sum is cut, not its parts: 20.2 - 0.5 = 19.7 gives 19, while cutting each part first
    // would give 20. The colour 0x0000FF has red in its lowest byte, and the device wants it in
    // bits 16 to 23.
    ParticleSystem_Position(sys, 5, -0.5f);
    std::vector<Vtx> v = Draw();
    ASSERT_EQ(v.size(), 6u);
    // Centre (15, 19): 10.9 + 5 and 20.2 - 0.5 cut to whole pixels; half sizes 6.4 and 3.2.
    const float want[6][2] = {{8.6f, 15.8f}, {21.4f, 15.8f}, {21.4f, 22.2f},
                              {8.6f, 15.8f}, {21.4f, 22.2f}, {8.6f, 22.2f}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(v[size_t(i)].x, want[i][0], 1e-4) << i;
        EXPECT_NEAR(v[size_t(i)].y, want[i][1], 1e-4) << i;
        EXPECT_EQ(v[size_t(i)].colour, 0x7FFF0000u) << "alpha 127, red in the device's order";
    }
}

TEST_F(ParticleDraw, TheAngleTurnsTheCornersAnticlockwise)
{
    ParticleType_Orientation(type, 90, 90, 0, 0, false);
    Particles_Create(sys, 30, 30, type, 1);
    std::vector<Vtx> v = Draw();
    ASSERT_EQ(v.size(), 6u);
    // The top-left corner (-3.2, -3.2) turned by 90 degrees lies at (-3.2, +3.2).
    EXPECT_NEAR(v[0].x, 26.8f, 1e-4);
    // Since y grows downwards, an anticlockwise quarter turn takes the top-left corner to the
    // bottom left: 30 + 3.2 = 33.2.
    EXPECT_NEAR(v[0].y, 33.2f, 1e-4);
    // Relative orientation adds the direction: 90 + 270 is a full turn.
    ParticleType_Orientation(type, 90, 90, 0, 0, true);
    ParticleType_Direction(type, 270, 270, 0, 0);
    // Without this the older particle would be drawn first and v[0] would still be its corner.
    Particles_Clear(sys);
    Particles_Create(sys, 30, 30, type, 1);
    v = Draw();
    EXPECT_NEAR(v[0].x, 26.8f, 1e-3);
    EXPECT_NEAR(v[0].y, 26.8f, 1e-3);
}

TEST_F(ParticleDraw, OldestFirstUnlessTheOrderIsTurned)
{
    for (float x : {10.0f, 20.0f, 30.0f}) Particles_Create(sys, x, 5, type, 1);
    int32_t draws = 0;
    EXPECT_EQ(CentresX(Draw(&draws)), (std::vector<float>{10, 20, 30}));
    EXPECT_EQ(draws, 1) << "one shape shares one batch";
    ParticleSystem_DrawOrder(sys, false);
    EXPECT_EQ(CentresX(Draw()), (std::vector<float>{30, 20, 10}));
}

TEST_F(ParticleDraw, AdditiveRunsShareABatchAndTheBlendEndsNormal)
{
    int32_t add = Type(1, 0.1f);
    ParticleType_Blend(add, true);
    // Four particles of six vertices make the 24 below. The order gives three runs, as the normal
    // particle parts the last additive one from the first two.
    for (int32_t t : {add, add, type, add}) Particles_Create(sys, 10, 10, t, 1);
    int32_t draws = 0;
    EXPECT_EQ(Draw(&draws).size(), 24u);
    EXPECT_EQ(draws, 3) << "additive pair, normal one, additive one";
    int32_t src = 0, dst = 0;
    // The particle drawn last is additive, so the normal pair 5 and 6 is found here only if the
    // drawer puts the blend back at its end.
    GR_Get_Blend_Mode(&src, &dst);
    EXPECT_EQ(src, 5);
    EXPECT_EQ(dst, 6);
}

TEST_F(ParticleDraw, WhatIsNeverDrawn)
{
    Particles_Create(sys, 10, 10, Type(14, 1), 1); // no such shape
    Particles_Create(sys, 10, 10, Type(-1, 1), 1);
    int32_t dead = Type(1, 1);
    ParticleType_Life(dead, 0, 0); // life below 1
    Particles_Create(sys, 10, 10, dead, 1);
    EXPECT_TRUE(Draw().empty());
    // Nothing is compared here; the call just has to return for an index that has no system.
    ParticleSystem_Draw(sys + 1); // no such system
    // A sprite without frames draws nothing either.
    g_SpriteFrames = 0;
    int32_t spr = Type(1, 1);
    ParticleType_Sprite(spr, 7, true, false, false);
    Particles_Create(sys, 10, 10, spr, 1);
    // Sprite 7 exists, so there is no fall back to the shape, and with 0 frames the sprite drawer
    // is not called either.
    EXPECT_TRUE(Draw().empty());
    EXPECT_TRUE(g_SpriteCalls.empty());
}

TEST_F(ParticleDraw, SpriteFramesFollowTheAgeAndAMissingSpriteFallsBackToTheShape)
{
    // Without stretch the frame is the age modulo the 4 frames: 5 gives 1. With stretch it is age
    // times frames over life, cut down: 5 * 4 / 10 = 2, and 9 * 4 / 10 = 3.6 gives 3.
    struct Case
    {
        bool animate, stretch;
        int32_t age, frame;
    } cases[] = {
        {false, false, 5, 0}, // still: the subimage
        {true, false, 5, 1},  // 5 steps: frame 5, wrapped by 4 frames
        {true, true, 5, 2},   // 5 of 10 steps over 4 frames
        {true, true, 9, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.animate << c.stretch << " age " << c.age);
        Particles_Clear(sys);
        g_SpriteCalls.clear();
        int32_t t = Type(1, 2);
        ParticleType_Sprite(t, 7, c.animate, c.stretch, false);
        // A fixed life of 10 makes the stretched frame predictable and keeps the particle alive at
        // age 9, the highest age tried.
        ParticleType_Life(t, 10, 10);
        // The hook gets size times scale: 2 * 1 = 2 across and 2 * 3 = 6 down.
        ParticleType_Scale(t, 1, 3);
        Particles_CreateColor(sys, 12.5f, 7.25f, t, 0x00FF00, 1);
        for (int32_t i = 0; i < c.age; ++i) ParticleSystem_Update(sys);
        EXPECT_TRUE(Draw().empty()) << "sprites go through the sprite drawer";
        ASSERT_EQ(g_SpriteCalls.size(), 1u);
        const SpriteCall& s = g_SpriteCalls[0];
        EXPECT_EQ(s.frame, c.frame);
        EXPECT_EQ(s.x, 12.5f) << "not rounded";
        EXPECT_EQ(s.y, 7.25f);
        EXPECT_EQ(s.xs, 2);
        EXPECT_EQ(s.ys, 6);
        EXPECT_EQ(s.colour, 0x00FF00u);
    }
    // Sprite 8 does not exist: the shape is drawn.
    Particles_Clear(sys);
    g_SpriteCalls.clear();
    int32_t gone = Type(1, 1);
    ParticleType_Sprite(gone, 8, true, false, false);
    Particles_Create(sys, 10, 10, gone, 1);
    EXPECT_EQ(Draw().size(), 6u);
    EXPECT_TRUE(g_SpriteCalls.empty());
}

TEST_F(ParticleDraw, SystemsWithinAHundredthOfADepthAreDrawnInIndexOrder)
{
    // Beside system 0 at depth 0: 1 at 50, 2 at 50.005, 3 at 50 but not drawn automatically.
    int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create(), c = ParticleSystem_Create();
    ParticleSystem_Depth(a, 50);
    ParticleSystem_Depth(b, 50.005f);
    ParticleSystem_Depth(c, 50);
    ParticleSystem_AutomaticDraw(c, false);
    // Each system's x tells it apart in the output: systems 0 to 3 draw at 10, 20, 30 and 40.
    for (int32_t s : {sys, a, b, c}) Particles_Create(s, float(10 * (s + 1)), 5, type, 1);
    D3D::Device* dev = Graphics_GetDevice();
    // The same recording as in Draw, which cannot be used because it draws one given system and
    // not those at a depth.
    Batch_Flush();
    dev->calls.clear();
    dev->recordVertices = true;
    Particle_DrawSystemsAtDepth(50);
    Batch_Flush();
    std::vector<Vtx> v;
    for (const D3D::DeviceCall& k : dev->calls)
        if (k.kind == D3D::CALL_DRAWVERTEX) v.push_back({Bits(k.a), Bits(k.b), Bits(k.c), uint32_t(k.d)});
    // System 0 is missing for its depth and system 3 for its automatic draw flag. System 2 counts
    // as being at 50, since 0.005 is within the hundredth.
    EXPECT_EQ(CentresX(v), (std::vector<float>{20, 30}));
}
} // namespace
