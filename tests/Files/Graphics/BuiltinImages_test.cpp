/*
 * Tests the table of pictures built into the program: their number, formats and sizes, what their
 * pixels show, and that the glyph rectangles fit the glyph sheet. The fixture installs the table
 * before each test and removes it afterwards, because BuiltinImages_Get and BuiltinImages_Size
 * read shared global state. Pixel checks go from an index through BuiltinImages_Get to
 * HostImage_Load and then read frame 0. The last test stands apart from the fixture: it runs the
 * generator tool and compares what it writes with the source file in the tree.
 */
#include "Files/Graphics/Graphics.h"
#include "Host/Image/HostImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
class BuiltinImages : public testing::Test
{
protected:
    void SetUp() override
    {
        uint32_t size = 0;
        const uint8_t* table = BuiltinImages_Table(&size);
        BuiltinImages_Set(table, size);
    }
    // The damaged-table test installs a pointer into a local vector, so the global must not
    // outlive the test.
    void TearDown() override { BuiltinImages_Set(nullptr, 0); }

    // The decoded image and its alpha at (x, y).
    struct Decoded
    {
        HostImage* img;
        // Owns img. Decode returns a temporary that is built straight in the caller; copying a
        // Decoded would free the image twice.
        ~Decoded() { HostImage_Free(img); }
        uint32_t Alpha(int32_t x, int32_t y) const
        {
            // Alpha is the top byte and rows have no padding: (32, 32) in a 64-wide image is index
            // 32 * 64 + 32 = 2080.
            return HostImage_Frame(img, 0)[y * HostImage_Width(img) + x] >> 24;
        }
    };
    static Decoded Decode(int32_t image)
    {
        uint32_t size = 0;
        const uint8_t* bytes = BuiltinImages_Get(image, &size);
        return Decoded{bytes ? HostImage_Load(bytes, static_cast<int32_t>(size)) : nullptr};
    }
};

TEST_F(BuiltinImages, SeventeenImagesOfTheirKindsAndSizes)
{
    struct Case
    {
        int32_t first, last;
        const char* magic;
        uint32_t bytes; // 0: any
        int32_t width, height;
    };
    // A DDS header with its magic takes 128 bytes and DXT5 one byte a pixel: 64 * 64 + 128 = 4224
    // and 256 * 128 + 128 = 32896.
    const Case cases[] = {
        {0, 14, "DDS ", 4224, 64, 64},
        {15, 15, "DDS ", 32896, 256, 128},
        {16, 16, "\x89PNG", 0, 512, 384},
    };
    for (const Case& c : cases)
        for (int32_t i = c.first; i <= c.last; ++i)
        {
            uint32_t size = 0;
            const uint8_t* bytes = BuiltinImages_Get(i, &size);
            ASSERT_NE(bytes, nullptr) << i;
            EXPECT_EQ(BuiltinImages_Size(i), size);
            EXPECT_EQ(std::memcmp(bytes, c.magic, 4), 0) << i;
            if (c.bytes)
            {
                EXPECT_EQ(size, c.bytes) << i;
            }
            if (i < 16)
            {
                // The four-character code of a DDS file: 4 bytes of magic, then 80 bytes into the
                // header.
                EXPECT_EQ(std::memcmp(bytes + 84, "DXT5", 4), 0) << i;
            }
            Decoded d = Decode(i);
            ASSERT_NE(d.img, nullptr) << i;
            EXPECT_EQ(HostImage_Width(d.img), c.width) << i;
            EXPECT_EQ(HostImage_Height(d.img), c.height) << i;
        }
    EXPECT_EQ(BuiltinImages_Get(17), nullptr);
    EXPECT_EQ(BuiltinImages_Get(-1), nullptr);
    EXPECT_EQ(BuiltinImages_Size(17), 0u);
    // The splash picture is 8-bit RGB: colour type 2 in its header.
    const uint8_t* splash = BuiltinImages_Get(16);
    // A PNG has 8 signature bytes, 8 for the length and type of IHDR, then 4 each for width and
    // height, which puts the bit depth at 24.
    EXPECT_EQ(splash[24], 8);
    EXPECT_EQ(splash[25], 2);
}

TEST_F(BuiltinImages, ParticleShapesCarryTheirShapeInAlpha)
{
    std::array<uint32_t, 15> centre{}, corner{}, nearCorner{};
    for (int32_t i = 0; i <= 14; ++i)
    {
        Decoded d = Decode(i);
        ASSERT_NE(d.img, nullptr);
        // Counts pixels with some alpha, not just fully opaque ones.
        uint32_t opaque = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) opaque += d.Alpha(x, y) > 0;
        EXPECT_EQ(opaque == 0, i == 0) << "only image 0 is empty: " << i;
        centre[i] = d.Alpha(32, 32);
        corner[i] = d.Alpha(0, 0);
        nearCorner[i] = d.Alpha(3, 3);
        EXPECT_EQ(HostImage_Frame(d.img, 0)[32 * 64 + 32] & 0x00FFFFFFu, 0x00FFFFFFu)
            << "white, tinted when drawn";
    }
    EXPECT_EQ(centre[2], 255u) << "the disk is solid";
    EXPECT_EQ(corner[2], 0u);
    // The point (3, 3) tells the square from the disk: the first covers it, the second does not.
    EXPECT_EQ(nearCorner[3], 255u) << "the square reaches its corners";
    EXPECT_EQ(nearCorner[2], 0u);
    EXPECT_EQ(centre[6], 0u) << "the circle is hollow";
}

