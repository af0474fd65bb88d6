// The 2D primitives and the primitive recorder on the GL device, read back by
// pixels through the room's own view: rectangle coverage and outline corners,
// the free primitive's 1,001-vertex cap, a health bar, a free primitive
// textured by a texture-page item, and a recorded model drawn moved.
#include "Files/GameFile/GameFile.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Trundor/Trundor.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"
#include "support/GameFileBuilder.h"
#include "HeadlessGl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kBlack = 0xFF000000u;

class PrimitivePixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(vl_test::OpenHeadlessGlDevice(true));
        Graphics::BeginFrame();
        Graphics::Clear(0xFF000000u, 1, 0, 1); // opaque black
        GR_D3D_Set_View_Area(0, 0, 64, 48, 0); // the room's camera, as a room with no views draws
        GR_Draw_Init();
        GR_Set_Alpha(1);
    }
    void TearDown() override
    {
        Graphics::EndFrame();
        GR_Set_Color(0);
        Game_Reset();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
    }
    // The screen as rows of characters: '.' for black (any alpha), '#' for `lit`, '?' for anything else.
    std::vector<std::string> Picture(int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t lit)
    {
        std::vector<std::string> rows;
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x0, y0, w, h);
        EXPECT_TRUE(px);
        if (!px) return rows;
        for (int32_t y = 0; y < h; ++y)
        {
            std::string row;
            for (int32_t x = 0; x < w; ++x)
            {
                uint32_t p = px[y * w + x];
                row += (p & 0xFFFFFF) == 0 ? '.' : p == lit ? '#' : '?';
            }
            rows.push_back(row);
        }
        MemoryManager::Free(px);
        return rows;
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x, y, 1, 1);
        uint32_t v = px ? px[0] : 0;
        MemoryManager::Free(px);
        return v;
    }
};

std::string Show(const std::vector<std::string>& rows)
{
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    return s;
}

TEST_F(PrimitivePixels, AFilledRectangleCoversItsPixelsAndTheOutlineItsCorners)
{
    GR_Set_Color(0xFFFFFF);
    GR_Draw_Rectangle(0, 0, 9, 9, false);
    GR_Draw_Rectangle(14.5, 1.5, 19.5, 5.5, true); // on pixel centres: no ties
    std::vector<std::string> want = {
        "#########...........", "#########.....######", "#########.....#....#", "#########.....#....#",
        "#########.....#....#", "#########.....######", "#########...........", "#########...........",
        "#########...........", "....................",
    };
    EXPECT_EQ(Show(Picture(0, 0, 20, 10, 0xFFFFFFFFu)), Show(want));
}

TEST_F(PrimitivePixels, AFreePrimitiveDrawsAtMost1001Vertices)
{
    GR_Set_Color(0xFFFFFF);
    GR_Primitive_Begin(D3D::PT_POINTLIST, -1);
    for (int32_t i = 0; i < 1005; ++i) GR_Primitive_Vertex(i % 64 + 0.5, i / 64 + 0.5);
    GR_Primitive_End();
    uint32_t* px = Graphics::ReadSurface(ScreenTexture, 0, 0, 64, 16);
    ASSERT_TRUE(px);
    int lit = 0;
    for (int i = 0; i < 64 * 16; ++i) lit += px[i] == 0xFFFFFFFFu;
    EXPECT_EQ(lit, 1001);
    EXPECT_EQ(px[1000], 0xFFFFFFFFu) << "the 1,001st point";
    EXPECT_EQ(px[1001], kBlack) << "the 1,002nd is dropped";
    MemoryManager::Free(px);
}

