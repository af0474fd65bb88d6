// The texture table over the recording device (ids, reuse, failures, the part
// of a texture an image covers), texture-page item handles, and the quads the
// drawers hand to the batcher: corners, colours, primitive kinds and batching.
#include "Files/GameFile/GameFile.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"
#include "RecordingDeviceTest.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <cmath>
#include <cstring>
#include <vector>

using D3D::PT_TRIANGLEFAN;
using D3D::PT_TRIANGLELIST;
using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;
using vl_test::TexturePageDesc;
using vl_test::TexturePageItem;

namespace
{
using vl_test::DrawCall;
using vl_test::DrawnVertex;

// Opaque pixels whose low bits grow by 37 with each index, so neighbours differ: pixel 2 is
// 0xFF00004A.
std::vector<uint32_t> Pixels(int32_t w, int32_t h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 37);
    return px;
}

// Builds a 16-byte header (tag, width, height, zero) followed by four bytes for each pixel. For 8
// x 8 that is 16 + 256 = 272 bytes, and a test drops the last one to make the block too short.
std::vector<uint8_t> Raw(int32_t w, int32_t h)
{
    std::vector<uint8_t> b(16 + size_t(w) * size_t(h) * 4, 0x7F);
    int32_t head[4];
    std::memcpy(head, "RAW ", 4);
    head[1] = w, head[2] = h, head[3] = 0;
    std::memcpy(b.data(), head, 16);
    return b;
}

// The encoder's buffer is copied into a vector and released here, so callers have nothing to free.
std::vector<uint8_t> Bmp(int32_t w, int32_t h)
{
    std::vector<uint32_t> px = Pixels(w, h);
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(px.data(), w, h, &size);
    std::vector<uint8_t> v(bmp, bmp + size);
    MemoryManager::Free(bmp);
    return v;
}

class TextureTable : public vl_test::RecordingDeviceTest
{
protected:
    // The open batch is ended first, then the items and textures go while the device still exists;
    // the base class closes the device last. The draw alpha is global and goes back to 1 for the
    // next test.
    void TearDown() override
    {
        Batch_EndFrame();
        TPAG_Clear();
        GR_Texture_Finalise();
        GR_Set_Alpha(1);
        RecordingDeviceTest::TearDown();
    }
    // A TPAG table of the items; the offsets of the items, 0 for a null slot.
    std::vector<uint32_t> LoadItems(const std::vector<std::optional<TexturePageDesc>>& items)
    {
        // An empty function stands for a null slot. It still takes up a table position, which the
        // handle test depends on.
        std::vector<std::function<void(ChunkWriter&)>> rows;
        for (const auto& d : items)
            if (d)
                rows.push_back([d](ChunkWriter& e) { vl_test::WriteTexturePage(e, *d); });
            else
                rows.push_back(nullptr);
        GameFileBuilder b;
        b.Chunk("TPAG", [&](ChunkWriter& w) { w.Table(rows); });
        // Kept in the fixture rather than in a local, so the file's bytes outlive this call while
        // tests go on using offsets into them.
        m_File = b.Build();
        uint32_t off = 0, len = 0;
        EXPECT_TRUE(GameFileBuilder::FindChunk(m_File, "TPAG", &off, &len));
        ByteReader file(m_File.data(), static_cast<uint32_t>(m_File.size()));
        EXPECT_TRUE(TPAG_Load(file, off, len));
        ChunkTable t;
        EXPECT_TRUE(Chunk_RelocateTable(file, off, len, &t));
        std::vector<uint32_t> offsets;
        // One offset is kept for each slot, null ones included, so indices in the result match
        // those in the argument.
        for (uint32_t i = 0; i < t.count; ++i) offsets.push_back(ChunkTable_Entry(file, t, i));
        return offsets;
    }
    int32_t Page(int32_t w, int32_t h)
    {
        std::vector<uint32_t> px = Pixels(w, h);
        // The byte count is exactly w x h x 4, which makes the data count as raw pixels. With
        // another count it would be tried as an image file.
        return GR_Texture_Create_From_Pixels(w, h, px.data(), w * h * 4);
    }
    std::vector<uint8_t> m_File;
};

using vl_test::ExpectCorners;

