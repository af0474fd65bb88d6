#include "Files/Graphics/CBitmap32.h"

#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace
{
uint32_t PixelFromColour(uint32_t bgr, uint32_t alpha)
{
    uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}

uint32_t Blend(uint32_t c1, uint32_t c2, double t)
{
    auto ch = [&](int shift)
    {
        double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(a + (b - a) * t)) & 0xFF;
    };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0); // 0x00BBGGRR
}

uint32_t* NewPixels(int32_t w, int32_t h)
{
    return static_cast<uint32_t*>(
        VL_ALLOC(static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(uint32_t), true));
}
} // namespace

TBitmap::TBitmap(int32_t w, int32_t h)
{
    if (w < 1 || h < 1) return;
    width = w;
    height = h;
    pixels = NewPixels(w, h);
}

TBitmap::~TBitmap()
{
    VL_FREE(pixels);
}

void CBitmap32::Allocate(int32_t w, int32_t h)
{
    width = w;
    height = h;
    pixels = NewPixels(w, h);
    valid = pixels != nullptr;
}

CBitmap32::CBitmap32(const CBitmap32& other)
{
    if (!other.valid) return;
    Allocate(other.width, other.height);
    std::memcpy(pixels, other.pixels, static_cast<size_t>(width) * height * sizeof(uint32_t));
}

CBitmap32::CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!other.valid || x < 0 || y < 0 || w < 1 || h < 1) return;
    if (static_cast<int64_t>(x) + w > other.width || static_cast<int64_t>(y) + h > other.height) return;
    Allocate(w, h);
    for (int32_t row = 0; row < h; ++row)
        std::memcpy(pixels + static_cast<size_t>(row) * w,
                    other.pixels + static_cast<size_t>(y + row) * other.width + x,
                    static_cast<size_t>(w) * 4);
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour)
{
    Allocate(w < 1 ? 1 : w, h < 1 ? 1 : h);
    uint32_t p = PixelFromColour(colour, 255);
    for (int64_t i = 0, n = int64_t(width) * height; i < n; ++i) pixels[i] = p;
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind)
{
    Allocate(w < 1 ? 1 : w, h < 1 ? 1 : h);
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
        {
            double fx = width > 1 ? double(i) / (width - 1) : 0.0;
            double fy = height > 1 ? double(j) / (height - 1) : 0.0;
            double t = 0;
            switch (kind)
            {
                case 0:
                    t = fx;
                    break;
                case 1:
                    t = fy;
                    break;
                case 2:
                    t = std::fmax(std::fabs(fx - 0.5), std::fabs(fy - 0.5)) * 2;
                    break;
                case 3:
                    t = std::fmin(1.0, std::hypot(fx - 0.5, fy - 0.5) * 2);
                    break;
                case 4:
                    t = std::fabs(fx - 0.5) * 2;
                    break;
                case 5:
                    t = std::fabs(fy - 0.5) * 2;
                    break;
                default:
                    t = 0;
                    break;
            }
            pixels[size_t(j) * width + i] = PixelFromColour(Blend(colour1, colour2, t), 255);
        }
}

void CBitmap32::FromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    if (!bitmap || !bitmap->pixels || bitmap->width < 1 || bitmap->height < 1) return;
    Allocate(bitmap->width, bitmap->height);
    size_t n = size_t(width) * height;
    for (size_t i = 0; i < n; ++i)
        pixels[i] = keepAlpha ? bitmap->pixels[i] : (bitmap->pixels[i] | 0xFF000000u);
    if (!transparent) return;
    uint32_t key = pixels[size_t(height - 1) * width] & 0x00FFFFFFu;
    for (size_t i = 0; i < n; ++i)
        if ((pixels[i] & 0x00FFFFFFu) == key) pixels[i] &= 0x00FFFFFFu;
    if (!smooth) return;
    // Opaque pixels next to transparent ones lose half their alpha.
    uint8_t* edge = static_cast<uint8_t*>(VL_ALLOC(n, true));
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
        {
            size_t k = size_t(j) * width + i;
            if ((pixels[k] >> 24) == 0) continue;
            bool near = (i > 0 && (pixels[k - 1] >> 24) == 0) ||
                        (i + 1 < width && (pixels[k + 1] >> 24) == 0) ||
                        (j > 0 && (pixels[k - width] >> 24) == 0) ||
                        (j + 1 < height && (pixels[k + width] >> 24) == 0);
            edge[k] = near;
        }
    for (size_t k = 0; k < n; ++k)
        if (edge[k]) pixels[k] = (pixels[k] & 0x00FFFFFFu) | (((pixels[k] >> 24) / 2) << 24);
    VL_FREE(edge);
}

CBitmap32::CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth, int32_t keepAlpha)
{
    FromBitmap(bitmap, transparent, smooth, keepAlpha == 1);
}

CBitmap32::CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth)
{
    FromBitmap(bitmap, transparent, smooth, false);
}

CBitmap32::~CBitmap32()
{
    VL_FREE(pixels);
}

CBitmapRect* CBitmap32::GetBoundingBox() const
{
    auto* r = static_cast<CBitmapRect*>(VL_ALLOC(sizeof(CBitmapRect), true));
    if (!valid) return r;
    int32_t l = width - 1, t = height - 1, rt = 0, b = 0;
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i)
            if (pixels[size_t(j) * width + i] >> 24)
            {
                if (i < l) l = i;
                if (i > rt) rt = i;
                if (j < t) t = j;
                if (j > b) b = j;
            }
    *r = {l, t, rt, b};
    return r;
}

void CBitmap32::Resize(int32_t w, int32_t h)
{
    if (!valid || w < 1 || h < 1 || (w == width && h == height)) return;
    uint32_t* np = NewPixels(w, h);
    for (int32_t i = 0; i < h; ++i)
    {
        int32_t sy = static_cast<int32_t>(int64_t(i) * height / h);
        for (int32_t j = 0; j < w; ++j)
        {
            int32_t sx = static_cast<int32_t>(int64_t(j) * width / w);
            np[size_t(i) * w + j] = pixels[size_t(sy) * width + sx];
        }
    }
    VL_FREE(pixels);
    pixels = np;
    width = w;
    height = h;
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!valid || !other || !other->valid) return;
    int32_t w = width < other->width ? width : other->width;
    int32_t h = height < other->height ? height : other->height;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
        {
            uint32_t o = other->pixels[size_t(j) * other->width + i];
            uint32_t grey = (((o >> 16) & 0xFF) + ((o >> 8) & 0xFF) + (o & 0xFF)) / 3;
            uint32_t& p = pixels[size_t(j) * width + i];
            uint32_t a = p >> 24;
            if (grey < a) a = grey;
            p = (p & 0x00FFFFFFu) | (a << 24);
        }
}

TBitmap* CBitmap32::ToTBitmap24() const
{
    if (!valid) return nullptr;
    TBitmap* b = new TBitmap(width, height);
    b->bitsPerPixel = 24;
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) b->pixels[i] = pixels[i] | 0xFF000000u;
    return b;
}

TBitmap* CBitmap32::ToTBitmap32() const
{
    if (!valid) return nullptr;
    TBitmap* b = new TBitmap(width, height);
    b->hasAlpha = true;
    std::memcpy(b->pixels, pixels, size_t(width) * height * 4);
    return b;
}
