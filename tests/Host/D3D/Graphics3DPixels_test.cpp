// 3D drawing on the GL device, read back by pixels: hidden-surface removal
// (the nearer quad wins in either order, the later one without it), a lit
// block's ambient and directional shading, linear fog at its start and end
// distances, a model that draws the same pixels after a save and a load, and
// a recording that takes a new draw colour on its draw-colour vertices only.
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Trundor/Trundor.h"
#include "HeadlessGl.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;
// Explicit vertex colours carry the low bit of red set: green reads back with red 1.
constexpr uint32_t kGreenRead = 0x01FF00, kRedRead = 0xFF0000;

class Pixels3D : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl_test::OpenHeadlessGlDevice();
        if (HasFatalFailure()) return;
        GR_D3D_Settings_Init();
        GR_3D_Reset();
        GR_3D_SetMode(true);
        GR_Set_Color(0xFFFFFF);
        GR_Set_Alpha(1);
        GR_3D_TransformSetIdentity();
        Frame();
    }
    void TearDown() override
    {
        Graphics::EndFrame();
        GR_D3D_Set_Lighting(false);
        GR_D3D_Set_Fog(false, 0, 0, 1);
        Game_Reset();
        GR_D3D_Set_Perspective(true);
        GR_D3D_Set_Hidden(true);
        vl_test::CloseHeadlessGlDevice();
    }
    // A new frame, black, looking straight down +z at the 64 × 48 rectangle.
    void Frame()
    {
        if (Graphics_FrameDepth) Graphics::EndFrame();
        Graphics::BeginFrame();
        GR_D3D_Set_View_Port(0, 0, 64, 48);
        GR_Clear(0);
        GR_3D_SetProjectionOrtho(0, 0, 64, 48, 0);
    }
    void Quad(float x1, float y1, float x2, float y2, float z, uint32_t colour)
    {
        GR_3D_PrimitiveBegin(D3D::PT_TRIANGLEFAN, -1);
        GR_3D_VertexColor(x1, y1, z, colour, 1);
        GR_3D_VertexColor(x2, y1, z, colour, 1);
        GR_3D_VertexColor(x2, y2, z, colour, 1);
        GR_3D_VertexColor(x1, y2, z, colour, 1);
        GR_3D_PrimitiveEnd();
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        Batch_Flush();
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x, y, 1, 1);
        uint32_t v = px ? px[0] & 0xFFFFFF : 0xDEAD;
        MemoryManager::Free(px);
        return v;
    }
    std::vector<uint32_t> Screen()
    {
        Batch_Flush();
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, 0, 0, 64, 48);
        std::vector<uint32_t> out(px ? px : nullptr, px ? px + 64 * 48 : nullptr);
        MemoryManager::Free(px);
        return out;
    }
};

void ExpectNear(uint32_t got, uint32_t want, const char* what)
{
    for (int shift : {0, 8, 16})
    {
        int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
        EXPECT_LE(std::abs(g - w), 2) << what << ": " << std::hex << got << " not near " << want;
    }
}

TEST_F(Pixels3D, TheNearerQuadWinsWithHiddenSurfacesAndTheLaterOneWithout)
{
    struct Case
    {
        bool hidden, nearFirst;
        uint32_t overlap; // 0x00RRGGBB read back
    } cases[] = {{true, true, kGreenRead},
                 {true, false, kGreenRead},
                 {false, true, kRedRead},
                 {false, false, kGreenRead}};
    for (const Case& c : cases)
    {
        Frame();
        GR_D3D_Set_Hidden(c.hidden);
        // Green at z 50 is nearer the camera than red at z 100.
        if (c.nearFirst) Quad(24.5f, 20.5f, 56.5f, 44.5f, 50, kGreen);
        Quad(8.5f, 8.5f, 40.5f, 36.5f, 100, kRed);
        if (!c.nearFirst) Quad(24.5f, 20.5f, 56.5f, 44.5f, 50, kGreen);
        EXPECT_EQ(Pixel(30, 30), c.overlap) << "hidden " << c.hidden << ", near first " << c.nearFirst;
        EXPECT_EQ(Pixel(12, 12), kRedRead);
        EXPECT_EQ(Pixel(50, 40), kGreenRead);
        EXPECT_EQ(Pixel(60, 4), 0u);
    }
}