// ---- the table ----
TEST_F(TextureTable, FreedIdsAreReusedAndAFailedCreationTakesNoSlot)
{
    int32_t a = Page(4, 4), b = Page(4, 4), c = Page(4, 4);
    // Ids are handed out from 0 upwards, so b is 1 and its slot is the only hole once it is freed.
    ASSERT_EQ(a, 0);
    ASSERT_EQ(c, 2);
    GR_Texture_Free(b);
    EXPECT_FALSE(GR_Texture_Exists(b));
    EXPECT_EQ(GR_Texture_Get_Native(b), nullptr);
    // Freeing an id twice, or one outside the table, must not disturb the other slots.
    GR_Texture_Free(b); // twice: nothing
    GR_Texture_Free(-1);
    GR_Texture_Free(99);
    const char junk[] = "not an image at all";
    std::vector<uint8_t> shortRaw = Raw(8, 8);
    shortRaw.resize(shortRaw.size() - 1);
    std::vector<uint32_t> px = Pixels(4, 4);
    CBitmap32 invalid;
    // The creations run while the array is being filled, with slot 1 free. A failure that claimed
    // a slot would therefore take that one and be caught below when a good page fails to get it.
    struct Failure
    {
        const char* what;
        int32_t id;
    } failures[] = {
        {"undecodable bytes", GR_Texture_Create_From_Image(junk, sizeof junk)},
        {"a block short of its pixels",
         GR_Texture_Create_From_Image(shortRaw.data(), int32_t(shortRaw.size()))},
        {"no bytes", GR_Texture_Create_From_Memory(nullptr, 10)},
        {"zero size", GR_Texture_Create_Target(0, 8, false)},
        {"too large", GR_Texture_Create_Target(D3D::kMaxSize + 1, 8, true)},
        {"null bitmap", GR_Texture_Create_From_Bitmap32(nullptr)},
        {"empty bitmap", GR_Texture_Create_From_Bitmap32(&invalid)},
        {"pixels of the wrong count and no image", GR_Texture_Create_From_Pixels(4, 4, px.data(), 60)},
        {"null native", GR_Texture_Create_From_Native(nullptr, 4, 4)},
        {"null alpha map", GR_Texture_Create_From_Alpha(4, 4, nullptr)},
    };
    for (const Failure& f : failures) EXPECT_EQ(f.id, -1) << f.what;
    // Three slots remain, counting the freed one: the count is the size of the table, not the
    // number of live textures.
    EXPECT_EQ(GR_Texture_Count(), 3) << "the table did not grow";
    EXPECT_EQ(Page(4, 4), b) << "the freed slot";
    // With the hole filled, the next creation extends the table to id 3.
    EXPECT_EQ(Page(4, 4), 3);
}

TEST_F(TextureTable, TheFractionOfTheTextureTheImageCovers)
{
    std::vector<uint32_t> px = Pixels(100, 30);
    std::vector<uint8_t> raw = Raw(100, 30), bmp = Bmp(100, 30);
    // The 500 extra bytes must not change the size taken from the block's header.
    raw.resize(raw.size() + 500, 0xEE); // what follows a page in its chunk is not read
    Texture* native = Texture_Create(100, 30, 1, 1, 6);
    ASSERT_TRUE(native);
    // Plain textures are rounded up to 128 x 64, so the image covers 100 / 128 = 0.78125 across
    // and 30 / 64 = 0.46875 down. The file given as 50 x 20 is really 100 x 30, which yields 50 /
    // 100 = 0.5 and 20 / 30 = 0.667.
    struct Case
    {
        const char* what;
        int32_t id;
        double w, h;    // the fractions
        int32_t pw, ph; // the image's pixels
    } cases[] = {
        {"plain texture of 128 × 64", GR_Texture_Create_Target(100, 30, false), 0.78125, 0.46875, 100, 30},
        {"render target of the exact size", GR_Texture_Create_Target(100, 30, true), 1, 1, 100, 30},
        {"pixels", GR_Texture_Create_From_Pixels(100, 30, px.data(), 100 * 30 * 4), 0.78125, 0.46875, 100,
         30},
        {"a block lands unscaled in 128 × 64", GR_Texture_Create_From_Image(raw.data(), int32_t(raw.size())),
         0.78125, 0.46875, 100, 30},
        {"an image file is scaled to fill its texture",
         GR_Texture_Create_From_Image(bmp.data(), int32_t(bmp.size())), 1, 1, 100, 30},
        {"an image file given as pixels of another size",
         GR_Texture_Create_From_Pixels(50, 20, bmp.data(), int32_t(bmp.size())), 0.5, 0.6666667, 50, 20},
        {"a native texture", GR_Texture_Create_From_Native(native, 100, 30), 1, 1, 100, 30},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(GR_Texture_Exists(c.id)) << c.what;
        EXPECT_NEAR(GR_Texture_Get_Width(c.id), c.w, 1e-6) << c.what;
        EXPECT_NEAR(GR_Texture_Get_Height(c.id), c.h, 1e-6) << c.what;
        EXPECT_EQ(GR_Texture_GetWidth(c.id), c.pw) << c.what;
        EXPECT_EQ(GR_Texture_GetHeight(c.id), c.ph) << c.what;
        EXPECT_NE(GR_Texture_Get_Native(c.id), nullptr) << c.what;
    }
    GR_Texture_Free(cases[1].id);
    // An id without a texture reports a fraction of 1 but a pixel size of 0, so the two kinds of
    // getter have different fallbacks.
    EXPECT_EQ(GR_Texture_Get_Width(cases[1].id), 1.0) << "invalid";
    EXPECT_EQ(GR_Texture_Get_Height(-5), 1.0);
    EXPECT_EQ(GR_Texture_GetWidth(-5), 0);
}

