/*
 * Builds small bitmaps from character rows, numbered pixels or hand-made streams, puts them
 * through one operation and compares the resulting pixels with values worked out by hand. Pixels
 * are held as 0xAARRGGBB, while colours passed to constructors are 0x00BBGGRR. Helpers make the
 * inputs: some go through a platform bitmap to reach the transparency and smoothing steps, others
 * through a stream to reach the loader. Refused input shows as a bitmap whose valid flag is false,
 * or as one left unchanged, so the tests look at the flag or the old pixels and not for an
 * exception.
 */
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Support/Support_Stream.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{
using Rect = std::unique_ptr<CBitmapRect, void (*)(void*)>;

// A bitmap from rows of characters: '.' transparent black, 'M' opaque magenta,
// 'r', 'g', 'b', 'w' opaque red, green, blue, white.
CBitmap32 FromRows(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so there must be at least one row and all rows must be
    // equally long. The fill is opaque black, which is why '.' has to write its 0 too.
    CBitmap32 b(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 0);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
        {
            uint32_t p = 0;
            switch (rows[y][x])
            {
                case 'M':
                    p = 0xFFFF00FFu;
                    break;
                case 'r':
                    p = 0xFFFF0000u;
                    break;
                case 'g':
                    p = 0xFF00FF00u;
                    break;
                case 'b':
                    p = 0xFF0000FFu;
                    break;
                case 'w':
                    p = 0xFFFFFFFFu;
                    break;
                default:
                    break;
            }
            b.pixels[y * rows[y].size() + x] = p;
        }
    return b;
}

// Opaque pixels numbered row * 16 + column, so the low byte tells where a pixel came from: column
// 2 of row 1 is 0x12. The numbers stay distinct up to 16 x 16.
CBitmap32 Checker(int32_t w, int32_t h)
{
    CBitmap32 b(w, h, 0);
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) b.pixels[j * w + i] = 0xFF000000u | static_cast<uint32_t>(j * 16 + i);
    return b;
}

// A copy of the pixels, which stays comparable after the bitmap changes; the size is widened
// before the multiplication.
std::vector<uint32_t> All(const CBitmap32& b)
{
    return std::vector<uint32_t>(b.pixels, b.pixels + static_cast<size_t>(b.width) * b.height);
}

// The bitmap made from a platform bitmap of the pixels with the transparent flag.
CBitmap32 Loaded(const CBitmap32& src, bool smooth)
{
    // The platform bitmap is freed on return, so the result must hold pixels of its own.
    std::unique_ptr<TBitmap> t(src.ToTBitmap32());
    return CBitmap32(t.get(), true, smooth, 1);
}

TEST(Bitmap32, SolidFillsAndCopies)
{
    CBitmap32 b(3, 2, 0x0000FF); // red as 0x00BBGGRR
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(b.byteLength, 24);
    EXPECT_EQ(All(b), std::vector<uint32_t>(6, 0xFFFF0000u));
    // Sizes below 1 are raised to 1 and do not make the bitmap invalid.
    CBitmap32 tiny(0, -5, 0xFFFFFF);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
    // 100000 x 100000 is 10^10 pixels, more than 32 bits can count, so the size has to be refused
    // before it is used for an allocation.
    CBitmap32 huge(100000, 100000, 0);
    EXPECT_FALSE(huge.valid) << "larger than any picture";

    CBitmap32 copy(b);
    EXPECT_EQ(All(copy), All(b));
    EXPECT_NE(copy.pixels, b.pixels);
    CBitmap32 none;
    CBitmap32 copyOfNone(none);
    EXPECT_FALSE(copyOfNone.valid);
    EXPECT_EQ(copyOfNone.pixels, nullptr);

    CBitmap32 target(1, 1, 0);
    target.Assign(&b);
    EXPECT_EQ(target.width, 3);
    EXPECT_EQ(All(target), All(b));
    // Freeing the old pixels before copying the source's would lose them here, since both are the
    // same bitmap.
    target.Assign(&target);
    EXPECT_EQ(All(target), All(b)) << "assigning itself keeps the pixels";
    target.Assign(&none);
    EXPECT_FALSE(target.valid);
    EXPECT_EQ(target.width, 0);
}

