/*
 * Tests sprites at three levels: single objects built from drawn frames, entries of a game file's
 * SPRT chunk, and the global slot table filled by scripts or image files. Frames and masks are
 * written as rows of characters, and MaskText turns a finished mask back into such text for
 * comparison. Chunk tests describe sprites, build the bytes of a file, load them and then look the
 * slots up by index. The slot table outlives a test, so both fixtures reset the game in TearDown.
 * Tests that set a sprite's fields directly have to call the matching Create or Compute method
 * afterwards, because only the setters update the derived values themselves.
 */
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/FileFixture.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Platform/MemoryManager.h"
#include "SpriteFixture.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <string>

using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::Frame;
using vl_test::GameFileBuilder;
using vl_test::MakeSprite;
using vl_test::Place;
using vl_test::SpriteDesc;
using vl_test::TexturePageDesc;

namespace
{
// Renders mask m with '#' for solid, '.' for clear and '/' after each row, so a 3 x 2 mask reads
// "##./..#/". An index past the last mask gives a marker text, but m must not be negative.
std::string MaskText(const CSprite& s, int32_t m)
{
    if (m >= s.maskCount || !s.masks) return "<no mask>";
    std::string out;
    for (int32_t y = 0; y < s.height; ++y)
    {
        // Masks in memory use one byte a pixel, row after row: column 2 of row 1 in a sprite 3
        // wide is byte 1 * 3 + 2 = 5.
        for (int32_t x = 0; x < s.width; ++x) out += s.masks[m].bytes[y * s.width + x] ? '#' : '.';
        out += '/';
    }
    return out;
}

class SpriteTest : public ::testing::Test
{
protected:
    void TearDown() override { Game_Reset(); }
};

// ---- masks ----
TEST_F(SpriteTest, MasksFollowTheAlphaOfEveryFrame)
{
    // The '+' pixels are the ones to watch: they must come out as solid as '#'.
    const Frame a = {"#+.", "..#"}, b = {"...", "+.."};
    struct Case
    {
        const char* what;
        bool precise, transparent;
        int32_t masks;
    } cases[] = {
        {"precise and transparent: one mask a frame", true, true, 2},
        {"not precise: none", false, true, 0},
        {"not transparent: none", true, false, 0},
    };
    for (const Case& c : cases)
    {
        auto s = MakeSprite({a, b}, 0, 0, c.precise);
        // Written past any setter, after MakeSprite has built the sprite, so the masks have to be
        // made anew by the next call.
        s->transparent = c.transparent;
        s->CreateMasks();
        ASSERT_EQ(s->maskCount, c.masks) << c.what;
        EXPECT_EQ(s->masksMade, c.masks > 0) << c.what;
        if (c.masks == 0) continue;
        // Any alpha above 0 is solid.
        EXPECT_EQ(MaskText(*s, 0), "##./..#/") << c.what;
        EXPECT_EQ(MaskText(*s, 1), ".../#../") << c.what;
    }
    // Switching precise checking off and on rebuilds the same masks.
    auto s = MakeSprite({a, b});
    s->SetPrecise(false);
    // Turning precise off drops the masks at once; turning it on needs no separate CreateMasks
    // call.
    EXPECT_EQ(s->masksMade, 0);
    EXPECT_EQ(s->maskCount, 0);
    s->SetPrecise(true);
    ASSERT_EQ(s->maskCount, 2);
    EXPECT_EQ(MaskText(*s, 0), "##./..#/");
}

TEST_F(SpriteTest, AFrameSmallerThanTheSpriteGivesOnlyThePixelsItHas)
{
    auto s = MakeSprite({{"##", "##"}});
    // The list holds plain pointers, so the old frame is deleted before its entry is overwritten.
    // The sprite stays 2 x 2 while its frame is now 1 x 1.
    delete s->frameBitmaps.items[0];
    s->frameBitmaps.items[0] = vl_test::FrameBitmap({"#"});
    s->CreateMasks();
    ASSERT_EQ(s->maskCount, 1);
    // The three pixels that the frame lacks count as clear; reading them from the bitmap would run
    // past its end.
    EXPECT_EQ(MaskText(*s, 0), "#./../");
}

// ---- boxes and radius ----
TEST_F(SpriteTest, BoundingBoxesByMode)
{
    // The single solid pixels lie at (1,1) and (2,3), so their union is left 1, top 1, right 2,
    // bottom 3.
    const Frame f1 = {"....", ".#..", "....", "...."}, f2 = {"....", "....", "....", "..#."};
    const Frame clear = {"....", "....", "....", "...."};
    // Boxes are listed as left, top, right, bottom with inclusive edges, so a full 4 x 4 image
    // ends at 3, not 4. When no pixel is opaque the box is inverted, with left 3 above right 0.
    struct Case
    {
        const char* what;
        std::vector<Frame> frames;
        int32_t mode;
        bool transparent;
        SpriteRect box;
    } cases[] = {
        {"automatic: the union of the frames", {f1, f2}, 0, true, {1, 1, 2, 3}},
        {"automatic, nothing opaque", {clear}, 0, true, {3, 3, 0, 0}},
        {"full image", {f1, f2}, 1, true, {0, 0, 3, 3}},
        {"not transparent: full image", {f1}, 0, false, {0, 0, 3, 3}},
    };
    for (const Case& c : cases)
    {
        auto s = MakeSprite(c.frames);
        s->transparent = c.transparent;
        // Set directly so that ComputeBoundingBox alone is tested; SetBBoxMode would already
        // recompute the box.
        s->bboxMode = c.mode;
        s->ComputeBoundingBox();
        EXPECT_EQ(s->bboxLeft, c.box.left) << c.what;
        EXPECT_EQ(s->bboxTop, c.box.top) << c.what;
        EXPECT_EQ(s->bboxRight, c.box.right) << c.what;
        EXPECT_EQ(s->bboxBottom, c.box.bottom) << c.what;
    }
    // A sprite without frames has nothing to measure. The 5 is planted to show that the box is
    // really written back to 0 and not just left alone.
    CSprite empty;
    empty.transparent = 1;
    empty.bboxLeft = 5;
    empty.ComputeBoundingBox();
    EXPECT_EQ(empty.bboxLeft, 0);
    EXPECT_EQ(empty.bboxRight, 0);

    auto s = MakeSprite({f1, f2});
    s->SetBoundingBox(0, 0, 9, 9); // ignored outside the manual mode
    EXPECT_EQ(s->bboxRight, 2);
    // Modes run from 0 to 2. Both calls are outside that range and leave the mode at 0.
    s->SetBBoxMode(3);
    s->SetBBoxMode(-1);
    EXPECT_EQ(s->bboxMode, 0);
    s->SetBBoxMode(1);
    EXPECT_EQ(s->bboxRight, 3);
    s->SetBBoxMode(2);
    EXPECT_EQ(s->bboxRight, 3) << "manual mode keeps the box";
    s->SetBoundingBox(1, 2, 3, 3);
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxTop, 2);
    // Going back to automatic measures the frames again and discards the manual box: left stays 1
    // by coincidence, while top returns from 2 to 1.
    s->SetBBoxMode(0);
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxTop, 1);
}

