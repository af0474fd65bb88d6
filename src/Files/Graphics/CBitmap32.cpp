// CBitmap32: constructors, the transparency passes, gradients, resizing, the
// bounding box, conversion to platform bitmaps and the two stream forms.
#include "Files/Graphics/CBitmap32.h"

#include "Files/Base/Console.h"
#include "Files/Support/Support_Stream.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kStreamVersion540 = 540; // zlib-compressed pixels
constexpr int32_t kStreamVersion800 = 800; // raw pixels
constexpr int32_t kSmoothStep = 32;        // alpha an edge pixel loses per transparent neighbour

// The colour holds red in its low byte and blue in bits 16 to 23, a pixel the reverse, so the two
// ends swap: 0x0000FF (red) becomes 0xFFFF0000. The colour's top byte is dropped and alpha is 255.
uint32_t PixelFromColour(uint32_t bgr)
{
    uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// (1 - t) c1 + t c2 per channel, rounded to nearest with ties to even (the
// default rounding mode), as an opaque pixel.
uint32_t Blend(uint32_t c1, uint32_t c2, double t)
{
    // The channels are blended at their places in the colour and put back at the same places, so
    // the only swap is the one in PixelFromColour. Halfway between 0 and 255 is 127.5, which
    // rounds to the even 128.
    auto channel = [&](int shift)
    {
        double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        return static_cast<uint32_t>(std::nearbyint((1 - t) * a + t * b)) & 0xFF;
    };
    return PixelFromColour((channel(16) << 16) | (channel(8) << 8) | channel(0));
}

// A value below 0x01000000 has a top byte of 0. Only alpha 0 counts as transparent; alpha 1 is
// already opaque to the passes and the bounding box.
bool Transparent(uint32_t p)
{
    return p < 0x01000000u;
}

// The largest i below g whose ellipse holds the pixel, or -1: the rectangles and
// ellipses shrink as i grows, so the ones that hold a pixel are a prefix.
int64_t EllipseLevel(int32_t x, int32_t y, int32_t w, int32_t h, double g)
{
    auto inside = [&](int64_t i)
    {
        // This test also guards the divisions below: a pixel inside rectangle i means w - 2i and h
        // - 2i are at least 1.
        if (y < i || y > h - 1 - i || x < i || x > w - 1 - i) return false;
        double dx = (x - w / 2.0) / ((w - 2.0 * i) / 2), dy = (y - h / 2.0) / ((h - 2.0 * i) / 2);
        return dx * dx + dy * dy <= 1;
    };
    // For g = 2.5 the levels are 0, 1 and 2; for g = 2 they are 0 and 1.
    int64_t count = static_cast<int64_t>(std::ceil(g)); // i = 0 .. count - 1 are below g
    if (count <= 0 || !inside(0)) return -1;
    int64_t lo = 0, hi = count - 1;
    while (lo < hi)
    {
        // The middle rounds up because a hit sets lo = mid: with lo = 0 and hi = 1, rounding down
        // would try 0 again and never end.
        int64_t mid = (lo + hi + 1) / 2;
        if (inside(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}
} // namespace

// ---- storage ----
bool CBitmap32::Allocate(int32_t w, int32_t h)
{
    // The old pixels go before the size is judged, so a refused size leaves the bitmap empty. A
    // caller that wants to keep them must move them out first, as Resize does.
    Release();
    // The product is taken in 64 bits because w * h can pass the int32 range; the limit is divided
    // by 4 since a pixel takes four bytes.
    if (w < 1 || h < 1 || int64_t(w) * h > int64_t(kHostImageMaxBlock / 4)) return false;
    width = w;
    height = h;
    byteLength = w * h * 4;
    pixels = static_cast<uint32_t*>(VL_ALLOC(static_cast<size_t>(byteLength), true));
    valid = true;
    return true;
}

void CBitmap32::Release()
{
    VL_FREE(pixels);
    pixels = nullptr;
    valid = false;
    width = height = byteLength = 0;
}

CBitmap32::~CBitmap32()
{
    VL_FREE(pixels);
}

void CBitmap32::Assign(const CBitmap32* other)
{
    // Assigning a bitmap to itself must stop here, or Release would free the very pixels to be
    // copied. A null source changes nothing, while a source that is not valid empties this bitmap.
    if (!other || other == this) return;
    Release();
    if (other->valid && Allocate(other->width, other->height))
        std::memcpy(pixels, other->pixels, static_cast<size_t>(byteLength));
}

// ---- constructors ----
CBitmap32::CBitmap32(const CBitmap32& other)
{
    Assign(&other);
}

CBitmap32::CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!other.valid || x < 0 || y < 0 || w < 1 || h < 1) return;
    // A rectangle that sticks out is refused, not clipped: x = 6 and w = 5 on a width of 10 gives
    // 11, and the new bitmap gets no pixels.
    if (int64_t(x) + w > other.width || int64_t(y) + h > other.height || !Allocate(w, h)) return;
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(pixels + int64_t(row) * w, other.pixels + int64_t(y + row) * other.width + x,
                    static_cast<size_t>(w) * 4);
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour)
{
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill(pixels, pixels + int64_t(width) * height, PixelFromColour(colour));
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind)
{
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    uint32_t* end = pixels + int64_t(width) * height;
    // Opaque black is what stays when a size was raised to 1 or when kind matches no case below.
    std::fill(pixels, end, 0xFF000000u);
    // A size that had to be raised to 1 has nothing to blend over.
    if (w < 1 || h < 1) return;
    // Half the shorter side is the distance over which the rectangle and ellipse kinds blend.
    double g = std::min(w, h) / 2.0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint32_t& p = pixels[int64_t(y) * w + x];
            switch (kind)
            {
                case kGradientHorizontal:
                    // Dividing by w, not w - 1, means the last column stops short of colour2: a
                    // width of 4 gives 0, 0.25, 0.5 and 0.75.
                    p = Blend(colour1, colour2, double(x) / w);
                    break;
                case kGradientVertical:
                    p = Blend(colour1, colour2, double(y) / h);
                    break;
                case kGradientRectangle:
                    // The distance to the nearest edge picks the ring. In a 4 by 4 bitmap the
                    // border has 0 / 2 and the four middle pixels 1 / 2, so the centre does not
                    // reach colour2.
                    p = Blend(colour1, colour2, std::min({x, w - 1 - x, y, h - 1 - y}) / g);
                    break;
                case kGradientEllipse:
                {
                    int64_t i = EllipseLevel(x, y, w, h, g);
                    p = i < 0 ? PixelFromColour(colour1) : Blend(colour1, colour2, double(i) / g);
                    break;
                }
                case kGradientDoubleHorizontal:
                    // The blend rises to the middle and falls again: a width of 5 gives 0, 0.4,
                    // 0.8, 0.4 and 0.
                    p = Blend(colour1, colour2, std::min(x, w - 1 - x) / (w / 2.0));
                    break;
                case kGradientDoubleVertical:
                    p = Blend(colour1, colour2, std::min(y, h - 1 - y) / (h / 2.0));
                    break;
                default:
                    break;
            }
        }
}

