// The platform bitmap and the image loader over Host/Image's decoders.
#include "Files/Graphics/TBitmap.h"

#include "Files/Graphics/Graphics.h"

#include "Files/Support/Support_Stream.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Keeps a picture either as a DIB block, which holds header, optional colour table and top-down
// rows in one allocation, or as a decoded image. Where both exist the block wins, in Lock as in
// ReadPixels32. Setters, stream loading, Assign and AttachBlock produce blocks, while the loaders
// wrap decoded frames or raw pixels and hand them out as new bitmaps. CreateTexture turns either
// form into 32-bit words through ReadPixels32 and uploads them. The pixel offset in a block counts
// the absent two-byte signature, so code that reads it subtracts 2.
constexpr int32_t kTextureFormatARGB = 6; // the device's 32-bit ARGB format code

// Built byte by byte, so the address needs no alignment. The result is signed: TakeBMP relies on
// that for a negative height and casts back to unsigned for the pixel offset.
int32_t Get32(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}
void Put32(uint8_t* p, int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t Get16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}
void Put16(uint8_t* p, int32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Bytes per row with no padding; rounded up, so a narrow 1-bit row still has
// its byte. A 15-bit pixel takes two bytes.
int64_t RowBytes(int64_t width, int32_t format)
{
    // The 15-bit format counts as 16 bits here, though headers record 15. A 1-bit row 9 pixels
    // wide gives (9 + 7) / 8 = 2 bytes, and a 24-bit row of 3 pixels gives 9.
    int32_t bits = format == kPixelFormat15 ? 16 : TBitmap_BitsOfFormat(format);
    return (width * bits + 7) / 8;
}

// A block of rows this size or larger is refused, as every decoder refuses it.
bool RowsFit(int64_t width, int64_t height, int32_t format)
{
    // The 64-bit product keeps large sizes from wrapping before the comparison, and the sign tests
    // come first so that two negative sizes can't multiply into an acceptable one.
    return width > 0 && height > 0 && RowBytes(width, format) * height <= int64_t(kHostImageMaxBlock);
}

// The header fields a DIB block carries; file size and the rest stay 0.
void WriteHeader(uint8_t* block, int32_t pixelOffset, int32_t w, int32_t h, int32_t bits)
{
    // Each offset is two less than in a BMP file: the pixel offset sits at 8 instead of 10, the
    // bit count at 26 instead of 28. Fields not written here keep what the block already holds, so
    // the block must be zero-filled or copied from a header beforehand.
    Put32(block + 8, pixelOffset);
    Put32(block + 12, 40);
    Put32(block + 16, w);
    Put32(block + 20, h);
    Put16(block + 24, 1);
    Put16(block + 26, bits);
}

// Repeats the top bits in the low ones so the full range is reached: 31 becomes 248 | 7 = 255 and
// 16 becomes 128 | 4 = 132. A plain shift would stop at 248.
uint32_t Expand5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}
// The six-bit counterpart for the green of 16-bit pixels: 63 becomes 252 | 3 = 255.
uint32_t Expand6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}
} // namespace

// Entry 0 of the table only pads it so that codes 1 to 6 index directly.
int32_t TBitmap_BitsOfFormat(int32_t format)
{
    static const int32_t kBits[7] = {0, 1, 4, 8, 15, 16, 24};
    return format >= 1 && format <= 6 ? kBits[format] : 32;
}

int32_t TBitmap_FormatOfBits(int32_t bits)
{
    switch (bits)
    {
        case 1:
            return kPixelFormat1;
        case 4:
            return kPixelFormat4;
        case 8:
            return kPixelFormat8;
        case 15:
            return kPixelFormat15;
        case 16:
            return kPixelFormat16;
        case 24:
            return kPixelFormat24;
        default:
            return kPixelFormat32;
    }
}

// The bitmap starts without a block and keeps format code 7, so the stride is four bytes a pixel.
TBitmap::TBitmap(HostImage* decoded) : image(decoded)
{
    width = HostImage_Width(decoded);
    height = HostImage_Height(decoded);
    stride = width * 4;
}

TBitmap::~TBitmap()
{
    VL_FREE(block);
    HostImage_Free(image);
}

