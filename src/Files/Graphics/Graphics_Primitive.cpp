// The 2D primitives and the free primitive: each shape reserves its vertices
// in the open batch and writes them in place at the drawing depth, so shapes
// of one kind share a draw call. Circles take their sines and cosines from a
// table built when the precision changes, never at draw time.
#include "Files/Graphics/Graphics_Local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int32_t kCircleTableSize = 66;

struct PrimitiveState
{
    int32_t circleCount = 24;                      // segments of a circle, 4..64
    float cosTable[kCircleTableSize] = {};         // cos(2 pi i / count), i = 0..count
    float sinTable[kCircleTableSize] = {};         // sin(2 pi i / count)
    VertexTexColour buffer[kPrimitiveMaxVertices]; // the free primitive's vertices
    int32_t count = 0;                             // vertices buffered
    int32_t kind = 0;                              // primitive type of the free primitive
    GR_TextureArea area;                           // its texture and texture-page area
};
PrimitiveState s_Prim;

uint32_t DrawARGB()
{
    return GR_Get_Draw_ARGB();
}

uint8_t DrawAlphaByte()
{
    return static_cast<uint8_t>(GR_Get_Draw_ARGB() >> 24);
}

// A script colour with the draw alpha.
uint32_t WithDrawAlpha(uint32_t colour)
{
    return GR_Colour_To_ARGB(colour, DrawAlphaByte());
}

VertexColour* Reserve16(int32_t type, int32_t n)
{
    return static_cast<VertexColour*>(Batch_Alloc(type, nullptr, sizeof(VertexColour), n));
}

VertexTexColour* Reserve24(int32_t type, int32_t n)
{
    return static_cast<VertexTexColour*>(Batch_Alloc(type, nullptr, sizeof(VertexTexColour), n));
}

void Put(VertexColour* v, float x, float y, float z, uint32_t colour)
{
    v->x = x, v->y = y, v->z = z, v->colour = colour;
}

// Untextured 24-byte vertices get 0 coordinates, so no stale bytes reach the device.
void Put(VertexTexColour* v, float x, float y, float z, uint32_t colour)
{
    v->x = x, v->y = y, v->z = z, v->colour = colour, v->u = 0, v->v = 0;
}

float F(double v)
{
    return static_cast<float>(v);
}

void Line(double x1, double y1, double x2, double y2, uint32_t a, uint32_t b)
{
    VertexColour* v = Reserve16(D3D::PT_LINELIST, 2);
    if (!v) return;
    float z = GR_3D_GetDepth();
    Put(v + 0, F(x1), F(y1), z, a);
    Put(v + 1, F(x2), F(y2), z, b);
}

// The rectangles' corner order, and the far edges moved onto their last pixel.
void OrderBox(float* x1, float* y1, float* x2, float* y2)
{
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
    if (std::floor(*x2) == *x2) *x2 += 0.01f;
    if (std::floor(*y2) == *y2) *y2 += 0.01f;
}

void ThickLine(double x1d, double y1d, double x2d, double y2d, double width, uint32_t a, uint32_t b)
{
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) return; // no direction to be thick across
    float half = F(width) / 2;
    float ox = half * dy / len, oy = half * dx / len;
    VertexColour* v = Reserve16(D3D::PT_TRIANGLEFAN, 4);
    if (!v) return;
    float z = GR_3D_GetDepth();
    Put(v + 0, x1 - ox, y1 + oy, z, a);
    Put(v + 1, x2 - ox, y2 + oy, z, b);
    Put(v + 2, x2 + ox, y2 - oy, z, b);
    Put(v + 3, x1 + ox, y1 - oy, z, a);
}

void Triangle(double x1, double y1, double x2, double y2, double x3, double y3, uint32_t a, uint32_t b,
              uint32_t c, bool outline)
{
    VertexTexColour* v = outline ? Reserve24(D3D::PT_LINESTRIP, 4) : Reserve24(D3D::PT_TRIANGLELIST, 3);
    if (!v) return;
    float z = GR_3D_GetDepth();
    Put(v + 0, F(x1), F(y1), z, a);
    Put(v + 1, F(x2), F(y2), z, b);
    Put(v + 2, F(x3), F(y3), z, c);
    if (outline) Put(v + 3, F(x1), F(y1), z, a);
}

// The vertices of whole primitives among n of the kind: 0 below one primitive,
// a list's leftover vertices dropped.
int32_t WholeVertices(int32_t kind, int32_t n)
{
    switch (kind)
    {
        case D3D::PT_LINELIST:
            return n - n % 2;
        case D3D::PT_LINESTRIP:
            return n >= 2 ? n : 0;
        case D3D::PT_TRIANGLELIST:
            return n - n % 3;
        case D3D::PT_TRIANGLESTRIP:
        case D3D::PT_TRIANGLEFAN:
            return n >= 3 ? n : 0;
        default:
            return n;
    }
}

