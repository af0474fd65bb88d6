// 3D state: the mode switch, the drawing depth, the camera, the world
// transform and its stack, and the immediate primitive that game code builds
// vertex by vertex. The shapes are in Graphics_3D_Shapes.cpp, models in
// Graphics_3D_Model.cpp.
#include "Files/Graphics/Graphics_3D.h"

#include "Files/Base/Base_Colour.h"
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_Local.h"

#include <cmath>
#include <cstring>

namespace
{
// The single instance carries a primitive across calls: GR_3D_PrimitiveBegin sets kind and area
// and empties the buffer, the vertex functions append through Put, and GR_3D_PrimitiveEnd passes
// the result to the recorder if one is set, otherwise to the batch. Only one primitive can be open
// at a time.
struct Graphics3DState
{
    float depth = 0;                              // z of every 2D vertex
    float stack[kTransformStackSize][16] = {};    // saved world matrices
    int32_t top = -1;                             // top entry; -1 empty
    int32_t kind = 0;                             // primitive type of the open primitive
    VertexNormalTexColour buffer[k3DMaxVertices]; // the open primitive's vertices
    int32_t count = 0;                            // vertices buffered
    GR_TextureArea area;                          // its texture and texture-page area
    GraphicsRecorder* recorder = nullptr;         // model drawing's recorder; null
};
Graphics3DState s_3D;

// Matrix slot of the world transform; the camera functions below use slot 0 for the view and slot
// 1 for the projection.
constexpr int32_t kWorld = 2;

void SetWorld(const float m[16])
{
    Graphics::SetMatrix(kWorld, m);
}

// world × M, so M acts after what the world matrix already does.
void AddWorld(const float m[16])
{
    float world[16], out[16];
    Graphics::GetMatrix(kWorld, world);
    Matrix_Multiply(out, world, m);
    Graphics::SetMatrix(kWorld, out);
}

float* Identity(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

float* Translation(float* m, double x, double y, double z)
{
    Identity(m);
    m[12] = float(x), m[13] = float(y), m[14] = float(z);
    return m;
}

float* Scaling(float* m, double x, double y, double z)
{
    Identity(m);
    m[0] = float(x), m[5] = float(y), m[10] = float(z);
    return m;
}

// Turns in the same sense as the three axis rotations; a zero axis (which
// has no direction to normalise) turns nothing.
float* AxisRotation(float* m, double x, double y, double z, double angle)
{
    Vector3 axis{float(x), float(y), float(z)};
    // The test is on the narrowed floats, so a component such as 1e-60 also counts as zero.
    if (axis.x == 0 && axis.y == 0 && axis.z == 0) return Identity(m);
    return Matrix_RotationAxis(m, &axis, -angle);
}

void LookAt(float* view, double xf, double yf, double zf, double xt, double yt, double zt, double xu,
            double yu, double zu)
{
    Vector3 eye{float(xf), float(yf), float(zf)}, at{float(xt), float(yt), float(zt)};
    Vector3 up{float(xu), float(yu), float(zu)};
    Matrix_LookAt(view, &eye, &at, &up);
}

void Put(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    // Vertices beyond the buffer are dropped without a sign to the caller; those already stored
    // are kept and still drawn.
    if (s_3D.count >= k3DMaxVertices) return;
    // Coordinates are mapped into the texture's page area as each vertex arrives, so the area must
    // be resolved before the first vertex.
    GR_TextureArea_Map(s_3D.area, &u, &v);
    s_3D.buffer[s_3D.count++] = {x, y, z, nx, ny, nz, colour, u, v};
}

// Draw-colour vertices keep bit 0 clear so that a model's recording can find them again.
uint32_t DrawColour()
{
    // Read once per vertex, so changing the draw colour inside a primitive affects only the
    // vertices that follow.
    return GR_Get_Draw_ARGB() & ~1u;
}

// An explicit colour has bit 0 of its script colour (the low bit of red) set.
uint32_t ExplicitColour(uint32_t colour, double alpha)
{
    return GR_Colour_To_ARGB(colour | 1u, static_cast<uint8_t>(GR_Alpha_To_Byte(alpha)));
}

// Vertices per primitive for the two list types that can leave a remainder. The other kinds give
// 1, so the remainder test in GR_3D_PrimitiveEnd is zero for them: 7 % 3 leaves 1, 7 % 1 leaves 0.
int32_t PerPrimitive(int32_t kind)
{
    return kind == int32_t(D3D::PT_LINELIST) ? 2 : kind == int32_t(D3D::PT_TRIANGLELIST) ? 3 : 1;
}
} // namespace

// ---- mode, depth and camera ----
void GR_3D_Reset()
{
    // Only the flag is written; the perspective and hidden-surface calls of GR_3D_SetMode are not
    // made here.
    GR_3D_Mode = 0;
    s_3D.depth = 0;
    s_3D.top = -1;
    s_3D.kind = 0;
    s_3D.count = 0;
    s_3D.area = GR_TextureArea();
    s_3D.recorder = nullptr;
}

void GR_3D_SetMode(bool on)
{
    if ((GR_3D_Mode != 0) == on) return;
    GR_3D_Mode = on ? 1 : 0;
    GR_D3D_Set_Perspective(on);
    GR_D3D_Set_Hidden(on);
}

void GR_3D_SetDepth(double depth)
{
    // The mode is tested only when a depth is set, so switching the mode off leaves the stored
    // depth until the next call.
    if (!GR_3D_Mode) depth = 0;
    s_3D.depth = static_cast<float>(depth < -16000 ? -16000 : depth > 16000 ? 16000 : depth);
}

float GR_3D_GetDepth()
{
    return s_3D.depth;
}

void GR_3D_ClearDepth()
{
    Graphics::Clear(0, 1, 0, 2 | 4); // depth and stencil, the target untouched
}

// Sets the view alone; the projection matrix and GR_NoCulling keep their last values.
void GR_3D_SetProjection(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                         double xup, double yup, double zup)
{
    float view[16];
    LookAt(view, xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup);
    Graphics::SetMatrix(0, view);
}

void GR_3D_SetProjectionExt(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                            double xup, double yup, double zup, double angle, double aspect, double znear,
                            double zfar)
{
    GR_3D_SetProjection(xfrom, yfrom, zfrom, xto, yto, zto, xup, yup, zup);
    float proj[16];
    // The field of view comes in degrees and is turned into radians: 60 becomes about 1.047.
    Matrix_PerspectiveFov(proj, float(angle * 0.01745329238474369), float(aspect), float(znear), float(zfar));
    Graphics::SetMatrix(1, proj);
    GR_NoCulling = 0;
}

void GR_3D_SetProjectionOrtho(double x, double y, double w, double h, double angle)
{
    float fw = float(w), fh = float(h);
    float cx = float(x) + fw / 2, cy = float(y) + fh / 2;
    // Degrees become negated radians, and (sin r, cos r) is the camera's up vector: angle 0 gives
    // (0, 1), angle 90 gives (-1, 0).
    float r = float(angle * -3.1415927 / 180);
    float view[16], proj[16];
    // From z = -16000, near 1 and far 32000 cover z from -15999 to 16000, which is why the camera
    // stands so far back.
    LookAt(view, cx, cy, -16000, cx, cy, 0, std::sin(r), std::cos(r), 0);
    Matrix_Ortho(proj, fw, -fh, 1, 32000);
    Graphics::SetMatrix(0, view);
    Graphics::SetMatrix(1, proj);
    GR_NoCulling = 1;
}

void GR_3D_SetProjectionPerspective(double x, double y, double w, double h, double angle)
{
    float fw = float(w), fh = float(h);
    float cx = float(x) + fw / 2, cy = float(y) + fh / 2;
    float r = float(angle * -0.017453292);
    float view[16], proj[16];
    LookAt(view, cx, cy, -fw, cx, cy, 0, std::sin(r), std::cos(r), 0);
    // The near plane is 1 wide and h / w high at distance 1, and the camera stands w away from z =
    // 0, so the view there measures w by h. For 640 by 480 the near plane is 1 by 0.75, and 640
    // units away it spans 640 by 480.
    Matrix_Perspective(proj, 1, fh / fw, 1, 32000);
    Graphics::SetMatrix(0, view);
    Graphics::SetMatrix(1, proj);
    GR_NoCulling = 0;
}

// ---- world transform ----
void GR_3D_TransformSetIdentity()
{
    float m[16];
    SetWorld(Identity(m));
}

void GR_3D_TransformSetTranslation(double x, double y, double z)
{
    float m[16];
    SetWorld(Translation(m, x, y, z));
}

void GR_3D_TransformAddTranslation(double x, double y, double z)
{
    float m[16];
    AddWorld(Translation(m, x, y, z));
}

void GR_3D_TransformSetScaling(double x, double y, double z)
{
    float m[16];
    SetWorld(Scaling(m, x, y, z));
}

// Added transforms take effect in call order. After a translation by 10 in x, adding a scaling by
// 2 puts the origin at 20; adding them the other way round puts it at 10.
void GR_3D_TransformAddScaling(double x, double y, double z)
{
    float m[16];
    AddWorld(Scaling(m, x, y, z));
}

void GR_3D_TransformSetRotationX(double angle)
{
    float m[16];
    SetWorld(Matrix_RotationX(m, angle));
}

void GR_3D_TransformAddRotationX(double angle)
{
    float m[16];
    AddWorld(Matrix_RotationX(m, angle));
}

void GR_3D_TransformSetRotationY(double angle)
{
    float m[16];
    SetWorld(Matrix_RotationY(m, angle));
}

void GR_3D_TransformAddRotationY(double angle)
{
    float m[16];
    AddWorld(Matrix_RotationY(m, angle));
}

void GR_3D_TransformSetRotationZ(double angle)
{
    float m[16];
    SetWorld(Matrix_RotationZ(m, angle));
}

void GR_3D_TransformAddRotationZ(double angle)
{
    float m[16];
    AddWorld(Matrix_RotationZ(m, angle));
}

// A zero axis gives the identity, so this call then resets the world matrix, while the Add form
// leaves it unchanged.
void GR_3D_TransformSetRotationAxis(double x, double y, double z, double angle)
{
    float m[16];
    SetWorld(AxisRotation(m, x, y, z, angle));
}

void GR_3D_TransformAddRotationAxis(double x, double y, double z, double angle)
{
    float m[16];
    AddWorld(AxisRotation(m, x, y, z, angle));
}

// ---- world stack ----
void GR_3D_TransformStackClear()
{
    s_3D.top = -1;
}

bool GR_3D_TransformStackEmpty()
{
    return s_3D.top < 0;
}

bool GR_3D_TransformStackPush()
{
    // A refused push saves nothing, so a caller that pops anyway gets back an older matrix than it
    // expects.
    if (s_3D.top >= kTransformStackSize - 1) return false;
    ++s_3D.top;
    Graphics::GetMatrix(kWorld, s_3D.stack[s_3D.top]);
    return true;
}

bool GR_3D_TransformStackPop()
{
    if (s_3D.top < 0) return false;
    // The entry is read before top drops; popping the last one leaves top at -1, which means
    // empty.
    SetWorld(s_3D.stack[s_3D.top--]);
    return true;
}

bool GR_3D_TransformStackTop()
{
    if (s_3D.top < 0) return false;
    // The entry stays on the stack, so the same matrix can be restored repeatedly.
    SetWorld(s_3D.stack[s_3D.top]);
    return true;
}

bool GR_3D_TransformStackDiscard()
{
    if (s_3D.top < 0) return false;
    // Forgets the saved matrix without touching the current world transform.
    --s_3D.top;
    return true;
}

// ---- immediate primitives ----
void GR_3D_PrimitiveBegin(int32_t kind, int32_t texture)
{
    // Vertices of a primitive that was never ended are discarded here. The kind is not checked
    // until GR_3D_PrimitiveEnd.
    s_3D.count = 0;
    s_3D.kind = kind;
    GR_Texture_Resolve(texture, &s_3D.area); // a refused value draws untextured
}

void GR_3D_Vertex(float x, float y, float z)
{
    // The normal is left zero and the texture coordinates (0, 0), which Put still maps through the
    // area.
    Put(x, y, z, 0, 0, 0, DrawColour(), 0, 0);
}

void GR_3D_VertexColor(float x, float y, float z, uint32_t colour, double alpha)
{
    Put(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), 0, 0);
}