TEST_F(TextureTable, AnAlphaMapBecomesWhitePixelsAndShutdownFreesTheNativeTextures)
{
    const uint8_t alpha[6] = {0, 0x40, 0x80, 0xC0, 0xFF, 0x01};
    int32_t id = GR_Texture_Create_From_Alpha(3, 2, alpha);
    Texture* t = GR_Texture_Get_Native(id);
    ASSERT_TRUE(t && t->pixels);
    // Rows are stepped by the texture's own width, which can exceed the 3 pixels of the map;
    // stepping by 3 could read the wrong pixels for y = 1.
    const auto* px = reinterpret_cast<const uint32_t*>(t->pixels);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(px[y * t->Width() + x], 0x00FFFFFFu | uint32_t(alpha[y * 3 + x]) << 24)
                << x << "," << y;

    // Walks the list of native textures, which is separate from the table of ids and so reveals
    // textures that have lost their record.
    auto natives = []
    {
        int n = 0;
        for (Texture* p = Texture_List(); p; p = p->next) ++n;
        return n;
    };
    int before = natives();
    GR_Texture_FreeAll(); // the records go, the textures stay
    EXPECT_EQ(GR_Texture_Count(), 0);
    EXPECT_EQ(natives(), before);
    // FreeAll drops the record but not the texture, so it is freed here through the pointer
    // obtained earlier.
    Texture_Free(t);
    Page(4, 4);
    Page(4, 4);
    GR_Texture_Finalise();
    EXPECT_EQ(GR_Texture_Count(), 0);
    // The count went down by one with t, up by two with the new pages and down by two with
    // Finalise, hence before - 1.
    EXPECT_EQ(natives(), before - 1);
}

