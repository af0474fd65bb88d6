// The engine's own 32-bit bitmap (words 0xAARRGGBB, rows from the top, no
// padding): every sprite frame and background made while the game runs keeps
// its pixels in one. Conversions from and to the platform bitmap, the
// transparency passes of loaded images, gradients, and two stream forms.
#pragma once

#include "Files/Graphics/TBitmap.h"

#include <cstdint>

class CStream;

struct CBitmapRect
{
    int32_t left, top, right, bottom;
};

// Gradient kinds.
enum : int32_t
{
    kGradientHorizontal = 0,
    kGradientVertical = 1,
    kGradientRectangle = 2,
    kGradientEllipse = 3,
    kGradientDoubleHorizontal = 4,
    kGradientDoubleVertical = 5,
};

class CBitmap32
{
public:
    bool valid = false;         // holds pixels; every operation does nothing on a bitmap that does not; false
    int32_t width = 0;          // pixels per row; 0
    int32_t height = 0;         // rows; 0
    int32_t byteLength = 0;     // width * height * 4, bytes of the pixel block; 0
    uint32_t* pixels = nullptr; // width * height pixels (memory manager, zero-filled, owned); null

    CBitmap32() = default;
    // One of the two stream forms (version 540 or 800); any other leaves it not valid.
    explicit CBitmap32(CStream* stream);
    CBitmap32(const CBitmap32& other);
    CBitmap32& operator=(const CBitmap32&) = delete;
    // The pixels of a rectangle of other; not valid unless it lies inside and has pixels.
    CBitmap32(const CBitmap32& other, int32_t x, int32_t y, int32_t w, int32_t h);
    // w x h (sizes below 1 become 1) of the colour 0x00BBGGRR with alpha 255.
    CBitmap32(int32_t w, int32_t h, uint32_t colour);
    // A gradient from colour 1 to colour 2 (kGradient*); any other kind is opaque black.
    CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);
    // From a platform bitmap: keepAlpha 1 keeps its alpha, else full alpha; transparent
    // makes the colour of the bottom-left pixel transparent and bleeds the neighbours'
    // colours into it, smooth then softens the edges.
    CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth, int32_t keepAlpha);
    CBitmap32(const TBitmap* bitmap, bool transparent, bool smooth);
    virtual ~CBitmap32();

    // Takes over the other's size, validity and a copy of its pixels.
    void Assign(const CBitmap32* other);
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    uint32_t* GetData() const { return pixels; }
    // A new managed rectangle of the pixels whose alpha is not 0; the caller frees it.
    CBitmapRect* GetBoundingBox() const;
    // Nearest neighbour; a size below 1 is refused.
    void Resize(int32_t w, int32_t h);
    void SetAlphaFromBitmap(const CBitmap32* other);
    TBitmap* ToTBitmap24() const;
    TBitmap* ToTBitmap32() const;
    // Writes the version-540 form.
    bool Save(CStream* stream) const;

private:
    bool Allocate(int32_t w, int32_t h);
    void Release();
    void FromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha);
    void ReadStream(CStream* stream);
    void TransparentPass();
    void BleedPass();
    void SmoothPass();
    TBitmap* ToTBitmap(int32_t format) const;
};

// Writes the bitmap as an 8-bit RGBA PNG file; false (and a console line) at the first failing stage.
bool write_png_file(const CBitmap32* bitmap, const char* fileName);