// The distance runs from the origin to the outer edge of the image, at width and height rather
// than one less. A 4 x 4 sprite with origin 2,2 therefore has sqrt(2² + 2²) = 2.83, rounded up to
// 3.
TEST_F(SpriteTest, RadiusIsTheFarthestCornerRoundedUp)
{
    // In the last row the rounding happens twice: 4097² = 16785409 lies between two floats and
    // goes to 16785408, and adding 1 falls back to the same number. Its root does not exceed 4097,
    // so rounding up adds nothing.
    struct Case
    {
        int32_t w, h, xo, yo, radius;
    } cases[] = {
        {1, 1, 0, 0, 2},       // sqrt(2)
        {3, 4, 0, 0, 5},       // exactly 5
        {4, 4, 2, 2, 3},       // 2.83
        {2, 1, -10, 0, 13},    // sqrt(145) = 12.04
        {4096, 1, 0, 0, 4096}, // 4096² + 1 rounds to 4096² in single precision
        {4097, 1, 0, 0, 4097}, // 4097² rounds down to 16785408 in single precision: 4097, not 4098
    };
    for (const Case& c : cases)
    {
        CSprite s;
        s.width = c.w;
        s.height = c.h;
        s.xOrigin = c.xo;
        s.yOrigin = c.yo;
        s.ComputeRadius();
        EXPECT_EQ(s.radius, c.radius) << c.w << "x" << c.h << " origin " << c.xo << "," << c.yo;
    }
    // The far corner lies 2000000000 + 2000000000 = 4000000000 to the right of the origin, more
    // than an int32 holds, so even the difference must not be taken in 32 bits.
    CSprite huge;
    huge.width = 2000000000;
    huge.height = 2000000000;
    huge.xOrigin = -2000000000;
    huge.ComputeRadius();
    EXPECT_EQ(huge.radius, INT32_MAX) << "too far for an int32: the largest one";
}

