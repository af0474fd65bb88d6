// What every back end of the device shares: reference counting, the state
// every setter stores (back ends read it when they draw), default states, the
// render-target slots and the test hooks.
#include "Host/D3D/HostD3D.h"

#include <cstring>

namespace D3D
{
namespace
{
// Serials start at 1 and rise by one per resource without being reused, so recorded calls can tell
// a new resource from an old one that lived at the same address.
int64_t s_NextSerial = 1;

// Gives the raw bits of a float, because render states are stored as uint32_t: 1.0f becomes
// 0x3F800000. The copy through memcpy avoids the undefined behaviour of a pointer cast.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
} // namespace

Resource::Resource() : serial(s_NextSerial++) {}
Resource::~Resource() = default;

// Drops one reference and deletes the object when none is left. The count is copied to a local
// first because the member is gone after the delete. Callers must not touch the resource once this
// returns 0.
int32_t Resource::Release()
{
    int32_t left = --m_Refs;
    if (left <= 0) delete this;
    return left;
}

// Turns a primitive count into a vertex count. Lists need whole sets, so 5 triangles in a list
// take 15 vertices, while a strip or fan shares them and takes 5 + 2 = 7. Zero primitives give
// zero vertices, not the 1 or 2 the strip formulas would add. Types without a case count one
// vertex per primitive.
uint32_t VertexCount(uint32_t type, uint32_t primitives)
{
    switch (type)
    {
        case PT_LINELIST:
            return primitives * 2;
        case PT_LINESTRIP:
            return primitives ? primitives + 1 : 0;
        case PT_TRIANGLELIST:
            return primitives * 3;
        case PT_TRIANGLESTRIP:
        case PT_TRIANGLEFAN:
            return primitives ? primitives + 2 : 0;
        default:
            return primitives;
    }
}

// Adds up the bytes of the parts an FVF names: position, diffuse and one texture coordinate give
// 12 + 4 + 8 = 24. The sizes must agree with the offsets the back end steps through when it sets
// up attributes.
uint32_t VertexSize(uint32_t fvf)
{
    uint32_t n = 0;
    if (fvf & FVF_XYZ) n += 12;
    if (fvf & FVF_NORMAL) n += 12;
    if (fvf & FVF_DIFFUSE) n += 4;
    if (fvf & FVF_TEX1) n += 8;
    return n;
}

Device::Device()
{
    SetDefaultStates();
}

Device::~Device()
{
    // Each pointer here holds its own reference, so one surface that is both back buffer and
    // target is released twice. A back end whose resources need it alive must release these in its
    // own destructor and null them, which makes this a no-op.
    if (m_Stream) m_Stream->Release();
    if (m_Target) m_Target->Release();
    if (m_Depth) m_Depth->Release();
    if (m_BackBuffer) m_BackBuffer->Release();
    if (m_AutoDepth) m_AutoDepth->Release();
}

// The states of a new or reset device.
void Device::SetDefaultStates()
{
    // The arrays are written directly, not through the setters, so nothing is counted or recorded
    // and no override runs. A back end that caches state has to mark it stale itself after calling
    // this. The stream, target and depth surface stay bound.
    std::memset(m_RS, 0, sizeof m_RS);
    m_RS[RS_ZENABLE] = 1;
    m_RS[RS_FILLMODE] = FILL_SOLID;
    m_RS[RS_SHADEMODE] = SHADE_GOURAUD;
    m_RS[RS_ZWRITEENABLE] = 1;
    m_RS[RS_LASTPIXEL] = 1;
    m_RS[RS_SRCBLEND] = BLEND_ONE;
    m_RS[RS_DESTBLEND] = BLEND_ZERO;
    m_RS[RS_CULLMODE] = CULL_CCW;
    m_RS[RS_ZFUNC] = CMP_LESSEQUAL;
    m_RS[RS_ALPHAFUNC] = CMP_ALWAYS;
    // Fog distances and density are floats kept as bits; a plain 1 here would read back as a tiny
    // denormal.
    m_RS[RS_FOGEND] = FloatBits(1.0f);
    m_RS[RS_FOGDENSITY] = FloatBits(1.0f);
    m_RS[RS_LIGHTING] = 1;
    m_RS[RS_COLORWRITEENABLE] = 0xF;
    m_RS[RS_BLENDOP] = BLENDOP_ADD;
    m_RS[RS_BLENDFACTOR] = 0xFFFFFFFFu;
    for (auto& s : m_Samp)
    {
        std::memset(s, 0, sizeof s);
        s[SAMP_ADDRESSU] = TADDRESS_WRAP;
        s[SAMP_ADDRESSV] = TADDRESS_WRAP;
        s[SAMP_MAGFILTER] = TEXF_POINT;
        s[SAMP_MINFILTER] = TEXF_POINT;
    }
    std::memset(m_Stage, 0, sizeof m_Stage);
    m_Stage[0][TSS_COLOROP] = TOP_MODULATE;
    m_Stage[0][TSS_COLORARG1] = TA_TEXTURE;
    m_Stage[0][TSS_COLORARG2] = TA_CURRENT;
    m_Stage[0][TSS_ALPHAOP] = TOP_SELECTARG1;
    m_Stage[0][TSS_ALPHAARG1] = TA_TEXTURE;
    m_Stage[0][TSS_ALPHAARG2] = TA_CURRENT;
    m_View = m_Proj = m_World = Matrix();
    m_Material = Material();
    for (auto& l : m_Lights) l = Light();
    std::memset(m_LightOn, 0, sizeof m_LightOn);
    m_FVF = 0;
    m_Texture = nullptr;
}

// Counts the reset and lets a test make the next few fail: with m_FailResets at 2, two calls
// return false and the third succeeds. Only success clears m_Lost; the back end decides what a
// failure does to it.
bool Device::ResetHook()
{
    ++stats.resets;
    if (m_FailResets > 0)
    {
        --m_FailResets;
        return false;
    }
    m_Lost = false;
    return true;
}

// Fills in the whole surface for a missing rectangle and checks both. Depth surfaces are refused,
// and so are rectangles that are empty, mirrored or partly outside. The outputs may already be
// written when the result is false, so they count only on true.
bool Device::StretchRects(const Surface* src, const Rect* sr, const Surface* dst, const Rect* dr, Rect* s,
                          Rect* d)
{
    if (!src || !dst || src->depth || dst->depth) return false;
    *s = sr ? *sr : Rect{0, 0, src->width, src->height};
    *d = dr ? *dr : Rect{0, 0, dst->width, dst->height};
    auto inside = [](const Rect& r, const Surface* f)
    {
        // Right and bottom are exclusive, so they may equal the width and height.
        return r.left >= 0 && r.top >= 0 && r.right <= f->width && r.bottom <= f->height &&
               r.left < r.right && r.top < r.bottom;
    };
    return inside(*s, src) && inside(*d, dst);
}

void Device::Record(CallKind k, int64_t a, int64_t b, int64_t c, int64_t d)
{
    if (m_Recording) calls.push_back(DeviceCall{k, a, b, c, d});
}

int32_t Device::TestCooperativeLevel()
{
    return m_Lost ? ERR_DEVICENOTRESET : OK;
}

int32_t Device::BeginScene()
{
    if (m_InScene) return ERR_INVALIDCALL;
    m_InScene = true;
    Record(CALL_BEGINSCENE);
    return OK;
}

int32_t Device::EndScene()
{
    if (!m_InScene) return ERR_INVALIDCALL;
    m_InScene = false;
    Record(CALL_ENDSCENE);
    return OK;
}

int32_t Device::SetViewport(const Viewport& vp)
{
    m_Viewport = vp;
    Record(CALL_SETVIEWPORT, vp.x, vp.y, vp.width, vp.height);
    return OK;
}

// Stores the value unchecked; only the index is tested, since it addresses m_RS. Repeating the
// current value still counts as a state change and is still recorded.
int32_t Device::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= RS_COUNT) return ERR_INVALIDCALL;
    m_RS[state] = value;
    ++stats.stateChanges;
    Record(CALL_RENDERSTATE, state, value);
    return OK;
}

