// Fonts and text layout without a device: the built-in font's glyph table,
// reading FONT chunks (and refusing damaged ones), the font list, and how texts
// split into lines, wrap, measure and align.
#include "Files/Font/Font.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;

namespace
{
// One glyph as its record holds it: five unsigned 16-bit values, then two signed ones, 14 bytes in
// all. The offset is signed because a glyph may start left of the pen, such as the -1 given to 'A'
// in one test.
struct GlyphDesc
{
    uint16_t character, x, y, width, height;
    int16_t shift, offset;
};

// Ways of damaging the one font of a FONT chunk.
struct FontDesc
{
    // The defaults describe a chunk that loads, so a test names just the field it bends. The tests
    // fill this with designated initialisers, which need the struct to stay an aggregate and the
    // fields to be named in the order declared here.
    std::vector<GlyphDesc> glyphs;
    // The low 16 bits come back as the first character, the next byte as the charset and the top
    // byte as the antialias setting plus one. A plain 32 leaves the two upper bytes zero.
    uint32_t packedFirst = 32;
    bool emptyFirstIndex = false; // a 0 entry before the font
    // Changes the count alone: the offsets and records written still follow glyphs.
    std::optional<int32_t> glyphCountOverride =
        std::nullopt; // a count that disagrees with the offsets written
    // Optional rather than zero for "unset", because an offset of 0 is itself one of the damaged
    // values tested.
    std::optional<uint32_t> glyphOffsetOverride = std::nullopt; // the first glyph's offset
    bool noPageItem = false;                                    // page item offset 0
    uint32_t faceOffsetOverride = 0;                            // the face name's offset, when non-zero
    bool characterTable = true;                                 // the 512 bytes at the chunk's end
    std::vector<std::string> names = {"fnt_test"};              // one font of these glyphs per name
};

// Every letter, digit and the space advance 10 and are 12 high.
std::vector<GlyphDesc> EvenGlyphs()
{
    // The characters run upwards from 32 to 126, 95 glyphs, since a chunk whose glyphs are out of
    // order is refused. The x positions repeat after twenty glyphs to stay within the 200-wide
    // page item; 'A' gets 33 * 10 % 200 = 130. Measuring uses the advance, so shared positions do
    // no harm.
    std::vector<GlyphDesc> g;
    for (uint16_t c = 32; c < 127; ++c) g.push_back({c, uint16_t((c - 32) * 10 % 200), 0, 10, 12, 10, 0});
    return g;
}

// Builds a whole game file with a header and one FONT chunk: the table of fonts, each with its
// glyph offsets, glyph records and page item, then the character table.
std::vector<uint8_t> FontFile(const FontDesc& d)
{
    GameFileBuilder b;
    b.Header({});
    b.Chunk("FONT",
            [&](ChunkWriter& w)
            {
                auto entry = [&](ChunkWriter& e, const std::string& name)
                {
                    // This code runs once per name, so the labels must be unique or the offsets of
                    // one font would clash with those of another.
                    std::string item = e.UniqueLabel("item");
                    std::vector<std::string> labels;
                    for (size_t i = 0; i < d.glyphs.size(); ++i) labels.push_back(e.UniqueLabel("glyph"));
                    e.String(name);
                    if (d.faceOffsetOverride)
                        e.U32(d.faceOffsetOverride);
                    else
                        e.String("Face");
                    // Size 14, bold on, italic off, then the packed first character and the last
                    // character, 126.
                    e.I32(14).I32(1).I32(0).U32(d.packedFirst).I32(126);
                    if (d.noPageItem)
                        e.U32(0);
                    else
                        e.Offset(item);
                    e.F32(2.0f).F32(1.5f);
                    e.I32(d.glyphCountOverride.value_or(int32_t(d.glyphs.size())));
                    // Just the first offset can be replaced. The record it should lead to is still
                    // written below, so the file differs from a good one in the pointer alone.
                    for (size_t i = 0; i < d.glyphs.size(); ++i)
                        if (i == 0 && d.glyphOffsetOverride)
                            e.U32(*d.glyphOffsetOverride);
                        else
                            e.Offset(labels[i]);
                    for (size_t i = 0; i < d.glyphs.size(); ++i)
                    {
                        const GlyphDesc& g = d.glyphs[i];
                        e.Label(labels[i]).U16(g.character).U16(g.x).U16(g.y).U16(g.width).U16(g.height);
                        e.I16(g.shift).I16(g.offset);
                    }
                    // The third and fourth values come back as the font's area, 200 by 24. The
                    // item is written even when noPageItem leaves it without a reference.
                    e.Label(item).I16(0).I16(0).I16(200).I16(24).Zeros(14);
                };
                std::vector<std::function<void(ChunkWriter&)>> entries;
                // A null entry stands for an index with no font, which moves the first real font
                // to index 1.
                if (d.emptyFirstIndex) entries.push_back(nullptr);
                // The name is copied because it changes with the loop, while entry is held by
                // reference and so must be called before this chunk writer returns.
                for (const std::string& name : d.names)
                    entries.push_back([&entry, name](ChunkWriter& e) { entry(e, name); });
                w.Table(entries);
                // Has to follow the font table, as the loader expects these 256 values at the end
                // of the chunk. Value i is 0x100 + i, so a test can tell the first from the last.
                if (d.characterTable)
                    for (int i = 0; i < 256; ++i) w.U16(uint16_t(0x100 + i));
            });
    return b.Build();
}

// Hands the loader a reader over the whole file with the chunk's place in it, and returns the
// loader's verdict. The chunk lookup uses EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
bool LoadFontChunk(const std::vector<uint8_t>& bytes)
{
    uint32_t off = 0, len = 0;
    EXPECT_TRUE(GameFileBuilder::FindChunk(bytes, "FONT", &off, &len));
    return Font_Load(ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size())), off, len);
}

