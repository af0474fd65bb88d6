// Render states by the engine's own codes behind a shadow cache, sampler states
// with their cache, texture-stage blending, the three transforms, clearing,
// binding textures, the fixed-function lights, and reading pixels back.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <cstring>

// Turns the engine's own state codes, flags and colours into Direct3D 9 calls on the shared
// device, with two caches that drop a change the device already holds. A render state goes through
// a mapping table to a converter and then to Send; a sampler change does the same within its own
// method. The matrices are kept in a local copy as they were sent, so a caller can save one and
// put it back. What reads pixels, copies surfaces or changes a matrix flushes the batch first, so
// quads already queued are drawn under the old conditions. Without a device the methods do nothing
// or return null or 0, though the flags here still follow the requested states.
uint8_t Graphics_DepthFlag = 0;
uint8_t Graphics_FogFlag = 0;
uint8_t Graphics_LightingFlag = 0;
// Holds the engine's value as passed in, before CullMode converts it.
int32_t Graphics_CullCode = 0;

namespace
{
uint32_t s_RenderStateCache[D3D::RS_COUNT]; // value last sent, by Direct3D state number
// Indexed by texture stage, then by Direct3D sampler state number.
uint32_t s_SamplerCache[8][D3D::SAMP_COUNT];
// View, projection and world, in that order; each starts as the identity. The projection is stored
// with the shift SetMatrix adds.
float s_Matrices[3][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
void (*s_ProjectionSize)(int32_t*, int32_t*) = nullptr;

// Passes the bits through unchanged. Direct3D reads fog start and end as the bits of a float, so
// for those two the integer has to carry a float's bit pattern.
uint32_t SameValue(int32_t v)
{
    return static_cast<uint32_t>(v);
}
uint32_t FillMode(int32_t v)
{
    return v == 1 ? D3D::FILL_POINT : v == 2 ? D3D::FILL_WIREFRAME : D3D::FILL_SOLID;
}
uint32_t ShadeMode(int32_t v)
{
    return v == 1 ? D3D::SHADE_FLAT : D3D::SHADE_GOURAUD;
}
// Codes 2 to 17 pass as they are; 1 and anything out of range become BLEND_ZERO.
uint32_t BlendFactor(int32_t v)
{
    return (v >= 2 && v <= 17) ? static_cast<uint32_t>(v) : D3D::BLEND_ZERO;
}
uint32_t CullMode(int32_t v)
{
    return v == 1 ? D3D::CULL_CW : v == 2 ? D3D::CULL_CCW : D3D::CULL_NONE;
}
// 1 to 7 pass unchanged; any other value lets every pixel through the alpha test.
uint32_t AlphaFunc(int32_t v)
{
    return (v >= 1 && v <= 7) ? static_cast<uint32_t>(v) : D3D::CMP_ALWAYS;
}
// 0 to 2 pass unchanged; any other value, 3 included, gives linear fog.
uint32_t FogMode(int32_t v)
{
    return (v >= 0 && v <= 2) ? static_cast<uint32_t>(v) : D3D::FOG_LINEAR;
}

// One row of the table. A row with state 0 has a null converter, so the state must be tested
// before the converter is called.
struct StateMapping
{
    uint32_t state;             // Direct3D render state; 0: the code does nothing
    uint32_t (*value)(int32_t); // engine value to Direct3D value
};

// Indexed by engine code.
const StateMapping kStates[24] = {
    {0, nullptr},
    {D3D::RS_ZENABLE, SameValue},
    {D3D::RS_FILLMODE, FillMode},
    {D3D::RS_SHADEMODE, ShadeMode},
    {0, nullptr},
    {D3D::RS_ALPHATESTENABLE, SameValue},
    {D3D::RS_SRCBLEND, BlendFactor},
    {D3D::RS_DESTBLEND, BlendFactor},
    {D3D::RS_CULLMODE, CullMode},
    {0, nullptr},
    {D3D::RS_ALPHAREF, SameValue},
    {D3D::RS_ALPHAFUNC, AlphaFunc},
    {D3D::RS_ALPHABLENDENABLE, SameValue},
    {D3D::RS_FOGENABLE, SameValue},
    {0, nullptr},
    {D3D::RS_FOGCOLOR, SameValue},
    {D3D::RS_FOGTABLEMODE, FogMode},
    {D3D::RS_FOGSTART, SameValue},
    {D3D::RS_FOGEND, SameValue},
    {0, nullptr},
    {D3D::RS_RANGEFOGENABLE, SameValue},
    {D3D::RS_LIGHTING, SameValue},
    {0, nullptr},
    {D3D::RS_FOGVERTEXMODE, FogMode},
};

// Needs a live device and a state below RS_COUNT; SetRenderState sees to both. A call that goes
// straight to the device for a state in kStates leaves this cache out of date.
void Send(uint32_t state, uint32_t value)
{
    if (s_RenderStateCache[state] == value) return;
    s_RenderStateCache[state] = value;
    g_Gfx.device->SetRenderState(state, value);
}

// Exchanges bytes 0 and 2 and keeps alpha and green: 0xFF112233 becomes 0xFF332211. Applying it
// twice gives the input back.
uint32_t SwapRedBlue(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

// Takes red from the low byte and scales each channel to 0..1, so 0x0000FF gives {1, 0, 0, 0}. The
// top byte is ignored.
D3D::ColourValue LightColour(uint32_t c)
{
    return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, 0};
}

// A new lockable single-sampled surface holding a copy of a rectangle of a surface.
uint32_t* ReadRect(D3D::Surface* src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t outW, int32_t outH)
{
    // The caller passes a rectangle already clipped to the surface, with w <= outW and h <= outH,
    // and owns the returned VL_ALLOC buffer. The result is null when the temporary surface, the
    // copy or the read fails.
    D3D::Device* d = g_Gfx.device;
    int32_t r = 0;
    D3D::Surface* tmp = d->CreateRenderTarget(w, h, D3D::FMT_A8R8G8B8, 0, &r);
    if (!tmp) return nullptr;
    D3D::Rect sr{x, y, x + w, y + h}, dr{0, 0, w, h};
    uint32_t* out = nullptr;
    if (d->StretchRect(src, &sr, tmp, &dr, true) == D3D::OK)
    {
        // Zeroed, because the rectangle may fill only the top-left of the output.
        out = static_cast<uint32_t*>(VL_ALLOC(size_t(outW) * size_t(outH) * 4, true));
        // With equal widths the pixels are read straight into the result; otherwise they come
        // packed at width w and are spread out row by row. For w = 20 and outW = 50, row 1 moves
        // from pixel 20 to pixel 50.
        uint32_t* rows = w == outW ? out : static_cast<uint32_t*>(VL_ALLOC(size_t(w) * size_t(h) * 4, false));
        if (!tmp->ReadPixels(0, 0, w, h, rows))
        {
            if (rows != out) VL_FREE(rows);
            VL_FREE(out);
            out = nullptr;
        }
        else if (rows != out)
        {
            for (int32_t j = 0; j < h; ++j)
                std::memcpy(out + size_t(j) * outW, rows + size_t(j) * w, size_t(w) * 4);
            VL_FREE(rows);
        }
    }
    tmp->Release();
    return out;
}
} // namespace

void Graphics_SetProjectionSizeHook(void (*hook)(int32_t*, int32_t*))
{
    // Null brings back the 640 × 480 used by SetMatrix.
    s_ProjectionSize = hook;
}

void Graphics_ClearCaches()
{
    std::memset(s_RenderStateCache, 0, sizeof s_RenderStateCache);
    std::memset(s_SamplerCache, 0, sizeof s_SamplerCache);
}

void Graphics_InvalidateSamplerCache()
{
    // Every slot becomes 0xFFFFFFFF, which is no filter or address mode, so the next
    // SetSamplerState on any slot reaches the device.
    std::memset(s_SamplerCache, 0xFF, sizeof s_SamplerCache);
}

namespace Graphics
{
void SetRenderState(int32_t code, int32_t value)
{
    // Codes outside the table and its empty rows are ignored before any flag changes.
    if (code < 0 || code >= 24 || !kStates[code].state) return;
    if (code == 1) Graphics_DepthFlag = value != 0;
    if (code == 8) Graphics_CullCode = value;
    if (code == 13) Graphics_FogFlag = value != 0;
    if (code == 21) Graphics_LightingFlag = value != 0;
    // The flags above are set first, so they record the request even while there is no device.
    if (!g_Gfx.device) return;
    Send(kStates[code].state, kStates[code].value(value));
}

void ResetRenderStates()
{
    // Marks each state as unknown, since the cached values say nothing about a device that was
    // reset.
    std::memset(s_RenderStateCache, 0xFF, sizeof s_RenderStateCache);
    // A reset device is back at its own sampler defaults, so every sampler change is sent again.
    Graphics_InvalidateSamplerCache();
    if (!g_Gfx.device) return;
    static const uint32_t kDefaults[][2] = {
        {D3D::RS_LIGHTING, 1},
        {D3D::RS_ZENABLE, 1},
        {D3D::RS_FILLMODE, D3D::FILL_SOLID},
        {D3D::RS_SHADEMODE, D3D::SHADE_GOURAUD},
        {D3D::RS_ZWRITEENABLE, 1},
        {D3D::RS_ALPHATESTENABLE, 0},
        {D3D::RS_LASTPIXEL, 1},
        {D3D::RS_SRCBLEND, D3D::BLEND_ONE},
        {D3D::RS_DESTBLEND, D3D::BLEND_ZERO},
        {D3D::RS_CULLMODE, D3D::CULL_NONE},
        {D3D::RS_ZFUNC, D3D::CMP_LESSEQUAL},
        {D3D::RS_ALPHAREF, 128},
        {D3D::RS_ALPHAFUNC, D3D::CMP_ALWAYS},
        {D3D::RS_DITHERENABLE, 1},
        {D3D::RS_ALPHABLENDENABLE, 0},
        {D3D::RS_FOGENABLE, 0},
        {D3D::RS_SPECULARENABLE, 0},
        {D3D::RS_FOGCOLOR, 0},
        {D3D::RS_FOGTABLEMODE, D3D::FOG_NONE},
        {D3D::RS_FOGSTART, 0},
        {D3D::RS_FOGEND, 1}, // the raw value 1, not 1.0
        {D3D::RS_STENCILENABLE, 0},
        {D3D::RS_STENCILZFAIL, 1},
        {D3D::RS_COLORWRITEENABLE, 15},
        {D3D::RS_BLENDOP, D3D::BLENDOP_ADD},
    };
    // Sent past the cache, which stays unknown: the next change of any state is sent whatever its value.
    for (const auto& d : kDefaults) g_Gfx.device->SetRenderState(d[0], d[1]);
}

void SetSamplerState(int32_t stage, int32_t kind, bool flag)
{
    if (stage < 0 || stage > 7 || kind < 0 || kind > 3 || !g_Gfx.device) return;
    static const uint32_t kState[4] = {D3D::SAMP_MAGFILTER, D3D::SAMP_MINFILTER, D3D::SAMP_ADDRESSU,
                                       D3D::SAMP_ADDRESSV};
    // Kinds 0 and 1 are filters, where the flag picks point over linear; kinds 2 and 3 are the U
    // and V addressing, where it picks clamp over wrap.
    uint32_t value = kind < 2 ? (flag ? D3D::TEXF_POINT : D3D::TEXF_LINEAR)
                              : (flag ? D3D::TADDRESS_CLAMP : D3D::TADDRESS_WRAP);
    uint32_t& slot = s_SamplerCache[stage][kState[kind]];
    if (slot == value) return;
    slot = value;
    g_Gfx.device->SetSamplerState(static_cast<uint32_t>(stage), kState[kind], value);
}

// On, texture and vertex colour are multiplied. Off, argument 1 alone is used; the arguments are
// not touched, so it stays the texture set by the other branch. These calls go to the device each
// time, uncached.
void SetStageBlending(uint8_t flag)
{
    D3D::Device* d = g_Gfx.device;
    if (!d) return;
    if (flag)
    {
        d->SetTextureStageState(0, D3D::TSS_COLOROP, D3D::TOP_MODULATE);
        d->SetTextureStageState(0, D3D::TSS_COLORARG1, D3D::TA_TEXTURE);
        d->SetTextureStageState(0, D3D::TSS_COLORARG2, D3D::TA_DIFFUSE);
        d->SetTextureStageState(0, D3D::TSS_ALPHAOP, D3D::TOP_MODULATE);
        d->SetTextureStageState(0, D3D::TSS_ALPHAARG1, D3D::TA_TEXTURE);
        d->SetTextureStageState(0, D3D::TSS_ALPHAARG2, D3D::TA_DIFFUSE);
    }
    else
    {
        d->SetTextureStageState(0, D3D::TSS_COLOROP, D3D::TOP_SELECTARG1);
        d->SetTextureStageState(0, D3D::TSS_ALPHAOP, D3D::TOP_SELECTARG1);
    }
}

// Works without a device. An index outside 0..2 leaves `out` unwritten.
void GetMatrix(int32_t index, float out[16])
{
    if (index < 0 || index > 2) return;
    std::memcpy(out, s_Matrices[index], sizeof s_Matrices[index]);
}

void SetMatrix(int32_t index, const float matrix[16])
{
    if (index < 0 || index > 2 || !g_Gfx.device) return;
    // Vertices already in the batch belong to the old matrix and must be drawn before it changes.
    Batch_Flush();
    float* m = s_Matrices[index];
    std::memcpy(m, matrix, 16 * sizeof(float));
    if (index == 1)
    {
        // Direct3D 9 pixel centres lie half a pixel off the texel grid. Clip space is 2 units
        // wide, so 1 / w is half a pixel: at w = 640 a pixel is 0.003125 and the shift 0.0015625,
        // to the left, and likewise upward by 1 / h. The hook may replace the size; a size of 0 or
        // less falls back, which also avoids dividing by zero.
        int32_t w = 640, h = 480;
        if (s_ProjectionSize) s_ProjectionSize(&w, &h);
        if (w <= 0) w = 640;
        if (h <= 0) h = 480;
        m[12] = static_cast<float>(double(m[12]) - 1.0 / w);
        m[13] = static_cast<float>(double(m[13]) + 1.0 / h);
    }
    D3D::Matrix dm;
    std::memcpy(dm.m, m, sizeof dm.m);
    static const uint32_t kWhich[3] = {D3D::TS_VIEW, D3D::TS_PROJECTION, D3D::TS_WORLD};
    g_Gfx.device->SetTransform(kWhich[index], dm);
}

} // namespace Graphics

// Puts back a matrix read with GetMatrix. Such a projection already contains the half-pixel shift,
// so it is sent as it is; going through SetMatrix would shift it a second time.
void Graphics_RestoreMatrix(int32_t index, const float m[16])
{
    if (index < 0 || index > 2 || !g_Gfx.device) return;
    Batch_Flush();
    std::memcpy(s_Matrices[index], m, 16 * sizeof(float));
    D3D::Matrix dm;
    std::memcpy(dm.m, m, sizeof dm.m);
    static const uint32_t kWhich[3] = {D3D::TS_VIEW, D3D::TS_PROJECTION, D3D::TS_WORLD};
    g_Gfx.device->SetTransform(kWhich[index], dm);
}

namespace Graphics
{
// The second and third parameters are ignored: depth is cleared to 1.0 and stencil to 0.
void Clear(uint32_t colour, float, uint32_t, uint32_t flags)
{
    if (!g_Gfx.device || flags == 0) return;
    // Bits 0 to 2 are the device's own target, depth and stencil bits.
    g_Gfx.device->Clear(flags & 7, SwapRedBlue(colour), 1.0f, 0);
}

void SetTexture(int32_t stage, Texture* texture)
{
    if (!g_Gfx.device || stage < 0 || stage > 7) return;
    // Done before `texture->texture` is read below, so the binding uses what the call leaves
    // there. A null texture unbinds the stage.
    if (texture && (texture->flags & 1)) Texture_Resolve(texture);
    g_Gfx.device->SetTexture(static_cast<uint32_t>(stage), texture ? texture->texture : nullptr);
}

// 1 for table fog, 2 for vertex fog, 0 for neither; table fog wins when both exist.
int32_t FogCaps()
{
    if (!g_Gfx.device) return 0;
    const D3D::Caps& c = g_Gfx.device->GetDeviceCaps();
    return c.tableFog ? 1 : c.vertexFog ? 2 : 0;
}

void SetAmbientLight(uint32_t colour)
{
    if (!g_Gfx.device) return;
    D3D::Material m;
    // A white material leaves the colours of the lights and the ambient term unscaled.
    m.diffuse = m.ambient = m.specular = {1, 1, 1, 1};
    m.power = 1;
    g_Gfx.device->SetMaterial(m);
    // Sent directly, which is consistent with the cache because no engine code maps to RS_AMBIENT.
    g_Gfx.device->SetRenderState(D3D::RS_AMBIENT, SwapRedBlue(colour));
}

void SetDirectionalLight(int32_t index, float x, float y, float z, uint32_t colour)
{
    if (!g_Gfx.device) return;
    D3D::Light l;
    l.type = D3D::LIGHT_DIRECTIONAL;
    l.diffuse = LightColour(colour);
    l.direction = {x, y, z};
    // The mask wraps the index into 0..7, so 8 addresses light 0. EnableLight and SetPointLight
    // wrap the same way.
    g_Gfx.device->SetLight(static_cast<uint32_t>(index & 7), l);
}

void SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (!g_Gfx.device) return;
    D3D::Light l;
    l.type = D3D::LIGHT_POINT;
    l.diffuse = LightColour(colour);
    l.position = {x, y, z};
    l.range = range;
    l.attenuation0 = 1.0f;
    // Brightness falls as 1 / (1 + distance / range), which is one half at the full range. The
    // test avoids a division by zero.
    if (range > 0) l.attenuation1 = 1.0f / range;
    g_Gfx.device->SetLight(static_cast<uint32_t>(index & 7), l);
}

void EnableLight(int32_t index, uint8_t flag)
{
    if (g_Gfx.device) g_Gfx.device->LightEnable(static_cast<uint32_t>(index & 7), flag != 0);
}

uint32_t* ReadBackBuffer(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_Gfx.device) return nullptr;
    Batch_Flush();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    D3D::Surface* bb = g_Gfx.device->GetBackBuffer();
    if (!bb) return nullptr;
    // The back buffer itself limits the read as well, so no read leaves it.
    if (limitWidth > bb->width) limitWidth = bb->width;
    if (limitHeight > bb->height) limitHeight = bb->height;
    // Clips to the smaller of the caller's limit and the buffer: with a limit of 800, x = 700 and
    // w = 200 leave w = 100. The result is packed at this clipped width, and a rectangle with
    // nothing left gives null.
    if (x + w > limitWidth) w = limitWidth - x;
    if (y + h > limitHeight) h = limitHeight - y;
    D3D::DisplayMode mode;
    uint32_t* out = nullptr;
    // Only the success of GetDisplayMode counts; the mode itself is not used.
    if (w > 0 && h > 0 && g_Gfx.device->GetDisplayMode(&mode)) out = ReadRect(bb, x, y, w, h, w, h);
    bb->Release();
    return out;
}

