/*
 * Drives bitmaps from their three sources (property setters, streams and raw blocks, and loaders
 * that decode images) to the places their pixels end up: 32-bit reads, CBitmap32 copies and device
 * textures. A TBitmap holds either a block, with a header in front of its rows, or a decoded
 * image, and Assign turns the second into the first. A loader must be asked IsAnimated before its
 * frames can be counted or fetched. Only the texture tests open a window and device.
 */
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Host/Image/HostImage.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/GifWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// Reads the whole bitmap as 32-bit pixels, top row first and without padding. The buffer is sized
// from width and height, so the bitmap must have valid dimensions.
std::vector<uint32_t> Pixels(const TBitmap& b)
{
    std::vector<uint32_t> out(static_cast<size_t>(b.width) * b.height);
    EXPECT_TRUE(b.ReadPixels32(out.data()));
    return out;
}

// Every frame is filled with a single palette entry, red, green or blue in that order, so any one
// pixel tells which frame was decoded.
std::vector<uint8_t> ThreeFrameGif()
{
    GifFrame a, b, c;
    a.width = a.height = b.width = b.height = c.width = c.height = 2;
    a.indices = {1, 1, 1, 1};
    b.indices = {2, 2, 2, 2};
    c.indices = {3, 3, 3, 3};
    return Gif_Encode(2, 2, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {a, b, c});
}

TEST(TBitmap, SettersMakeAZeroFilledBlockOfTheNewShape)
{
    std::unique_ptr<TBitmap> b(TBitmap_Create());
    EXPECT_EQ(b->GetPixelFormat(), kPixelFormat32);
    EXPECT_EQ(b->requestedChanges, -1);
    EXPECT_EQ(b->pixels, nullptr);
    b->SetPixelFormat(kPixelFormat24);
    b->SetWidth(3);
    b->SetHeight(2);
    ASSERT_NE(b->pixels, nullptr);
    // Three pixels of three bytes make 9: rows are packed, not padded to a multiple of four.
    EXPECT_EQ(b->stride, 9);
    EXPECT_EQ(b->blockSize, 9 * 2 + kDIBHeaderSize);
    EXPECT_EQ(b->pixels - b->block, kDIBHeaderSize);
    // Bytes 8 to 11 of a block hold the offset of its pixels. Assign relies on this field: a later
    // test zeroes it and the copy gets no rows.
    int32_t offset = 0;
    std::memcpy(&offset, b->block + 8, 4);
    EXPECT_EQ(offset, kDIBPixelOffset);
    EXPECT_EQ(b->appliedChanges, b->requestedChanges);

    // Fills both 9-byte rows, so a byte that survives the change of width shows as 0x7F.
    std::memset(b->pixels, 0x7F, 18);
    b->SetWidth(4);
    ASSERT_NE(b->pixels, nullptr);
    for (int32_t i = 0; i < b->stride * 2; ++i)
        ASSERT_EQ(b->pixels[i], 0) << "pixels are lost on every change";

    uint8_t* row = nullptr;
    int32_t stride = 0;
    b->Lock(1, &row, &stride);
    // Row 1 starts one stride in, now 4 x 3 = 12 bytes.
    EXPECT_EQ(row, b->pixels + 12);
    EXPECT_EQ(stride, 12);
    b->Lock(2, &row, &stride);
    EXPECT_EQ(row, nullptr) << "no row below the last";

    b->SetPixelFormat(kPixelFormat15);
    b->SetWidth(8);
    EXPECT_EQ(b->stride, 16) << "15-bit pixels take two bytes";
    b->SetPixelFormat(kPixelFormat1);
    b->SetWidth(3);
    // Three bits are rounded up to one byte; rounding down would give a stride of 0.
    EXPECT_EQ(b->stride, 1) << "a narrow 1-bit row keeps its byte";

    b->SetWidth(-5);
    EXPECT_EQ(b->pixels, nullptr) << "a negative size holds no rows";
    EXPECT_FALSE(b->SaveToFile("anything.bmp"));
    EXPECT_FALSE(b->LoadFromResource(1, "BITMAP"));
}