// The font list, current font and alignment are global, so each test must leave them as it found
// them for the next.
class FontTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Goes back to the built-in font before the list is emptied, so the current font never
        // names a deleted one.
        GR_Text_Set_Font(-1);
        GR_Text_Set_Halign(0);
        GR_Text_Set_Valign(0);
        Font_DeleteAll();
    }
    // The even font of EvenGlyphs as font 0 and the current font.
    void UseEvenFont()
    {
        // Kept in the fixture, so the bytes last until TearDown has deleted the fonts read from
        // them.
        m_File = FontFile({.glyphs = EvenGlyphs()});
        ASSERT_TRUE(LoadFontChunk(m_File));
        GR_Text_Set_Font(0);
        // An index naming no font would quietly select the built-in one, and the sizes expected
        // later would then be wrong for a reason hard to see.
        ASSERT_EQ(GR_Text_Get_Font(), 0);
    }
    std::vector<uint8_t> m_File;
};

TEST_F(FontTest, TheBuiltInFontHasItsGlyphTableAndMetrics)
{
    CFontVL* f = GR_Text_DefaultFont();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->faceName, "debug");
    EXPECT_EQ(f->size, 10);
    EXPECT_EQ(f->first, 32);
    EXPECT_EQ(f->last, 128);
    // Both ends count: 128 - 32 + 1 = 97.
    EXPECT_EQ(f->glyphs.size(), 97u);
    EXPECT_EQ(f->GetMaxHeight(), 12);
    EXPECT_EQ(f->areaWidth, 256);
    EXPECT_EQ(f->areaHeight, 128);
    struct Row
    {
        uint32_t character;
        int x, y, w, h;
    };
    for (Row r : {Row{32, 255, 0, 7, 12}, Row{65, 14, 26, 11, 12}, Row{128, 13, 81, 11, 12}})
    {
        const FontGlyph* g = f->FindGlyph(r.character);
        ASSERT_TRUE(g) << r.character;
        EXPECT_EQ(g->x, r.x) << r.character;
        EXPECT_EQ(g->y, r.y) << r.character;
        EXPECT_EQ(g->width, r.w) << r.character;
        EXPECT_EQ(g->height, r.h) << r.character;
        EXPECT_EQ(g->shift, r.w) << r.character;
        EXPECT_EQ(g->offset, 0) << r.character;
    }
    for (const FontGlyph& g : f->glyphs)
    {
        EXPECT_EQ(g.height, 12) << g.character;
        EXPECT_TRUE(g.y == 0 || g.y == 13 || g.y == 26 || g.y == 39 || g.y == 53 || g.y == 65 || g.y == 81)
            << g.character << " at row " << g.y;
        // The space's rectangle runs past the sheet's edge; it is blank either way.
        if (g.character != 32)
        {
            EXPECT_LE(g.x + g.width, 256) << g.character;
        }
    }
    // Outside 32..128 there is no glyph; measuring falls back to the first glyph's advance.
    EXPECT_EQ(f->FindGlyph(31), nullptr);
    EXPECT_EQ(f->FindGlyph(129), nullptr);
    const uint16_t text[] = {'A', 200, 0};
    // 'A' advances 11; 200 has no glyph and takes the 7 of the space, the first glyph.
    EXPECT_EQ(f->TextWidth(text), 11 + 7);
    EXPECT_EQ(f->TextWidth(nullptr), 0);
    // An index naming no font selects the built-in one.
    GR_Text_Set_Font(7);
    EXPECT_EQ(GR_Text_Get_Font(), -1);
    EXPECT_EQ(GR_Text_Font(), f);
}