TEST(Bitmap32, CutsMustLieInsideAndHavePixels)
{
    CBitmap32 src = Checker(12, 12);
    struct Case
    {
        std::array<int32_t, 4> rect; // x, y, w, h
        bool valid;
    };
    // A cut may touch the far edge (2 + 10 = 12) but not pass it (5 + 10 = 15). In the last case x
    // + w does not fit in 32 bits: a sum that wrapped to a negative number would seem to lie
    // inside.
    const Case cases[] = {
        {{2, 2, 10, 10}, true},         {{5, 5, 10, 10}, false}, {{0, 0, 12, 12}, true},
        {{0, 0, 13, 1}, false},         {{-1, 0, 2, 2}, false},  {{0, -1, 2, 2}, false},
        {{0, 0, 0, 1}, false},          {{0, 0, 1, -1}, false},  {{11, 11, 1, 1}, true},
        {{2147483647, 0, 1, 1}, false},
    };
    for (const Case& c : cases)
    {
        CBitmap32 part(src, c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        EXPECT_EQ(part.valid, c.valid)
            << c.rect[0] << "," << c.rect[1] << " " << c.rect[2] << "x" << c.rect[3];
    }
    CBitmap32 part(src, 2, 1, 3, 2);
    EXPECT_EQ(All(part), (std::vector<uint32_t>{0xFF000012u, 0xFF000013u, 0xFF000014u, 0xFF000022u,
                                                0xFF000023u, 0xFF000024u}));
    CBitmap32 none;
    EXPECT_FALSE(CBitmap32(none, 0, 0, 1, 1).valid);
}

TEST(Bitmap32, GradientsBlendInDoublePrecisionRoundingTiesToEven)
{
    struct Case
    {
        int32_t w, h, kind;
        std::vector<uint32_t> grey; // grey level of each pixel, rows from the top
    };
    // The blend factor is position / size, so four columns give 0, 1/4, 1/2 and 3/4 and the second
    // colour is never reached: 63.75 becomes 64, 127.5 becomes 128, 191.25 becomes 191. An unknown
    // kind leaves the first colour everywhere, and sizes of 0 or -1 count as 1.
    const Case cases[] = {
        {4, 1, kGradientHorizontal, {0, 64, 128, 191}},
        {1, 4, kGradientVertical, {0, 64, 128, 191}},
        {4, 1, kGradientDoubleHorizontal, {0, 128, 128, 0}},
        {1, 4, kGradientDoubleVertical, {0, 128, 128, 0}},
        {4, 4, kGradientRectangle, {0, 0, 0, 0, 0, 128, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}},
        // Rings from the outside in, centred on (w / 2, h / 2): ring 1 (t = 1/2)
        // holds the pixels within one pixel of (2, 2).
        {4, 4, kGradientEllipse, {0, 0, 0, 0, 0, 0, 128, 0, 0, 128, 128, 0, 0, 0, 0, 0}},
        {3, 1, 7, {0, 0, 0}},
        {0, 2, kGradientHorizontal, {0, 0}},
        {2, -1, kGradientVertical, {0, 0}},
    };
    for (const Case& c : cases)
    {
        CBitmap32 g(c.w, c.h, 0x000000, 0xFFFFFF, c.kind);
        ASSERT_TRUE(g.valid);
        std::vector<uint32_t> grey;
        for (uint32_t p : All(g))
        {
            // Blending must leave the pixel opaque, and from black to white red and blue must move
            // together.
            EXPECT_EQ(p >> 24, 255u);
            EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
            grey.push_back(p & 0xFF);
        }
        EXPECT_EQ(grey, c.grey) << "kind " << c.kind << " " << c.w << "x" << c.h;
    }
    // Colours blend channel by channel, colour 1 is 0x00BBGGRR.
    CBitmap32 rb(2, 1, 0x0000FF, 0xFF0000, kGradientHorizontal);
    // Halfway, red falls from 255 to 127.5 and blue rises from 0 to 127.5; both round to 128.
    EXPECT_EQ(rb.pixels[1], 0xFF800080u);
    // The ellipse of a wide bitmap: its middle row is blended, its corners are not.
    CBitmap32 e(8, 4, 0x000000, 0xFFFFFF, kGradientEllipse);
    EXPECT_EQ(e.pixels[0], 0xFF000000u);
    // Column 4 of row 2 is the centre, (w / 2, h / 2).
    EXPECT_GT(e.pixels[2 * 8 + 4] & 0xFF, 0u);
}

// The bottom-left colour is the key: its pixels lose their alpha and take the
// colour of an opaque neighbour, left first, then right, above, below.
TEST(Bitmap32, TheTransparentColourBleedsItsNeighbours)
{
    struct Case
    {
        std::vector<std::string> rows;
        std::vector<uint32_t> expected;
    };
    // The key pixels as they end up, with alpha 0. M is what remains of a magenta key pixel
    // without an opaque neighbour, such as the middle of the bottom row in the first case; in the
    // third it is a blue key pixel that took magenta from its right.
    constexpr uint32_t R = 0x00FF0000u, G = 0x0000FF00u, B = 0x000000FFu, M = 0x00FF00FFu;
    const Case cases[] = {
        {{"rMg", "MMM"}, {0xFFFF0000u, R, 0xFF00FF00u, R, M, G}}, // left, then right; below takes above
        {{"MgM", "MbM"}, {G, 0xFF00FF00u, G, B, 0xFF0000FFu, B}}, // no left: right
        {{"MMw", "bMM"},
         {0xFFFF00FFu, 0xFFFF00FFu, 0xFFFFFFFFu, M, 0xFFFF00FFu, 0xFFFF00FFu}}, // blue is the key
    };
    for (const Case& c : cases)
    {
        CBitmap32 b = Loaded(FromRows(c.rows), false);
        EXPECT_EQ(All(b), c.expected) << c.rows[0] << "/" << c.rows[1];
    }
    // A bitmap made without the transparent flag keeps magenta opaque.
    CBitmap32 src = FromRows({"rM", "MM"});
    std::unique_ptr<TBitmap> t(src.ToTBitmap32());
    CBitmap32 plain(t.get(), false, true, 1);
    // Smoothing was asked for as well, but with no transparent pixel around it the alpha stays
    // 255.
    EXPECT_EQ(plain.pixels[3], 0xFFFF00FFu);
}

TEST(Bitmap32, SmoothingTakesAlphaForEachTransparentNeighbour)
{
    // The middle opaque pixel of the top row has three transparent pixels
    // around it in its 3 x 3 block: 255 - 3 x 32.
    CBitmap32 b = Loaded(FromRows({"MwM", "wwM", "Mww"}), true);
    EXPECT_EQ(b.pixels[1] >> 24, 159u);
    EXPECT_EQ(b.pixels[4] >> 24, 255u - 4 * 32) << "the middle has four";
    EXPECT_EQ(b.pixels[0] >> 24, 0u);
    // A pixel brought to 0 counts as transparent when the scan reaches it: the
    // one to its right then loses 32 too.
    CBitmap32 src = FromRows({"Mwww", "Mwww"});
    // 0x20 is 32, and the two key pixels on its left cost 64: the alpha must stop at 0 and not
    // wrap round.
    src.pixels[1] = 0x20FFFFFFu;
    CBitmap32 chain = Loaded(src, true);
    EXPECT_EQ(chain.pixels[1] >> 24, 0u);
    // Only the pixel just cleared counts against this one, 255 - 32 = 223. The next pixel sees a
    // neighbour of 223, which is not transparent, and keeps 255.
    EXPECT_EQ(chain.pixels[2] >> 24, 223u);
    EXPECT_EQ(chain.pixels[3] >> 24, 255u);
}

TEST(Bitmap32, BoundingBoxesOfThePixelsWithAlpha)
{
    struct Case
    {
        std::vector<std::string> rows;
        std::array<int32_t, 4> box;
    };
    // Right and bottom are inclusive. With no alpha anywhere the box comes out inverted: left and
    // top at the last column and row (7 and 3 for 8 x 4), right and bottom at 0.
    const Case cases[] = {
        {{"........", "........", "........", "........"}, {7, 3, 0, 0}},
        {{"......", "..w...", "......", "....w.", "......"}, {2, 1, 4, 3}},
        {{"w"}, {0, 0, 0, 0}},
        {{"...", "..w"}, {2, 1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        CBitmap32 b = FromRows(c.rows);
        // The box belongs to the caller and goes back through MemoryManager::Free.
        Rect r(b.GetBoundingBox(), MemoryManager::Free);
        EXPECT_EQ((std::array<int32_t, 4>{r->left, r->top, r->right, r->bottom}), c.box) << c.rows[0];
    }
    CBitmap32 none;
    // An invalid bitmap still hands out a box, which must be freed like the others.
    Rect r(none.GetBoundingBox(), MemoryManager::Free);
    EXPECT_EQ(r->left + r->top + r->right + r->bottom, 0);
}

TEST(Bitmap32, ResizeTakesTheNearestPixelAndRefusesEmptySizes)
{
    CBitmap32 row = FromRows({"rgb"});
    // Each new column x reads old column x * 3 / 6 rounded down: 0, 0, 1, 1, 2, 2.
    row.Resize(6, 1);
    EXPECT_EQ(All(row), (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u,
                                               0xFF0000FFu, 0xFF0000FFu}));
    EXPECT_EQ(row.byteLength, 24);
    CBitmap32 c = Checker(4, 2);
    // Shrinking and growing at once: columns 0 and 2 are kept, and each row appears twice.
    c.Resize(2, 4);
    EXPECT_EQ(All(c), (std::vector<uint32_t>{0xFF000000u, 0xFF000002u, 0xFF000000u, 0xFF000002u, 0xFF000010u,
                                             0xFF000012u, 0xFF000010u, 0xFF000012u}));
    // Zero, negative and oversized requests leave the bitmap as it was. {2, 4} is the size it
    // already has, so the same buffer must stay.
    for (auto size : {std::array<int32_t, 2>{0, 4}, {2, 0}, {-3, 2}, {2, 4}, {100000, 100000}})
    {
        uint32_t* before = c.pixels;
        c.Resize(size[0], size[1]);
        EXPECT_EQ(c.pixels, before) << size[0] << "x" << size[1];
        EXPECT_EQ(c.width, 2);
        EXPECT_TRUE(c.valid);
    }
}

TEST(Bitmap32, AlphaFromAnotherBitmapsGreyLevel)
{
    CBitmap32 b(2, 2, 0xFFFFFF);
    // The mask is narrower and taller than the target, so only column 0 of the two shared rows may
    // change, and its third row has nowhere to go.
    CBitmap32 mask(1, 3, 0x306090); // grey (0x90 + 0x60 + 0x30) / 3 = 0x60
    b.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(b.pixels[0], 0x60FFFFFFu);
    EXPECT_EQ(b.pixels[2], 0x60FFFFFFu);
    EXPECT_EQ(b.pixels[1], 0xFFFFFFFFu) << "outside the other's columns";
    // White has grey 255, which is above the 0x60 already stored.
    CBitmap32 bright(2, 2, 0xFFFFFF);
    b.SetAlphaFromBitmap(&bright);
    EXPECT_EQ(b.pixels[0] >> 24, 0x60u) << "the smaller alpha stays";
    b.SetAlphaFromBitmap(nullptr);
    EXPECT_EQ(b.pixels[0] >> 24, 0x60u);
}

TEST(Bitmap32, PlatformBitmapsOfTwentyFourAndThirtyTwoBits)
{
    CBitmap32 src = FromRows({"r.", "gb"});
    // A partial alpha and three different channels, so that a lost alpha or swapped channels would
    // show.
    src.pixels[1] = 0x40123456u;
    std::unique_ptr<TBitmap> t24(src.ToTBitmap24());
    std::unique_ptr<TBitmap> t32(src.ToTBitmap32());
    ASSERT_NE(t24, nullptr);
    EXPECT_EQ(t24->GetPixelFormat(), kPixelFormat24);
    // Two pixels of 3 bytes: the rows are not padded to a multiple of four.
    EXPECT_EQ(t24->stride, 6);
    EXPECT_EQ(t32->GetPixelFormat(), kPixelFormat32);
    EXPECT_EQ(All(CBitmap32(t32.get(), false, false, 1)), All(src));
    CBitmap32 back24(t24.get(), false, false, 1);
    EXPECT_EQ(back24.pixels[1], 0xFF123456u) << "24 bits drop the alpha";
    CBitmap32 none;
    EXPECT_EQ(none.ToTBitmap24(), nullptr);
    EXPECT_EQ(none.ToTBitmap32(), nullptr);
    EXPECT_FALSE(CBitmap32(nullptr, true, true).valid);
    TBitmap empty;
    EXPECT_FALSE(CBitmap32(&empty, false, false, 1).valid);
}

// A version 800 record: version, width, height, byte count, then the pixels uncompressed. The
// stream is rewound because the bitmap reads from the current position, and the caller deletes it.
CStream* Stream800(int32_t w, int32_t h, const std::vector<uint8_t>& block)
{
    auto* s = new CStream();
    s->WriteInteger(800);
    s->WriteInteger(w);
    s->WriteInteger(h);
    s->WriteInteger(static_cast<int32_t>(block.size()));
    if (!block.empty()) s->Write(block.data(), static_cast<int32_t>(block.size()));
    s->SetPosition(0);
    return s;
}

// A version 540 record: version, a flag of 1, width, height, packed byte count, then a zlib block.
// The caller deletes the stream.
CStream* Stream540(int32_t w, int32_t h, const std::vector<uint8_t>& raw, bool damage)
{
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(n);
    compress(packed.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
    // compress has set n to the bytes it really used, and the record must state that count, not
    // the upper bound.
    packed.resize(n);
    // Flipping bits in the middle keeps the stated length right, so only inflating can notice the
    // damage.
    if (damage) packed[packed.size() / 2] ^= 0x5A;
    auto* s = new CStream();
    s->WriteInteger(540);
    s->WriteInteger(1);
    s->WriteInteger(w);
    s->WriteInteger(h);
    s->WriteInteger(static_cast<int32_t>(packed.size()));
    s->Write(packed.data(), static_cast<int32_t>(packed.size()));
    s->SetPosition(0);
    return s;
}

TEST(Bitmap32, StreamFormsRoundTripAndRefuseWhatTheirBytesDoNotHold)
{
    CBitmap32 src = Checker(5, 3);
    // Alpha 0 over a colour: saving must keep the colour of a pixel that cannot be seen.
    src.pixels[4] = 0x00ABCDEFu;
    CStream saved;
    ASSERT_TRUE(src.Save(&saved));
    saved.SetPosition(0);
    vl_test::ConsoleCapture log;
    CBitmap32 back(&saved);
    ASSERT_TRUE(back.valid);
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(All(back), All(src));
    // The loader's message shows that the saved form went through decompression.
    EXPECT_TRUE(log.Has("ZDecompressStream"));

    CStream notValid;
    CBitmap32 none;
    none.Save(&notValid);
    EXPECT_EQ(notValid.GetPosition(), 8) << "version and flag only";
    notValid.SetPosition(0);
    EXPECT_FALSE(CBitmap32(&notValid).valid);

    std::vector<uint8_t> raw(2 * 2 * 4);
    // Bytes 1 to 16, read lowest byte first: the first pixel is 0x04030201 and the last
    // 0x100F0E0D.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i + 1);
    struct Case
    {
        CStream* stream;
        bool valid;
        uint32_t first, last; // pixels 0 and 3 of a valid one
        const char* what;
    };
    // The raw form accepts a short block and fills up with 0, while the packed form must inflate
    // to enough bytes: 2 x 3 needs 24 and gets 16. For -2 x -2 the product is a plausible 4 pixels
    // that the block would fill, so each side must be checked by itself.
    const Case cases[] = {
        {Stream800(2, 2, raw), true, 0x04030201u, 0x100F0E0Du, "800 with all its pixels"},
        {Stream800(2, 2, std::vector<uint8_t>(raw.begin(), raw.begin() + 6)), true, 0x04030201u, 0,
         "800 with a short block: the rest is 0"},
        {Stream800(2, 2, {}), true, 0, 0, "800 with an empty block"},
        {Stream540(2, 2, raw, false), true, 0x04030201u, 0x100F0E0Du, "540"},
        {Stream540(2, 2, raw, true), false, 0, 0, "540 whose block does not inflate"},
        {Stream540(2, 3, raw, false), false, 0, 0, "540 inflating to fewer bytes than its size"},
        {Stream540(-2, -2, raw, false), false, 0, 0, "540 of a negative size"},
        {Stream800(0, 2, raw), false, 0, 0, "800 of no columns"},
        {Stream800(100000, 100000, {}), false, 0, 0, "800 larger than any picture"},
    };
    for (const Case& c : cases)
    {
        CBitmap32 b(c.stream);
        EXPECT_EQ(b.valid, c.valid) << c.what;
        // A bitmap that should have loaded but did not may have no pixels to read.
        if (b.valid && c.valid)
        {
            EXPECT_EQ(b.pixels[0], c.first) << c.what;
            EXPECT_EQ(b.pixels[3], c.last) << c.what;
        }
        CStream::Delete(c.stream);
    }
    // A version it does not know reads nothing more.
    CStream other;
    other.WriteInteger(541);
    other.WriteInteger(1);
    other.SetPosition(0);
    EXPECT_FALSE(CBitmap32(&other).valid);
    EXPECT_EQ(other.GetPosition(), 4);
    // A cut record.
    CStream cut;
    // The stream ends right after the version, before the flag and the size.
    cut.WriteInteger(540);
    cut.SetPosition(0);
    EXPECT_FALSE(CBitmap32(&cut).valid);
}

TEST(Bitmap32, PngFilesAreWrittenRedFirstAndFailuresAreReported)
{
    CBitmap32 b = FromRows({"rgb", "w.M"});
    // Different red, green and blue values, so that a swapped channel order would show in the file
    // read back.
    b.pixels[4] = 0x80102030u;
    std::filesystem::path path = std::filesystem::temp_directory_path() / "vl_bitmap32_test.png";
    ASSERT_TRUE(write_png_file(&b, path.c_str()));
    HostImage* img = HostImage_LoadFile(path.c_str());
    // Removed before the assertions, so that a failing one leaves no file behind; the last check
    // also relies on its being gone.
    std::filesystem::remove(path);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(HostImage_Width(img), 3);
    EXPECT_EQ(std::vector<uint32_t>(HostImage_Frame(img, 0), HostImage_Frame(img, 0) + 6), All(b));
    HostImage_Free(img);

    vl_test::ConsoleCapture log;
    EXPECT_FALSE(write_png_file(&b, "/nonexistent-folder/x.png"));
    EXPECT_EQ(log.Text(),
              "[write_png_file] File /nonexistent-folder/x.png could not be opened for writing\n");
    CBitmap32 none;
    EXPECT_FALSE(write_png_file(&none, path.c_str()));
    // The invalid bitmap must be refused before the file is created, or an empty one would remain.
    EXPECT_FALSE(std::filesystem::exists(path));
}
} // namespace