// Size, format and decoded image stay. Raising the counter makes the next Reallocate build a block
// even if the same size is set again.
void TBitmap::FreePixels()
{
    VL_FREE(block);
    block = nullptr;
    pixels = nullptr;
    blockSize = 0;
    ++requestedChanges;
}

// Every size or format change makes a new zero-filled block: callers set the
// format first, then the size, then write the pixels.
void TBitmap::Reallocate()
{
    // Equal counters mean the present block already matches the last request.
    if (appliedChanges == requestedChanges) return;
    VL_FREE(block);
    block = nullptr;
    pixels = nullptr;
    blockSize = 0;
    stride = static_cast<int32_t>(width > 0 ? RowBytes(width, format) : 0);
    // Recorded before the size test, so a size that can't be allocated counts as handled and
    // leaves the bitmap without pixels until the next change.
    appliedChanges = requestedChanges;
    if (!RowsFit(width, height, format)) return;
    // For 10 x 5 pixels at 32 bits the stride is 40 and the block 40 * 5 + 52 = 252 bytes.
    blockSize = stride * height + kDIBHeaderSize;
    block = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(blockSize), true));
    WriteHeader(block, kDIBPixelOffset, width, height, TBitmap_BitsOfFormat(format));
    pixels = block + kDIBHeaderSize;
}

void TBitmap::SetWidth(int32_t w)
{
    width = w;
    ++requestedChanges;
    Reallocate();
}

void TBitmap::SetHeight(int32_t h)
{
    height = h;
    ++requestedChanges;
    Reallocate();
}

// Old pixels are dropped, not converted to the new format.
void TBitmap::SetPixelFormat(int32_t code)
{
    format = code;
    ++requestedChanges;
    Reallocate();
}

// A row outside the bitmap gives a null address, yet the stride is still reported when there is a
// block or a frame. The token is null for a block, so a null token doesn't mean failure; callers
// must test the row address.
void* TBitmap::Lock(int32_t firstRow, uint8_t** rowPixels, int32_t* rowStride)
{
    *rowPixels = nullptr;
    *rowStride = 0;
    bool inside = firstRow >= 0 && firstRow < height;
    if (block)
    {
        *rowStride = stride;
        if (inside && pixels) *rowPixels = pixels + static_cast<int64_t>(firstRow) * stride;
        return nullptr;
    }
    if (uint32_t* px = HostImage_FramePixels(image, 0))
    {
        *rowStride = width * 4;
        if (inside) *rowPixels = reinterpret_cast<uint8_t*>(px + static_cast<int64_t>(firstRow) * width);
        return image;
    }
    return nullptr;
}

// Lock hands out direct addresses and takes nothing that has to be given back.
void TBitmap::Unlock(void*) {}

void TBitmap::Assign(TBitmap* other)
{
    // Assigning a bitmap that holds a block to itself keeps it; one that holds
    // only a decoded image is turned into a block of its own below.
    if (other == this && block) return;
    // When a bitmap is assigned to itself here it has no block, so nothing needs freeing and Lock
    // below reads its decoded image.
    if (other != this)
    {
        VL_FREE(block);
        block = nullptr;
    }
    pixels = nullptr;
    blockSize = 0;
    ++requestedChanges;
    if (!other) return;
    width = other->width;
    height = other->height;
    if (other->block)
    {
        uint8_t* copy = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(other->blockSize), false));
        std::memcpy(copy, other->block, static_cast<size_t>(other->blockSize));
        block = copy;
        blockSize = other->blockSize;
        // The format comes from the copied header, which records 15 and 16 separately, so the two
        // layouts remain distinct in the copy.
        format = TBitmap_FormatOfBits(Get16(block + 26));
        stride = static_cast<int32_t>(RowBytes(width, format));
        // The stored offset becomes an index into the block: 54 - 2 = 52, the first byte after the
        // header. If the rows would start inside the header or run past the end, the copy is kept
        // but pixels stays null.
        int64_t at = int64_t(Get32(block + 8)) - 2;
        if (at >= kDIBHeaderSize && RowsFit(width, height, format) &&
            at + int64_t(stride) * height <= blockSize)
            pixels = block + at;
        return;
    }
    format = kPixelFormat32;
    stride = width * 4;
    uint8_t* src = nullptr;
    int32_t srcStride = 0;
    void* token = other->Lock(0, &src, &srcStride);
    if (src && RowsFit(width, height, kPixelFormat32))
    {
        // The rows start right after the header and two spare bytes; the pixel
        // offset says so, counted as in a BMP file.
        blockSize = width * height * 4 + kDIBPixelOffset;
        uint8_t* made = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(blockSize), true));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(made + kDIBPixelOffset + static_cast<int64_t>(y) * stride,
                        src + static_cast<int64_t>(y) * srcStride, static_cast<size_t>(stride));
        // The offset written is 56, and a later reader gets 56 - 2 = 54, which is where the rows
        // were copied.
        WriteHeader(made, kDIBPixelOffset + 2, width, height, 32);
        block = made;
        pixels = made + kDIBPixelOffset;
    }
    other->Unlock(token);
}