TEST_F(FontTest, AFontChunkFillsTheListWithItsFontsGlyphsAndNames)
{
    FontDesc d{.glyphs = {{32, 0, 0, 4, 12, 5, 0}, {65, 10, 0, 9, 14, 10, -1}, {66, 20, 2, 8, 13, 9, 1}},
               .packedFirst = 32u | 3u << 16 | 5u << 24,
               .emptyFirstIndex = true};
    m_File = FontFile(d);
    ASSERT_TRUE(LoadFontChunk(m_File));
    // The empty index counts too, so one font after it gives 2.
    ASSERT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_STREQ(Font_Name(0), "<undefined>");
    EXPECT_STREQ(Font_Name(5), "<undefined>");
    EXPECT_EQ(Font_Data(0), nullptr);
    EXPECT_EQ(Font_Find("fnt_test"), 1);
    EXPECT_EQ(Font_Find("nope"), -1);
    CFontVL* f = Font_Data(1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->faceName, "Face");
    EXPECT_EQ(f->size, 14);
    EXPECT_TRUE(f->bold);
    EXPECT_FALSE(f->italic);
    EXPECT_EQ(f->first, 32);
    EXPECT_EQ(f->charset, 3);
    // The top byte of packedFirst was 5; the loader takes one off.
    EXPECT_EQ(f->antialias, 4);
    EXPECT_EQ(f->last, 126);
    EXPECT_EQ(f->areaWidth, 200);
    EXPECT_EQ(f->areaHeight, 24);
    EXPECT_FLOAT_EQ(f->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(f->scaleY, 1.5f);
    // The tallest of the heights 12, 14 and 13, not that of the first glyph.
    EXPECT_EQ(f->GetMaxHeight(), 14);
    const FontGlyph* b = f->FindGlyph('B');
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, 20);
    EXPECT_EQ(b->y, 2);
    EXPECT_EQ(b->shift, 9);
    EXPECT_EQ(b->offset, 1);
    EXPECT_EQ(f->FindGlyph('C'), nullptr);
    // A character without a glyph measures as the first glyph (the space).
    const uint16_t text[] = {'A', 'C', 'B', 0};
    EXPECT_EQ(f->TextWidth(text), 10 + 5 + 9);
    ASSERT_TRUE(Font_CharacterTable());
    EXPECT_EQ(Font_CharacterTable()[0], 0x100);
    EXPECT_EQ(Font_CharacterTable()[255], 0x1FF);
    // Fonts made at run time are appended and named by their index; deleting empties the index.
    int32_t added = Font_Add("Other", 9, false, true, -4, 300);
    EXPECT_EQ(added, 2);
    EXPECT_STREQ(Font_Name(added), "__newfont2");
    // The range asked for was -4 to 300; both ends are clamped to 0..255.
    EXPECT_EQ(Font_Data(added)->first, 0);
    EXPECT_EQ(Font_Data(added)->last, 255);
    EXPECT_TRUE(Font_Data(added)->glyphs.empty());
    EXPECT_TRUE(Font_Delete(1));
    // The index is already empty, so a second delete reports failure.
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_EQ(Font_Find("fnt_test"), -1);
}