CBitmap32::CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth, int32_t keepAlpha)
{
    // Only the value 1 keeps the alpha; any other number acts as false.
    FromBitmap(bitmap, transparent, smooth, keepAlpha == 1);
}

CBitmap32::CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth)
{
    FromBitmap(bitmap, transparent, smooth, false);
}

// Every pixel format is read: formats without alpha give alpha 255.
void CBitmap32::FromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    if (!bitmap) return;
    if (!Allocate(bitmap->GetWidth(), bitmap->GetHeight())) return;
    if (!bitmap->ReadPixels32(pixels))
    {
        Release();
        return;
    }
    // This has to come before TransparentPass, which marks pixels by clearing their alpha;
    // afterwards it would wipe out the marks.
    if (!keepAlpha)
        for (uint32_t *p = pixels, *end = pixels + int64_t(width) * height; p != end; ++p) *p |= 0xFF000000u;
    if (!transparent) return;
    // BleedPass needs the alpha 0 marks set here. It runs before SmoothPass so that pixels which
    // smoothing brings to alpha 0 keep their own colour.
    TransparentPass();
    BleedPass();
    if (smooth) SmoothPass();
}

// ---- transparency passes ----
// The key is the colour of the bottom-left pixel; pixels of that colour keep it
// but lose their alpha.
void CBitmap32::TransparentPass()
{
    // The key is taken before the loop and without its alpha, so pixels match on colour alone,
    // even when they kept different alphas.
    uint32_t key = pixels[int64_t(height - 1) * width] & 0x00FFFFFFu;
    for (uint32_t *p = pixels, *end = pixels + int64_t(width) * height; p != end; ++p)
        if ((*p & 0x00FFFFFFu) == key) *p &= 0x00FFFFFFu;
}