TEST_F(BuiltinImages, TheGlyphSheetMatchesTheGlyphTable)
{
    auto glyph = [](int32_t ch)
    {
        // Four bytes a character from the space on: x, y, width, height. 'A' is 65, so its entry
        // starts at (65 - 32) * 4 = 132.
        const uint8_t* g = kBuiltinGlyphTable + (ch - 32) * 4;
        return std::array<int32_t, 4>{g[0], g[1], g[2], g[3]};
    };
    EXPECT_EQ(glyph(' '), (std::array<int32_t, 4>{255, 0, 7, 12}));
    EXPECT_EQ(glyph('!'), (std::array<int32_t, 4>{7, 0, 7, 12}));
    EXPECT_EQ(glyph('0'), (std::array<int32_t, 4>{0, 13, 11, 12}));
    EXPECT_EQ(glyph('A'), (std::array<int32_t, 4>{14, 26, 11, 12}));
    EXPECT_EQ(glyph('a'), (std::array<int32_t, 4>{11, 53, 9, 12}));
    EXPECT_EQ(glyph('i'), (std::array<int32_t, 4>{98, 53, 5, 12}));
    EXPECT_EQ(glyph(128), (std::array<int32_t, 4>{13, 81, 11, 12}));
    const int32_t rows[] = {0, 13, 26, 39, 53, 65, 81};

    Decoded sheet = Decode(15);
    ASSERT_NE(sheet.img, nullptr);
    for (int32_t ch = 33; ch <= 136; ++ch)
    {
        std::array<int32_t, 4> g = glyph(ch);
        EXPECT_NE(std::find(std::begin(rows), std::end(rows), g[1]), std::end(rows)) << ch;
        EXPECT_LE(g[0] + g[2], 256) << ch;
        uint32_t ink = 0;
        for (int32_t y = g[1]; y < g[1] + g[3]; ++y)
            for (int32_t x = g[0]; x < g[0] + g[2]; ++x) ink += sheet.Alpha(x, y) > 0;
        EXPECT_GT(ink, 0u) << "character " << ch << " is drawn in its cell";
    }
    // The space's cell runs from x 255 to 261, past the 256-wide sheet, so column 255 is all there
    // is to look at and the loop above starts at 33.
    for (int32_t y = 0; y < 12; ++y) EXPECT_EQ(sheet.Alpha(255, y), 0u) << "the space is blank";
}

TEST_F(BuiltinImages, ADamagedTableGivesNoImage)
{
    // Count 2: one image inside, one whose bytes lie outside the table.
    std::vector<uint8_t> table(4 + 2 * 8 + 4, 0);
    // The table is 24 bytes: a count, then two words per image, then 4 bytes of data. 4 + 20 ends
    // exactly at 24, while 100 + 20 = 120 lies past it.
    const uint32_t words[5] = {2, 4, 20, 100, 20};
    std::memcpy(table.data(), words, sizeof words);
    BuiltinImages_Set(table.data(), static_cast<uint32_t>(table.size()));
    EXPECT_NE(BuiltinImages_Get(0), nullptr);
    EXPECT_EQ(BuiltinImages_Get(1), nullptr);
    EXPECT_EQ(BuiltinImages_Size(1), 0u);
    // A size without a table must not be enough for a lookup to read from it.
    BuiltinImages_Set(nullptr, 123);
    EXPECT_EQ(BuiltinImages_Get(0), nullptr);
}
std::string ReadText(const std::filesystem::path& p)
{
    // Binary mode keeps line ends as they are. A file that cannot be opened reads as empty, hence
    // the caller's check that fresh is not.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The committed images are what the tool draws now: changing the tool without
// writing its output again is caught here.
TEST(BuiltinImagesTool, TheCommittedTableIsTheToolsOutput)
{
    std::filesystem::path tool =
        std::filesystem::path(VL_BINARY_PATH).parent_path() / "tools" / "vl_builtin_images";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "the tool is not built";
    // The process id keeps test runs at the same time from writing the same file.
    std::filesystem::path out = std::filesystem::temp_directory_path() /
                                ("vl_builtin_images_test_" + std::to_string(getpid()) + ".cpp");
    std::string command = "'" + tool.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string fresh = ReadText(out);
    std::filesystem::remove(out);
    EXPECT_FALSE(fresh.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files.
    EXPECT_TRUE(fresh == ReadText(std::filesystem::path(VL_SOURCE_DIR) /
                                  "src/Files/Graphics/Graphics_BuiltinImages.cpp"))
        << "run " << tool << " src/Files/Graphics/Graphics_BuiltinImages.cpp";
}
} // namespace