// ---- texture-page item handles ----
TEST_F(TextureTable, ItemHandlesAreCheckedAndABadOneDrawsNothing)
{
    TexturePageDesc a = TexturePageItem("a", 0, 0, 4, 4, 0, 0, 4, 4);
    TexturePageDesc b = a, onMissingPage = a;
    b.label = "b";
    b.x = 4;
    onMissingPage.label = "m";
    // Only page 0 is given a texture below, so this item is valid but has nothing to draw from.
    onMissingPage.page = 7;
    std::vector<uint32_t> items = LoadItems({a, std::nullopt, b, onMissingPage});
    int32_t page = Page(16, 16);
    TPAG_SetPageTextures(&page, 1);
    ASSERT_EQ(TPAG_Count(), 4);
    EXPECT_EQ(TPAG_Handle(items[0]), kTPAGHandleBase);
    // A handle is the base plus the slot number, and the null slot is counted, so the third entry
    // gets base + 2 although it is the second item.
    EXPECT_EQ(TPAG_Handle(items[2]), kTPAGHandleBase + 2);
    EXPECT_EQ(TPAG_Handle(items[0] + 2), -1) << "inside an item, not an item";
    EXPECT_EQ(TPAG_Handle(0), -1);

    // Covers both ends of the handle range and the extremes of the integer, where subtracting the
    // base must not end up inside the table.
    struct Case
    {
        int32_t handle;
        uint32_t item; // 0: none
    } cases[] = {
        {kTPAGHandleBase, items[0]},
        {kTPAGHandleBase + 1, 0}, // the empty slot
        {kTPAGHandleBase + 2, items[2]},
        {kTPAGHandleBase + 3, items[3]},
        {kTPAGHandleBase + 4, 0},
        {kTPAGHandleBase - 1, 0},
        {0, 0},
        {-1, 0},
        {INT_MAX, 0},
        {INT_MIN, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TPAG_FromHandle(c.handle), c.item) << c.handle;
        TPAGEntry e;
        EXPECT_EQ(TPAG_GetByHandle(c.handle, &e), c.item != 0) << c.handle;
        GR_TPAG_Draw(TPAG_FromHandle(c.handle), 10, 10);
        // The fourth item resolves and can be fetched, yet gives no draw because its page has no
        // texture.
        EXPECT_EQ(Draws().size(), c.item && c.item != items[3] ? 1u : 0u)
            << c.handle << ": the item on a page that was never made draws nothing";
    }
    TPAGEntry e;
    ASSERT_TRUE(TPAG_Get(items[3], &e));
    // A missing page is reported as texture -1, not as a failed lookup.
    EXPECT_EQ(e.texture, -1);
    ASSERT_TRUE(TPAG_Get(items[2], &e));
    EXPECT_EQ(e.texture, page);
    EXPECT_EQ(e.x, 4);

    // A page freed later: its items draw nothing.
    GR_Texture_Free(page);
    GR_TPAG_Draw_Ext(items[0], 0, 0, 5, 5, 1, 1, 0, 0xFFFFFF, 1);
    // One byte past an item's start is not an item, so this call is ignored for that reason as
    // well as for the freed page.
    GR_TPAG_Draw(items[0] + 1, 5, 5);
    EXPECT_TRUE(Draws().empty());
}

// ---- quads ----
TEST_F(TextureTable, ColoursTakeTheAlphaTruncatedAndClamped)
{
    // Colours come in with red in the low byte and go out as ARGB, so 0x112233 becomes 0x332211; a
    // top byte already in the colour is ignored. Alpha is cut, not rounded: 0.5 x 255 = 127.5
    // gives 0x7F and 0.999 x 255 = 254.7 gives 0xFE. NaN counts as 0.
    struct Case
    {
        uint32_t colour;
        double alpha;
        uint32_t argb;
    } cases[] = {
        {0x112233, 1, 0xFF332211u},   {0xFF112233, 1, 0xFF332211u}, {0x0000FF, 0.5, 0x7FFF0000u},
        {0xFFFFFF, 2, 0xFFFFFFFFu},   {0xFFFFFF, -1, 0x00FFFFFFu},  {0xFFFFFF, 0.999, 0xFEFFFFFFu},
        {0xFFFFFF, NAN, 0x00FFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GR_ColourAlpha_To_ARGB(c.colour, c.alpha), c.argb)
            << std::hex << c.colour << " " << c.alpha;
    // Because the conversion truncates, a product just under the whole number would lose one step;
    // these bytes check that b / 255 x 255 does not.
    for (int b : {0, 1, 127, 128, 254, 255})
    {
        GR_Set_Alpha(b / 255.0);
        EXPECT_EQ(uint32_t(GR_Get_Alpha() * 255.0), uint32_t(b)) << "the byte survives the way round";
    }
    GR_Set_Alpha(7);
    EXPECT_EQ(GR_Get_Alpha(), 1.0);
}

TEST_F(TextureTable, ATrimmedItemIsPlacedAtItsOffsetAndADrawnSizeOfZeroBecomesOne)
{
    // A 6 x 5 rectangle at (8, 4) of the page, trimmed from a 12 x 10 picture in which it sits at
    // (3, 2). Drawn at (20, 30) it spans x from 23 to 29 and y from 32 to 37.
    TexturePageDesc d = TexturePageItem("t", 8, 4, 6, 5, 3, 2, 12, 10);
    TexturePageDesc thin = d;
    thin.label = "thin";
    thin.cropWidth = 0;
    std::vector<uint32_t> items = LoadItems({d, thin});
    int32_t page = Page(16, 16);
    TPAG_SetPageTextures(&page, 1);
    // Half alpha is set so that the plain drawer can be seen to use the global value: 127.5 is cut
    // to 0x7F.
    GR_Set_Alpha(0.5);
    GR_TPAG_Draw(items[0], 20, 30);
    std::vector<DrawCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, PT_TRIANGLELIST);
    ExpectCorners(draws[0], {{23, 32}, {29, 32}, {29, 37}, {29, 37}, {23, 37}, {23, 32}}, "plain");
    EXPECT_EQ(draws[0].v[0].colour, 0x7FFFFFFFu) << "white with the draw alpha";

    GR_TPAG_Draw(items[1], 20, 30);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ExpectCorners(draws[0], {{23, 32}, {24, 32}, {24, 37}, {24, 37}, {23, 37}, {23, 32}}, "drawn width 0");
    TPAGEntry e;
    ASSERT_TRUE(TPAG_Get(items[1], &e));
    EXPECT_EQ(e.cropWidth, 1) << "the item keeps the 1";

    // Origin, scale and a quarter turn: (lx, ly) about the pivot goes to (px + ly, py - lx).
    GR_TPAG_Draw_Ext(items[0], 1, 1, 40, 40, 2, 1, 1.5707964, 0x0000FF, 1);
    draws = Draws();
    // The top left corner (4, 1) lands at (40 + 1, 40 - 4) = (41, 36), and the bottom right (16,
    // 6) at (46, 24).
    ASSERT_EQ(draws.size(), 1u);
    // Local corners: left (3 - 1) * 2 = 4, top 1, right 16, bottom 6.
    ExpectCorners(draws[0], {{41, 36}, {41, 24}, {46, 24}, {46, 24}, {46, 36}, {41, 36}}, "turned");
    EXPECT_EQ(draws[0].v[0].colour, 0xFFFF0000u);
}