// A transparent pixel takes the colour of its first opaque neighbour (left,
// right, above, below), so filtering at the edge does not blend in the key.
void CBitmap32::BleedPass()
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t& p = pixels[int64_t(y) * width + x];
            if (!Transparent(p)) continue;
            const uint32_t* n = nullptr;
            if (x > 0 && !Transparent((&p)[-1]))
                n = &p - 1;
            else if (x + 1 < width && !Transparent((&p)[1]))
                n = &p + 1;
            else if (y > 0 && !Transparent(*(&p - width)))
                n = &p - width;
            else if (y + 1 < height && !Transparent(*(&p + width)))
                n = &p + width;
            // The colour is stored with alpha 0, so the pixel still counts as transparent and
            // passes nothing on: only pixels directly beside an opaque one change, whatever the
            // scan order.
            if (n) p = *n & 0x00FFFFFFu;
        }
}

// Every transparent pixel takes 32 of alpha from each pixel around it that has
// that much; a pixel brought to 0 counts as transparent when the scan reaches it.
void CBitmap32::SmoothPass()
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            if (!Transparent(pixels[int64_t(y) * width + x])) continue;
            for (int32_t j = std::max(y - 1, 0); j <= std::min(y + 1, height - 1); ++j)
                for (int32_t i = std::max(x - 1, 0); i <= std::min(x + 1, width - 1); ++i)
                {
                    uint32_t& q = pixels[int64_t(j) * width + i];
                    uint32_t a = q >> 24;
                    // An alpha of 255 with three transparent neighbours drops to 159. With eight
                    // it stops at 31 after seven steps, so only pixels that began with a kept
                    // multiple of 32 can reach 0.
                    if (a >= kSmoothStep) q = (q & 0x00FFFFFFu) | (a - kSmoothStep) << 24;
                }
        }
}

// ---- operations ----
CBitmapRect* CBitmap32::GetBoundingBox() const
{
    // A new block is allocated on each call and passes to the caller, who must free it.
    auto* r = static_cast<CBitmapRect*>(VL_ALLOC(sizeof(CBitmapRect), true));
    if (!valid || width < 1 || height < 1) return r;
    *r = {width - 1, height - 1, 0, 0};
    // The box starts inside out, so the first opaque pixel sets all four sides. The sides are
    // inclusive, and a bitmap without an opaque pixel keeps the starting values.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (!Transparent(pixels[int64_t(y) * width + x]))
            {
                r->left = std::min(r->left, x);
                r->right = std::max(r->right, x);
                r->top = std::min(r->top, y);
                r->bottom = std::max(r->bottom, y);
            }
    return r;
}

void CBitmap32::Resize(int32_t w, int32_t h)
{
    if (!valid || w < 1 || h < 1 || (w == width && h == height)) return;
    CBitmap32 old;
    // The pixels move to old because Allocate would free them; old's destructor frees them once
    // the copy is done.
    std::swap(old.pixels, pixels);
    std::swap(old.width, width);
    std::swap(old.height, height);
    old.valid = true;
    if (!Allocate(w, h))
    {
        // Too large: the bitmap keeps what it had.
        std::swap(old.pixels, pixels);
        // The failed Allocate has zeroed these through Release, so they come back from old;
        // byteLength was not set aside and is worked out anew.
        width = old.width;
        height = old.height;
        byteLength = width * height * 4;
        valid = true;
        return;
    }
    for (int32_t y = 0; y < h; ++y)
    {
        // Each pixel takes the nearest source at or before its place, without blending: 4 rows
        // shrunk to 2 use rows 0 and 2, and 2 grown to 4 use 0, 0, 1, 1.
        int64_t sy = int64_t(y) * old.height / h;
        for (int32_t x = 0; x < w; ++x)
            pixels[int64_t(y) * w + x] = old.pixels[sy * old.width + int64_t(x) * old.width / w];
    }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!valid || !other || !other->valid) return;
    // Only the area both bitmaps share from the top-left corner changes; pixels beyond it keep
    // their alpha.
    int32_t w = std::min(width, other->width), h = std::min(height, other->height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint32_t o = other->pixels[int64_t(y) * other->width + x];
            uint32_t grey = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = pixels[int64_t(y) * width + x];
            // The smaller value wins, so alpha can fall but not rise: 200 with grey 127 becomes
            // 127, and 0 stays 0. The other bitmap's own alpha plays no part.
            p = (p & 0x00FFFFFFu) | std::min(p >> 24, grey) << 24;
        }
}