int32_t Device::SetSamplerState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= 8 || state >= SAMP_COUNT) return ERR_INVALIDCALL;
    m_Samp[stage][state] = value;
    ++stats.stateChanges;
    Record(CALL_SAMPLERSTATE, stage, state, value);
    return OK;
}

uint32_t Device::GetSamplerState(uint32_t stage, uint32_t state) const
{
    return (stage < 8 && state < SAMP_COUNT) ? m_Samp[stage][state] : 0;
}

int32_t Device::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value)
{
    if (stage >= 8 || state >= 8) return ERR_INVALIDCALL;
    m_Stage[stage][state] = value;
    ++stats.stateChanges;
    Record(CALL_STAGESTATE, stage, state, value);
    return OK;
}

int32_t Device::SetTransform(uint32_t which, const Matrix& m)
{
    if (which == TS_VIEW)
        m_View = m;
    else if (which == TS_PROJECTION)
        m_Proj = m;
    else if (which == TS_WORLD)
        m_World = m;
    else
        return ERR_INVALIDCALL;
    Record(CALL_SETTRANSFORM, which);
    return OK;
}

const Matrix& Device::GetTransform(uint32_t which) const
{
    return which == TS_VIEW ? m_View : which == TS_PROJECTION ? m_Proj : m_World;
}

