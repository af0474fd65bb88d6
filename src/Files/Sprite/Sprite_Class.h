// A sprite: frames of equal size with an origin, a bounding box, a radius and
// collision masks, and the exact pixel tests that decide collisions.
//
// Frames live in one of two forms: texture-page entries of the game file
// (sprites from the file and their copies), named by the entries' file offsets
// as the graphics layer names them, or frame bitmaps with one texture each
// (sprites made while the game runs).
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>

class CBitmap32;
class TBitmap;

// A rectangle in pixels, right and bottom inclusive.
struct SpriteRect
{
    int32_t left, top, right, bottom;
};

struct SpriteMask
{
    int32_t size;   // bytes: width x height
    uint8_t* bytes; // one byte per pixel, rows from the top, 1 solid (memory manager)
};

// Where an instance stands, as the collision tests take it.
struct SpritePlacement
{
    int32_t frame;  // image index truncated toward zero
    SpriteRect box; // bounding box in room pixels
    int32_t x, y;   // position rounded to the nearest integer
    float xScale;   // 1 unscaled
    float yScale;   // 1 unscaled
    float angle;    // degrees
};

class CSprite
{
public:
    int32_t bboxMode = 0;                 // 0 automatic, 1 full image, 2 manual; 0
    int32_t bboxLeft = 0;                 // frame pixels; 0
    int32_t bboxTop = 0;                  // frame pixels; 0
    int32_t bboxRight = 0;                // frame pixels, inclusive; 0
    int32_t bboxBottom = 0;               // frame pixels, inclusive; 0
    int32_t frameCount = 0;               // frames; 0
    int32_t width = 1;                    // pixels of every frame; 1
    int32_t height = 1;                   // pixels of every frame; 1
    int32_t xOrigin = 0;                  // frame pixels; 0
    int32_t yOrigin = 0;                  // frame pixels; 0
    int32_t radius = 2;                   // origin to the farthest corner, rounded up; 2 for the empty sprite
    uint8_t precise = 1;                  // precise collision checking wanted; 1
    uint8_t masksMade = 0;                // the tests use the masks; 0
    uint8_t transparent = 1;              // background colour made transparent; 1
    uint8_t smooth = 0;                   // edges smoothed; 0
    uint8_t preload = 1;                  // textures uploaded at once; 1
    int32_t maskCount = 0;                // masks held; 0
    SpriteMask* masks = nullptr;          // maskCount masks (memory manager); null
    cARRAY_CLASS<CBitmap32> frameBitmaps; // frames made while the game runs; empty
    cARRAY_STRUCTURE<int32_t> frameTextures; // texture id per frame bitmap, -1 freed; empty
    cARRAY_STRUCTURE<uint32_t> pageEntries;  // texture-page entry (file offset) per frame; empty
    uint8_t fromPages = 0;                   // the frames are texture-page entries; 0
    uint8_t masksFromFile = 0;               // the masks came with the game file and are never rebuilt; 0
    int32_t urlLoad = 0;                     // serial of the URL download that may still fill it; 0 none

    CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;
    virtual ~CSprite();

    void Clear();
    // An entry of the sprite chunk at file offset entry; false when any of its
    // counts, offsets or sizes does not fit the file.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry);
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth,
                      bool preload, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    bool LoadFromMemory(const void* bytes, int32_t length, int32_t frames, bool precise, bool smooth,
                        int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    void CreateFromBitmap(const TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    void AddFromBitmap(const TBitmap* bitmap);
    // False (nothing done) when either sprite keeps its frames on texture pages.
    bool Merge(const CSprite* other);
    void Assign(const CSprite* other);
    int32_t SetAlphaFromSprite(const CSprite* other);

    void SetBBoxMode(int32_t mode);
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPrecise(bool on);
    void SetCollisionMask();
    void ComputeRadius();
    void ComputeBoundingBox();
    void CreateMasks();
    void FreeMasks();
    void InitTextures();
    void FreeTextures();

    // The frame's texture value: its texture-page entry handle when the frames
    // live on texture pages, else its texture id; -1 without frames.
    int32_t GetTexture(int32_t frame) const;
    TBitmap* GetBitmap(int32_t frame) const; // a new bitmap, or null
    SpriteRect GetFrameRect(int32_t frame) const;
    int32_t WrapFrame(int32_t frame) const;         // frame mod frame count; 0 without frames
    const SpriteMask* MaskFor(int32_t frame) const; // null when the tests use no masks

    bool CollisionSprite(const SpritePlacement& self, const CSprite* other,
                         const SpritePlacement& them) const;
    bool CollisionPoint(const SpritePlacement& self, float px, float py) const;
    bool CollisionRectangle(const SpritePlacement& self, const SpriteRect& r) const;
    bool CollisionEllipse(const SpritePlacement& self, const SpriteRect& r) const;
    bool CollisionLine(const SpritePlacement& self, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    void Draw(int32_t frame, float x, float y) const;
    void DrawExt(int32_t frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                 float alpha) const;
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                 float y4, float alpha) const;
    void DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) const;
    void DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xScale,
                  float yScale, uint32_t colour, float alpha) const;
    void DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha) const;
    void DrawTiled(int32_t frame, float x, float y, float xScale, float yScale, bool htiled, bool vtiled,
                   float left, float top, float w, float h, uint32_t colour, float alpha) const;

private:
    bool RectangleTest(const SpritePlacement& self, const SpriteRect& r, const SpriteRect* ellipse) const;
    void FramesChanged();
    void AppendFrame(CBitmap32* bitmap);
};