// Every pixel format reads as 0xAARRGGBB; those without alpha are opaque, and a
// narrow pixel is never read as three bytes past the end of its row.
TEST(TBitmap, EveryPixelFormatReadsAsThirtyTwoBits)
{
    struct Case
    {
        int32_t format;
        std::vector<uint8_t> row; // two pixels
        uint32_t first, second;
    };
    // Narrow formats are little-endian: 00 F8 is 0xF800, the red bits of 5-6-5, and 00 7C is
    // 0x7C00, those of 5-5-5. Below a byte the high bits come first: 0x0F is nibble 0 then 15, and
    // 0x40 is bit 0 then 1, so black is followed by white.
    const Case cases[] = {
        {kPixelFormat32, {0x30, 0x20, 0x10, 0x80, 0, 0, 0, 0}, 0x80102030u, 0x00000000u},
        {kPixelFormat24, {0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF}, 0xFF102030u, 0xFFFFFFFFu},
        {kPixelFormat16, {0x00, 0xF8, 0xE0, 0x07}, 0xFFFF0000u, 0xFF00FF00u},
        {kPixelFormat15, {0x00, 0x7C, 0x1F, 0x00}, 0xFFFF0000u, 0xFF0000FFu},
        {kPixelFormat8, {0x00, 0xFF}, 0xFF000000u, 0xFFFFFFFFu},
        {kPixelFormat4, {0x0F}, 0xFF000000u, 0xFFFFFFFFu},
        {kPixelFormat1, {0x40}, 0xFF000000u, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<TBitmap> b(TBitmap_Create());
        b->SetPixelFormat(c.format);
        b->SetWidth(2);
        b->SetHeight(1);
        // Guards the memcpy below, which writes as many bytes as the case lists.
        ASSERT_EQ(b->stride, static_cast<int32_t>(c.row.size())) << c.format;
        std::memcpy(b->pixels, c.row.data(), c.row.size());
        std::vector<uint32_t> px = Pixels(*b);
        EXPECT_EQ(px[0], c.first) << "format " << c.format;
        EXPECT_EQ(px[1], c.second) << "format " << c.format;
        // The engine's bitmap reads every format too, keeping alpha or not.
        CBitmap32 keep(b.get(), false, false, 1);
        ASSERT_TRUE(keep.valid) << c.format;
        EXPECT_EQ(keep.pixels[0], c.first);
        // Without the final argument of 1 the alpha is forced to opaque, so 0x80102030 reads as
        // 0xFF102030.
        CBitmap32 opaque(b.get(), false, false);
        EXPECT_EQ(opaque.pixels[0], c.first | 0xFF000000u);
    }
}

TEST(TBitmap, AssignCopiesBlocksAndTurnsADecodedImageIntoOne)
{
    const uint32_t px[4] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
    std::unique_ptr<TBitmap> src(TBitmap_CreateFromPixels(px, 2, 2));
    TBitmap copy;
    copy.Assign(src.get());
    ASSERT_NE(copy.block, src->block);
    EXPECT_EQ(copy.width, 2);
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(px, px + 4));
    uint8_t* before = copy.block;
    // Releasing the old block before copying would destroy the source here, so both the pointer
    // and the pixels are compared.
    copy.Assign(&copy);
    EXPECT_EQ(copy.block, before) << "a block assigned to itself stays";
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(px, px + 4));

    // A decoded image becomes a block whose pixel offset names where its rows
    // are, so a copy of that block finds them too.
    std::vector<uint8_t> gif = ThreeFrameGif();
    std::unique_ptr<BitmapLoader> loader(
        BitmapLoader_CreateFromMemory(gif.data(), static_cast<int32_t>(gif.size())));
    ASSERT_TRUE(loader->IsAnimated());
    // Frame 1 is the green one. It arrives as a decoded image without a block.
    std::unique_ptr<TBitmap> frame(loader->GetFrame(1));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->GetImage(), nullptr);
    EXPECT_EQ(frame->block, nullptr);
    // Unlike the self-assignment above, this one does work: it renders the held image into a new
    // block.
    frame->Assign(frame.get());
    ASSERT_NE(frame->block, nullptr);
    EXPECT_EQ(Pixels(*frame), std::vector<uint32_t>(4, 0xFF00FF00u));
    TBitmap second;
    second.Assign(frame.get());
    EXPECT_EQ(second.pixels - second.block, kDIBPixelOffset);
    EXPECT_EQ(Pixels(second), std::vector<uint32_t>(4, 0xFF00FF00u));

    // A block whose offset points outside it gives no rows.
    std::memset(second.block + 8, 0, 4);
    TBitmap third;
    third.Assign(&second);
    EXPECT_EQ(third.pixels, nullptr);
    // Assigning null empties the bitmap and leaves no block behind.
    third.Assign(nullptr);
    EXPECT_EQ(third.block, nullptr);
}