// Ownership of dib passes to the bitmap in every case, so the caller must not free it, even when
// it is refused. It must come from the memory manager, because VL_FREE releases it.
void TBitmap::AttachBlock(uint8_t* dib, int32_t dibSize)
{
    VL_FREE(block);
    block = nullptr;
    pixels = nullptr;
    blockSize = 0;
    format = kPixelFormat32;
    width = height = stride = 0;
    if (!dib) return;
    if (dibSize < kDIBHeaderSize)
    {
        VL_FREE(dib);
        return;
    }
    block = dib;
    blockSize = dibSize;
    int32_t w = Get32(dib + 16), h = Get32(dib + 20);
    int64_t at = int64_t(Get32(dib + 8)) - 2;
    // Rows are taken as 32-bit without reading the header's bit count. A block that fails this
    // test stays owned, but the bitmap reports size 0 and has no pixels.
    if (!RowsFit(w, h, kPixelFormat32) || at < kDIBHeaderSize || at + int64_t(w) * 4 * h > dibSize) return;
    width = w;
    height = h;
    stride = w * 4;
    pixels = dib + at;
}

// Sets block without freeing an earlier one, so FreePixels must have run first, as LoadFromStream
// ensures. Nothing in the bitmap changes until all checks have passed.
bool TBitmap::TakeBMP(const uint8_t* bytes, int64_t length)
{
    // 54 bytes are the 14-byte file header plus the 40-byte information header, the least that the
    // reads below touch.
    if (length < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    int64_t offBits = static_cast<uint32_t>(Get32(bytes + 10));
    int32_t headerSize = Get32(bytes + 14), w = Get32(bytes + 18), h = Get32(bytes + 22);
    int32_t bits = Get16(bytes + 28), compression = Get32(bytes + 30);
    bool topDown = h < 0;
    // INT32_MIN has no positive counterpart, so it becomes 0, which RowsFit then refuses.
    if (topDown) h = h == INT32_MIN ? 0 : -h;
    // Uncompressed 16-bit BMP rows are 5 bits a channel.
    int32_t code = bits == 16 ? kPixelFormat15 : TBitmap_FormatOfBits(bits);
    // Comparing the depth after a round trip rejects unknown ones: 2 bits maps to code 7, which
    // gives back 32.
    if (headerSize < 40 || compression != 0 || (bits != 16 && TBitmap_BitsOfFormat(code) != bits) ||
        !RowsFit(w, h, code))
        return false;
    // File rows are padded to four bytes, block rows are not: 3 pixels at 24 bits take (72 + 31) /
    // 32 * 4 = 12 bytes in the file and 9 in the block.
    int64_t fileStride = (int64_t(w) * bits + 31) / 32 * 4;
    if (offBits < 14 + headerSize || offBits > length || fileStride * h > length - offBits) return false;
    // Indexed rows keep the colour table that lies between the headers and the rows.
    int64_t table = bits <= 8 ? std::min<int64_t>(offBits - 14 - headerSize, int64_t(4) << bits) : 0;
    int64_t rowBytes = RowBytes(w, code);
    blockSize = static_cast<int32_t>(kDIBHeaderSize + table + rowBytes * h);
    block = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(blockSize), true));
    // Copies the file header without its signature so that fields WriteHeader leaves alone
    // survive. WriteHeader must follow, since the offset, header size, height and depth differ in
    // the block.
    std::memcpy(block, bytes + 2, kDIBHeaderSize);
    std::memcpy(block + kDIBHeaderSize, bytes + 14 + headerSize, static_cast<size_t>(table));
    WriteHeader(block, static_cast<int32_t>(kDIBPixelOffset + table), w, h, TBitmap_BitsOfFormat(code));
    pixels = block + kDIBHeaderSize + table;
    for (int32_t y = 0; y < h; ++y)
    {
        // Bottom-up files are turned over: with 4 rows, block row 0 comes from file row 3.
        int64_t from = topDown ? y : h - 1 - y;
        std::memcpy(pixels + y * rowBytes, bytes + offBits + from * fileStride,
                    static_cast<size_t>(rowBytes));
    }
    width = w;
    height = h;
    format = code;
    stride = static_cast<int32_t>(rowBytes);
    return true;
}

