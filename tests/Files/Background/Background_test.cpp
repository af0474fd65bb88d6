/*
 * Tests the table of backgrounds from both of its sources: entries read from a BGND chunk, and
 * backgrounds made at run time from colours, gradients, bitmaps or picture files. The chunk tests
 * build a game file in memory and load its texture page items before the backgrounds, because a
 * background refers to a page entry for its size and its texture handle. The table is global
 * state, so both fixtures reset the game after a test, and indices such as 0 or 12 rely on
 * starting from an empty table. Damaged and truncated input is expected to be refused or read
 * completely.
 */
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Support/FileFixture.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

using vl_test::BackgroundDesc;
using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::TexturePageDesc;

namespace
{
class BackgroundTest : public ::testing::Test
{
protected:
    void TearDown() override { Game_Reset(); }
    bool Load(GameFileBuilder& b)
    {
        // The bytes are kept in the fixture because the reader is given only a pointer and a size;
        // they stay alive through the test body and the reset in TearDown.
        m_Bytes = b.Build();
        uint32_t off = 0, len = 0;
        ByteReader file(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        // The page items, so that their handles are known.
        if (GameFileBuilder::FindChunk(m_Bytes, "TPAG", &off, &len) && !TPAG_Load(file, off, len))
            return false;
        // A file without a BGND chunk gives false here, the same result as a chunk that fails to
        // load.
        if (!GameFileBuilder::FindChunk(m_Bytes, "BGND", &off, &len)) return false;
        return Background_Load(file, off, len);
    }
    std::vector<uint8_t> m_Bytes;
};

TexturePageDesc Page(const std::string& label)
{
    TexturePageDesc p;
    p.label = label;
    p.width = 20; // the stored part is smaller than the image
    p.height = 10;
    p.fullWidth = 64;
    p.fullHeight = -2; // signed: read as it stands
    return p;
}

BackgroundDesc Sky()
{
    BackgroundDesc d;
    d.name = "bg_sky";
    d.transparent = 1;
    d.smooth = 0;
    // Any nonzero word counts as set: the 5 comes back as true from GetPreload.
    d.preload = 5;
    // Must equal the label given to Page(), which is how the builder ties the background to its
    // page entry.
    d.page = "sky";
    return d;
}

TEST_F(BackgroundTest, ChunkEntriesTakeTheirSizeFromTheImageOfTheirPage)
{
    GameFileBuilder b;
    b.TexturePages({Page("sky")});
    // The empty optional leaves a hole at index 0. It still takes up a slot, so the count is 2 and
    // bg_sky keeps index 1.
    b.Backgrounds({std::nullopt, Sky()});
    ASSERT_TRUE(Load(b));
    ASSERT_EQ(Background_Count(), 2);
    EXPECT_FALSE(Background_Exists(0));
    EXPECT_STREQ(Background_Name(0), "<undefined>");
    EXPECT_STREQ(Background_Name(1), "bg_sky");
    EXPECT_EQ(Background_Find("bg_sky"), 1);
    EXPECT_EQ(Background_Find("BG_SKY"), -1);
    CBackground* bg = Background_Data(1);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetWidth(), 64);
    EXPECT_EQ(bg->GetHeight(), -2);
    EXPECT_TRUE(bg->GetTransparent());
    EXPECT_FALSE(bg->GetSmooth());
    EXPECT_TRUE(bg->GetPreload());
    // The field holds only a texture of the background's own; GetTexture falls back to the page
    // entry's handle while the field is -1.
    EXPECT_EQ(bg->texture, -1);
    EXPECT_NE(bg->GetTexture(), -1) << "the page entry's handle";
    Background_InitTextures();
    EXPECT_EQ(bg->texture, -1) << "no bitmap, no texture: drawn from the page";