TEST(TBitmap, BmpStreamsBecomeTopDownBlocks)
{
    const uint32_t px[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(px, 3, 2, &size);
    // The encoded file pads its 9-byte rows to 12, as BMP requires, and stores pixels in blue,
    // green, red order.
    CStream s;
    s.Write(bmp, size);
    VL_FREE(bmp);
    // Writing leaves the position at the end, so the stream is rewound before loading.
    s.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(&s);
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.GetPixelFormat(), kPixelFormat24);
    EXPECT_EQ(b.stride, 9) << "rows lose the file's padding";
    EXPECT_EQ(Pixels(b), std::vector<uint32_t>(px, px + 6));
    // The load consumes exactly the BMP, leaving the stream at its end.
    EXPECT_EQ(s.Remaining(), 0);

    // A stream that is no BMP, or a cut one, frees what the bitmap held.
    CStream other;
    // Four bytes hold the signature and the start of the size field, well short of a full header.
    other.Write("BM\x10\x00", 4);
    other.SetPosition(0);
    b.LoadFromStream(&other);
    EXPECT_EQ(b.block, nullptr);
}

TEST(TBitmap, AttachedBlocksAreCheckedAgainstTheirSize)
{
    // The second pixel has alpha 0, which must come back unchanged.
    const uint32_t px[2] = {0xFF123456u, 0x00ABCDEFu};
    std::unique_ptr<BitmapLoader> raw(BitmapLoader_CreateFromPixels(px, 2, 1));
    EXPECT_EQ(raw->GetFrameCount(), 1);
    EXPECT_FALSE(raw->IsAnimated());
    std::unique_ptr<TBitmap> b(raw->GetFrame(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 2);
    EXPECT_EQ(Pixels(*b), std::vector<uint32_t>(px, px + 2));
    EXPECT_EQ(raw->GetFrame(1), nullptr);

    // A block that claims more rows than it holds keeps no pixels.
    auto* block = static_cast<uint8_t*>(VL_ALLOC(kDIBHeaderSize + 8, true));
    // The offset goes to byte 8, the width of 2 to byte 16 and the height of 50 to byte 20. Only 8
    // bytes follow the header, too few for 50 rows in any format.
    int32_t fields[3] = {kDIBPixelOffset, 2, 50};
    std::memcpy(block + 8, &fields[0], 4);
    std::memcpy(block + 16, &fields[1], 8);
    TBitmap t;
    t.AttachBlock(block, kDIBHeaderSize + 8);
    EXPECT_EQ(t.pixels, nullptr);
    EXPECT_EQ(t.width, 0);
}

TEST(BitmapLoader, FramesCountOnlyOnceAskedWhetherAnimated)
{
    std::vector<uint8_t> gif = ThreeFrameGif();
    std::unique_ptr<BitmapLoader> loader(
        BitmapLoader_CreateFromMemory(gif.data(), static_cast<int32_t>(gif.size())));
    // The order of these calls matters: until IsAnimated runs, the count is 0 and GetFrame refuses
    // even index 0.
    EXPECT_EQ(loader->GetFrameCount(), 0);
    EXPECT_EQ(loader->GetFrame(0), nullptr) << "before IsAnimated the count is 0";
    EXPECT_TRUE(loader->IsAnimated());
    EXPECT_EQ(loader->GetFrameCount(), 3);
    const uint32_t expected[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int32_t i = 0; i < 3; ++i)
    {
        std::unique_ptr<TBitmap> f(loader->GetFrame(i));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetPixelFormat(), kPixelFormat32);
        // The last of the four pixels is checked, so a frame decoded only in part would fail.
        EXPECT_EQ(Pixels(*f)[3], expected[i]) << i;
    }
    EXPECT_EQ(loader->GetFrame(3), nullptr);
    EXPECT_EQ(loader->GetFrame(-1), nullptr);

    std::unique_ptr<BitmapLoader> junk(BitmapLoader_CreateFromMemory("no picture", 10));
    EXPECT_FALSE(junk->IsAnimated());
    EXPECT_EQ(junk->GetFrameCount(), 0);
    EXPECT_EQ(junk->GetFrame(0), nullptr);
}

