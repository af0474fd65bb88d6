// The 2D primitives: points, lines, thick lines, triangles, rectangles,
// circles and ellipses, rounded rectangles, an arrow, a button, a health bar,
// and the free primitive that game code builds vertex by vertex. Coordinates
// are room units (used in single precision) at the drawing depth; every shape
// reserves its vertices in the batcher and fills them in place. Colours named
// c1..c4 are script colours (0x00BBGGRR) that take the draw alpha; the "Ext"
// forms take ARGB words as they are. Included by Graphics.h.
#pragma once

#include <cstdint>

// Start-up: a circle table of 24 segments and an empty free primitive.
void GR_Draw_Init();
int32_t GR_Draw_GetCirclePrecision(); // segments of a circle; 24
// The count clamped to 4..64 and rounded down to a multiple of 4.
void GR_Circle_Precision(int32_t count);

void GR_Draw_Point(double x, double y);
void GR_Draw_Point_Color(double x, double y, uint32_t c1);
void GR_Draw_Line(double x1, double y1, double x2, double y2);
void GR_Draw_Line_Color(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2);
// A quad `width` wide about the line; nothing for a line of length 0.
void GR_Draw_Line_Width(double x1, double y1, double x2, double y2, double width);
void GR_Draw_Line_Width_Color(double x1, double y1, double x2, double y2, double width, uint32_t c1,
                              uint32_t c2);
void GR_Draw_Triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline);
void GR_Draw_Triangle_Color(double x1, double y1, double x2, double y2, double x3, double y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline);
// Corners are ordered first; a whole-number far edge moves out by 0.01 so it covers its last pixel.
// The outline also sets the four corner pixels.
void GR_Draw_Rectangle(double x1, double y1, double x2, double y2, bool outline);
// c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left.
void GR_Draw_Rectangle_Color(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2,
                             uint32_t c3, uint32_t c4, bool outline);
void GR_Draw_Ellipse_Ext(double x1, double y1, double x2, double y2, uint32_t centreARGB, uint32_t edgeARGB,
                         bool outline);
void GR_Draw_Ellipse(double x1, double y1, double x2, double y2, bool outline);
void GR_Draw_Ellipse_Color(double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2,
                           bool outline);
void GR_Draw_Circle(double x, double y, double r, bool outline);
void GR_Draw_Circle_Color(double x, double y, double r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_RoundRect_Ext(double x1, double y1, double x2, double y2, double cornerW, double cornerH,
                           uint32_t centreARGB, uint32_t edgeARGB, bool outline);
void GR_Draw_RoundRect(double x1, double y1, double x2, double y2, double cornerW, double cornerH,
                       bool outline);
void GR_Draw_RoundRect_Color(double x1, double y1, double x2, double y2, double cornerW, double cornerH,
                             uint32_t c1, uint32_t c2, bool outline);
// A line with a filled head at (x2, y2) `size` long (cut to the line's length); nothing for length 0.
void GR_Draw_Arrow(double x1, double y1, double x2, double y2, double size);
void GR_Draw_Button(double x1, double y1, double x2, double y2, bool up);
// Amount 0..100 fills the box from the side the direction names (0 left, 1 right, 2 top, 3 bottom).
void GR_Draw_Healthbar(double x1, double y1, double x2, double y2, double amount, uint32_t back,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int32_t direction,
                       bool showBack, bool showBorder);

// ---- Texture values from game code ----
// A texture value is a texture id or a texture-page item handle. An item's
// area maps texture coordinates 0..1 onto its drawn rectangle on the page.
struct GR_TextureArea
{
    int32_t texture = -1; // texture id to draw with; -1 none
    bool item = false;    // the value was an item: the fields below map coordinates
    float x = 0, y = 0;   // the item's place on its page, pixels
    float w = 0, h = 0;   // the item's drawn size, pixels
    float texelW = 0;     // 1 / the width the page's coordinates span
    float texelH = 0;     // 1 / the height the page's coordinates span
};
// -1 gives no texture; a value that is neither a texture id nor an item handle
// is refused (false) and also gives no texture: it is never followed.
bool GR_Texture_Resolve(int32_t value, GR_TextureArea* out);
void GR_TextureArea_Map(const GR_TextureArea& area, float* u, float* v); // unchanged without an item

// ---- Free primitive ----
constexpr int32_t kPrimitiveMaxVertices = 1001;
// Kinds are the primitive types (1 point list .. 6 triangle fan); texture -1 none.
void GR_Primitive_Begin(int32_t kind, int32_t texture);
void GR_Primitive_Vertex(double x, double y);
void GR_Primitive_Vertex_Color(double x, double y, uint32_t c1, double alpha);
void GR_Primitive_Vertex_Texture(double x, double y, double u, double v);
void GR_Primitive_Vertex_Texture_Color(double x, double y, double u, double v, uint32_t c1, double alpha);
// Hands the vertices to the batcher; the buffer stays until the next begin.
// Only whole primitives go: a strip or fan needs 3 vertices, a line strip 2,
// and the odd vertices left over of a list are dropped.
void GR_Primitive_End();
int32_t GR_Primitive_Count(); // vertices buffered