// ---- frames, textures and copies ----
TEST_F(SpriteTest, FramesWrapAndCopiesGetTheirOwnTextures)
{
    const Frame f = {"#."};
    auto s = MakeSprite({f, f, f});
    // Indices wrap around the three frames in both directions: -1 becomes 2 and 4 becomes 1.
    EXPECT_EQ(s->GetTexture(-1), s->GetTexture(2));
    EXPECT_EQ(s->GetTexture(4), s->GetTexture(1));
    EXPECT_NE(s->GetTexture(0), s->GetTexture(1));
    EXPECT_TRUE(GR_Texture_Exists(s->GetTexture(0)));
    // With no frames there is no count to wrap by, so the answer is -1.
    CSprite none;
    EXPECT_EQ(none.GetTexture(0), -1);

    // Frames made from pixels have no place on a texture page, and their rectangle stays zero. The
    // chunk test below shows the filled form.
    SpriteRect r = s->GetFrameRect(1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 0);
    r = s->GetFrameRect(3);
    EXPECT_EQ(r.right, 0);
    // The caller owns the returned bitmap and has to delete it. Unlike GetTexture, this lookup
    // does not wrap: index 3 of three frames gives null.
    TBitmap* b = s->GetBitmap(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 2);
    delete b;
    EXPECT_EQ(s->GetBitmap(3), nullptr);

    CSprite copy;
    copy.Assign(s.get());
    EXPECT_EQ(copy.frameCount, 3);
    EXPECT_EQ(copy.maskCount, 3) << "masks are made again from the copied frames";
    // A copy needs its own textures, since Clear on one sprite deletes the textures it holds.
    EXPECT_NE(copy.GetTexture(0), s->GetTexture(0));

    // Assigning a sprite to itself keeps it as it is.
    int32_t tex = s->GetTexture(0);
    // Clearing the target before copying would destroy the source here. The unchanged texture
    // number shows that nothing was rebuilt.
    s->Assign(s.get());
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->GetTexture(0), tex);
    EXPECT_TRUE(GR_Texture_Exists(tex));

    s->Clear();
    EXPECT_FALSE(GR_Texture_Exists(tex));
    EXPECT_EQ(s->frameCount, 0);
    // A cleared sprite measures 1 pixel, not 0, and the radius of 2 is sqrt(2) rounded up.
    EXPECT_EQ(s->width, 1);
    EXPECT_EQ(s->radius, 2);
}

TEST_F(SpriteTest, MergingAndAddingFramesResizeThemToTheSprite)
{
    auto s = MakeSprite({{"#.", ".#"}});
    // Twice the size of s in both directions: shrinking it to 2 x 2 turns the solid 2 x 2 block in
    // its corner into one solid pixel.
    auto big = MakeSprite({{"##..", "##..", "....", "...."}});
    ASSERT_TRUE(s->Merge(big.get()));
    ASSERT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->frameBitmaps.items[1]->width, 2);
    EXPECT_EQ(MaskText(*s, 1), "#./../");
    // The source list is also the one being extended, so the two frames present at the start are
    // what gets added, giving 4.
    ASSERT_TRUE(s->Merge(s.get())); // onto itself: the frames twice
    EXPECT_EQ(s->frameCount, 4);

    uint32_t grabPixels[8];
    // Pixels 0 to 3 are the white top row and 4 to 7 the black bottom row, all opaque.
    for (int32_t i = 0; i < 8; ++i) grabPixels[i] = 0xFF000000u | (i < 4 ? 0xFFFFFF : 0);
    // The sprites below read this bitmap but do not take it over, which is why it can be used
    // three times and is still freed here.
    std::unique_ptr<TBitmap> grab(TBitmap_CreateFromPixels(grabPixels, 4, 2));
    CSprite empty;
    // An empty sprite takes its size from the first bitmap instead of resizing the bitmap to
    // itself.
    empty.AddFromBitmap(grab.get());
    EXPECT_EQ(empty.width, 4);
    EXPECT_EQ(empty.height, 2);
    EXPECT_EQ(empty.frameCount, 1);
    // The bottom-left colour (black) is taken away, the white top row stays.
    EXPECT_EQ(MaskText(empty, 0), "####/..../");
    // Only row 0 stays solid, so the automatic box ends there.
    EXPECT_EQ(empty.bboxBottom, 0);

    CSprite grabbed;
    // Capture has to begin before the call. The text also fixes the order of the steps: texture,
    // then box, then masks.
    ConsoleCapture c;
    grabbed.CreateFromBitmap(grab.get(), true, true, false, false, 1, 1, true);
    EXPECT_EQ(c.Text(), "Init Texture\nCompute Bounding Box\nCreate Mask\n");
    EXPECT_EQ(grabbed.xOrigin, 1);
    EXPECT_EQ(MaskText(grabbed, 0), "####/..../") << "keeping alpha, the bottom-left colour still goes";
    // A second call on the same sprite replaces what the first one made, so the earlier mask must
    // be gone.
    grabbed.CreateFromBitmap(grab.get(), true, false, false, false, 0, 0, true);
    EXPECT_EQ(grabbed.maskCount, 0) << "not transparent: no masks";
}