TBitmap* CBitmap32::ToTBitmap(int32_t format) const
{
    if (!valid) return nullptr;
    TBitmap* b = TBitmap_Create();
    b->SetPixelFormat(format);
    b->SetWidth(width);
    b->SetHeight(height);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    void* token = b->Lock(0, &row, &stride);
    // Without a row pointer nothing is copied, but the lock is still ended and the bitmap still
    // returned.
    if (row)
        for (int32_t y = 0; y < height; ++y)
        {
            const uint32_t* src = pixels + int64_t(y) * width;
            // Rows are stepped by the stride Lock gave, not by the width, because a bitmap's rows
            // can be padded.
            uint8_t* dst = row + int64_t(y) * stride;
            if (format == kPixelFormat32)
                std::memcpy(dst, src, static_cast<size_t>(width) * 4);
            else
                for (int32_t x = 0; x < width; ++x)
                {
                    // Three-byte pixels are stored blue, green, red, and the alpha is lost.
                    dst[x * 3 + 0] = static_cast<uint8_t>(src[x]);
                    dst[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
                    dst[x * 3 + 2] = static_cast<uint8_t>(src[x] >> 16);
                }
        }
    b->Unlock(token);
    return b;
}

TBitmap* CBitmap32::ToTBitmap24() const
{
    return ToTBitmap(kPixelFormat24);
}

TBitmap* CBitmap32::ToTBitmap32() const
{
    return ToTBitmap(kPixelFormat32);
}

// ---- stream forms ----
CBitmap32::CBitmap32(CStream* stream)
{
    if (stream) ReadStream(stream);
}

// Sizes are checked against the bytes that carry them before anything is
// allocated or copied: a damaged record gives a bitmap that is not valid.
void CBitmap32::ReadStream(CStream* stream)
{
    int32_t version = stream->ReadInteger();
    if (version == kStreamVersion540)
    {
        // A false flag is the whole record of a bitmap that was not valid; no sizes follow it.
        if (!stream->ReadBoolean()) return;
        int32_t w = stream->ReadInteger(), h = stream->ReadInteger();
        int32_t n = stream->ReadInteger();
        if (stream->m_ReadError || n < 0 || n > stream->Remaining()) return;
        CStream packed;
        packed.InitSlice(stream, n, true);
        packed.m_Position = 0;
        g_pConsole->Output("ZDecompressStream %d\n", n);
        CStream inflated;
        if (Stream_Inflate(&packed, &inflated) != 0) return;
        g_pConsole->Output("Done ZDecompressStream\n");
        // The inflated bytes must cover the pixels: 10 by 10 needs 400, so 399 gives no bitmap,
        // while extra bytes are ignored. Allocate stands last so that a short record allocates
        // nothing.
        if (w < 1 || h < 1 || int64_t(w) * h * 4 > inflated.GetPosition() || !Allocate(w, h)) return;
        std::memcpy(pixels, inflated.GetBuffer(), static_cast<size_t>(byteLength));
    }
    else if (version == kStreamVersion800)
    {
        // This form has no validity flag and no count of its own: the sizes are followed directly
        // by a block, which is owned here until the Delete below.
        int32_t w = stream->ReadInteger(), h = stream->ReadInteger();
        if (stream->m_ReadError) return;
        CStream* block = stream->ReadBlock();
        // A block shorter than the pixels leaves the rest 0.
        if (block && Allocate(w, h) && block->GetBuffer())
            std::memcpy(pixels, block->GetBuffer(),
                        static_cast<size_t>(std::min<int64_t>(block->GetSize(), byteLength)));
        CStream::Delete(block);
    }
}

bool CBitmap32::Save(CStream* stream) const
{
    // Saving uses the compressed form only, though ReadStream takes both. The order of the fields
    // must match what ReadStream expects.
    stream->WriteInteger(kStreamVersion540);
    stream->WriteInteger(valid ? 1 : 0);
    if (!valid) return true;
    stream->WriteInteger(width);
    stream->WriteInteger(height);
    CStream raw;
    raw.Write(pixels, byteLength);
    stream->CompressFrom(&raw);
    return true;
}