    // A copy shares the page and has no bitmap to take alpha from.
    int32_t copy = Background_Duplicate(1);
    ASSERT_EQ(copy, 2);
    EXPECT_STREQ(Background_Name(2), "__newbackground2");
    CBackground* c = Background_Data(2);
    EXPECT_EQ(c->GetTexture(), bg->GetTexture());
    EXPECT_EQ(c->bitmap, nullptr);
    EXPECT_EQ(c->GetWidth(), 64);
    ConsoleCapture log;
    c->SetAlphaFromBackground(bg);
    EXPECT_EQ(log.Text(), "Both bitmaps need to be duplicated first\n");
}

TEST_F(BackgroundTest, DamagedEntriesFailTheLoad)
{
    struct Case
    {
        const char* what;
        // Writes one entry in the order name, three integers, page reference. Each case spoils or
        // cuts off one part of that sequence.
        std::function<void(ChunkWriter&)> entry;
    } cases[] = {
        {"page outside the file",
         [](ChunkWriter& w) { w.String("b").I32(0).I32(0).I32(0).U32(0x7FFFFFF0u); }},
        {"no page", [](ChunkWriter& w) { w.String("b").I32(0).I32(0).I32(0).U32(0); }},
        {"page cut short by the file's end",
         [](ChunkWriter& w) { w.String("b").I32(0).I32(0).I32(0).Offset("end").Label("end").Zeros(10); }},
        {"entry cut short", [](ChunkWriter& w) { w.String("b").I32(0); }},
        {"name outside the file",
         [](ChunkWriter& w) { w.U32(0x7FFFFFF0u).I32(0).I32(0).I32(0).Offset("sky"); }},
    };
    for (const Case& k : cases)
    {
        GameFileBuilder b;
        b.TexturePages({Page("sky")});
        b.Chunk("BGND", [&](ChunkWriter& w) { w.Table({k.entry}); });
        b.WriteStringChunk(false);
        EXPECT_FALSE(Load(b)) << k.what;
        EXPECT_EQ(Background_Count(), 0) << k.what;
    }
    GameFileBuilder b;
    b.Header({});
    // The chunk is this single word with nothing behind it. Taken as a count of four-byte offsets
    // it would need 2^32 bytes, a product that becomes 0 in 32-bit arithmetic, so a size check
    // done that way would let it through.
    b.Chunk("BGND", [](ChunkWriter& w) { w.U32(0x40000000u); });
    ConsoleCapture c;
    std::vector<uint8_t> bytes = b.Build();
    EXPECT_FALSE(ProcessChunks(ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    EXPECT_TRUE(c.Has("Bad game file: the BGND chunk is damaged\n"));
    // The local bytes are destroyed when the test body ends, before TearDown runs, so the reset is
    // done while they still exist.
    Game_Reset();
}

TEST_F(BackgroundTest, EveryTruncatedFileIsReadInBoundsOrRefused)
{
    GameFileBuilder b;
    b.TexturePages({Page("sky")});
    b.Backgrounds({Sky(), std::nullopt, Sky()});
    std::vector<uint8_t> bytes = b.Build();
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "BGND", &off, &len));
    for (uint32_t cut = off; cut < bytes.size(); ++cut)
    {
        // A fresh copy of exactly cut bytes, so that a read past the cut leaves the allocation,
        // where a memory checker can notice it, instead of landing in the rest of the file.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        // The length passed is the smaller of what is left and the real chunk length. With off 100
        // and len 40, a cut at 120 passes 20 and a cut at 200 passes 40.
        bool ok = Background_Load(ByteReader(part.data(), cut), off, cut - off < len ? cut - off : len);
        // Refusing is fine at any cut, but a load that reports success must have all three slots,
        // the hole included.
        EXPECT_FALSE(ok && Background_Count() != 3) << cut;
    }
}

TEST_F(BackgroundTest, MadeBackgroundsOwnABitmapAndATexture)
{
    for (int32_t i = 0; i < 12; ++i) Background_Create();
    int32_t i = Background_Create();
    EXPECT_EQ(i, 12);
    EXPECT_STREQ(Background_Name(12), "__newbackground12");
    CBackground* bg = Background_Data(12);
    bg->CreateColor(0, 3, 0x0000FF, true);
    EXPECT_EQ(bg->GetWidth(), 0) << "the record keeps the size asked for";
    EXPECT_EQ(bg->GetHeight(), 3);
    ASSERT_NE(bg->bitmap, nullptr);
    EXPECT_EQ(bg->bitmap->width, 1);
    // The colour has red in its low byte and the pixel has it in bits 16 to 23, so 0x0000FF
    // becomes 0xFFFF0000 with full alpha.
    EXPECT_EQ(bg->bitmap->pixels[0], 0xFFFF0000u);
    EXPECT_TRUE(GR_Texture_Exists(bg->GetTexture()));
    EXPECT_FALSE(bg->GetTransparent());
    bg->DrawStretched(0, 0, 10, 10, 0xFFFFFF, 1); // width 0: nothing to draw, nothing to divide by

    // Assigning a background to itself keeps its bitmap and texture.
    int32_t tex = bg->GetTexture();
    EXPECT_TRUE(Background_Assign(12, 12));
    ASSERT_NE(bg->bitmap, nullptr);
    EXPECT_EQ(bg->GetTexture(), tex);
    EXPECT_TRUE(GR_Texture_Exists(tex));

    // Into a deleted slot: a new background, with its own copy.
    EXPECT_TRUE(Background_Delete(3));
    EXPECT_FALSE(Background_Delete(3));
    EXPECT_EQ(Background_Find("__newbackground3"), -1);
    EXPECT_TRUE(Background_Assign(3, 12));
    CBackground* copy = Background_Data(3);
    ASSERT_NE(copy->bitmap, nullptr);
    EXPECT_NE(copy->bitmap, bg->bitmap);
    EXPECT_NE(copy->GetTexture(), tex);
    // Slots run from 0 to 12, so 13 is just past the end and is refused as target and as source.
    // Slot 3 could be filled because a deleted slot remains in range.
    EXPECT_FALSE(Background_Assign(13, 12));
    EXPECT_FALSE(Background_Assign(12, 13));
    EXPECT_EQ(Background_Duplicate(13), -1);

    CBackground grad;
    grad.CreateGradient(4, 1, 0x000000, 0xFFFFFF, 0, false);
    EXPECT_EQ(grad.bitmap->pixels[0], 0xFF000000u);
    // Column x of 4 uses t = x/4, so column 3 gives 255 * 3/4 = 191.25, cut to 191, which is 0xBF.
    EXPECT_EQ(grad.bitmap->pixels[3], 0xFFBFBFBFu) << "t = 3/4: the last column never reaches colour 2";
    // Alpha from another background's grey levels: min(own alpha, grey).
    copy->SetAlphaFromBackground(&grad);
    // The first gradient pixel is black, so the result is min(255, 0) = 0.
    EXPECT_EQ(copy->bitmap->pixels[0] >> 24, 0u);
    EXPECT_NE(copy->GetTexture(), -1);

    const uint32_t grabbed[2] = {0x80FFFFFFu, 0xFF000000u};
    std::unique_ptr<TBitmap> grab(TBitmap_CreateFromPixels(grabbed, 2, 1));
    CBackground g;
    g.CreateFromBitmap(grab.get(), false, false, false, true);
    EXPECT_EQ(g.GetWidth(), 2);
    EXPECT_EQ(g.bitmap->pixels[0] >> 24, 0x80u);
    // The caller owns the returned bitmap, hence the delete below.
    TBitmap* out = g.GetBitmap();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetPixelFormat(), kPixelFormat24);
    delete out;
    // Pointers from Background_Data, such as bg and copy, must not be used from here on. The local
    // backgrounds grad and g are not in the table and live until the end of the body.
    Background_Shutdown();
    EXPECT_EQ(Background_Count(), 0);
}