TEST_F(SpriteTest, AlphaFromAnotherSpritesGreyLevels)
{
    // The target has two frames and the grey sprite one, so that single grey frame has to serve
    // both. Pixel 1 of the second frame proves it by ending with alpha 0.
    auto s = MakeSprite({{"##"}, {"##"}});
    auto grey = MakeSprite({{"##"}});
    grey->frameBitmaps.items[0]->pixels[1] = 0xFF000000u; // black: alpha 0 after
    EXPECT_EQ(s->SetAlphaFromSprite(grey.get()), 1);
    EXPECT_EQ(s->frameBitmaps.items[0]->pixels[0] >> 24, 255u);
    EXPECT_EQ(s->frameBitmaps.items[1]->pixels[1] >> 24, 0u);
    EXPECT_EQ(MaskText(*s, 1), "##/") << "masks are not made again";
    // A source without frames has no grey levels to offer, and the call reports 0.
    CSprite none;
    EXPECT_EQ(s->SetAlphaFromSprite(&none), 0);
}

// ---- the chunk ----
struct ChunkFile
{
    std::vector<uint8_t> bytes;
    // The reader is given a pointer into bytes, so this object has to stay alive and unchanged
    // while a reader is in use.
    ByteReader Reader() const { return ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size())); }
};

// Describes a 6 x 3 piece of a page that sits at x,y within a full frame of 10 x 4.
TexturePageDesc Page(const std::string& label, int16_t x, int16_t y)
{
    TexturePageDesc p;
    p.label = label;
    p.xOffset = x;
    p.yOffset = y;
    p.width = 6;
    p.height = 3;
    p.fullWidth = 10;
    p.fullHeight = 4;
    return p;
}

// A sprite with separate frames but one shared mask. Its box is narrower than its width of 10, and
// the mask's rows differ, so a mix-up of box, mask or rows shows in the collision tests.
SpriteDesc Ship()
{
    SpriteDesc d;
    d.name = "spr_ship";
    d.width = 10;
    d.height = 2;
    d.left = 1;
    d.right = 8;
    d.bottom = 1;
    d.top = 0;
    d.bboxMode = 0;
    d.xOrigin = 5;
    d.yOrigin = 1;
    d.frames = {"page0", "page1", "page0"};
    d.masks = {{"#........#", ".########."}}; // one mask for three frames
    return d;
}