// The old pixels go first, so unusable data leaves a bitmap without a block but with its earlier
// size. The stream position moves only when a BMP was taken.
void TBitmap::LoadFromStream(CStream* stream)
{
    FreePixels();
    if (!stream) return;
    int64_t left = stream->Remaining();
    if (left < 2) return;
    const uint8_t* at = stream->GetBuffer() + stream->GetPosition();
    if (at[0] != 'B' || at[1] != 'M') return;
    if (TakeBMP(at, left)) stream->Seek(static_cast<int32_t>(left), 1);
}

void TBitmap::LoadFromFile(const char* fileName)
{
    CStream s;
    if (fileName && s.LoadFromFile(fileName, 0))
        LoadFromStream(&s);
    else
        FreePixels();
}

// The program carries no resources of this kind.
bool TBitmap::LoadFromResource(int32_t, const char*)
{
    return false;
}

// Saving a platform bitmap writes no file; background_save relies on it.
bool TBitmap::SaveToFile(const char*)
{
    return false;
}

// The caller provides room for width * height words; out is untouched when the result is false.
bool TBitmap::ReadPixels32(uint32_t* out) const
{
    if (!block)
    {
        const uint32_t* px = HostImage_Frame(image, 0);
        if (!px) return false;
        std::memcpy(out, px, static_cast<size_t>(width) * height * 4);
        return true;
    }
    if (!pixels || width <= 0 || height <= 0) return false;
    const uint8_t* table = block + kDIBHeaderSize;
    // The colour table fills the gap between header and rows, so its length follows from the two
    // addresses. Blocks made by Reallocate have no gap and so 0 entries, which selects grey below.
    int64_t tableEntries = (pixels - table) / 4;
    int32_t bits = TBitmap_BitsOfFormat(format);
    for (int32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = pixels + static_cast<int64_t>(y) * stride;
        uint32_t* dst = out + static_cast<int64_t>(y) * width;
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t p = 0;
            switch (format)
            {
                case kPixelFormat32:
                    // Copied bytewise because a row may start at offset 54, which is not a
                    // multiple of four. Alpha is kept as stored.
                    std::memcpy(&p, row + x * 4, 4);
                    break;
                case kPixelFormat24:
                {
                    const uint8_t* s = row + x * 3;
                    p = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
                    break;
                }
                case kPixelFormat15:
                case kPixelFormat16:
                {
                    uint32_t v = uint32_t(Get16(row + x * 2));
                    uint32_t r = format == kPixelFormat15 ? Expand5((v >> 10) & 31) : Expand5((v >> 11) & 31);
                    uint32_t g = format == kPixelFormat15 ? Expand5((v >> 5) & 31) : Expand6((v >> 5) & 63);
                    p = 0xFF000000u | r << 16 | g << 8 | Expand5(v & 31);
                    break;
                }
                default:
                {
                    // Indexed: the colour table when the block has one, else grey levels.
                    int64_t bit = int64_t(x) * bits;
                    // The leftmost pixel sits in the high bits. At 4 bits, x = 1 gives bit 4, a
                    // shift of 8 - 4 - 4 = 0 and mask 15, hence the low half of byte 0.
                    uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    if (index < tableEntries)
                    {
                        const uint8_t* c = table + index * 4;
                        p = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
                    }
                    else
                    {
                        // Scales the highest index to 255: at 4 bits, index 5 gives 5 * 255 / 15 =
                        // 85.
                        uint32_t grey = index * 255 / ((1u << bits) - 1);
                        p = 0xFF000000u | grey * 0x010101u;
                    }
                    break;
                }
            }
            dst[x] = p;
        }
    }
    return true;
}