// A name held by several fonts finds the lowest that exists, as a walk from
// index 0 would, through deletes, replacements and run-time additions.
TEST_F(FontTest, ARepeatedNameFindsTheLowestFontThatExists)
{
    // Index 0 to 4 in order: "a" sits at 0, 2 and 4, and the chunk itself uses a name of the
    // run-time form at 3.
    m_File = FontFile({.glyphs = EvenGlyphs(), .names = {"a", "b", "a", "__newfont4", "a"}});
    ASSERT_TRUE(LoadFontChunk(m_File));
    EXPECT_EQ(Font_Find("a"), 0);
    EXPECT_EQ(Font_Find("b"), 1);
    EXPECT_EQ(Font_Find(nullptr), -1);
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_EQ(Font_Find("a"), 2);
    EXPECT_TRUE(Font_Replace(2, "Other", 9, false, false, 32, 127));
    EXPECT_EQ(Font_Find("a"), 2) << "a replaced font keeps its name";
    EXPECT_TRUE(Font_Replace(0, "Other", 9, false, false, 32, 127));
    EXPECT_STREQ(Font_Name(0), "__newfont0") << "a deleted index brought back is named again";
    EXPECT_EQ(Font_Find("__newfont0"), 0);
    EXPECT_EQ(Font_Find("a"), 2);
    // Deleted indices are not reused: the new font goes after the chunk's five and is named for
    // index 5.
    EXPECT_EQ(Font_Add("Other", 9, false, false, 32, 127), 5);
    EXPECT_EQ(Font_Find("__newfont5"), 5);
    EXPECT_EQ(Font_Find("__newfont4"), 3) << "the game's own font of that name comes first";
    EXPECT_TRUE(Font_Delete(3));
    // Font 4 is called "a" in the chunk, so font 3 was the sole holder of this name.
    EXPECT_EQ(Font_Find("__newfont4"), -1);
    EXPECT_TRUE(Font_Delete(2));
    EXPECT_TRUE(Font_Delete(4));
    // Index 0 exists again but under its new name, so with 2 and 4 deleted no "a" is left.
    EXPECT_EQ(Font_Find("a"), -1);
    // A new chunk replaces every name.
    m_File = FontFile({.glyphs = EvenGlyphs(), .names = {"c"}});
    ASSERT_TRUE(LoadFontChunk(m_File));
    EXPECT_EQ(Font_Find("c"), 0);
    EXPECT_EQ(Font_Find("b"), -1);
    EXPECT_EQ(Font_Find("__newfont0"), -1);
}