TEST_F(SpriteTest, ChunkEntriesKeepTheirPagesAndUnpackTheirMasks)
{
    GameFileBuilder b;
    b.Header({});
    SpriteDesc plain;
    plain.name = "spr_plain";
    plain.width = 3;
    plain.height = 3;
    plain.precise = 0;
    plain.transparent = 0;
    plain.frames = {"page1"};
    // The middle entry is empty. It still takes index 1, so the plain sprite stays at 2.
    b.Sprites({Ship(), std::nullopt, plain});
    b.TexturePages({Page("page0", 2, 1), Page("page1", 0, 0)});
    ChunkFile f{b.Build()};
    ASSERT_TRUE(ProcessChunks(f.Reader()));
    ASSERT_EQ(Sprite_Count(), 3);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_STREQ(Sprite_Name(0), "spr_ship");
    EXPECT_EQ(Sprite_Find("spr_plain"), 2);
    EXPECT_EQ(Sprite_Find("SPR_PLAIN"), -1);

    CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frameCount, 3);
    EXPECT_EQ(s->bboxLeft, 1);
    EXPECT_EQ(s->bboxTop, 0);
    EXPECT_EQ(s->bboxRight, 8);
    EXPECT_EQ(s->bboxBottom, 1);
    EXPECT_EQ(s->radius, 6); // sqrt(5² + 1²) = 5.1
    ASSERT_EQ(s->maskCount, 1);
    // Width 10: two bytes a row; 0x80 of the first is column 0, 0x40 of the second column 9.
    EXPECT_EQ(MaskText(*s, 0), "#........#/.########./");
    // Frames 0 and 2 both name page0 and therefore share one texture.
    EXPECT_EQ(s->GetTexture(2), s->GetTexture(0));
    EXPECT_NE(s->GetTexture(1), s->GetTexture(0));
    EXPECT_EQ(s->frameTextures.length, 0) << "frames from the file are drawn from their pages";
    // Offset 2,1 plus size 6 x 3 gives 8,4. Right and bottom are exclusive here, unlike those of
    // the bounding box.
    SpriteRect r = s->GetFrameRect(0);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 4);

    // Every frame tests against the one mask.
    for (int32_t frame = 0; frame < 3; ++frame)
    {
        // The origin is 5,1, so the point 95,99 falls on column 95 - 100 + 5 = 0 and row 99 - 100
        // + 1 = 0, which is solid. Moving to x 96 reaches column 1, clear in row 0 but solid in
        // row 1.
        SpritePlacement p = Place(*s, 100, 100, 1, 1, frame);
        EXPECT_TRUE(s->CollisionPoint(p, 95, 99)) << frame;
        EXPECT_FALSE(s->CollisionPoint(p, 96, 99)) << frame;
        EXPECT_TRUE(s->CollisionPoint(p, 96, 100)) << frame;
    }

    // The file's masks survive switching precise checking off and on, and rebuilding.
    s->SetPrecise(false);
    EXPECT_TRUE(s->CollisionPoint(Place(*s, 100, 100), 96, 99)) << "without masks the box is solid";
    s->SetPrecise(true);
    // A rebuild normally reads frame pixels, which this sprite does not have. It must keep the
    // file's mask instead of replacing it with an empty one.
    s->SetCollisionMask();
    ASSERT_EQ(s->maskCount, 1);
    EXPECT_EQ(MaskText(*s, 0), "#........#/.########./");
    EXPECT_FALSE(s->CollisionPoint(Place(*s, 100, 100), 96, 99));
    // An automatic box cannot be made without pixels: it stays.
    s->SetBBoxMode(1);
    // The full image needs only the width: 10 - 1 = 9.
    EXPECT_EQ(s->bboxRight, 9);
    // Planted so that the switch to automatic below would show if it recomputed or reset the box.
    s->bboxRight = 8;
    s->SetBBoxMode(0);
    EXPECT_EQ(s->bboxRight, 8);
    // Frames of pages take no pixel frames beside them.
    auto other = MakeSprite({{"#"}});
    // Refused in both directions, and neither attempt may change the frame count.
    EXPECT_FALSE(s->Merge(other.get()));
    EXPECT_FALSE(other->Merge(s));
    EXPECT_EQ(s->frameCount, 3);

    // A copy shares the pages and has no masks.
    int32_t copy = Sprite_Duplicate(0);
    // The three loaded slots include the empty one, so the copy goes to index 3, which also
    // supplies its name.
    ASSERT_EQ(copy, 3);
    EXPECT_STREQ(Sprite_Name(3), "__newsprite3");
    CSprite* c = Sprite_Data(copy);
    EXPECT_EQ(c->GetTexture(1), s->GetTexture(1));
    EXPECT_EQ(c->maskCount, 0);
    EXPECT_EQ(c->radius, 6);

    CSprite* p = Sprite_Data(2);
    EXPECT_EQ(p->precise, 0);
    EXPECT_EQ(p->transparent, 0);
    EXPECT_EQ(p->maskCount, 0);
}

