// Textures and texture-page items drawn as quads: plain, with origin, scale,
// rotation and colour, a part of the picture, four corner colours, and tiled
// over an area. Every quad goes into the batcher at the drawing depth: the
// drawers by texture id as fans, which end the batch at every quad, the
// texture-page drawers as triangle lists, which join on one page.
#include "Files/Graphics/Graphics_Local.h"

#include <algorithm>
#include <cmath>

namespace
{
// alpha × 255, truncated toward zero or rounded to nearest, clamped to 0..255 (NaN: 0).
uint32_t AlphaByte(double alpha, bool round)
{
    double a = alpha * 255.0;
    if (!(a > 0)) return 0;
    if (a >= 255) return 255;
    return static_cast<uint32_t>(round ? a + 0.5 : a);
}

// A script colour 0x00BBGGRR with an alpha byte as ARGB.
uint32_t ARGB(uint32_t colour, uint32_t alpha)
{
    return alpha << 24 | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

uint32_t DrawAlphaWhite()
{
    return GR_ColourAlpha_To_ARGB(0xFFFFFF, GR_Get_Alpha());
}

// Quad corners in the order top-left, top-right, bottom-right, bottom-left.
struct Corners
{
    float x[4], y[4];
};
enum : int8_t
{
    TL = 0,
    TR = 1,
    BR = 2,
    BL = 3
};

// The local rectangle (l, t)-(r, b) about the pivot, turned by the angle unless
// the angle is below the drawer's threshold.
Corners Place(float px, float py, float l, float t, float r, float b, double angle, float threshold)
{
    const float lx[4] = {l, r, r, l}, ly[4] = {t, t, b, b};
    Corners c;
    float a = static_cast<float>(angle);
    if (!(std::fabs(a) >= threshold))
    {
        for (int i = 0; i < 4; ++i) c.x[i] = px + lx[i], c.y[i] = py + ly[i];
        return c;
    }
    float s = std::sin(a), co = std::cos(a);
    for (int i = 0; i < 4; ++i)
    {
        c.x[i] = px + lx[i] * co + ly[i] * s;
        c.y[i] = py - lx[i] * s + ly[i] * co;
    }
    return c;
}

struct UV
{
    float u0, v0, u1, v1;
};

void Vertex(VertexTexColour* v, const Corners& c, int corner, float z, uint32_t colour, const UV& uv)
{
    v->x = c.x[corner];
    v->y = c.y[corner];
    v->z = z;
    v->colour = colour;
    v->u = (corner == TR || corner == BR) ? uv.u1 : uv.u0;
    v->v = (corner == BR || corner == BL) ? uv.v1 : uv.v0;
}

void Fan(Texture* t, const Corners& c, const UV& uv, const uint32_t colours[4])
{
    auto* v = static_cast<VertexTexColour*>(Batch_Alloc(D3D::PT_TRIANGLEFAN, t, sizeof(VertexTexColour), 4));
    if (!v) return;
    float z = GR_3D_GetDepth();
    for (int i = 0; i < 4; ++i) Vertex(v + i, c, i, z, colours[i], uv);
}

void Fan(Texture* t, const Corners& c, const UV& uv, uint32_t colour)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    Fan(t, c, uv, colours);
}

// Two triangles of the corners in the given order.
void List(Texture* t, const Corners& c, const UV& uv, const uint32_t colours[4], const int8_t order[6])
{
    auto* v = static_cast<VertexTexColour*>(Batch_Alloc(D3D::PT_TRIANGLELIST, t, sizeof(VertexTexColour), 6));
    if (!v) return;
    float z = GR_3D_GetDepth();
    for (int i = 0; i < 6; ++i) Vertex(v + i, c, order[i], z, colours[order[i]], uv);
}

void List(Texture* t, const Corners& c, const UV& uv, uint32_t colour, const int8_t order[6])
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    List(t, c, uv, colours, order);
}

const int8_t kListQuad[6] = {TL, TR, BR, BR, BL, TL};
const int8_t kListPart[6] = {TL, TR, BL, TR, BR, BL};
const int8_t kListTile[6] = {BL, TL, TR, TR, BR, BL};

