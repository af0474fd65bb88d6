// A background: one image drawn behind or in front of a room, tiled or
// stretched, and the image that tiles take their parts from. Its image is a
// texture-page entry of the game file (named by its file offset, as the
// graphics layer names entries) or a bitmap with its own texture.
#pragma once

#include "Files/Base/ByteReader.h"

#include <cstdint>

class CBitmap32;
class TBitmap;

class CBackground
{
public:
    int32_t width = 0;           // pixels; 0
    int32_t height = 0;          // pixels; 0
    uint8_t transparent = 0;     // background colour removed; 0
    uint8_t smooth = 0;          // edges smoothed; 0
    uint8_t preload = 0;         // texture uploaded at once; 0
    int32_t texture = -1;        // texture id, -1 for none; -1
    CBitmap32* bitmap = nullptr; // pixels of a background made while the game runs (owned); null
    uint32_t pageEntry = 0;      // texture-page entry of the game file (file offset), 0 for none; 0
    int32_t urlLoad = 0;         // serial of the URL download that may still fill it; 0 none

    CBackground() = default;
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;
    ~CBackground();

    void Empty();
    // An entry of the background chunk at file offset entry; false when it does not fit the file.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry);
    bool LoadFromFile(const char* path);
    // The texture decoded from an encoded image; false (unchanged) when it does not decode.
    bool LoadFromMemory(const void* bytes, int32_t length);
    void CreateTexture();
    void CreateFromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColor(int32_t w, int32_t h, uint32_t colour, bool preload);
    void CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
    void Assign(const CBackground* other);
    void SetAlphaFromBackground(const CBackground* other);
    // The texture value: the texture-page entry handle when there is one, else the texture id.
    int32_t GetTexture() const;
    TBitmap* GetBitmap() const; // a new 24-bit bitmap, or null
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool GetTransparent() const { return transparent != 0; }
    bool GetSmooth() const { return smooth != 0; }
    bool GetPreload() const { return preload != 0; }
    void FreeTexture();

    void Draw(float x, float y) const;
    void DrawExt(float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                 float alpha) const;
    void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const;
    void DrawPart(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                  uint32_t colour, float alpha) const;
    void DrawGeneral(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    void DrawTiled(float x, float y, float xScale, float yScale, bool htiled, bool vtiled, float left,
                   float top, float w, float h, uint32_t colour, float alpha) const;
};