TEST_F(SpriteTest, DamagedEntriesFailTheLoad)
{
    // Makes a writer for an entry that is valid except for one 32-bit field, given by its offset
    // in bytes. Width is at 4, height at 8 and the frame count at 56. Ship's three frames take 12
    // bytes after that, which puts the mask count at 56 + 4 + 12 = 72, so changing Ship's frames
    // moves it.
    auto patched = [](size_t field, uint32_t value)
    {
        return [field, value](ChunkWriter& w)
        {
            // The entry need not begin at the writer's start, so the field's offset is counted
            // from here.
            size_t at = w.Size();
            vl_test::WriteSpriteEntry(w, Ship());
            w.PatchU32(at + field, value);
        };
    };
    struct Case
    {
        const char* what;
        std::function<void(ChunkWriter&)> entry;
    } cases[] = {
        {"frame count past the file", patched(56, 100000)},
        {"negative frame count", patched(56, 0xFFFFFFFFu)},
        {"mask count past the file", patched(72, 3)},
        {"negative mask count", patched(72, 0x80000000u)},
        {"masks of width 0", patched(4, 0)},
        {"masks of a huge height", patched(8, 0x40000000u)},
        {"name outside the file", [](ChunkWriter& w) { w.U32(0x7FFFFFF0u).Zeros(60); }},
        {"entry cut short", [](ChunkWriter& w) { w.String("x").I32(1).I32(1); }},
    };
    for (const Case& k : cases)
    {
        GameFileBuilder b;
        // The pages exist and are valid, so a refusal comes from the damaged entry and not from a
        // missing page.
        b.TexturePages({Page("page0", 0, 0), Page("page1", 0, 0)});
        b.Chunk("SPRT", [&](ChunkWriter& w) { w.Table({k.entry}); });
        // One mask of Ship takes 2 bytes by 2 rows, 4 in all. A count of 3 asks for 12, which only
        // runs past the end because nothing follows the chunk.
        b.WriteStringChunk(false); // the sprite chunk ends the file
        ChunkFile f{b.Build()};
        uint32_t off = 0, len = 0;
        ASSERT_TRUE(GameFileBuilder::FindChunk(f.bytes, "SPRT", &off, &len));
        EXPECT_FALSE(Sprite_Load(f.Reader(), off, len)) << k.what;
        // A refused chunk leaves no slots behind, not even those read before the damage.
        EXPECT_EQ(Sprite_Count(), 0) << k.what;
    }
    // A frame's page outside the file, and a page of offset 0.
    for (uint32_t page : {0x7FFFFFF0u, 0u})
    {
        GameFileBuilder b;
        b.Header({});
        b.Chunk("SPRT",
                [page](ChunkWriter& w) {
                    // A minimal entry: name, width and height take 12 bytes and the zeros 44,
                    // which puts the frame count of 1 at offset 56. The page offset follows, then
                    // a mask count of 0.
                    w.Table({[page](ChunkWriter& e)
                             { e.String("s").I32(1).I32(1).Zeros(44).I32(1).U32(page).I32(0); }});
                });
        ChunkFile f{b.Build()};
        ConsoleCapture c;
        EXPECT_FALSE(ProcessChunks(f.Reader())) << page;
        EXPECT_TRUE(c.Has("Bad game file: the SPRT chunk is damaged\n")) << page;
    }
    Game_Reset();
}

// First loads the whole file to show that it is valid, then tries every shorter length from the
// start of the chunk on.
TEST_F(SpriteTest, EveryTruncatedFileIsReadInBoundsOrRefused)
{
    GameFileBuilder b;
    b.TexturePages({Page("page0", 0, 0), Page("page1", 0, 0)});
    b.Sprites({Ship(), std::nullopt, Ship()});
    std::vector<uint8_t> bytes = b.Build();
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "SPRT", &off, &len));
    ASSERT_TRUE(Sprite_Load(ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size())), off, len));
    for (uint32_t cut = off; cut < bytes.size(); ++cut)
    {
        // A copy of exactly that size, so a read past it is caught.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        // The stated chunk length is cut to what remains, so the loader's own bounds are tested
        // rather than a length that is plainly wrong. For a chunk at 100 of length 50, a cut at
        // 120 gives 20 and a cut at 200 gives 50.
        uint32_t l = cut - off < len ? cut - off : len;
        bool ok = Sprite_Load(ByteReader(part.data(), cut), off, l);
        // Some cuts lose only data the sprites do not need, so success is allowed, but then the
        // table has to hold all three slots.
        EXPECT_FALSE(ok && Sprite_Count() != 3) << cut;
    }
}