int32_t Device::SetMaterial(const Material& m)
{
    m_Material = m;
    Record(CALL_SETMATERIAL);
    return OK;
}

int32_t Device::SetLight(uint32_t index, const Light& l)
{
    if (index >= kLights) return ERR_INVALIDCALL;
    m_Lights[index] = l;
    Record(CALL_SETLIGHT, index);
    return OK;
}

int32_t Device::LightEnable(uint32_t index, bool on)
{
    if (index >= kLights) return ERR_INVALIDCALL;
    m_LightOn[index] = on;
    Record(CALL_LIGHTENABLE, index, on);
    return OK;
}

int32_t Device::SetFVF(uint32_t fvf)
{
    m_FVF = fvf;
    Record(CALL_SETFVF, fvf);
    return OK;
}

int32_t Device::SetTexture(uint32_t stage, Texture* texture)
{
    if (stage >= 8) return ERR_INVALIDCALL;
    // Only stage 0 keeps its texture; binds to stages 1 to 7 are counted and recorded but have no
    // effect on drawing. The pointer is stored without a reference, so the caller keeps the
    // texture alive while it is bound.
    if (stage == 0) m_Texture = texture;
    ++stats.textureBinds;
    Record(CALL_SETTEXTURE, stage, Serial(texture));
    return OK;
}

int32_t Device::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride)
{
    if (stream != 0) return ERR_INVALIDCALL;
    // The new buffer gains its reference before the old one loses its own, so setting the same
    // buffer again cannot delete it in between. A null buffer unbinds the stream.
    if (vb) vb->AddRef();
    if (m_Stream) m_Stream->Release();
    m_Stream = vb;
    m_StreamOffset = offset;
    m_StreamStride = stride;
    return OK;
}

// Works out the byte offset of the first vertex and the vertex count, and fails if the draw would
// run past the buffer. With offset 48, start 10 and stride 24 the first byte is 48 + 240 = 288.
bool Device::StreamRange(uint32_t type, uint32_t start, uint32_t count, uint64_t* first,
                         uint32_t* vertices) const
{
    if (!m_Stream || m_StreamStride == 0 || count == 0) return false;
    uint32_t n = VertexCount(type, count);
    // Widened to 64 bits before multiplying, so a large start cannot wrap round and pass the size
    // check.
    uint64_t begin = uint64_t(m_StreamOffset) + uint64_t(start) * m_StreamStride;
    if (begin + uint64_t(n) * m_StreamStride > m_Stream->size) return false;
    *first = begin;
    *vertices = n;
    return true;
}

int32_t Device::SetRenderTarget(uint32_t index, Surface* surface)
{
    if (index != 0 || !surface || surface->depth) return ERR_INVALIDCALL;
    surface->AddRef();
    if (m_Target) m_Target->Release();
    m_Target = surface;
    // A new target resets the viewport to cover all of it, so a smaller viewport has to be set
    // after the target, not before.
    m_Viewport = Viewport();
    m_Viewport.width = surface->width;
    m_Viewport.height = surface->height;
    Record(CALL_SETTARGET, Serial(surface));
    return OK;
}

// Adds a reference that the caller must release, as do the depth and back buffer getters.
Surface* Device::GetRenderTarget(uint32_t index)
{
    if (index != 0 || !m_Target) return nullptr;
    m_Target->AddRef();
    return m_Target;
}

int32_t Device::SetDepthStencilSurface(Surface* surface)
{
    if (surface && !surface->depth) return ERR_INVALIDCALL;
    if (surface) surface->AddRef();
    if (m_Depth) m_Depth->Release();
    m_Depth = surface;
    Record(CALL_SETDEPTH, Serial(surface));
    return OK;
}

Surface* Device::GetDepthStencilSurface()
{
    if (m_Depth) m_Depth->AddRef();
    return m_Depth;
}

Surface* Device::GetBackBuffer()
{
    if (m_BackBuffer) m_BackBuffer->AddRef();
    return m_BackBuffer;
}

bool Device::GetDisplayMode(DisplayMode* out)
{
    // The size is the one asked for in the present parameters, not the monitor's; refresh rate and
    // depth are fixed values.
    out->width = m_Params.backBufferWidth;
    out->height = m_Params.backBufferHeight;
    out->refreshRate = 60;
    out->bitsPerPixel = 32;
    return true;
}
} // namespace D3D