// A texture that can be drawn: a valid entry while the device exists.
TextureEntry* Drawable(int32_t id)
{
    return g_Gfx.device ? Graphics_TextureEntry(id) : nullptr;
}

// An item of the table on a valid page, with that page's entry.
TPAGEntry* DrawableItem(uint32_t offset, TextureEntry** page)
{
    TPAGEntry* e = g_Gfx.device ? Graphics_TPAGItem(offset) : nullptr;
    *page = e ? Graphics_TextureEntry(e->texture) : nullptr;
    return *page ? e : nullptr;
}

void DrawnSizeAtLeastOne(TPAGEntry* e)
{
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
}

UV PageRect(const TPAGEntry& e, const TextureEntry& page)
{
    return {e.x * page.texelWidth, e.y * page.texelHeight, (e.x + e.width) * page.texelWidth,
            (e.y + e.height) * page.texelHeight};
}

UV WholeImage(const TextureEntry& t)
{
    return {0, 0, t.width * t.texelWidth, t.height * t.texelHeight};
}

UV PartOf(const TextureEntry& t, double left, double top, double w, double h)
{
    float l = static_cast<float>(left), tp = static_cast<float>(top);
    return {l * t.texelWidth, tp * t.texelHeight, static_cast<float>(left + w) * t.texelWidth,
            static_cast<float>(top + h) * t.texelHeight};
}

// The part (left, top, w, h) of the untrimmed picture that the stored
// rectangle of an item holds: where it starts on screen, its size, and how far
// into the stored rectangle it begins (in untrimmed pixels).
struct Clip
{
    float startX, startY, w, h, skipX, skipY;
};

// One axis: a part that begins before the stored rectangle starts later on
// screen and shrinks; one that begins inside it skips into it.
void ClipAxis(float offset, float first, float scale, float* start, float* length, float* skip)
{
    *skip = 0;
    if (offset > first)
    {
        float d = offset - first;
        *start += std::trunc(d * scale);
        *length -= d;
    }
    else
        *skip = first - offset;
}

bool ClipPart(const TPAGEntry& e, double left, double top, double w, double h, double x, double y, double xs,
              double ys, Clip* c)
{
    c->w = static_cast<float>(w);
    c->h = static_cast<float>(h);
    c->startX = static_cast<float>(x);
    c->startY = static_cast<float>(y);
    ClipAxis(e.xOffset, static_cast<float>(left), static_cast<float>(xs), &c->startX, &c->w, &c->skipX);
    ClipAxis(e.yOffset, static_cast<float>(top), static_cast<float>(ys), &c->startY, &c->h, &c->skipY);
    // Never past the stored rectangle: beyond it lie other pictures of the page.
    c->w = std::min(c->w, static_cast<float>(e.cropWidth) - c->skipX);
    c->h = std::min(c->h, static_cast<float>(e.cropHeight) - c->skipY);
    return c->w > 0 && c->h > 0;
}

// A drawable item with the part of it that has pixels; null when there is none.
TPAGEntry* ClippedItem(uint32_t entry, double left, double top, double w, double h, double x, double y,
                       double xs, double ys, TextureEntry** page, Clip* c)
{
    TPAGEntry* e = DrawableItem(entry, page);
    if (!e) return nullptr;
    DrawnSizeAtLeastOne(e);
    return ClipPart(*e, left, top, w, h, x, y, xs, ys, c) ? e : nullptr;
}

Corners ClippedCorners(const Clip& c, double xs, double ys, double angle, float threshold)
{
    return Place(c.startX, c.startY, 0, 0, c.w * static_cast<float>(xs), c.h * static_cast<float>(ys), angle,
                 threshold);
}

// ---- tiling ----
// Positions and areas far beyond any target draw nothing, which keeps the cell
// arithmetic exact and every loop short.
constexpr double kFar = 1e9;
// No single call draws more tiles than this.
constexpr int64_t kMaxTiles = int64_t(1) << 22;

bool Near(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kFar;
}

// Cell positions c + k × size for k = 0 .. count - 1.
struct Cells
{
    double first = 0;
    int64_t count = 0;
};

// c moved on by size while start > c + size.
double SkipOn(double c, double size, double start)
{
    if (start > c + size)
    {
        double k = std::floor((start - c) / size) - 1;
        if (k > 0) c += k * size;
        while (start > c + size) c += size;
    }
    return c;
}