TEST_F(FontTest, ADamagedFontChunkIsRefused)
{
    std::vector<GlyphDesc> two = {{32, 0, 0, 4, 12, 5, 0}, {65, 10, 0, 9, 12, 10, 0}};
    struct Case
    {
        const char* what;
        FontDesc desc;
    };
    // Each case bends one thing in an otherwise good chunk. The huge count is chosen so that
    // 0x3FFFFFFF offsets of four bytes come to 0xFFFFFFFC, which still fits 32 bits but not the
    // file.
    const Case cases[] = {
        {"glyphs out of order", {.glyphs = {two[1], two[0]}}},
        {"a repeated character", {.glyphs = {two[0], two[0]}}},
        {"a glyph outside the file", {.glyphs = two, .glyphOffsetOverride = 0xFFFFFF00u}},
        {"a glyph offset of 0", {.glyphs = two, .glyphOffsetOverride = 0}},
        {"a glyph count past the file", {.glyphs = two, .glyphCountOverride = 0x3FFFFFFF}},
        {"a negative glyph count", {.glyphs = two, .glyphCountOverride = -1}},
        {"no page item", {.glyphs = two, .noPageItem = true}},
        {"a face name outside the file", {.glyphs = two, .faceOffsetOverride = 0x7FFFFFF0u}},
        {"no character table", {.glyphs = two, .characterTable = false}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = FontFile(c.desc);
        EXPECT_FALSE(LoadFontChunk(bytes)) << c.what;
        // A refused load must leave no partly read font in the list.
        EXPECT_EQ(Font_Count(), 0) << c.what;
    }
    // Through the game file's chunk pass the load fails with a console line.
    FontDesc bad{.glyphs = {two[1], two[0]}};
    std::vector<uint8_t> bytes = FontFile(bad);
    // Must exist before the chunks are processed, since the line is printed during that call.
    ConsoleCapture con;
    EXPECT_FALSE(ProcessChunks(ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    EXPECT_TRUE(con.Has("Bad game file: the FONT chunk is damaged\n")) << con.Text();
    Game_Reset();
}

TEST_F(FontTest, EveryTruncatedFontChunkIsReadInBoundsOrRefused)
{
    std::vector<uint8_t> bytes = FontFile({.glyphs = EvenGlyphs()});
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "FONT", &off, &len));
    for (uint32_t cut = off; cut < off + len; ++cut)
    {
        // Copied to exactly the cut size, so a read past the cut is also a read past the vector's
        // end, which a memory checker can catch.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        bool ok = Font_Load(ByteReader(part.data(), cut), off, cut - off);
        // A cut chunk may load or be refused, but a single font that did load must have all 95
        // glyphs. The count is tested first so that Font_Data(0) is not followed when the list is
        // empty.
        EXPECT_FALSE(ok && Font_Count() == 1 && Font_Data(0)->glyphs.size() != EvenGlyphs().size()) << cut;
    }
}

// Turns the split lines into plain strings that gtest can compare and print; characters from 128
// up become '?'.
std::vector<std::string> Lines(const char* text, int32_t width)
{
    std::vector<std::string> out;
    for (const std::u16string& l : GR_Text_Split_Lines(text, width))
    {
        std::string s;
        for (char16_t c : l) s += c < 128 ? char(c) : '?';
        out.push_back(s);
    }
    return out;
}

TEST_F(FontTest, TextsSplitAtHashesAndLineBreaksAndWrapAtSpaces)
{
    UseEvenFont();
    using L = std::vector<std::string>;
    struct Case
    {
        const char* text;
        int32_t width;
        L lines;
    };
    // With 10 per character, "abc def" at 50 fits up to "abc d" and goes back to the space to
    // break. At 45 "abc   def" fits four characters; one space is dropped at the break and two
    // lead the next line. A closing '#' ends its line without starting another, and an escaped one
    // is kept as text. Without wrapping, "\r" and "\n" each break, hence the empty line in
    // "A\r\nB".
    const Case cases[] = {
        {"ab#cd", -1, L{"ab", "cd"}},
        {"a\\#b", -1, L{"a#b"}},
        {"#", -1, L{""}},
        {"ab#", -1, L{"ab"}},
        {"A\r\nB", -1, L{"A", "", "B"}},
        {"", -1, L{}},
        {"abc def", 50, L{"abc", "def"}},         // the space at the break belongs to neither
        {"abc def", 70, L{"abc def"}},            // an exact fit is kept
        {"abc   def", 45, L{"abc", "  def"}},     // the break falls inside the spaces
        {"abcdefgh ij", 30, L{"abcdefgh", "ij"}}, // a word wider than the width stays whole
        {"abc", 5, L{}},                          // not even the first character fits
        {"abc", 0, L{}},
        {"ab#cd ef", 40, L{"ab", "cd", "ef"}},
        {"a\nb", 100, L{"a\nb"}}, // wrapping breaks only at carriage returns
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.width), c.lines) << '"' << c.text << "\" at " << c.width;
    EXPECT_TRUE(GR_Text_Split_Lines(nullptr, -1).empty());
}

