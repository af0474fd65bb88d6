// Owned 32-bit pixel buffers (alpha in bits 24-31, then red, green, blue), as
// the sprite and background code keeps one per frame, and the platform bitmap
// that image decoding hands over.
#pragma once

#include <cstdint>

// A decoded image: 32-bit pixels in the same layout, rows from the top.
class TBitmap
{
public:
    int32_t width = 0;          // pixels; 0
    int32_t height = 0;         // pixels; 0
    int32_t bitsPerPixel = 32;  // bits per pixel of the source image; 32
    bool hasAlpha = false;      // the source carried an alpha channel; false
    uint32_t* pixels = nullptr; // width * height pixels (memory manager); null

    TBitmap() = default;
    TBitmap(int32_t w, int32_t h);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    virtual ~TBitmap();
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
};

struct CBitmapRect
{
    int32_t left, top, right, bottom;
};

class CBitmap32
{
public:
    bool valid = false;         // pixels present; false
    int32_t width = 0;          // pixels; 0
    int32_t height = 0;         // pixels; 0
    uint32_t* pixels = nullptr; // width * height pixels (memory manager); null

    CBitmap32() = default;
    CBitmap32(const CBitmap32& other);
    CBitmap32& operator=(const CBitmap32&) = delete;
    // The pixels of a rectangle of other; invalid when it does not lie inside.
    CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h);
    // w x h (sizes below 1 become 1) of the colour 0x00BBGGRR with alpha 255.
    CBitmap32(int32_t w, int32_t h, uint32_t colour);
    // A gradient from colour 1 to colour 2: 0 horizontal, 1 vertical, 2 rectangle,
    // 3 ellipse, 4 double horizontal, 5 double vertical.
    CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);
    // From a platform bitmap: keepAlpha 1 keeps its alpha, else full alpha; transparent
    // makes the colour of the bottom-left pixel transparent, smooth then softens the edges.
    CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth, int32_t keepAlpha);
    CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth);
    virtual ~CBitmap32();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    uint32_t* GetData() const { return pixels; }
    // A new managed rectangle of the pixels whose alpha is not 0, the caller frees it.
    CBitmapRect* GetBoundingBox() const;
    void Resize(int32_t w, int32_t h);
    void SetAlphaFromBitmap(const CBitmap32* other);
    TBitmap* ToTBitmap24() const;
    TBitmap* ToTBitmap32() const;

private:
    void Allocate(int32_t w, int32_t h);
    void FromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
};