// A 32-bit ARGB texture of the bitmap's size (its power-of-two sizing applies),
// or null when there are no pixels or the device makes none.
TNativeTexture* TBitmap::CreateTexture()
{
    // Tested at 32 bits whatever the bitmap's own format, because the temporary buffer holds a
    // full word for each pixel.
    if (width <= 0 || height <= 0 || !RowsFit(width, height, kPixelFormat32)) return nullptr;
    auto* px = static_cast<uint32_t*>(VL_ALLOC(static_cast<size_t>(width) * height * 4, true));
    TNativeTexture* t = nullptr;
    if (ReadPixels32(px))
    {
        t = Texture_Create(width, height, 1, 0, kTextureFormatARGB);
        if (t) Texture_Upload(t, 0, width, height, px);
    }
    VL_FREE(px);
    return t;
}

TBitmap* TBitmap_Create()
{
    return new TBitmap();
}

// The block only comes into being at SetHeight, once both sizes are known. A null px leaves the
// pixels zero; a size RowsFit refuses leaves none, though width and height are still set.
TBitmap* TBitmap_CreateFromPixels(const uint32_t* px, int32_t w, int32_t h)
{
    TBitmap* b = TBitmap_Create();
    b->SetPixelFormat(kPixelFormat32);
    b->SetWidth(w);
    b->SetHeight(h);
    if (px && b->pixels) std::memcpy(b->pixels, px, static_cast<size_t>(w) * h * 4);
    return b;
}

// ---- image loaders ----
BitmapLoader::~BitmapLoader()
{
    HostImage_Free(image);
    VL_FREE(rawBlock);
}

bool BitmapLoader::IsAnimated()
{
    // A raw loader's frame count was fixed when it was created, so it is left alone.
    if (rawPixels) return false;
    frameCount = HostImage_FrameCount(image);
    return frameCount > 1;
}

TBitmap* BitmapLoader::GetFrame(int32_t index) const
{
    if (index < 0 || index >= frameCount) return nullptr;
    if (rawPixels)
    {
        if (!rawBlock) return nullptr;
        // Each call gets its own copy, since AttachBlock takes ownership and the loader still
        // frees rawBlock itself.
        uint8_t* copy = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(rawBlockSize), false));
        std::memcpy(copy, rawBlock, static_cast<size_t>(rawBlockSize));
        TBitmap* b = TBitmap_Create();
        b->AttachBlock(copy, rawBlockSize);
        return b;
    }
    HostImage* frame = HostImage_CopyFrame(image, index);
    return frame ? new TBitmap(frame) : nullptr;
}

// A loader comes back even if decoding yields no image, so the pointer alone doesn't show success.
BitmapLoader* BitmapLoader_CreateFromFile(const char* fileName)
{
    auto* loader = new BitmapLoader();
    loader->image = HostImage_LoadFile(fileName);
    return loader;
}

BitmapLoader* BitmapLoader_CreateFromMemory(const void* bytes, int32_t length)
{
    auto* loader = new BitmapLoader();
    loader->image = HostImage_Load(bytes, length);
    return loader;
}

BitmapLoader* BitmapLoader_CreateFromPixels(const uint32_t* px, int32_t w, int32_t h)
{
    auto* loader = new BitmapLoader();
    // Set before the size test, so refused input still gives a raw loader, with 0 frames.
    loader->rawPixels = 1;
    if (!px || !RowsFit(w, h, kPixelFormat32)) return loader;
    loader->rawBlockSize = kDIBHeaderSize + w * h * 4;
    loader->rawBlock = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(loader->rawBlockSize), true));
    // Offset 54 minus 2 is 52, where AttachBlock will find the rows in each copied frame.
    WriteHeader(loader->rawBlock, kDIBPixelOffset, w, h, 32);
    std::memcpy(loader->rawBlock + kDIBHeaderSize, px, static_cast<size_t>(w) * h * 4);
    loader->frameCount = 1;
    return loader;
}