// c moved back by size while c >= end.
double SkipBack(double c, double size, double end)
{
    if (c >= end)
    {
        double k = std::floor((c - end) / size);
        if (k > 0) c -= k * size;
        while (c >= end) c -= size;
    }
    return c;
}

Cells RunTo(double first, double size, double end)
{
    Cells r;
    r.first = first;
    r.count = first < end ? static_cast<int64_t>(std::ceil((end - first) / size)) : 0;
    return r;
}

// One axis of a texture's tiling: `pos` rounded to nearest, cells of `size`.
Cells TextureCells(double pos, double size, bool tiled, double start, double length)
{
    double end = start + length, p = std::round(pos);
    if (!tiled) return {p, p < end ? 1 : 0};
    double c = std::fmod(p, size);
    if (c >= 1) c -= size;
    return RunTo(SkipOn(c, size, start), size, end);
}

// One axis of an item's tiling: `base` already holds the trimmed offset.
Cells ItemCells(double base, double size, double full, bool tiled, double start, double length)
{
    double end = start + length;
    if (!tiled) return {base, base < end ? 1 : 0};
    double c = std::fmod(base, size);
    if (c > 0) c -= size;
    c = SkipBack(SkipOn(c, size, start), size, end) - full;
    return RunTo(c, size, end);
}

bool TilingFits(const Cells& cx, const Cells& cy)
{
    return cx.count > 0 && cy.count > 0 && cx.count <= kMaxTiles && cy.count <= kMaxTiles / cx.count;
}
} // namespace

// ---- colours and depth ----
uint32_t GR_ColourAlpha_To_ARGB(uint32_t colour, double alpha)
{
    return ARGB(colour, AlphaByte(alpha, false));
}

// ---- drawers by texture id ----
void GR_Texture_Draw(int32_t tex, double x, double y)
{
    TextureEntry* e = Drawable(tex);
    if (!e) return;
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    Corners c = Place(fx, fy, 0, 0, e->width, e->height, 0, 1);
    Fan(e->texture, c, WholeImage(*e), DrawAlphaWhite());
}

void GR_Texture_Draw_Ext(int32_t tex, double xo, double yo, double x, double y, double xs, double ys,
                         double angle, uint32_t colour, double alpha)
{
    TextureEntry* e = Drawable(tex);
    if (!e) return;
    if (e->width == 0 || e->height == 0)
    {
        e->width = e->height = 8;
        e->texelWidth = e->texelHeight = 0.125f;
    }
    float sx = static_cast<float>(xs), sy = static_cast<float>(ys);
    float l = -sx * static_cast<float>(xo) - 0.5f, t = -sy * static_cast<float>(yo) - 0.5f;
    Corners c = Place(static_cast<float>(x), static_cast<float>(y), l, t, l + e->width * sx,
                      t + e->height * sy, angle, 0.001f);
    Fan(e->texture, c, WholeImage(*e), GR_ColourAlpha_To_ARGB(colour, alpha));
}

void GR_Texture_Draw_Part(int32_t tex, double left, double top, double w, double h, double x, double y,
                          double xs, double ys, uint32_t colour, double alpha, double angle)
{
    TextureEntry* e = Drawable(tex);
    if (!e) return;
    Corners c = Place(static_cast<float>(x), static_cast<float>(y), 0, 0, static_cast<float>(w * xs),
                      static_cast<float>(h * ys), angle, 0.001f);
    Fan(e->texture, c, PartOf(*e, left, top, w, h), GR_ColourAlpha_To_ARGB(colour, alpha));
}

void GR_Texture_Draw_General(int32_t tex, double left, double top, double w, double h, double x, double y,
                             double xs, double ys, double angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, double alpha)
{
    TextureEntry* e = Drawable(tex);
    if (!e) return;
    Corners c = Place(static_cast<float>(x), static_cast<float>(y), -0.5f, -0.5f,
                      static_cast<float>(w * xs) - 0.5f, static_cast<float>(h * ys) - 0.5f, angle, 0.01f);
    uint32_t a = AlphaByte(alpha, false);
    const uint32_t colours[4] = {ARGB(c1, a), ARGB(c2, a), ARGB(c3, a), ARGB(c4, a)};
    Fan(e->texture, c, PartOf(*e, left, top, w, h), colours);
}

