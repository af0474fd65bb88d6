// Texture-page items drawn as quads on the GL device, read back by pixels: a
// trimmed item at its offset, a part that begins left of the stored
// rectangle, tiling from a negative x, four corner colours, and the sprite and
// background drawing of a loaded game file, and the built-in font's glyphs
// placed by the text alignment.
#include "Files/Background/Background_Main.h"
#include "Files/Font/Font.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"
#include "support/GameFileBuilder.h"
#include "HeadlessGl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using vl_test::BackgroundDesc;
using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;
using vl_test::SpriteDesc;
using vl_test::TexturePageDesc;
using vl_test::TexturePageItem;

namespace
{
// Texel (x, y) of the test page: red from x, green from y.
uint32_t Texel(int32_t x, int32_t y)
{
    return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u;
}

std::vector<uint32_t> PagePixels(int32_t w, int32_t h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = Texel(x, y);
    return px;
}

class QuadPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(vl_test::OpenHeadlessGlDevice(true));
        Graphics::BeginFrame();
        Graphics::Clear(0, 1, 0, 1);
        // The room's camera over 64 × 48.
        float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -32, -24, 16000, 1};
        float proj[16] = {2.0f / 64,     0, 0, 0, 0, -2.0f / 48, 0, 0, 0, 0, 1.0f / 31999, 0, 0, 0,
                          -1.0f / 31999, 1};
        Graphics::SetMatrix(0, view);
        Graphics::SetMatrix(1, proj);
    }
    void TearDown() override
    {
        Graphics::EndFrame();
        Game_Reset();
        Graphics::ReleaseScreen();
        Graphics::Shutdown();
        Graphics_SetDeviceFactory(nullptr);
        Graphics_SetProjectionSizeHook(nullptr);
    }
    // The items in a TPAG table of their own, all on one page made of `pixels`.
    std::vector<uint32_t> Items(const std::vector<TexturePageDesc>& items,
                                const std::vector<uint32_t>& pixels, int32_t w, int32_t h)
    {
        GameFileBuilder b;
        b.TexturePages(items);
        m_File = b.Build();
        uint32_t off = 0, len = 0;
        EXPECT_TRUE(GameFileBuilder::FindChunk(m_File, "TPAG", &off, &len));
        ByteReader file(m_File.data(), static_cast<uint32_t>(m_File.size()));
        EXPECT_TRUE(TPAG_Load(file, off, len));
        int32_t page = GR_Texture_Create_From_Pixels(w, h, pixels.data(), w * h * 4);
        EXPECT_GE(page, 0);
        TPAG_SetPageTextures(&page, 1);
        std::vector<uint32_t> offsets;
        for (int32_t i = 0; i < TPAG_Count(); ++i) offsets.push_back(TPAG_FromHandle(kTPAGHandleBase + i));
        return offsets;
    }
    // The screen's pixels of a rectangle, compared exactly with `want(x, y)`.
    void ExpectPixels(int32_t x0, int32_t y0, int32_t w, int32_t h,
                      const std::function<uint32_t(int, int)>& want)
    {
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x0, y0, w, h);
        ASSERT_TRUE(px);
        int wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                uint32_t got = px[y * w + x], expected = want(x0 + x, y0 + y);
                if (got != expected && ++wrong <= 8)
                    ADD_FAILURE() << "pixel " << x0 + x << "," << y0 + y << ": " << std::hex << got << " not "
                                  << expected;
            }
        MemoryManager::Free(px);
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x, y, 1, 1);
        uint32_t v = px ? px[0] : 0;
        MemoryManager::Free(px);
        return v;
    }
    std::vector<uint8_t> m_File;
};

void ExpectNear(uint32_t got, uint32_t want, int tolerance, const char* what)
{
    for (int shift : {0, 8, 16, 24})
    {
        int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
        EXPECT_LE(std::abs(g - w), tolerance) << what << ": " << std::hex << got << " not near " << want;
    }
}