TEST_F(TextureTable, PartsAreClippedToTheStoredRectangle)
{
    // Stored 8 × 4 at x offset 10 of a 20-wide picture.
    TexturePageDesc d = TexturePageItem("p", 0, 0, 8, 4, 10, 0, 20, 4);
    std::vector<uint32_t> items = LoadItems({d});
    int32_t page = Page(16, 16);
    TPAG_SetPageTextures(&page, 1);
    // The stored columns are 10 to 18. A part from 14 to 24 is cut at 18 and keeps 4 pixels, so it
    // spans 5 to 9. A part from 4 to 16 loses its first 6 pixels and moves right by 6 x 2 = 12,
    // the lost width times the scale. Parts ending at 8 or starting at 18 share no pixel with the
    // stored area.
    struct Case
    {
        const char* what;
        double left, top, w, h, xs;
        float x0, x1; // the quad's left and right; x0 == x1: nothing drawn
    } cases[] = {
        // d = 6: 12 pixels right of x, 6 narrower than asked.
        {"begins left of the stored part", 4, 0, 12, 4, 2, 5 + 12, 5 + 12 + 6 * 2},
        {"inside it", 12, 0, 3, 4, 1, 5, 8},
        {"runs past its right edge", 14, 0, 10, 4, 1, 5, 9},
        {"wholly in the trimmed margin", 0, 0, 8, 4, 1, 0, 0},
        {"wholly right of it", 18, 0, 4, 4, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        GR_TPAG_Draw_Part(items[0], c.left, c.top, c.w, c.h, 5, 7, c.xs, 1, 0xFFFFFF, 1);
        std::vector<DrawCall> draws = Draws();
        // Equal edges mark the cases with no overlap, where not even an empty quad may reach the
        // device.
        if (c.x0 == c.x1)
        {
            EXPECT_TRUE(draws.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(draws.size(), 1u) << c.what;
        // Corners TL, TR, BL, TR, BR, BL.
        ExpectCorners(draws[0], {{c.x0, 7}, {c.x1, 7}, {c.x0, 11}, {c.x1, 7}, {c.x1, 11}, {c.x0, 11}},
                      c.what);
        GR_TPAG_Draw_General(items[0], c.left, c.top, c.w, c.h, 5, 7, c.xs, 1, 0, 0xFF, 0xFF00, 0xFF0000, 0,
                             0.999);
        draws = Draws();
        // The general drawer must clip just as the part drawer does, though it lists its corners
        // in another order: TL, TR, BR, BR, BL, TL.
        ASSERT_EQ(draws.size(), 1u) << c.what;
        ExpectCorners(draws[0], {{c.x0, 7}, {c.x1, 7}, {c.x1, 11}, {c.x1, 11}, {c.x0, 11}, {c.x0, 7}},
                      c.what);
        // Corner colours with the alpha rounded: 0.999 × 255 is 254.7.
        EXPECT_EQ(draws[0].v[0].colour, 0xFFFF0000u);
        EXPECT_EQ(draws[0].v[1].colour, 0xFF00FF00u);
        // Vertices 0, 1, 2 and 4 are the four different corners; 3 and 5 repeat 2 and 0. Here
        // 254.7 becomes 255, whereas GR_ColourAlpha_To_ARGB would cut it to 254.
        EXPECT_EQ(draws[0].v[2].colour, 0xFF0000FFu);
        EXPECT_EQ(draws[0].v[4].colour, 0xFF000000u);
    }
}

TEST_F(TextureTable, RotationThresholdsAndTheHalfPixelOfTheTextureDrawers)
{
    std::vector<uint32_t> px = Pixels(4, 2);
    int32_t id = GR_Texture_Create_From_Pixels(4, 2, px.data(), 4 * 2 * 4);
    // The two drawers have different thresholds, so each is tried with one angle below its own and
    // one above. Below it the quad must stay exactly upright.
    struct Case
    {
        const char* what;
        // The lambdas capture nothing and so convert to this plain function pointer, which lets
        // drawers with different parameters share one table.
        void (*draw)(int32_t id, double angle);
        double angle;
        bool turned;
    } cases[] = {
        {"ext below 0.001",
         [](int32_t t, double a) { GR_Texture_Draw_Ext(t, 0, 0, 10, 10, 1, 1, a, 0xFFFFFF, 1); }, 0.0005,
         false},
        {"ext at 0.002",
         [](int32_t t, double a) { GR_Texture_Draw_Ext(t, 0, 0, 10, 10, 1, 1, a, 0xFFFFFF, 1); }, 0.002,
         true},
        {"general below 0.01",
         [](int32_t t, double a) { GR_Texture_Draw_General(t, 0, 0, 4, 2, 10, 10, 1, 1, a, 0, 0, 0, 0, 1); },
         0.005, false},
        {"general at 0.02",
         [](int32_t t, double a) { GR_Texture_Draw_General(t, 0, 0, 4, 2, 10, 10, 1, 1, a, 0, 0, 0, 0, 1); },
         0.02, true},
    };
    for (const Case& c : cases)
    {
        c.draw(id, c.angle);
        std::vector<DrawCall> draws = Draws();
        ASSERT_EQ(draws.size(), 1u) << c.what;
        EXPECT_EQ(draws[0].type, PT_TRIANGLEFAN) << c.what;
        // Vertex 1 is the top right corner, 4 pixels from the top left, where a small turn shows
        // as a change in y. Unturned corners sit half a pixel up and left: 10 - 0.5 = 9.5.
        if (c.turned)
            EXPECT_GT(std::fabs(draws[0].v[1].y - 9.5f), 1e-4) << c.what;
        else
            ExpectCorners(draws[0], {{9.5f, 9.5f}, {13.5f, 9.5f}, {13.5f, 11.5f}, {9.5f, 11.5f}}, c.what);
    }
    GR_Texture_Draw(id, 10, 10);
    GR_Texture_Draw_Part(id, 1, 0, 2, 2, 10, 10, 3, 1, 0xFFFFFF, 1);
    std::vector<DrawCall> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    ExpectCorners(draws[0], {{10, 10}, {14, 10}, {14, 12}, {10, 12}}, "plain: no half pixel");
    // The part is 2 pixels wide and scaled by 3, so it covers 10 to 16, without the half-pixel
    // shift.
    ExpectCorners(draws[1], {{10, 10}, {16, 10}, {16, 12}, {10, 12}}, "part");
}

TEST_F(TextureTable, TiledDrawingCoversTheAreaFromTheFirstCellLeftOfIt)
{
    std::vector<uint32_t> px = Pixels(4, 4);
    int32_t id = GR_Texture_Create_From_Pixels(4, 4, px.data(), 4 * 4 * 4);
    // Columns from round(-5) % 4 = -1, rows only at y = 2.
    GR_Texture_Draw_Tiled(id, 0, 0, -5, 2, 1, 1, true, false, 0, 0, 10, 20, 0xFFFFFF, 1);
    std::vector<DrawCall> draws = Draws();
    // Tiles 4 wide from -1 start at -1, 3 and 7; the next would start at 11, past the area's width
    // of 10. Each tile is a fan and so a draw of its own.
    ASSERT_EQ(draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        ExpectCorners(
            draws[i],
            {{-1.5f + 4 * i, 1.5f}, {2.5f + 4 * i, 1.5f}, {2.5f + 4 * i, 5.5f}, {-1.5f + 4 * i, 5.5f}},
            "texture column");
    // The tile width is 4 x 0.2 = 0.8. A step of 0 would never advance across the area, so nothing
    // may be drawn.
    GR_Texture_Draw_Tiled(id, 0, 0, 0, 0, 0.2, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1);
    EXPECT_TRUE(Draws().empty()) << "a tile 0.8 wide truncates to 0";
    // Neither a huge area nor a NaN position may set off the tiling loop; both calls return
    // without a draw.
    GR_Texture_Draw_Tiled(id, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 1e12, 48, 0xFFFFFF, 1);
    GR_Texture_Draw_Tiled(id, 0, 0, NAN, 0, 1, 1, true, true, 0, 0, 64, 48, 0xFFFFFF, 1);
    EXPECT_TRUE(Draws().empty()) << "an area beyond any target";

    // An item trimmed to 2 × 2 at (1, 1) of a 4 × 4 picture: cells from -5 % 4, back one picture.
    TexturePageDesc d = TexturePageItem("i", 0, 0, 2, 2, 1, 1, 4, 4);
    std::vector<uint32_t> items = LoadItems({d});
    TPAG_SetPageTextures(&id, 1);
    GR_TPAG_Draw_Tiled(items[0], 0, 0, -6, 0, 1, 1, true, false, 0, 0, 10, 20, 0xFFFFFF, 1);
    draws = Draws();
    // Page items are drawn as triangle lists, so the four tiles share one draw of 4 x 6 = 24
    // vertices, unlike the fans above.
    ASSERT_EQ(draws.size(), 1u) << "one batch of lists";
    // Base x = 1 + -6 = -5; fmod gives -1; back 4 to -5; cells -5, -1, 3, 7; y at base 1.
    ASSERT_EQ(draws[0].v.size(), 4u * 6u);
    for (size_t i = 0; i < 4; ++i)
    {
        // Columns are 4 apart, the full picture's width, while each quad is only the stored 2
        // pixels wide. The trimmed margins stay empty, and there is no half-pixel shift.
        float l = -5.0f + 4 * i;
        DrawCall one;
        // Cuts out the six vertices of one tile so that it can be compared like a separate draw.
        one.v.assign(draws[0].v.begin() + i * 6, draws[0].v.begin() + i * 6 + 6);
        // Corners BL, TL, TR, TR, BR, BL.
        ExpectCorners(one, {{l, 3}, {l, 1}, {l + 2, 1}, {l + 2, 1}, {l + 2, 3}, {l, 3}}, "item column");
    }
}

TEST_F(TextureTable, PageItemsOfOnePageShareABatchAndFansEndItAtEveryQuad)
{
    TexturePageDesc d = TexturePageItem("a", 0, 0, 2, 2, 0, 0, 2, 2);
    std::vector<uint32_t> items = LoadItems({d});
    int32_t p0 = Page(4, 4), p1 = Page(4, 4);
    TPAG_SetPageTextures(&p0, 1);
    for (int i = 0; i < 3; ++i) GR_TPAG_Draw(items[0], i * 3, 0);
    // A free-form quad of the same item also joins the open batch, making 4 quads of 2 triangles,
    // or 8 primitives.
    GR_TPAG_Draw_Quad(items[0], 0, 0, 2, 0, 2, 2, 0, 2, 1);
    GR_Texture_Draw(p1, 0, 0); // another texture, and a fan
    // Texture and primitive kind match the draw before it, yet a fan cannot be continued by
    // another quad, so this one gets its own draw.
    GR_Texture_Draw(p1, 5, 0);
    std::vector<DrawCall> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].type, PT_TRIANGLELIST);
    EXPECT_EQ(draws[0].primitives, 8) << "four quads in one draw";
    EXPECT_EQ(draws[1].type, PT_TRIANGLEFAN);
    EXPECT_EQ(draws[2].type, PT_TRIANGLEFAN);
    GR_3D_SetMode(true);
    GR_3D_SetDepth(250);
    GR_TPAG_Draw(items[0], 0, 0);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].v[0].z, 250.0f) << "the drawing depth";
    // Depth and mode are global and the fixture's TearDown does not reset them, so the test does.
    GR_3D_SetDepth(0);
    GR_3D_SetMode(false);
}
} // namespace