void AddVertex(double x, double y, float u, float v, uint32_t colour)
{
    if (s_Prim.count > kPrimitiveMaxVertices - 1) return; // dropped without a message
    VertexTexColour& p = s_Prim.buffer[s_Prim.count++];
    p.x = F(x), p.y = F(y), p.z = GR_3D_GetDepth(), p.colour = colour, p.u = u, p.v = v;
}
} // namespace

// ---- circle table ----
void GR_Draw_Init()
{
    GR_Circle_Precision(24);
    s_Prim.count = 0;
    s_Prim.kind = 0;
    s_Prim.area = GR_TextureArea();
}

int32_t GR_Draw_GetCirclePrecision()
{
    return s_Prim.circleCount;
}

void GR_Circle_Precision(int32_t count)
{
    count = std::clamp(count, 4, 64) & ~3;
    s_Prim.circleCount = count;
    for (int32_t i = 0; i <= count; ++i)
    {
        float a = float(i) * 6.2831855f / float(count);
        s_Prim.cosTable[i] = std::cos(a);
        s_Prim.sinTable[i] = std::sin(a);
    }
}

// ---- points and lines ----
void GR_Draw_Point(double x, double y)
{
    if (VertexColour* v = Reserve16(D3D::PT_POINTLIST, 1)) Put(v, F(x), F(y), GR_3D_GetDepth(), DrawARGB());
}

void GR_Draw_Point_Color(double x, double y, uint32_t c1)
{
    if (VertexColour* v = Reserve16(D3D::PT_POINTLIST, 1))
        Put(v, F(x), F(y), GR_3D_GetDepth(), WithDrawAlpha(c1));
}
void GR_Draw_Line(double x1, double y1, double x2, double y2)
{
    Line(x1, y1, x2, y2, DrawARGB(), DrawARGB());
}