// ---- the table ----
TEST_F(SpriteTest, ScriptsCreateDuplicateAssignAndDeleteSlots)
{
    // Starts from an empty table, so the five sprites get 0 to 4 and the next one gets 5.
    Sprite_Free();
    for (int32_t i = 0; i < 5; ++i) Sprite_Create();
    EXPECT_EQ(Sprite_Create(), 5);
    EXPECT_STREQ(Sprite_Name(5), "__newsprite5");
    EXPECT_EQ(Sprite_Find("__newsprite5"), 5);
    CSprite* s = Sprite_Data(5);
    // The source sprite is destroyed at the end of this statement, so s must hold its own copy of
    // the frame.
    s->Merge(MakeSprite({{"##"}}).get());
    ASSERT_EQ(s->frameCount, 1);

    EXPECT_TRUE(Sprite_Delete(4));
    // Deleting an empty slot reports false, so a caller can tell that nothing was removed.
    EXPECT_FALSE(Sprite_Delete(4));
    EXPECT_FALSE(Sprite_Exists(4));
    EXPECT_EQ(Sprite_Data(4), nullptr);
    EXPECT_EQ(Sprite_Data(-1), nullptr);
    EXPECT_EQ(Sprite_Find("__newsprite4"), -1);
    EXPECT_STREQ(Sprite_Name(4), "<undefined>");
    EXPECT_EQ(Sprite_Duplicate(4), -1);

    EXPECT_TRUE(Sprite_Assign(4, 5)); // an empty slot gets a new sprite
    ASSERT_TRUE(Sprite_Exists(4));
    EXPECT_EQ(Sprite_Data(4)->frameCount, 1);
    // Index 6 is past the end of the table. Assign fills an empty slot inside it but does not
    // extend it, and such an index cannot be a source either.
    EXPECT_FALSE(Sprite_Assign(6, 5));
    EXPECT_FALSE(Sprite_Assign(5, 6));
    EXPECT_TRUE(Sprite_Assign(5, 5));
    EXPECT_EQ(Sprite_Data(5)->frameCount, 1) << "assigning a sprite to itself changes nothing";
    EXPECT_EQ(Sprite_Data(5)->maskCount, 1);

    int32_t copy = Sprite_Duplicate(5);
    EXPECT_EQ(copy, 6);
    EXPECT_EQ(Sprite_Data(6)->frameCount, 1);
    Sprite_Shutdown();
    EXPECT_EQ(Sprite_Count(), 0);
}

class SpriteFiles : public vl_test::FileFixture
{
protected:
    void TearDown() override
    {
        // The sprites go first, while the fixture's folders are still set up.
        Game_Reset();
        FileFixture::TearDown();
    }
    // A 24-bit picture: black background, white pixels where the rows say '#'.
    static void WritePicture(const std::string& path, const std::vector<std::string>& rows)
    {
        // The first row sets the width, so rows must not be empty and the others need at least
        // that length.
        int32_t w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) px[y * w + x] = rows[y][x] == '#' ? 0xFFFFFFFFu : 0xFF000000u;
        int32_t size = 0;
        uint8_t* bmp = GR_Encode_BMP(px.data(), w, h, &size);
        WriteBytes(path, std::string(reinterpret_cast<char*>(bmp), static_cast<size_t>(size)));
        VL_FREE(bmp);
    }
};