TEST_F(PrimitivePixels, AHealthBarAt75FillsThreeQuartersInTheMergedColour)
{
    // Red at 0, green at 100, so 75 is halfway between the middle and green.
    const uint32_t minC = 0x0000FF, maxC = 0x00FF00, mid = GR_Merge_Colour(minC, maxC, 0.5);
    GR_Draw_Healthbar(0, 0, 40, 8, 75, 0x800000, minC, mid, maxC, 0, true, false);
    uint32_t bar = GR_Merge_Colour(mid, maxC, 0.5); // script colour 0x00BBGGRR
    uint32_t want = 0xFF000000u | (bar & 0xFF) << 16 | (bar & 0xFF00) | (bar >> 16 & 0xFF);
    EXPECT_EQ(Pixel(0, 0), want);
    EXPECT_EQ(Pixel(29, 7), want) << "the bar ends at 30";
    EXPECT_EQ(Pixel(30, 4), 0xFF000080u) << "the back shows beyond it";
    EXPECT_EQ(Pixel(39, 7), 0xFF000080u);
    EXPECT_EQ(Pixel(40, 4), kBlack);
    EXPECT_EQ(Pixel(10, 8), kBlack);
}

TEST_F(PrimitivePixels, AFreePrimitiveTexturedByAnItemMapsZeroToOneOntoTheItem)
{
    // A 16 × 16 page, red in its left half and blue in its right; the item is the right half's top 8 rows.
    std::vector<uint32_t> page(16 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) page[size_t(y * 16 + x)] = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    int32_t id = GR_Texture_Create_From_Pixels(16, 16, page.data(), 16 * 16 * 4);
    ASSERT_GE(id, 0);
    vl_test::GameFileBuilder b;
    b.TexturePages({vl_test::TexturePageItem("t", 8, 0, 8, 8, 0, 0, 8, 8)});
    std::vector<uint8_t> file = b.Build();
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(vl_test::GameFileBuilder::FindChunk(file, "TPAG", &off, &len));
    ByteReader reader(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_TRUE(TPAG_Load(reader, off, len));
    TPAG_SetPageTextures(&id, 1);

    GR_Set_Color(0xFFFFFF);
    GR_Primitive_Begin(D3D::PT_TRIANGLESTRIP, kTPAGHandleBase);
    GR_Primitive_Vertex_Texture(10, 10, 0, 0);
    GR_Primitive_Vertex_Texture(30, 10, 1, 0);
    GR_Primitive_Vertex_Texture(10, 30, 0, 1);
    GR_Primitive_Vertex_Texture(30, 30, 1, 1);
    GR_Primitive_End();
    std::vector<std::string> pic = Picture(9, 9, 22, 22, 0xFF0000FFu);
    for (int32_t y = 0; y < 22; ++y)
        for (int32_t x = 0; x < 22; ++x)
        {
            bool inside = x >= 1 && x <= 20 && y >= 1 && y <= 20;
            ASSERT_EQ(pic[size_t(y)][size_t(x)], inside ? '#' : '.') << x + 9 << "," << y + 9 << "\n"
                                                                     << Show(pic);
        }
    TPAG_Clear();
}

TEST_F(PrimitivePixels, ARecordedShapeIsDrawnMovedFromItsBuffer)
{
    // Two triangles of a 4 × 3 rectangle at the origin, recorded as a strip.
    GraphicsRecorder r;
    VertexNormalTexColour v[4] = {
        {0, 0, 0, 0, 0, -1, 0xFF00FF00u, 0, 0},
        {4, 0, 0, 0, 0, -1, 0xFF00FF00u, 0, 0},
        {0, 3, 0, 0, 0, -1, 0xFF00FF00u, 0, 0},
        {4, 3, 0, 0, 0, -1, 0xFF00FF00u, 0, 0},
    };
    r.AddPrimitive(D3D::PT_TRIANGLESTRIP, 4, v);
    r.Draw(10, 20, 0);
    r.Draw(30, 2, 0);
    for (auto [x0, y0] : {std::pair{10, 20}, std::pair{30, 2}})
    {
        std::vector<std::string> pic = Picture(x0 - 1, y0 - 1, 6, 5, 0xFF00FF00u);
        std::vector<std::string> want = {"......", ".####.", ".####.", ".####.", "......"};
        EXPECT_EQ(Show(pic), Show(want)) << x0 << "," << y0;
    }
}
} // namespace
