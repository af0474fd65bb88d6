// The ready-made 3D shapes: block, cylinder, cone, ellipsoid, wall and floor,
// each built from immediate primitives in the draw colour with texture repeat
// on, the batcher flushed around it so the repeat setting reaches its batches only.
#include "Files/Graphics/Graphics_3D.h"

#include "Files/Graphics/Graphics_Local.h"

#include <cmath>

namespace
{
// Turns two corners into vertices with normals and texture coordinates, sent between a primitive's
// begin and end. Each shape function first opens a ShapeScope, which has to outlive the last
// primitive so that the repeat setting still holds when the batches go out. Round shapes take
// their points from one Rim, so sides and caps meet at identical positions, and BottomFan closes
// both cylinder and cone. D3DModel_Draw calls the same functions while a recorder is set, and the
// vertices then land in that recorder.
constexpr float kPiF = 3.1415927f;
// At this limit a strip has 2 × 129 = 258 vertices, well under the 1001 that one primitive can
// hold.
constexpr int32_t kMaxSteps = 128;

// Flushes, turns repeat on and gives it back when the shape is done.
class ShapeScope
{
public:
    ShapeScope()
    {
        // Sends what is already batched under the old setting before it changes.
        Batch_Flush();
        m_Repeat = GR_Texture_Get_Repeat();
        GR_Texture_Set_Repeat(true);
    }
    ~ShapeScope()
    {
        // The shape's own batches must leave before the setting is restored, or they would be
        // drawn without repeat.
        Batch_Flush();
        GR_Texture_Set_Repeat(m_Repeat);
    }
    // A copy would restore the setting a second time, possibly in the middle of a shape.
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool m_Repeat = false;
};

// The rim of a round shape: steps clamped to 3..128, cos and sin of i × 2π / steps for i = 0..steps.
struct Rim
{
    int32_t steps;
    // One entry more than the steps, because the starting point is stored again at the end.
    float c[kMaxSteps + 1], s[kMaxSteps + 1];
    float mx, my, rx, ry;
    Rim(float x1, float y1, float x2, float y2, int32_t n)
    {
        steps = n < 3 ? 3 : n > kMaxSteps ? kMaxSteps : n;
        // Runs to steps inclusive. With 4 steps the angles are 0, 90, 180, 270 and 360 degrees,
        // and the last closes the ring.
        for (int32_t i = 0; i <= steps; ++i)
        {
            float a = float(i) * 2 * kPiF / float(steps);
            c[i] = std::cos(a);
            s[i] = std::sin(a);
        }
        mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        // The two radii may differ: corners (0, 0) and (10, 4) give the centre (5, 2) and radii 5
        // and 2, an ellipse.
        rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    }
    float X(int32_t i) const { return mx + c[i] * rx; }
    float Y(int32_t i) const { return my + s[i] * ry; }
    // Runs from 0 at the first point to h at the last. Both lie at the same place, but the seam
    // needs both texture coordinates.
    float U(int32_t i, float h) const { return float(i) * h / float(steps); }
};

// The closing fan at z1 facing down: centre, then the rim from the last step back to 0.
void BottomFan(const Rim& rim, float z1, int32_t texture)
{
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLEFAN, texture);
    GR_3D_VertexNormalTexture(rim.mx, rim.my, z1, 0, 0, -1, 0, 0);
    // The order is the reverse of the cylinder's top cap, because this cap is seen from the other
    // side and its winding must turn with it.
    for (int32_t i = rim.steps; i >= 0; --i)
        GR_3D_VertexNormalTexture(rim.X(i), rim.Y(i), z1, 0, 0, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

// A block face's corner: which of the two values each coordinate takes, and
// whether its texture coordinates are the repeats or 0.
struct Corner
{
    // Each entry is 0 or 1 and picks from the two-element arrays in GR_3D_DrawBlock. {0, 1, 0, 0,
    // 1} is the point (x1, y2, z1) with u 0 and v vrepeat.
    uint8_t x, y, z, u, v;
};
struct Face
{
    float nx, ny, nz;
    Corner corners[4]; // first, second, third, fourth
};
constexpr Face kBlockFaces[6] = {
    {0, 0, -1, {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, 0, 0, 1, 0}}}, // z = z1
    {0, 0, 1, {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 0, 1}}},  // z = z2
    {0, 1, 0, {{0, 1, 0, 0, 0}, {0, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, 1, 0, 1, 0}}},  // y = y2
    {1, 0, 0, {{1, 1, 0, 0, 0}, {1, 1, 1, 0, 1}, {1, 0, 1, 1, 1}, {1, 0, 0, 1, 0}}},  // x = x2
    {0, -1, 0, {{1, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 0}}}, // y = y1
    {-1, 0, 0, {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 1}, {0, 1, 1, 1, 1}, {0, 1, 0, 1, 0}}}, // x = x1
};
// Two triangles per face: first, second, third, third, fourth, first.
constexpr int32_t kFaceOrder[6] = {0, 1, 2, 2, 3, 0};
} // namespace

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                     float hrepeat, float vrepeat)
{
    ShapeScope scope;
    const float xs[2] = {x1, x2}, ys[2] = {y1, y2}, zs[2] = {z1, z2};
    const float us[2] = {0, hrepeat}, vs[2] = {0, vrepeat};
    // One triangle list holds the whole block, 6 faces × 6 = 36 vertices. Corners are not shared
    // between faces, since each face has its own normal.
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLELIST, texture);
    for (const Face& f : kBlockFaces)
        for (int32_t k : kFaceOrder)
        {
            const Corner& c = f.corners[k];
            GR_3D_VertexNormalTexture(xs[c.x], ys[c.y], zs[c.z], f.nx, f.ny, f.nz, us[c.u], vs[c.v]);
        }
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                        float hrepeat, float vrepeat, bool closed, int32_t steps)
{
    ShapeScope scope;
    Rim rim(x1, y1, x2, y2, steps);
    if (closed)
    {
        GR_3D_PrimitiveBegin(D3D::PT_TRIANGLEFAN, texture);
        // Every vertex of this cap has the same texture coordinates, so it shows a single point of
        // the texture.
        GR_3D_VertexNormalTexture(rim.mx, rim.my, z2, 0, 0, 1, 0, vrepeat);
        for (int32_t i = 0; i <= rim.steps; ++i)
            GR_3D_VertexNormalTexture(rim.X(i), rim.Y(i), z2, 0, 0, 1, 0, vrepeat);
        GR_3D_PrimitiveEnd();
    }
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLESTRIP, texture);
    // Each step adds an upper and a lower vertex, so 8 steps give 18 vertices and 16 triangles.
    // Cosine and sine serve directly as a normal of length 1.
    for (int32_t i = 0; i <= rim.steps; ++i)
    {
        float u = rim.U(i, hrepeat);
        GR_3D_VertexNormalTexture(rim.X(i), rim.Y(i), z2, rim.c[i], rim.s[i], 0, u, vrepeat);
        GR_3D_VertexNormalTexture(rim.X(i), rim.Y(i), z1, rim.c[i], rim.s[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) BottomFan(rim, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                    float hrepeat, float vrepeat, bool closed, int32_t steps)
{
    ShapeScope scope;
    Rim rim(x1, y1, x2, y2, steps);
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLESTRIP, texture);
    for (int32_t i = 0; i <= rim.steps; ++i)
    {
        float u = rim.U(i, hrepeat);
        // The tip is repeated at each step because its u changes with the rim. Every second
        // triangle has two corners at the tip and so covers no area.
        GR_3D_VertexNormalTexture(rim.mx, rim.my, z2, 0, 0, 1, u, vrepeat);
        GR_3D_VertexNormalTexture(rim.X(i), rim.Y(i), z1, rim.c[i], rim.s[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    // Only the base can be closed, as the side already ends in a point at z2.
    if (closed) BottomFan(rim, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                         float hrepeat, float vrepeat, int32_t steps)
{
    ShapeScope scope;
    Rim rim(x1, y1, x2, y2, steps);
    float mz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
    // Half as many rings as steps, rounded up, since a ring spans part of 180 degrees and a step
    // part of 360. 8 steps give 4 rings, 7 also give 4, and 3 give 2.
    int32_t rings = (rim.steps + 1) / 2;
    for (int32_t j = 0; j < rings; ++j)
    {
        // Angles are measured from the z2 pole: 0 gives mz + rz = z2, and π gives z1. The
        // texture's v grows the same way.
        const float theta[2] = {float(j) * kPiF / float(rings), float(j + 1) * kPiF / float(rings)};
        const float v[2] = {float(j) * vrepeat / float(rings), float(j + 1) * vrepeat / float(rings)};
        // Each ring is its own strip. At 128 steps there are 64 rings of 258 vertices, far too
        // many for one primitive.
        GR_3D_PrimitiveBegin(D3D::PT_TRIANGLESTRIP, texture);
        for (int32_t i = 0; i <= rim.steps; ++i)
            for (int32_t k = 0; k < 2; ++k)
            {
                float st = std::sin(theta[k]), ct = std::cos(theta[k]);
                // The sine is the ring's share of the full radius, 0 at the poles and 1 at the
                // middle. The same factors without the radii form a normal of length 1.
                GR_3D_VertexNormalTexture(rim.mx + st * rim.rx * rim.c[i], rim.my + st * rim.ry * rim.s[i],
                                          mz + ct * rz, rim.c[i] * st, rim.s[i] * st, ct, rim.U(i, hrepeat),
                                          v[k]);
            }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                    float hrepeat, float vrepeat)
{
    ShapeScope scope;
    float dx = x2 - x1, dy = y2 - y1;
    float len = std::sqrt(dx * dx + dy * dy);
    // Leaves before the division by len. The scope's destructor still runs and restores the repeat
    // setting.
    if (len == 0) return;
    // The wall's direction turned a quarter in the xy plane: from (0, 0) to (10, 0) the normal is
    // (0, -1).
    float nx = dy / len, ny = -dx / len;
    // Four corners in order around the edge make two triangles that share the first corner.
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLEFAN, texture);
    GR_3D_VertexNormalTexture(x1, y1, z1, nx, ny, 0, 0, 0);
    GR_3D_VertexNormalTexture(x2, y2, z1, nx, ny, 0, hrepeat, 0);
    GR_3D_VertexNormalTexture(x2, y2, z2, nx, ny, 0, hrepeat, vrepeat);
    GR_3D_VertexNormalTexture(x1, y1, z2, nx, ny, 0, 0, vrepeat);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                     float hrepeat, float vrepeat)
{
    ShapeScope scope;
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLEFAN, texture);
    // The height depends on x alone, so both corners at x1 take z1 and both at x2 take z2. The
    // normal is straight up whatever the slope. Texture u runs along x and v along y.
    GR_3D_VertexNormalTexture(x1, y1, z1, 0, 0, 1, 0, 0);
    GR_3D_VertexNormalTexture(x1, y2, z1, 0, 0, 1, 0, vrepeat);
    GR_3D_VertexNormalTexture(x2, y2, z2, 0, 0, 1, hrepeat, vrepeat);
    GR_3D_VertexNormalTexture(x2, y1, z2, 0, 0, 1, hrepeat, 0);
    GR_3D_PrimitiveEnd();
}