// Unlike ReadBackBuffer, the result keeps the full requested w × h, and the caller owns it. On a
// surface 100 wide, x = 80 and w = 50 copy 20 pixels into rows of 50.
uint32_t* ReadSurface(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_Gfx.device || !texture || !texture->renderSurface) return nullptr;
    Batch_Flush();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (w <= 0 || h <= 0 || w > D3D::kMaxSize || h > D3D::kMaxSize) return nullptr;
    D3D::Surface* s = texture->renderSurface;
    int32_t cw = x + w > s->width ? s->width - x : w;
    int32_t ch = y + h > s->height ? s->height - y : h;
    if (cw <= 0 || ch <= 0)
        return static_cast<uint32_t*>(VL_ALLOC(size_t(w) * size_t(h) * 4, true)); // all outside: zeros
    // The part outside the surface stays zero.
    return ReadRect(s, x, y, cw, ch, w, h);
}

void CopySurfaceRegion(Texture* dst, int32_t dx, int32_t dy, Texture* src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h)
{
    if (!g_Gfx.device || !dst || !src || !dst->renderSurface || !src->renderSurface) return;
    Batch_Flush();
    if (sx < 0) sx = 0;
    if (sy < 0) sy = 0;
    // A negative source position has moved to 0 by now, but a negative destination cancels the
    // copy.
    if (w <= 0 || h <= 0 || dx < 0 || dy < 0) return;
    D3D::Surface* a = src->renderSurface;
    D3D::Surface* b = dst->renderSurface;
    // The size is cut to what fits both surfaces: dx = 90 on a target 100 wide leaves w = 10. Both
    // rectangles share the final size, so StretchRect copies without scaling.
    if (dx + w > b->width) w = b->width - dx;
    if (sx + w > a->width) w = a->width - sx;
    if (dy + h > b->height) h = b->height - dy;
    if (sy + h > a->height) h = a->height - sy;
    if (w <= 0 || h <= 0) return;
    D3D::Rect sr{sx, sy, sx + w, sy + h}, dr{dx, dy, dx + w, dy + h};
    g_Gfx.device->StretchRect(a, &sr, b, &dr, true);
}
} // namespace Graphics