TEST(BitmapLoader, APngFileIsOneFrame)
{
    CBitmap32 b(3, 2, 0x00FF00);
    // A half-transparent pixel among opaque ones shows whether alpha survives the file and both
    // bitmap conversions.
    b.pixels[1] = 0x80102030u;
    std::filesystem::path path = std::filesystem::temp_directory_path() / "vl_tbitmap_test_one.png";
    ASSERT_TRUE(write_png_file(&b, path.c_str()));
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_CreateFromFile(path.c_str()));
    // The file is deleted before any frame is fetched, so the loader has to work from what it read
    // at creation.
    std::filesystem::remove(path);
    // This call also makes the frame count available; a still picture answers false yet counts one
    // frame.
    EXPECT_FALSE(loader->IsAnimated());
    EXPECT_EQ(loader->GetFrameCount(), 1);
    std::unique_ptr<TBitmap> f(loader->GetFrame(0));
    ASSERT_NE(f, nullptr);
    CBitmap32 back(f.get(), false, false, 1);
    ASSERT_TRUE(back.valid);
    EXPECT_EQ(std::vector<uint32_t>(back.pixels, back.pixels + 6),
              std::vector<uint32_t>(b.pixels, b.pixels + 6));
}
// Textures are made on a device; the headless window gives one without GL.
class BitmapTextures : public testing::Test
{
protected:
    void SetUp() override
    {
        // The window must exist before GR_D3D_Init, and TearDown undoes the steps in the opposite
        // order.
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_Create(0, 0, 64, 64, 0));
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 64, 0x2));
    }
    void TearDown() override
    {
        GR_D3D_Finalise();
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }
};

TEST_F(BitmapTextures, APlatformBitmapUploadsItsPixelsAsThirtyTwoBits)
{
    std::unique_ptr<TBitmap> b(TBitmap_Create());
    b->SetPixelFormat(kPixelFormat24);
    b->SetWidth(3);
    b->SetHeight(1);
    // Bytes run blue, green, red: 30 20 10 uploads as 0xFF102030, and 00 00 FF as opaque red.
    const uint8_t row[9] = {0x30, 0x20, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(b->pixels, row, 9);
    Texture* t = b->CreateTexture();
    ASSERT_NE(t, nullptr);
    // The texture may be wider than the bitmap, so only the start of its first row is compared.
    EXPECT_GE(t->Width(), 3);
    ASSERT_NE(t->pixels, nullptr);
    uint32_t uploaded[3];
    std::memcpy(uploaded, t->pixels, sizeof uploaded);
    EXPECT_EQ(uploaded[0], 0xFF102030u);
    EXPECT_EQ(uploaded[1], 0xFFFF0000u);
    EXPECT_EQ(uploaded[2], 0xFFFFFFFFu);
    Texture_Free(t);

    TBitmap empty;
    EXPECT_EQ(empty.CreateTexture(), nullptr);
    uint32_t size = 0;
    const uint8_t* table = BuiltinImages_Table(&size);
    // The table is installed before the images are asked for, and removed at the end so that later
    // tests do not find it.
    BuiltinImages_Set(table, size);
    for (int32_t image : {1, 15, 16})
    {
        Texture* builtin = BuiltinImages_CreateTexture(image);
        ASSERT_NE(builtin, nullptr) << image;
        EXPECT_EQ(builtin->Width(), image == 1 ? 64 : image == 15 ? 256 : 512) << image;
        Texture_Free(builtin);
    }
    BuiltinImages_Set(nullptr, 0);
}
} // namespace
