#include "Host/Image/HostImage.h"
#include "support/GifWriter.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct ImageDeleter
{
    void operator()(HostImage* img) const { HostImage_Free(img); }
};
using ImagePtr = std::unique_ptr<HostImage, ImageDeleter>;

ImagePtr Load(const std::vector<uint8_t>& bytes)
{
    return ImagePtr(HostImage_Load(bytes.data(), static_cast<int32_t>(bytes.size())));
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

void PutBE32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PNG of 0xAARRGGBB pixels, through the library's own writer.
std::vector<uint8_t> EncodePNG(const std::vector<uint32_t>& px, int32_t w, int32_t h, bool alpha)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGRA & ~PNG_FORMAT_FLAG_ALPHA;
    std::vector<uint8_t> rows;
    for (uint32_t p : px)
        for (int k = 0; k < (alpha ? 4 : 3); ++k) rows.push_back(static_cast<uint8_t>(p >> (8 * k)));
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// The 128-byte DDS header of a w x h surface.
std::vector<uint8_t> DDSHeader(uint32_t w, uint32_t h, const char* fourCC)
{
    std::vector<uint8_t> b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Put32(b, 4, 124);
    Put32(b, 8, 0x1007);
    Put32(b, 12, h);
    Put32(b, 16, w);
    Put32(b, 76, 32);
    if (fourCC)
    {
        Put32(b, 80, 0x4);
        std::memcpy(b.data() + 84, fourCC, 4);
    }
    return b;
}

TEST(HostImageDecode, PngIsOneFrameWithItsOwnAlpha)
{
    const std::vector<uint32_t> px = {0xFF102030u, 0x80FF0000u, 0x00000000u,
                                      0xFF00FF00u, 0x40FFFFFFu, 0xFF0000FFu};
    ImagePtr img = Load(EncodePNG(px, 3, 2, true));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(HostImage_FrameCount(img.get()), 1);
    EXPECT_FALSE(HostImage_IsAnimated(img.get()));
    EXPECT_TRUE(HostImage_HasAlpha(img.get()));
    ASSERT_EQ(HostImage_Width(img.get()), 3);
    ASSERT_EQ(HostImage_Height(img.get()), 2);
    const uint32_t* f = HostImage_Frame(img.get(), 0);
    // Colour bytes of a pixel whose alpha is 0 are not kept by every writer.
    for (size_t i : {0, 1, 3, 4, 5}) EXPECT_EQ(f[i], px[i]) << i;
    EXPECT_EQ(f[2] >> 24, 0u);
    EXPECT_EQ(HostImage_Frame(img.get(), 1), nullptr);

    ImagePtr rgb = Load(EncodePNG({0x00123456u, 0x00ABCDEFu}, 2, 1, false));
    ASSERT_NE(rgb, nullptr);
    EXPECT_FALSE(HostImage_HasAlpha(rgb.get()));
    EXPECT_EQ(HostImage_Frame(rgb.get(), 0)[1], 0xFFABCDEFu);
}

// Frame 1 fills the 4 x 4 canvas red; frame 2 puts green on its top-left 2 x 2
// with the disposal of the case; frame 3 puts blue at (3, 3) and leaves (0, 0)
// transparent, so that pixel shows what frame 2's disposal left there.
TEST(HostImageDecode, AnimatedGifFramesAreComposedByTheirDisposal)
{
    constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBack = 0xFF000000u;
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case
    {
        int32_t disposal;
        uint32_t third00; // frame 3 at (0, 0)
        const char* what;
    };
    const Case cases[] = {
        {1, kGreen, "kept: frame 2 stays under frame 3"},
        {2, kBack, "restored to the background colour"},
        {3, kRed, "restored to what was there before frame 2"},
    };
    for (const Case& c : cases)
    {
        GifFrame a;
        a.width = a.height = 4;
        a.indices.assign(16, 1);
        GifFrame b;
        b.width = b.height = 2;
        b.indices.assign(4, 2);
        b.disposal = c.disposal;
        GifFrame third;
        third.width = third.height = 4;
        third.indices.assign(16, 4);
        third.indices[15] = 3;
        third.transparent = 4;
        ImagePtr img = Load(Gif_Encode(4, 4, palette, {a, b, third}));
        ASSERT_NE(img, nullptr) << c.what;
        ASSERT_EQ(HostImage_FrameCount(img.get()), 3);
        EXPECT_TRUE(HostImage_IsAnimated(img.get()));
        const uint32_t* f1 = HostImage_Frame(img.get(), 1);
        const uint32_t* f2 = HostImage_Frame(img.get(), 2);
        EXPECT_EQ(f1[0], kGreen);
        EXPECT_EQ(f1[2 * 4 + 2], kRed) << "outside frame 2 the canvas keeps frame 1";
        EXPECT_EQ(f2[0], c.third00) << c.what;
        EXPECT_EQ(f2[2 * 4 + 2], kRed) << c.what;
        EXPECT_EQ(f2[15], kBlue) << c.what;
        EXPECT_EQ(HostImage_Frame(img.get(), 0)[0], kRed) << "frames are kept apart";

        ImagePtr one(HostImage_CopyFrame(img.get(), 2));
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(HostImage_FrameCount(one.get()), 1);
        EXPECT_EQ(HostImage_Frame(one.get(), 0)[15], kBlue);
        EXPECT_EQ(HostImage_CopyFrame(img.get(), 3), nullptr);
    }
    // One frame is not an animation.
    GifFrame only;
    only.width = only.height = 1;
    only.indices = {3};
    ImagePtr still = Load(Gif_Encode(1, 1, palette, {only}));
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(HostImage_IsAnimated(still.get()));
    EXPECT_EQ(HostImage_Frame(still.get(), 0)[0], kBlue);
}

TEST(HostImageDecode, BytesThatAreNoImageGiveNone)
{
    std::vector<uint8_t> png = EncodePNG({0xFF000000u}, 1, 1, true);
    std::vector<uint8_t> gif = Gif_Encode(2, 2, {0xFF0000}, {GifFrame{0, 0, 2, 2, {0, 0, 0, 0}}});
    std::vector<uint8_t> dds = DDSHeader(4, 4, "DXT5");
    const std::vector<std::vector<uint8_t>> junk = {
        {0x00},
        {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
        std::vector<uint8_t>(png.begin(), png.begin() + 30),  // the header without its data
        std::vector<uint8_t>(gif.begin(), gif.begin() + 20),  // the screen without any frame
        dds,                                                  // a header without blocks
        DDSHeader(4, 4, "ATI2"),                              // a kind it does not read
        std::vector<uint8_t>(dds.begin(), dds.begin() + 100), // a cut header
    };
    for (size_t i = 0; i < junk.size(); ++i) EXPECT_EQ(Load(junk[i]), nullptr) << i;
    EXPECT_EQ(HostImage_Load(nullptr, 10), nullptr);
    EXPECT_EQ(HostImage_LoadFile("/nonexistent/picture.png"), nullptr);
}

TEST(HostImageDecode, HeadersThatDeclareHugePicturesAreRefused)
{
    // A PNG whose header says 100000 x 100000 and whose data is one byte.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data)
    {
        PutBE32(png, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        PutBE32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, 100000);
    PutBE32(ihdr, 100000);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    EXPECT_EQ(Load(png), nullptr);

    // A GIF whose screen and frame say 65535 x 65535: the image library's block
    // for it is refused by the bounded allocator.
    GifFrame huge;
    huge.width = huge.height = 65535;
    huge.indices = {1, 1, 1, 1};
    EXPECT_EQ(Load(Gif_Encode(65535, 65535, {0, 0xFFFFFF}, {huge, huge})), nullptr);

    std::vector<uint8_t> dds = DDSHeader(32768, 32768, "DXT1");
    dds.resize(dds.size() + 64, 0);
    EXPECT_EQ(Load(dds), nullptr);
}

TEST(HostImageDecode, DdsBlocksDecodeToTheirColours)
{
    // DXT1: endpoints red and blue (565), indices 0, 1, 2, 3 along the first row.
    std::vector<uint8_t> dxt1 = DDSHeader(4, 4, "DXT1");
    dxt1.insert(dxt1.end(), {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
    ImagePtr a = Load(dxt1);
    ASSERT_NE(a, nullptr);
    const uint32_t* p = HostImage_Frame(a.get(), 0);
    EXPECT_EQ(p[0], 0xFFFF0000u);
    EXPECT_EQ(p[1], 0xFF0000FFu);
    EXPECT_EQ(p[2], 0xFFAA0055u); // two thirds red, one third blue
    EXPECT_EQ(p[3], 0xFF5500AAu);
    EXPECT_EQ(p[4], 0xFFFF0000u);

    // DXT5 of a 2 x 2 picture (one block, cut): alpha endpoints 255 and 0, pixel
    // 1 takes index 1 (0), pixel 4 index 2 (6/7 of 255); colour white.
    std::vector<uint8_t> dxt5 = DDSHeader(2, 2, "DXT5");
    dxt5.insert(dxt5.end(), {255, 0, 0x08, 0x20, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    ImagePtr b = Load(dxt5);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(HostImage_Width(b.get()), 2);
    p = HostImage_Frame(b.get(), 0);
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    EXPECT_EQ(p[1], 0x00FFFFFFu);
    EXPECT_EQ(p[2], 0xDAFFFFFFu) << "block pixel 4 is row 1, column 0";

    // Uncompressed 32-bit with its channel masks.
    std::vector<uint8_t> raw = DDSHeader(1, 1, nullptr);
    Put32(raw, 80, 0x41);
    Put32(raw, 88, 32);
    Put32(raw, 92, 0x000000FF);
    Put32(raw, 96, 0x0000FF00);
    Put32(raw, 100, 0x00FF0000);
    Put32(raw, 104, 0xFF000000);
    raw.insert(raw.end(), {0x11, 0x22, 0x33, 0x80});
    ImagePtr c = Load(raw);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(HostImage_Frame(c.get(), 0)[0], 0x80112233u);
}
} // namespace
