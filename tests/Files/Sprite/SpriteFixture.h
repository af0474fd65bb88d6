// Small sprites drawn with characters: '#' an opaque pixel, '+' a pixel of
// alpha 1, '.' a transparent one; every frame of a sprite has the same size.
#pragma once

#include "Files/Graphics/CBitmap32.h"
#include "Files/Sprite/Sprite_Class.h"

#include <memory>
#include <string>
#include <vector>

namespace vl_test
{
using Frame = std::vector<std::string>;

inline CBitmap32* FrameBitmap(const Frame& rows)
{
    auto* b =
        new CBitmap32(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 0xFFFFFF);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
        {
            uint32_t alpha = rows[y][x] == '#' ? 255 : rows[y][x] == '+' ? 1 : 0;
            b->pixels[y * b->width + x] = (alpha << 24) | 0x00FFFFFF;
        }
    return b;
}

// A run-time sprite of these frames (transparent and precise, as new sprites are).
inline std::unique_ptr<CSprite> MakeSprite(const std::vector<Frame>& frames, int32_t xo = 0, int32_t yo = 0,
                                           bool precise = true)
{
    auto s = std::make_unique<CSprite>();
    s->width = static_cast<int32_t>(frames[0][0].size());
    s->height = static_cast<int32_t>(frames[0].size());
    s->xOrigin = xo;
    s->yOrigin = yo;
    s->precise = precise;
    s->frameBitmaps.SetLength(static_cast<int32_t>(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) s->frameBitmaps.items[i] = FrameBitmap(frames[i]);
    s->frameCount = static_cast<int32_t>(frames.size());
    s->InitTextures();
    s->ComputeBoundingBox();
    s->CreateMasks();
    return s;
}

// A placement with a box given by hand (rotated instances).
inline SpritePlacement PlaceIn(SpriteRect box, int32_t x, int32_t y, float angle, float xs = 1, float ys = 1,
                               int32_t frame = 0)
{
    SpritePlacement p;
    p.frame = frame;
    p.x = x;
    p.y = y;
    p.xScale = xs;
    p.yScale = ys;
    p.angle = angle;
    p.box = box;
    return p;
}

// An unrotated placement whose box is the sprite's box, scaled, at (x, y).
inline SpritePlacement Place(const CSprite& s, int32_t x, int32_t y, float xs = 1, float ys = 1,
                             int32_t frame = 0)
{
    SpriteRect box = {x + static_cast<int32_t>((s.bboxLeft - s.xOrigin) * xs),
                      y + static_cast<int32_t>((s.bboxTop - s.yOrigin) * ys),
                      x + static_cast<int32_t>((s.bboxRight + 1 - s.xOrigin) * xs) - 1,
                      y + static_cast<int32_t>((s.bboxBottom + 1 - s.yOrigin) * ys) - 1};
    return PlaceIn(box, x, y, 0, xs, ys, frame);
}
} // namespace vl_test