TEST_F(Pixels3D, ALitBlockShowsAmbientPlusDirectionalShading)
{
    GR_D3D_Set_Lighting(true);
    Graphics::SetAmbientLight(0x404040);
    // Light falling into the screen at 45 degrees from the side: N·L = cos 45° on the front face.
    Graphics::SetDirectionalLight(0, 0.70710678f, 0, 0.70710678f, 0x808080);
    Graphics::EnableLight(0, 1);
    GR_3D_DrawBlock(16, 12, 100, 48, 36, 132, -1, 1, 1);
    uint32_t lit = 0x40 + uint32_t(0x80 * 0.70710678 + 0.5);
    ExpectNear(Pixel(32, 24), lit * 0x010101u, "ambient and the light");
    EXPECT_EQ(Pixel(4, 4), 0u);

    Frame();
    Graphics::EnableLight(0, 0);
    GR_3D_DrawBlock(16, 12, 100, 48, 36, 132, -1, 1, 1);
    ExpectNear(Pixel(32, 24), 0x404040, "ambient alone");
}

TEST_F(Pixels3D, FogReachesItsColourAtTheEndDistance)
{
    GR_D3D_Set_Fog(true, kRed, 100, 200);
    struct Case
    {
        float z;
        uint32_t want;
    } cases[] = {{100, kGreenRead}, {150, 0x808000}, {200, kRedRead}, {250, kRedRead}};
    for (const Case& c : cases)
    {
        Frame();
        // The eye at the origin looking down +z, so the fog distance is the quad's z.
        GR_3D_SetProjectionExt(0, 0, 0, 0, 0, 1, 0, 1, 0, 90, 64.0 / 48.0, 1, 1000);
        Quad(-2 * c.z, -2 * c.z, 2 * c.z, 2 * c.z, c.z, kGreen);
        ExpectNear(Pixel(32, 24), c.want, "fog");
    }
}

TEST_F(Pixels3D, AModelSavedAndLoadedDrawsTheSamePixels)
{
    int32_t m = D3DModel_Create();
    D3DModel_Block(m, 4, 4, 100, 30, 20, 120, 1, 1);
    D3DModel_PrimitiveBegin(m, D3D::PT_TRIANGLELIST);
    D3DModel_VertexColor(m, 34.25f, 6.5f, 90, 0x0000FF, 1);
    D3DModel_VertexColor(m, 60.75f, 6.5f, 90, 0x00FF00, 1);
    D3DModel_VertexColor(m, 47.5f, 40.125f, 90, 0xFF0000, 0.5f);
    D3DModel_PrimitiveEnd(m);
    D3DModel_Cylinder(m, 8, 26, 100, 24, 44, 110, 1, 1, true, 12);
    GR_Set_Color(0x3080C0);
    D3DModel_Draw(m, 1, 1, 0, -1);
    std::vector<uint32_t> before = Screen();
    ASSERT_EQ(before.size(), 64u * 48u);
    ASSERT_NE(before[10 * 64 + 10], before[0]) << "the block is drawn";

    std::string path = testing::TempDir() + "model_roundtrip.d3d";
    ASSERT_TRUE(D3DModel_SaveFile(m, path.c_str()));
    int32_t loaded = D3DModel_Create();
    ASSERT_TRUE(D3DModel_LoadFile(loaded, path.c_str()));
    std::remove(path.c_str());
    Frame();
    D3DModel_Draw(loaded, 1, 1, 0, -1);
    std::vector<uint32_t> after = Screen();
    EXPECT_TRUE(before == after) << "the loaded model draws what the saved one drew";
}
TEST_F(Pixels3D, ARecordingTakesTheNewDrawColourOnItsDrawColourVerticesOnly)
{
    int32_t m = D3DModel_Create();
    D3DModel_PrimitiveBegin(m, D3D::PT_TRIANGLEFAN);
    const float plain[4][2] = {{4.5f, 4.5f}, {28.5f, 4.5f}, {28.5f, 40.5f}, {4.5f, 40.5f}};
    for (const auto& p : plain) D3DModel_Vertex(m, p[0], p[1], 100);
    D3DModel_PrimitiveEnd(m);
    D3DModel_PrimitiveBegin(m, D3D::PT_TRIANGLEFAN);
    for (const auto& p : plain) D3DModel_VertexColor(m, p[0] + 30, p[1], 100, kRed, 1);
    D3DModel_PrimitiveEnd(m);
    GR_Set_Color(kGreen);
    D3DModel_Draw(m, 0, 0, 0, -1);
    EXPECT_EQ(Pixel(16, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(46, 20), kRedRead);
    Frame();
    GR_Set_Color(0xFF0000); // blue
    D3DModel_Draw(m, 0, 0, 0, -1);
    EXPECT_EQ(D3DModel_RecorderCount(m), 1) << "the recording is reused";
    EXPECT_EQ(Pixel(16, 20), 0x0000FEu) << "blue with bit 0 clear";
    EXPECT_EQ(Pixel(46, 20), kRedRead) << "the explicit colour stays";
}
} // namespace