class BackgroundFiles : public vl_test::FileFixture
{
protected:
    void TearDown() override
    {
        // The game is reset before the base fixture's own teardown, which has to be called by hand
        // because this override replaces it.
        Game_Reset();
        FileFixture::TearDown();
    }
    void WritePicture(const std::string& path, int32_t w, int32_t h)
    {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF336699u);
        int32_t size = 0;
        uint8_t* bmp = GR_Encode_BMP(px.data(), w, h, &size);
        // The explicit length matters because BMP data contains zero bytes. The string copies the
        // data, so the encoder's block can be released right after.
        WriteBytes(path, std::string(reinterpret_cast<char*>(bmp), static_cast<size_t>(size)));
        VL_FREE(bmp);
    }
};

TEST_F(BackgroundFiles, FilesAreDecodedStraightIntoATexture)
{
    WritePicture(game + "/wall.bmp", 5, 3);
    int32_t i = Background_Add("wall.bmp", true, true, true);
    ASSERT_EQ(i, 0);
    CBackground* bg = Background_Data(0);
    EXPECT_EQ(bg->bitmap, nullptr);
    EXPECT_EQ(bg->pageEntry, 0u);
    EXPECT_TRUE(GR_Texture_Exists(bg->GetTexture()));
    EXPECT_EQ(bg->GetWidth(), 5) << "the size follows the image";
    EXPECT_EQ(bg->GetHeight(), 3);
    EXPECT_FALSE(bg->GetTransparent()) << "the choices do not reach the texture";

    // Same name but another size, so the width tells which folder was read: 7 from the save area,
    // 5 from the game folder.
    WritePicture(save + "/wall.bmp", 7, 2);
    ASSERT_TRUE(Background_ReplaceAlpha(0, "wall.bmp", false));
    EXPECT_EQ(bg->GetWidth(), 7) << "the save area comes first";

    EXPECT_EQ(Background_Add("missing.bmp", false, false, false), -1);
    EXPECT_EQ(Background_AddAlpha("missing.bmp", false), -1);
    EXPECT_EQ(Background_Count(), 1);
    EXPECT_FALSE(Background_Replace(0, "missing.bmp", false, false, false));
    // The picture is good, but slot 1 was never made; replacing does not extend the table.
    EXPECT_FALSE(Background_Replace(1, "wall.bmp", false, false, false));
    WriteBytes(game + "/notes.txt", "not a picture");
    EXPECT_EQ(Background_Add("notes.txt", false, false, false), -1);
    EXPECT_EQ(Background_Count(), 1);
    EXPECT_FALSE(Background_Replace(0, "notes.txt", false, false, false));
    EXPECT_EQ(bg->GetWidth(), 7) << "a failed replace leaves the background as it was";
    EXPECT_TRUE(GR_Texture_Exists(bg->GetTexture()));

    EXPECT_TRUE(Background_Delete(0));
    EXPECT_TRUE(Background_Replace(0, "wall.bmp", false, false, false))
        << "replacing brings a deleted one back";
    // Height 2 shows that the 7 by 2 picture in the save area was read again, not the game
    // folder's 5 by 3 one.
    EXPECT_EQ(Background_Data(0)->GetHeight(), 2);
}
} // namespace