void GR_Texture_Draw_Tiled(int32_t tex, double xo, double yo, double x, double y, double xs, double ys,
                           bool htiled, bool vtiled, double left, double top, double w, double h,
                           uint32_t colour, double alpha)
{
    TextureEntry* e = Drawable(tex);
    if (!e) return;
    double a = std::trunc(e->width * xs), b = std::trunc(e->height * ys);
    if (!(a >= 1) || !(b >= 1)) return;
    for (double v : {xo, yo, x, y, xs, ys, left, top, w, h, a, b})
        if (!Near(v)) return;
    Cells cx = TextureCells(x, a, htiled, left, w), cy = TextureCells(y, b, vtiled, top, h);
    if (!TilingFits(cx, cy)) return;
    uint32_t argb = ARGB(colour, AlphaByte(alpha, true));
    UV uv = WholeImage(*e);
    float tw = static_cast<float>(e->width * xs), th = static_cast<float>(e->height * ys);
    float ox = static_cast<float>(-xs * xo) - 0.5f, oy = static_cast<float>(-ys * yo) - 0.5f;
    for (int64_t i = 0; i < cx.count; ++i)
    {
        float l = static_cast<float>(cx.first + double(i) * a) + ox;
        for (int64_t j = 0; j < cy.count; ++j)
        {
            float t = static_cast<float>(cy.first + double(j) * b) + oy;
            Fan(e->texture, Place(0, 0, l, t, l + tw, t + th, 0, 1), uv, argb);
        }
    }
}

void GR_Texture_Draw_Raw_Quad(Texture* native, float x0, float y0, float x1, float y1, float x2, float y2,
                              float x3, float y3, float u0, float v0, float u1, float v1, uint32_t c0,
                              uint32_t c1, uint32_t c2, uint32_t c3)
{
    if (!g_Gfx.device) return;
    Corners c = {{x0, x1, x2, x3}, {y0, y1, y2, y3}};
    const uint32_t colours[4] = {c0, c1, c2, c3};
    List(native, c, {u0, v0, u1, v1}, colours, kListQuad);
}

// ---- drawers by texture-page item ----
void GR_TPAG_Draw(uint32_t entry, double x, double y)
{
    TextureEntry* page;
    TPAGEntry* e = DrawableItem(entry, &page);
    if (!e) return;
    DrawnSizeAtLeastOne(e);
    float l = static_cast<float>(x) + e->xOffset, t = static_cast<float>(y) + e->yOffset;
    Corners c = Place(0, 0, l, t, l + e->cropWidth, t + e->cropHeight, 0, 1);
    List(page->texture, c, PageRect(*e, *page), DrawAlphaWhite(), kListQuad);
}

void GR_TPAG_Draw_Ext(uint32_t entry, double xo, double yo, double x, double y, double xs, double ys,
                      double angle, uint32_t colour, double alpha)
{
    TextureEntry* page;
    TPAGEntry* e = DrawableItem(entry, &page);
    if (!e) return;
    DrawnSizeAtLeastOne(e);
    float sx = static_cast<float>(xs), sy = static_cast<float>(ys);
    float l = (e->xOffset - static_cast<float>(xo)) * sx, t = (e->yOffset - static_cast<float>(yo)) * sy;
    Corners c = Place(static_cast<float>(x), static_cast<float>(y), l, t, l + e->cropWidth * sx,
                      t + e->cropHeight * sy, angle, 0.001f);
    List(page->texture, c, PageRect(*e, *page), GR_ColourAlpha_To_ARGB(colour, alpha), kListQuad);
}