TEST_F(SpriteFiles, StripsAreCutIntoFramesOfEqualWidth)
{
    // Three frames of 100 / 3 = 33 columns begin at 0, 33 and 66, and column 99 is left over. The
    // white pixels are thus the first pixel of frames 0 and 1.
    std::string row(100, '.');
    row[0] = row[33] = '#';
    WritePicture(game + "/strip.bmp", {row, std::string(100, '.')});
    // A frame count of 0 or less is taken as one frame of the full width.
    struct Case
    {
        int32_t frames, count, width;
    } cases[] = {{3, 3, 33}, {0, 1, 100}, {-2, 1, 100}};
    for (const Case& c : cases)
    {
        ConsoleCapture log;
        int32_t i = Sprite_Add("strip.bmp", c.frames, true, true, false, true, 0, 0);
        ASSERT_GE(i, 0) << c.frames;
        CSprite* s = Sprite_Data(i);
        EXPECT_EQ(s->frameCount, c.count) << c.frames;
        EXPECT_EQ(s->width, c.width) << c.frames;
        EXPECT_EQ(s->height, 2);
        EXPECT_TRUE(log.Has("TBitmap has 2\n"));
        // Added files keep the image's own alpha: every pixel is solid.
        ASSERT_EQ(s->maskCount, c.count);
        // Column 1 is black background, yet solid, because adding a file does not remove the
        // bottom-left colour.
        EXPECT_EQ(s->masks[0].bytes[1], 1);
        EXPECT_STREQ(Sprite_Name(i), ("__newsprite" + std::to_string(i)).c_str());
    }
    // Replacing takes the transparent choice: the bottom-left colour goes.
    ASSERT_TRUE(Sprite_Replace(0, "strip.bmp", 3, true, true, false, true, 4, 0));
    CSprite* s = Sprite_Data(0);
    EXPECT_EQ(s->xOrigin, 4);
    // Frame 1 begins at column 33 with its white pixel; the 32 black pixels beside it have become
    // clear.
    EXPECT_EQ(MaskText(*s, 1), "#" + std::string(32, '.') + "/" + std::string(33, '.') + "/");
    EXPECT_EQ(s->bboxLeft, 0);
    EXPECT_EQ(s->bboxRight, 0);
    EXPECT_EQ(s->bboxBottom, 0);

    // Missing files: no slot is added, and a replace is refused.
    int32_t count = Sprite_Count();
    EXPECT_EQ(Sprite_Add("missing.bmp", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_AddAlpha("missing.bmp", 1, true, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), count);
    EXPECT_FALSE(Sprite_Replace(0, "missing.bmp", 1, true, true, false, true, 0, 0));
    // The picture is fine this time, but the index is one past the last slot, and replacing does
    // not extend the table.
    EXPECT_FALSE(Sprite_Replace(count, "strip.bmp", 1, true, true, false, true, 0, 0));
    // The failed replaces above left the old sprite whole, which requires the new image to be read
    // before the old frames are dropped.
    EXPECT_EQ(Sprite_Data(0)->frameCount, 3);
    // A file that is not an image is refused as well.
    WriteBytes(game + "/notes.txt", "not a picture");
    EXPECT_EQ(Sprite_Add("notes.txt", 1, true, true, false, true, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), count);
    // Replacing a deleted sprite brings it back.
    ASSERT_TRUE(Sprite_Delete(1));
    EXPECT_TRUE(Sprite_ReplaceAlpha(1, "strip.bmp", 2, true, true, 0, 0));
    EXPECT_EQ(Sprite_Data(1)->frameCount, 2);
    EXPECT_FALSE(Sprite_Delete(count + 3));
}

TEST_F(SpriteFiles, BytesInMemoryMakeSpritesWithoutMasks)
{
    // Cut into two frames, the picture gives a width of 2 and a full box ending at column 1.
    WritePicture(game + "/pic.bmp", {"#..#", "...."});
    std::string bytes = ReadBytes(game + "/pic.bmp");
    CSprite s;
    ASSERT_TRUE(
        s.LoadFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 2, true, false, 1, 0, true));
    EXPECT_EQ(s.frameCount, 2);
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.transparent, 0);
    EXPECT_EQ(s.preload, 1);
    EXPECT_EQ(s.maskCount, 0) << "not transparent, so no masks";
    EXPECT_EQ(s.bboxRight, 1);
    EXPECT_FALSE(s.LoadFromMemory("junk", 4, 1, true, false, 0, 0, true));
    EXPECT_EQ(s.frameCount, 2) << "bytes that do not decode leave the sprite as it was";
}

TEST_F(SpriteFiles, TheSaveAreaComesBeforeTheGameFolder)
{
    // The two pictures differ in width, 2 against 3, so the sprite's size tells which folder was
    // read.
    WritePicture(game + "/pic.bmp", {"#.", ".."});
    WritePicture(save + "/pic.bmp", {"###", "..."});
    int32_t i = Sprite_AddAlpha("pic.bmp", 1, true, true, 0, 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Sprite_Data(i)->width, 3);
}
} // namespace