TEST_F(FontTest, TextsMeasureByTheirWidestLineAndTheirLineCount)
{
    UseEvenFont();
    struct Case
    {
        const char* text;
        int32_t separation, width;
        int32_t wide, high;
    };
    // Height is the separation for each line but the last, plus the tallest glyph: "a#b#c" at 15
    // gives 2 * 15 + 12 = 42. A separation of -1 uses the glyph height, so two lines give 24.
    // Empty and null texts measure 1 by 1, not 0.
    const Case cases[] = {
        {"", -1, -1, 1, 1},          {nullptr, -1, -1, 1, 1},    {"ab", -1, -1, 20, 12},
        {"a#b", -1, -1, 10, 24},     {"ab#cde", -1, -1, 30, 24}, {"a#b#c", 15, -1, 10, 42},
        {"abc def", -1, 50, 30, 24}, {"a\\#b", -1, -1, 30, 12},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GR_Text_Width(c.text, c.width), c.wide) << (c.text ? c.text : "null");
        EXPECT_EQ(GR_Text_Height(c.text, c.separation, c.width), c.high) << (c.text ? c.text : "null");
    }
    // The built-in font: tallest glyph 12, so two lines with the default separation are 24 high.
    GR_Text_Set_Font(-1);
    EXPECT_EQ(GR_Text_Height("ab#cd", -1, -1), 24);
    EXPECT_EQ(GR_Text_Width("A", -1), 11);
}

TEST_F(FontTest, AlignmentSettingsKeepOnlyTheirThreeValues)
{
    // The order matters: 3 comes straight after 2, which shows that a value out of range resets
    // the setting to 0 instead of leaving the old one.
    for (int32_t v : {-1, 0, 1, 2, 3})
    {
        GR_Text_Set_Halign(v);
        GR_Text_Set_Valign(v);
        int32_t want = (v == 1 || v == 2) ? v : 0;
        EXPECT_EQ(GR_Text_Get_Halign(), want) << v;
        EXPECT_EQ(GR_Text_Get_Valign(), want) << v;
    }
}

// ---- sprite fonts ----
struct SpriteDraw
{
    int32_t frame;
    double x, y;
    bool general;
};
// Shared because the hooks capture nothing and have no other place to record. Clear it before each
// draw that is checked.
std::vector<SpriteDraw> g_SpriteDraws;

// Sprite 7: three frames 4 wide and 6 high whose drawn columns are [1, 3), [0, 4) and [0, 2).
FontSpriteHooks FakeSpriteHooks()
{
    FontSpriteHooks h;
    h.info = [](int32_t sprite, int32_t* frames, int32_t* width, int32_t* height)
    {
        // Any other sprite is reported as missing, with the outputs left untouched.
        if (sprite != 7) return false;
        *frames = 3, *width = 4, *height = 6;
        return true;
    };
    h.frameSpan = [](int32_t, int32_t frame, int32_t* left, int32_t* right)
    {
        // The right column is exclusive. The frame is used as an index unchecked, so it must be 0
        // to 2.
        const int32_t spans[3][2] = {{1, 3}, {0, 4}, {0, 2}};
        *left = spans[frame][0], *right = spans[frame][1];
    };
    h.drawExt = [](int32_t, int32_t frame, double x, double y, double, double, double, uint32_t, double) {
        g_SpriteDraws.push_back({frame, x, y, false});
    };
    h.drawGeneral = [](int32_t, int32_t frame, double x, double y, double, double, double, uint32_t, uint32_t,
                       uint32_t, uint32_t, double) {
        g_SpriteDraws.push_back({frame, x, y, true});
    };
    return h;
}