TEST_F(QuadPixels, ATrimmedItemLandsAtItsOffsetWithItsOwnTexels)
{
    // Stored 5 × 4 at (2, 3) of the page; its left edge lies 3 right and 1 down in the picture.
    std::vector<uint32_t> items =
        Items({TexturePageItem("t", 2, 3, 5, 4, 3, 1, 10, 8)}, PagePixels(16, 16), 16, 16);
    GR_TPAG_Draw(items[0], 10, 20);
    ExpectPixels(8, 17, 14, 10,
                 [](int x, int y)
                 {
                     bool inside = x >= 13 && x <= 17 && y >= 21 && y <= 24;
                     return inside ? Texel(2 + x - 13, 3 + y - 21) : 0u;
                 });
}

TEST_F(QuadPixels, APartBeginningLeftOfTheStoredRectangleStartsWhereItsPixelsDo)
{
    // Stored 8 × 4 at x offset 10 of a 20-wide picture; the part starts at 4, scaled by 2:
    // 12 pixels right of x and 6 pixels (before scaling) narrower than asked.
    std::vector<uint32_t> items =
        Items({TexturePageItem("p", 0, 0, 8, 4, 10, 0, 20, 4)}, PagePixels(16, 16), 16, 16);
    GR_TPAG_Draw_Part(items[0], 4, 0, 12, 4, 5, 10, 2, 1, 0xFFFFFF, 1);
    ExpectPixels(14, 8, 18, 8,
                 [](int x, int y)
                 {
                     bool inside = x >= 17 && x <= 28 && y >= 10 && y <= 13;
                     return inside ? Texel((x - 17) / 2, y - 10) : 0u;
                 });
    // The four-colour form clips the same way.
    GR_TPAG_Draw_General(items[0], 4, 0, 12, 4, 5, 30, 2, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    ExpectPixels(14, 28, 18, 8,
                 [](int x, int y)
                 {
                     bool inside = x >= 17 && x <= 28 && y >= 30 && y <= 33;
                     return inside ? Texel((x - 17) / 2, y - 30) : 0u;
                 });
}

TEST_F(QuadPixels, TilingFromANegativeXCoversTheAreaFromItsLeftEdge)
{
    std::vector<uint32_t> items =
        Items({TexturePageItem("tile", 4, 4, 4, 4, 0, 0, 4, 4)}, PagePixels(16, 16), 16, 16);
    GR_TPAG_Draw_Tiled(items[0], 0, 0, -5, 2, 1, 1, true, false, 0, 0, 64, 48, 0xFFFFFF, 1);
    // Columns start at -5, -1, 3, ...: pixel x shows texel (x + 1) mod 4; one row at y 2.
    ExpectPixels(0, 0, 64, 8,
                 [](int x, int y)
                 {
                     bool inside = y >= 2 && y <= 5;
                     return inside ? Texel(4 + (x + 1) % 4, 4 + y - 2) : 0u;
                 });
}

TEST_F(QuadPixels, FourCornerColoursShadeAcrossTheQuad)
{
    std::vector<uint32_t> white(8 * 8, 0xFFFFFFFFu);
    std::vector<uint32_t> items = Items({TexturePageItem("w", 0, 0, 8, 8, 0, 0, 8, 8)}, white, 8, 8);
    // 32 × 24 at (8, 8): red, green, blue and white from the top left, clockwise.
    GR_TPAG_Draw_General(items[0], 0, 0, 8, 8, 8, 8, 4, 3, 0, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1);
    ExpectNear(Pixel(8, 8), 0xFFFF0000u, 12, "top left");
    ExpectNear(Pixel(39, 8), 0xFF00FF00u, 12, "top right");
    ExpectNear(Pixel(39, 31), 0xFF0000FFu, 12, "bottom right");
    ExpectNear(Pixel(8, 31), 0xFFFFFFFFu, 12, "bottom left");
    ExpectNear(Pixel(23, 8), 0xFF7F7F00u, 12, "half way along the top");
    EXPECT_EQ(Pixel(7, 8), 0u);
    EXPECT_EQ(Pixel(40, 31), 0u);
}

TEST_F(QuadPixels, SpritesAndBackgroundsOfAGameFileDrawThroughTheirItems)
{
    std::vector<uint32_t> page = PagePixels(8, 8);
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(page.data(), 8, 8, &size);
    std::vector<uint8_t> image(bmp, bmp + size);
    MemoryManager::Free(bmp);
    GameFileBuilder b;
    b.Header({});
    b.TexturePages(
        {TexturePageItem("frame", 1, 2, 3, 2, 1, 0, 4, 2), TexturePageItem("back", 4, 4, 4, 4, 0, 0, 4, 4)});
    b.Chunk("TXTR",
            [&](ChunkWriter& w)
            {
                w.Table({[](ChunkWriter& e) { e.U32(0).Offset("img"); }});
                w.Label("img").Bytes(image);
            });
    SpriteDesc s;
    s.name = "spr";
    s.width = 4;
    s.height = 2;
    s.xOrigin = 2;
    s.yOrigin = 1;
    s.frames = {"frame"};
    b.Sprites({s});
    BackgroundDesc bg;
    bg.name = "bg";
    bg.page = "back";
    b.Backgrounds({bg});
    m_File = b.Build();
    ASSERT_TRUE(ProcessChunks(ByteReader(m_File.data(), static_cast<uint32_t>(m_File.size()))));
    ASSERT_TRUE(Sprite_Exists(0));
    ASSERT_TRUE(Background_Exists(0));
    GR_NoCulling = 1;
    Sprite_Data(0)->Draw(0, 10, 10); // the picture's top left at (8, 9), its stored part 1 further right
    GR_NoCulling = 0;
    Background_Data(0)->Draw(30, 20);
    ExpectPixels(6, 7, 8, 5,
                 [](int x, int y)
                 {
                     bool inside = x >= 9 && x <= 11 && y >= 9 && y <= 10;
                     return inside ? Texel(1 + x - 9, 2 + y - 9) : 0u;
                 });
    ExpectPixels(28, 18, 8, 8,
                 [](int x, int y)
                 {
                     bool inside = x >= 30 && x <= 33 && y >= 20 && y <= 23;
                     return inside ? Texel(4 + x - 30, 4 + y - 20) : 0u;
                 });
}
TEST_F(QuadPixels, TheBuiltInFontsGlyphLandsOnItsSheetPixelsAtEachAlignment)
{
    struct Restore
    {
        ~Restore()
        {
            GR_Text_Set_Halign(0);
            GR_Text_Set_Valign(0);
            GR_Text_Finalise();
            BuiltinImages_Set(nullptr, 0);
        }
    } restore;
    uint32_t size = 0;
    const uint8_t* table = BuiltinImages_Table(&size);
    BuiltinImages_Set(table, size); // as start-up installs it
    GR_Set_Color(0xFFFFFF);
    GR_Set_Alpha(1);
    auto Read = [this](int32_t x, int32_t y, int32_t w, int32_t h)
    {
        Batch_Flush();
        uint32_t* px = Graphics::ReadSurface(ScreenTexture, x, y, w, h);
        std::vector<uint32_t> out;
        if (px) out.assign(px, px + w * h);
        MemoryManager::Free(px);
        return out;
    };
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
    // Right-aligned lines end at x; with valign middle three lines of separation 13
    // start (13 * 3) / 2 = 19 up.
    GR_Text_Set_Halign(2);
    GR_Text_Set_Valign(1);
    GR_Text_Draw(63, 29, "A#A#A", 13, -1);
    GR_Text_Set_Valign(0);
    for (int32_t line = 0; line < 3; ++line) EXPECT_EQ(Read(52, 10 + 13 * line, 11, 12), want) << line;
    // Nothing is drawn beside the glyph's rectangle.
    for (uint32_t p : Read(5, 4, 1, 12)) EXPECT_EQ(p, 0u);
    for (uint32_t p : Read(17, 4, 8, 12)) EXPECT_EQ(p, 0u);
    for (uint32_t p : Read(6, 16, 30, 1)) EXPECT_EQ(p, 0u);
}
} // namespace