void GR_3D_VertexTexture(float x, float y, float z, float u, float v)
{
    Put(x, y, z, 0, 0, 0, DrawColour(), u, v);
}

void GR_3D_VertexTextureColor(float x, float y, float z, float u, float v, uint32_t colour, double alpha)
{
    Put(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), u, v);
}

void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Put(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}

void GR_3D_VertexNormalColor(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                             double alpha)
{
    Put(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), 0, 0);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Put(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

void GR_3D_VertexNormalTextureColor(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                    uint32_t colour, double alpha)
{
    Put(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), u, v);
}

void GR_3D_PrimitiveEnd()
{
    // The count is not cleared at the end, so GR_3D_PrimitiveCount keeps reporting it until the
    // next begin.
    int32_t kind = s_3D.kind, n = s_3D.count;
    if (kind < 1 || kind > 6 || n < 1) return; // point list to triangle fan
    if (s_3D.recorder)
    {
        // The texture is not passed along: the recorder draws all its lists with its own.
        s_3D.recorder->AddPrimitive(kind, n, s_3D.buffer);
        return;
    }
    auto* v = static_cast<VertexNormalTexColour*>(
        Batch_Alloc(kind, GR_Texture_Get_Native(s_3D.area.texture), sizeof(VertexNormalTexColour), n));
    // Without room in the batch the whole primitive is dropped.
    if (!v) return;
    std::memcpy(v, s_3D.buffer, size_t(n) * sizeof(VertexNormalTexColour));
    // The batch draws the whole primitives; left-over vertices of a list must
    // not become the first corners of the next list joined to it.
    if (n % PerPrimitive(kind) != 0) Batch_Flush();
}

int32_t GR_3D_PrimitiveCount()
{
    return s_3D.count;
}

// Only the pointer is kept, so the caller must set another recorder or null before deleting this
// one.
void GR_3D_SetRecorder(GraphicsRecorder* recorder)
{
    s_3D.recorder = recorder;
}

GraphicsRecorder* GR_3D_GetRecorder()
{
    return s_3D.recorder;
}