void GR_TPAG_Draw_Part(uint32_t entry, double left, double top, double w, double h, double x, double y,
                       double xs, double ys, uint32_t colour, double alpha, double angle)
{
    TextureEntry* page;
    Clip c;
    TPAGEntry* e = ClippedItem(entry, left, top, w, h, x, y, xs, ys, &page, &c);
    if (!e) return;
    // The stored rectangle may be drawn at another size than it is stored at.
    float rx = static_cast<float>(e->width) / e->cropWidth,
          ry = static_cast<float>(e->height) / e->cropHeight;
    UV uv;
    uv.u0 = (e->x + rx * c.skipX) * page->texelWidth;
    uv.u1 = uv.u0 + rx * c.w * page->texelWidth;
    uv.v0 = (e->y + ry * c.skipY) * page->texelHeight;
    uv.v1 = uv.v0 + ry * c.h * page->texelHeight;
    List(page->texture, ClippedCorners(c, xs, ys, angle, 0.001f), uv, GR_ColourAlpha_To_ARGB(colour, alpha),
         kListPart);
}

void GR_TPAG_Draw_General(uint32_t entry, double left, double top, double w, double h, double x, double y,
                          double xs, double ys, double angle, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, double alpha)
{
    TextureEntry* page;
    Clip c;
    TPAGEntry* e = ClippedItem(entry, left, top, w, h, x, y, xs, ys, &page, &c);
    if (!e) return;
    Corners q = ClippedCorners(c, xs, ys, angle, 0.01f);
    float u0 = (e->x + c.skipX) * page->texelWidth, v0 = (e->y + c.skipY) * page->texelHeight;
    float u1 = (e->x + c.skipX + c.w) * page->texelWidth, v1 = (e->y + c.skipY + c.h) * page->texelHeight;
    uint32_t a = AlphaByte(alpha, true);
    GR_Texture_Draw_Raw_Quad(page->texture, q.x[TL], q.y[TL], q.x[TR], q.y[TR], q.x[BR], q.y[BR], q.x[BL],
                             q.y[BL], u0, v0, u1, v1, ARGB(c1, a), ARGB(c2, a), ARGB(c3, a), ARGB(c4, a));
}

void GR_TPAG_Draw_Tiled(uint32_t entry, double xo, double yo, double x, double y, double xs, double ys,
                        bool htiled, bool vtiled, double left, double top, double w, double h,
                        uint32_t colour, double alpha)
{
    TextureEntry* page;
    TPAGEntry* e = DrawableItem(entry, &page);
    if (!e) return;
    double a = std::trunc(e->fullWidth * xs), b = std::trunc(e->fullHeight * ys);
    if (!(a > 0) || !(b > 0)) return;
    for (double v : {xo, yo, x, y, xs, ys, left, top, w, h, a, b})
        if (!Near(v)) return;
    uint32_t argb = GR_ColourAlpha_To_ARGB(colour, alpha);
    double dx = std::trunc((xo - e->xOffset) * -xs), dy = std::trunc((yo - e->yOffset) * -ys);
    Cells cx = ItemCells(dx + std::trunc(x), a, e->fullWidth, htiled, left, w);
    Cells cy = ItemCells(dy + std::trunc(y), b, e->fullHeight, vtiled, top, h);
    if (!TilingFits(cx, cy)) return;
    UV uv = {e->x * page->texelWidth, e->y * page->texelHeight,
             (static_cast<float>(e->x + e->width) - 0.5f) * page->texelWidth,
             (e->y + e->height) * page->texelHeight};
    float tw = static_cast<float>(e->cropWidth * xs), th = static_cast<float>(e->cropHeight * ys);
    for (int64_t i = 0; i < cx.count; ++i)
    {
        float l = static_cast<float>(cx.first + double(i) * a);
        for (int64_t j = 0; j < cy.count; ++j)
        {
            float t = static_cast<float>(cy.first + double(j) * b);
            List(page->texture, Place(0, 0, l, t, l + tw, t + th, 0, 1), uv, argb, kListTile);
        }
    }
}

void GR_TPAG_Draw_Quad(uint32_t entry, double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4, double alpha)
{
    TextureEntry* page;
    TPAGEntry* e = DrawableItem(entry, &page);
    if (!e) return;
    Corners c = {
        {static_cast<float>(x1), static_cast<float>(x2), static_cast<float>(x3), static_cast<float>(x4)},
        {static_cast<float>(y1), static_cast<float>(y2), static_cast<float>(y3), static_cast<float>(y4)}};
    List(page->texture, c, PageRect(*e, *page), GR_ColourAlpha_To_ARGB(0xFFFFFF, alpha), kListQuad);
}