void GR_Draw_Line_Color(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2)
{
    Line(x1, y1, x2, y2, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

void GR_Draw_Line_Width(double x1, double y1, double x2, double y2, double width)
{
    ThickLine(x1, y1, x2, y2, width, DrawARGB(), DrawARGB());
}

void GR_Draw_Line_Width_Color(double x1, double y1, double x2, double y2, double width, uint32_t c1,
                              uint32_t c2)
{
    ThickLine(x1, y1, x2, y2, width, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

// ---- triangles and rectangles ----
void GR_Draw_Triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline)
{
    uint32_t c = DrawARGB();
    Triangle(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_Triangle_Color(double x1, double y1, double x2, double y2, double x3, double y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

void GR_Draw_Rectangle(double x1d, double y1d, double x2d, double y2d, bool outline)
{
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    OrderBox(&x1, &y1, &x2, &y2);
    uint32_t c = DrawARGB();
    float z = GR_3D_GetDepth();
    if (!outline)
    {
        VertexTexColour* v = Reserve24(D3D::PT_TRIANGLELIST, 6);
        if (!v) return;
        const float xs[6] = {x1, x2, x2, x2, x1, x1}, ys[6] = {y1, y1, y2, y2, y2, y1};
        for (int i = 0; i < 6; ++i) Put(v + i, xs[i], ys[i], z, c);
        return;
    }
    const float xs[5] = {x1, x2, x2, x1, x1}, ys[5] = {y1, y1, y2, y2, y1};
    if (VertexTexColour* v = Reserve24(D3D::PT_LINESTRIP, 5))
        for (int i = 0; i < 5; ++i) Put(v + i, xs[i], ys[i], z, c);
    // A line strip leaves out its last pixel; the corners make sure of them.
    if (VertexTexColour* v = Reserve24(D3D::PT_POINTLIST, 4))
        for (int i = 0; i < 4; ++i) Put(v + i, xs[i], ys[i], z, c);
}

void GR_Draw_Rectangle_Color(double x1d, double y1d, double x2d, double y2d, uint32_t c1, uint32_t c2,
                             uint32_t c3, uint32_t c4, bool outline)
{
    VertexTexColour* v = Reserve24(outline ? D3D::PT_LINESTRIP : D3D::PT_TRIANGLEFAN, 5);
    if (!v) return;
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    OrderBox(&x1, &y1, &x2, &y2);
    float z = GR_3D_GetDepth();
    uint32_t a = WithDrawAlpha(c1);
    Put(v + 0, x1, y1, z, a);
    Put(v + 1, x2, y1, z, WithDrawAlpha(c2));
    Put(v + 2, x2, y2, z, WithDrawAlpha(c3));
    Put(v + 3, x1, y2, z, WithDrawAlpha(c4));
    Put(v + 4, x1, y1, z, a);
}

// ---- ellipses and rounded rectangles ----
void GR_Draw_Ellipse_Ext(double x1d, double y1d, double x2d, double y2d, uint32_t centreARGB,
                         uint32_t edgeARGB, bool outline)
{
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const int32_t n = s_Prim.circleCount;
    const float *co = s_Prim.cosTable, *si = s_Prim.sinTable;
    float z = GR_3D_GetDepth();
    if (outline)
    {
        VertexTexColour* v = Reserve24(D3D::PT_LINESTRIP, n + 1);
        if (!v) return;
        for (int32_t i = 0; i <= n; ++i) Put(v + i, co[i] * rx + cx, si[i] * ry + cy, z, edgeARGB);
        return;
    }
    VertexTexColour* v = Reserve24(D3D::PT_TRIANGLELIST, n * 3);
    if (!v) return;
    for (int32_t i = 0; i < n; ++i, v += 3)
    {
        Put(v + 0, cx, cy, z, centreARGB);
        Put(v + 1, co[i] * rx + cx, si[i] * ry + cy, z, edgeARGB);
        Put(v + 2, co[i + 1] * rx + cx, si[i + 1] * ry + cy, z, edgeARGB);
    }
}

void GR_Draw_Ellipse(double x1, double y1, double x2, double y2, bool outline)
{
    GR_Draw_Ellipse_Ext(x1, y1, x2, y2, DrawARGB(), DrawARGB(), outline);
}

void GR_Draw_Ellipse_Color(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_Ellipse_Ext(x1, y1, x2, y2, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

void GR_Draw_Circle(double x, double y, double r, bool outline)
{
    GR_Draw_Ellipse(x - r, y - r, x + r, y + r, outline);
}

void GR_Draw_Circle_Color(double x, double y, double r, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_Ellipse_Color(x - r, y - r, x + r, y + r, c1, c2, outline);
}

void GR_Draw_RoundRect_Ext(double x1d, double y1d, double x2d, double y2d, double cornerW, double cornerH,
                           uint32_t centreARGB, uint32_t edgeARGB, bool outline)
{
    const int32_t n = s_Prim.circleCount;
    VertexTexColour* v = Reserve24(outline ? D3D::PT_LINESTRIP : D3D::PT_TRIANGLEFAN, n + 6);
    if (!v) return;
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    float cw = std::min(F(cornerW), w), ch = std::min(F(cornerH), h);
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    float hx = w / 2 - cw / 2, hy = h / 2 - ch / 2;
    float z = GR_3D_GetDepth();
    const float *co = s_Prim.cosTable, *si = s_Prim.sinTable;
    Put(v, cx, cy, z, centreARGB);
    int32_t at = 1;
    // The four corner arcs, each a quarter of the circle table about its corner's centre.
    const float sx[4] = {hx, -hx, -hx, hx}, sy[4] = {hy, hy, -hy, -hy};
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t i = q * n / 4; i <= (q + 1) * n / 4; ++i)
            Put(v + at++, co[i] * cw / 2 + cx + sx[q], si[i] * ch / 2 + cy + sy[q], z, edgeARGB);
    v[at] = v[1];
    if (outline) v[0] = v[1]; // the strip runs round the edge only
}

void GR_Draw_RoundRect(double x1d, double y1d, double x2d, double y2d, double cornerW, double cornerH,
                       bool outline)
{
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    OrderBox(&x1, &y1, &x2, &y2);
    GR_Draw_RoundRect_Ext(x1, y1, x2, y2, cornerW, cornerH, DrawARGB(), DrawARGB(), outline);
}

void GR_Draw_RoundRect_Color(double x1d, double y1d, double x2d, double y2d, double cornerW, double cornerH,
                             uint32_t c1, uint32_t c2, bool outline)
{
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    OrderBox(&x1, &y1, &x2, &y2);
    GR_Draw_RoundRect_Ext(x1, y1, x2, y2, cornerW, cornerH, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

// ---- arrow, button, health bar ----
void GR_Draw_Arrow(double x1d, double y1d, double x2d, double y2d, double sized)
{
    float x1 = F(x1d), y1 = F(y1d), x2 = F(x2d), y2 = F(y2d);
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) return;
    float size = std::min(F(sized), len);
    float ax = size * dx / len, ay = size * dy / len;
    uint32_t c = DrawARGB();
    float z = GR_3D_GetDepth();
    if (VertexColour* l = Reserve16(D3D::PT_LINELIST, 2))
    {
        Put(l + 0, x1, y1, z, c);
        Put(l + 1, x2, y2, z, c);
    }
    if (VertexTexColour* t = Reserve24(D3D::PT_TRIANGLELIST, 3))
    {
        Put(t + 0, x2 - ax - ay / 3, y2 - ay + ax / 3, z, c);
        Put(t + 1, x2, y2, z, c);
        Put(t + 2, x2 - ax + ay / 3, y2 - ay - ax / 3, z, c);
    }
}

void GR_Draw_Button(double x1, double y1, double x2, double y2, bool up)
{
    uint32_t light = WithDrawAlpha(0xFFFFFF), dark = WithDrawAlpha(0x808080);
    uint32_t first = up ? light : dark, second = up ? dark : light;
    Triangle(x1, y1, x2, y1, x1, y2, first, first, first, false);
    Triangle(x1, y2, x2, y1, x2, y2, second, second, second, false);
    GR_Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void GR_Draw_Healthbar(double x1, double y1, double x2, double y2, double amount, uint32_t back,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, bool showBorder)
{
    if (showBack)
    {
        GR_Draw_Rectangle_Color(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_Rectangle_Color(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = amount < 0 ? 0 : amount > 100 ? 100 : amount;
    double f = amount / 100;
    switch (direction)
    {
        case 1:
            x1 = x2 - (x2 - x1) * f;
            break;
        case 2:
            y2 = y1 + (y2 - y1) * f;
            break;
        case 3:
            y1 = y2 - (y2 - y1) * f;
            break;
        default:
            x2 = x1 + (x2 - x1) * f;
            break;
    }
    uint32_t c = amount > 50 ? GR_Merge_Colour(midColour, maxColour, (amount - 50) / 50)
                             : GR_Merge_Colour(minColour, midColour, amount / 50);
    GR_Draw_Rectangle_Color(x1, y1, x2, y2, c, c, c, c, false);
    if (showBorder) GR_Draw_Rectangle_Color(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// ---- texture values ----
bool GR_Texture_Resolve(int32_t value, GR_TextureArea* out)
{
    *out = GR_TextureArea();
    if (value == -1) return true;
    if (GR_Texture_Exists(value))
    {
        out->texture = value;
        return true;
    }
    TPAGEntry e;
    if (!TPAG_GetByHandle(value, &e)) return false;
    out->texture = e.texture;
    out->item = true;
    out->x = e.x, out->y = e.y;
    out->w = e.cropWidth, out->h = e.cropHeight;
    if (const TextureEntry* page = GR_Texture_Get_Entry(e.texture))
    {
        out->texelW = page->texelWidth;
        out->texelH = page->texelHeight;
    }
    return true;
}

void GR_TextureArea_Map(const GR_TextureArea& area, float* u, float* v)
{
    if (!area.item) return;
    *u = (area.w * *u + area.x) * area.texelW;
    *v = (area.h * *v + area.y) * area.texelH;
}

// ---- free primitive ----
void GR_Primitive_Begin(int32_t kind, int32_t texture)
{
    s_Prim.count = 0;
    s_Prim.kind = kind;
    GR_Texture_Resolve(texture, &s_Prim.area); // a refused value draws untextured
}

void GR_Primitive_Vertex(double x, double y)
{
    AddVertex(x, y, 0, 0, DrawARGB());
}

void GR_Primitive_Vertex_Color(double x, double y, uint32_t c1, double alpha)
{
    AddVertex(x, y, 0, 0, GR_Colour_To_ARGB(c1, static_cast<uint8_t>(GR_Alpha_To_Byte(alpha))));
}

void GR_Primitive_Vertex_Texture(double x, double y, double u, double v)
{
    float fu = F(u), fv = F(v);
    GR_TextureArea_Map(s_Prim.area, &fu, &fv);
    AddVertex(x, y, fu, fv, DrawARGB());
}

void GR_Primitive_Vertex_Texture_Color(double x, double y, double u, double v, uint32_t c1, double alpha)
{
    float fu = F(u), fv = F(v);
    GR_TextureArea_Map(s_Prim.area, &fu, &fv);
    AddVertex(x, y, fu, fv, GR_Colour_To_ARGB(c1, static_cast<uint8_t>(GR_Alpha_To_Byte(alpha))));
}

void GR_Primitive_End()
{
    if (s_Prim.kind < 1 || s_Prim.kind > 6) return; // point list to triangle fan
    // A partial primitive would join the next shape in the batch and skew it.
    int32_t n = WholeVertices(s_Prim.kind, s_Prim.count);
    if (n <= 0) return;
    void* v =
        Batch_Alloc(s_Prim.kind, GR_Texture_Get_Native(s_Prim.area.texture), sizeof(VertexTexColour), n);
    if (v) std::memcpy(v, s_Prim.buffer, size_t(n) * sizeof(VertexTexColour));
}

int32_t GR_Primitive_Count()
{
    return s_Prim.count;
}