TEST_F(FontTest, SpriteFontsDrawEachCharacterAsItsFrame)
{
    // The hooks must be in place before the font is added, because its glyphs are made from what
    // they report about the sprite.
    Font_SetSpriteHooks(FakeSpriteHooks());
    int32_t f = Font_AddSpriteExt(7, "AB", true, 1);
    // This pointer is used again after another font is added below, so adding to the list must not
    // move existing fonts.
    const CFontVL* font = Font_Data(f);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->glyphs.size(), 3u) << "A, B and the space added after them";
    const uint16_t text[] = {'A', ' ', 'B', 'A', '?', 0};
    // From pen 10, 'A' draws at 9 because its first drawn column is 1, then moves the pen to 13.
    // The space moves it to 16, where 'B' draws and moves it to 21, and the last 'A' lands at 20.
    // Turned by 90 degrees the same steps are taken off y, so the -1 offset becomes 20 + 1 = 21.
    struct Case
    {
        const char* what;
        double angle;
        bool colours;
        std::vector<SpriteDraw> draws;
    } cases[] = {
        // A: offset -1, shift 1 + 2; the space moves 1 + 2; B: shift 1 + 4; "?" has no glyph.
        {"plain", 0, false, {{0, 9, 20, false}, {1, 16, 20, false}, {0, 20, 20, false}}},
        {"corner colours", 0, true, {{0, 9, 20, true}, {1, 16, 20, true}, {0, 20, 20, true}}},
        // At 90 degrees the baseline runs up the screen, the space included.
        {"turned", 90, false, {{0, 10, 21, false}, {1, 10, 14, false}, {0, 10, 10, false}}},
    };
    for (const Case& c : cases)
    {
        g_SpriteDraws.clear();
        if (c.colours)
            font->DrawTextTransformedColor(10, 20, text, 1, 1, c.angle, 1, 2, 3, 4, 1);
        else
            font->DrawTextTransformed(10, 20, text, 1, 1, c.angle, 0xFFFFFF, 1);
        ASSERT_EQ(g_SpriteDraws.size(), c.draws.size()) << c.what;
        for (size_t i = 0; i < c.draws.size(); ++i)
        {
            EXPECT_EQ(g_SpriteDraws[i].frame, c.draws[i].frame) << c.what << " " << i;
            // Compared with a tolerance because the turned positions go through sine and cosine.
            EXPECT_NEAR(g_SpriteDraws[i].x, c.draws[i].x, 1e-4) << c.what << " " << i;
            EXPECT_NEAR(g_SpriteDraws[i].y, c.draws[i].y, 1e-4) << c.what << " " << i;
            EXPECT_EQ(g_SpriteDraws[i].general, c.draws[i].general) << c.what << " " << i;
        }
    }
    // A sprite that does not exist gives an empty font that draws nothing.
    int32_t none = Font_AddSpriteExt(8, "AB", true, 1);
    // The font still gets an index and can be looked up; it just has no glyphs and no sprite.
    EXPECT_TRUE(Font_Data(none)->glyphs.empty());
    EXPECT_EQ(Font_Data(none)->sprite, -1);
    // TearDown does not reset the hooks, so this also keeps the fake sprite out of later tests.
    Font_SetSpriteHooks(FontSpriteHooks());
    g_SpriteDraws.clear();
    font->DrawTextTransformed(10, 20, text, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_TRUE(g_SpriteDraws.empty()) << "without the sprites nothing is drawn";
}
} // namespace
