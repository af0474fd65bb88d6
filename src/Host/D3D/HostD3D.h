// A small device shaped like the Direct3D 9 calls the graphics layer makes,
// with three back ends behind one interface:
//  - GL: OpenGL 3.3 core on the game window (SDL2) or surfaceless (EGL), one
//    fixed-function shader;
//  - recording: no GL; every state change and draw is recorded, and surfaces
//    keep CPU pixels so clears, uploads, copies and reads can be checked;
//  - null: the recording device with nothing recorded, for a player without GL.
// State and enum numbers are the ones the graphics layer uses (the Direct3D 9
// numbering), so callers pass them through unchanged.
#pragma once

#include <cstdint>
#include <vector>

namespace D3D
{
// ---- numbers -------------------------------------------------------------------
enum RenderState : uint32_t
{
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_FOGDENSITY = 38,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILZFAIL = 54,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_BLENDFACTOR = 193,
    RS_COUNT = 210, // state numbers are below this
};

enum SamplerState : uint32_t
{
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_COUNT = 16,
};
enum : uint32_t
{
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
};

enum TextureStageState : uint32_t
{
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
};
enum : uint32_t
{
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_ADD = 7,
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
};

enum : uint32_t
{
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
    BLEND_SRCCOLOR2 = 16,
    BLEND_INVSRCCOLOR2 = 17,
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
    CULL_NONE = 1,
    CULL_CW = 2,
    CULL_CCW = 3,
    FILL_POINT = 1,
    FILL_WIREFRAME = 2,
    FILL_SOLID = 3,
    SHADE_FLAT = 1,
    SHADE_GOURAUD = 2,
    FOG_NONE = 0,
    FOG_EXP = 1,
    FOG_EXP2 = 2,
    FOG_LINEAR = 3,
};

enum TransformState : uint32_t
{
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_WORLD = 256,
};

enum PrimitiveType : uint32_t
{
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

// Vertex format bits, the fields in this order: position, normal, colour, one texture coordinate pair.
enum : uint32_t
{
    FVF_XYZ = 0x002,
    FVF_NORMAL = 0x010,
    FVF_DIFFUSE = 0x040,
    FVF_TEX1 = 0x100,
};

enum : uint32_t
{
    CLEAR_TARGET = 1,
    CLEAR_ZBUFFER = 2,
    CLEAR_STENCIL = 4,
};

enum Format : uint32_t
{
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_A4R4G4B4 = 26,
    FMT_D32 = 71,
    FMT_D24S8 = 75,
    FMT_D16 = 80,
    FMT_R16F = 111,
    FMT_R32F = 114,
    FMT_DXT1 = 0x31545844,
    FMT_DXT2 = 0x32545844,
    FMT_DXT3 = 0x33545844,
    FMT_DXT4 = 0x34545844,
    FMT_DXT5 = 0x35545844,
};

enum Result : int32_t
{
    OK = 0,
    ERR_INVALIDCALL = static_cast<int32_t>(0x8876086C),
    ERR_DEVICELOST = static_cast<int32_t>(0x88760868),
    ERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869),
    ERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017C),
    ERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086A),
};

enum LightType : uint32_t
{
    LIGHT_POINT = 1,
    LIGHT_DIRECTIONAL = 3,
};

enum : uint32_t
{
    SWAP_DISCARD = 1,
    SWAP_COPY = 3,
};

constexpr int32_t kMaxSize = 8192; // largest texture or surface side
constexpr int32_t kLights = 8;

// ---- plain data -------------------------------------------------------------------
struct ColourValue
{
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vector3
{
    float x = 0, y = 0, z = 0;
};
struct Matrix
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row-major, row vectors
};
struct Material
{
    ColourValue diffuse, ambient, specular, emissive;
    float power = 0;
};
struct Light
{
    uint32_t type = LIGHT_DIRECTIONAL;
    ColourValue diffuse, specular, ambient;
    Vector3 position, direction;
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
struct Viewport
{
    int32_t x = 0, y = 0, width = 0, height = 0; // pixels, from the top left
    float minZ = 0, maxZ = 1;
};
struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct PresentParameters
{
    int32_t backBufferWidth = 640;  // pixels; 640
    int32_t backBufferHeight = 480; // pixels; 480
    uint32_t backBufferFormat = FMT_A8R8G8B8;
    int32_t multiSample = 0; // samples of the back buffer: 0 or 2 to 16; 0
    uint32_t swapEffect = SWAP_COPY;
    bool windowed = true;
    uint32_t autoDepthStencilFormat = FMT_D24S8;
    bool vsync = false; // presentation interval default (true) or immediate
};
struct Caps
{
    bool tableFog = true;  // raster caps: fog by pixel depth
    bool vertexFog = true; // raster caps: fog by vertex
    int32_t maxTextureWidth = kMaxSize, maxTextureHeight = kMaxSize;
};
struct DisplayMode
{
    int32_t width = 0, height = 0;
    int32_t refreshRate = 0; // Hz; 0 unknown
    int32_t bitsPerPixel = 32;
};

// ---- resources (reference-counted; Release deletes at zero) ---------------------------
class Resource
{
public:
    Resource();
    virtual ~Resource();
    void AddRef() { ++m_Refs; }
    int32_t Release(); // the count left; the object is gone at 0
    int64_t serial;    // unique number, never reused

private:
    int32_t m_Refs = 1;
};

class Surface : public Resource
{
public:
    int32_t width = 0, height = 0; // pixels
    uint32_t format = FMT_A8R8G8B8;
    int32_t samples = 0; // 0 single-sampled, else 2 to 16
    bool depth = false;  // a depth-stencil surface
    // Reads a rectangle into top-down B, G, R, A bytes; false when the rectangle leaves the surface.
    virtual bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) = 0;
};

class Texture : public Resource
{
public:
    int32_t width = 0, height = 0; // pixels
    uint32_t format = FMT_A8R8G8B8;
    bool renderTarget = false;
    // Level 0 as a surface; the caller releases the reference.
    virtual Surface* GetSurfaceLevel(int32_t level) = 0;
    // Replaces the whole of level 0 with rows of `pitch` bytes, top row first.
    virtual bool Upload(const void* pixels, int32_t pitch) = 0;
};

// Vertices kept by the device for repeated draws.
class VertexBuffer : public Resource
{
public:
    uint32_t size = 0; // bytes
    // Replaces `bytes` bytes from `offset`; false when they do not fit.
    virtual bool Upload(const void* data, uint32_t bytes, uint32_t offset) = 0;
};

// ---- counters and test hooks ------------------------------------------------------------
struct DeviceStats
{
    int64_t drawCalls = 0;    // draws sent to the device
    int64_t vertices = 0;     // vertices drawn
    int64_t stateChanges = 0; // render, sampler and stage states sent
    int64_t textureBinds = 0; // SetTexture calls
    int64_t presents = 0;     // frames presented
    int64_t resets = 0;       // Reset calls (failed ones included)
};

// What the recording device keeps of each call.
enum CallKind : int32_t
{
    CALL_RENDERSTATE,  // a = state, b = value
    CALL_SAMPLERSTATE, // a = stage, b = state, c = value
    CALL_STAGESTATE,   // a = stage, b = state, c = value
    CALL_SETTEXTURE,   // a = stage, b = texture serial (0 none)
    CALL_SETTRANSFORM, // a = which
    CALL_SETFVF,       // a = format
    CALL_DRAW,         // a = primitive type, b = primitive count, c = stride, d = vertex count
    CALL_CLEAR,        // a = flags, b = colour
    CALL_SETVIEWPORT,  // a, b, c, d = x, y, width, height
    CALL_SETTARGET,    // a = surface serial
    CALL_SETDEPTH,     // a = surface serial (0 none)
    CALL_STRETCHRECT,  // a = source serial, b = destination serial
    CALL_SETLIGHT,     // a = index
    CALL_LIGHTENABLE,  // a = index, b = on
    CALL_SETMATERIAL,
    CALL_BEGINSCENE,
    CALL_ENDSCENE,
    CALL_PRESENT,
    CALL_RESET,      // a = result
    CALL_DRAWVERTEX, // one per drawn vertex when vertex recording is on: a..d = first four 32-bit words
};
struct DeviceCall
{
    CallKind kind;
    int64_t a = 0, b = 0, c = 0, d = 0;
};

// ---- the device ----------------------------------------------------------------------
class Device
{
public:
    virtual ~Device();

    virtual const char* Name() const = 0; // "gl", "recording" or "null"
    virtual int32_t TestCooperativeLevel();
    virtual int32_t Reset(const PresentParameters& pp) = 0;
    const PresentParameters& GetPresentParameters() const { return m_Params; }
    const Caps& GetDeviceCaps() const { return m_Caps; }
    // Sample counts the device can render with: bit n set for n samples.
    virtual uint32_t MultisampleSupport() const = 0;

    virtual int32_t BeginScene();
    virtual int32_t EndScene();
    virtual int32_t Present() = 0;

    // Clears inside the viewport; the colour is ARGB.
    virtual int32_t Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
    virtual int32_t SetViewport(const Viewport& vp);
    const Viewport& GetViewport() const { return m_Viewport; }

    virtual int32_t SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const { return state < RS_COUNT ? m_RS[state] : 0; }
    virtual int32_t SetSamplerState(uint32_t stage, uint32_t state, uint32_t value);
    uint32_t GetSamplerState(uint32_t stage, uint32_t state) const;
    virtual int32_t SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value);
    virtual int32_t SetTransform(uint32_t which, const Matrix& m);
    const Matrix& GetTransform(uint32_t which) const;
    virtual int32_t SetMaterial(const Material& m);
    virtual int32_t SetLight(uint32_t index, const Light& l);
    virtual int32_t LightEnable(uint32_t index, bool on);
    const Material& GetMaterial() const { return m_Material; }
    const Light& GetLight(uint32_t index) const { return m_Lights[index % kLights]; }
    bool GetLightEnable(uint32_t index) const { return m_LightOn[index % kLights]; }
    virtual int32_t SetFVF(uint32_t fvf);
    uint32_t GetFVF() const { return m_FVF; }
    virtual int32_t SetTexture(uint32_t stage, Texture* texture);
    // Draws from memory; `count` primitives of `type`, vertices `stride` bytes apart.
    virtual int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) = 0;
    virtual VertexBuffer* CreateVertexBuffer(uint32_t bytes, int32_t* result) = 0;
    // Stream 0 only; the device keeps a reference until another buffer (or none) is set.
    virtual int32_t SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride);
    // Draws `count` primitives from the stream, starting at vertex `start`; refused when they pass its end.
    virtual int32_t DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) = 0;

    virtual Texture* CreateTexture(int32_t width, int32_t height, uint32_t format, bool renderTarget,
                                   int32_t* result) = 0;
    virtual Surface* CreateRenderTarget(int32_t width, int32_t height, uint32_t format, int32_t samples,
                                        int32_t* result) = 0;
    virtual Surface* CreateDepthStencilSurface(int32_t width, int32_t height, uint32_t format,
                                               int32_t samples, int32_t* result) = 0;
    // Render target 0 and the depth-stencil surface; Get adds a reference the caller releases.
    // Setting a render target resets the viewport to the whole target.
    virtual int32_t SetRenderTarget(uint32_t index, Surface* surface);
    Surface* GetRenderTarget(uint32_t index);
    virtual int32_t SetDepthStencilSurface(Surface* surface);
    Surface* GetDepthStencilSurface();
    Surface* GetBackBuffer(); // adds a reference
    // Copies a rectangle (null: the whole surface) of one surface onto another, scaled.
    virtual int32_t StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                                bool linear) = 0;
    virtual bool GetDisplayMode(DisplayMode* out);

    // Test hooks: the next TestCooperativeLevel reports a lost device until a
    // reset succeeds; the next `count` resets fail.
    void ForceLost() { m_Lost = true; }
    void FailResets(int32_t count) { m_FailResets = count; }
    DeviceStats stats;

    // Recording (only the recording device fills it).
    std::vector<DeviceCall> calls;
    bool recordVertices = false;

protected:
    Device();
    void SetDefaultStates();
    bool ResetHook(); // false when a test asked this reset to fail
    // The rectangles of a copy (null: the whole surface); false unless both lie inside their colour surfaces.
    static bool StretchRects(const Surface* src, const Rect* srcRect, const Surface* dst, const Rect* dstRect,
                             Rect* s, Rect* d);
    void Record(CallKind k, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0);
    bool m_Recording = false;

    PresentParameters m_Params;
    Caps m_Caps;
    Viewport m_Viewport;
    uint32_t m_RS[RS_COUNT] = {};
    uint32_t m_Samp[8][SAMP_COUNT] = {};
    uint32_t m_Stage[8][8] = {};
    Matrix m_View, m_Proj, m_World;
    Material m_Material;
    Light m_Lights[kLights];
    bool m_LightOn[kLights] = {};
    uint32_t m_FVF = 0;
    Texture* m_Texture = nullptr;     // stage 0 (no reference: callers keep textures alive while bound)
    VertexBuffer* m_Stream = nullptr; // referenced
    uint32_t m_StreamOffset = 0, m_StreamStride = 0;
    // The byte range of a draw from the stream; false when there is no stream or the draw passes its end.
    bool StreamRange(uint32_t type, uint32_t start, uint32_t count, uint64_t* first,
                     uint32_t* vertices) const;
    Surface* m_Target = nullptr; // referenced
    Surface* m_Depth = nullptr;  // referenced
    Surface* m_BackBuffer = nullptr;
    Surface* m_AutoDepth = nullptr;
    bool m_InScene = false;
    bool m_Lost = false;
    int32_t m_FailResets = 0;
};

// Samples in a count of primitives of a type (the vertices they need).
uint32_t VertexCount(uint32_t type, uint32_t primitives);
// Bytes of one vertex of a format.
uint32_t VertexSize(uint32_t fvf);

// ---- back ends -------------------------------------------------------------------------
// The recording device, or the null device (nothing recorded, no pixels kept).
Device* CreateRecordingDevice(const PresentParameters& pp, bool record = true);
// OpenGL 3.3 core on an SDL window (SDL_Window*); null when no such context can be made.
Device* CreateGlWindowDevice(void* sdlWindow, const PresentParameters& pp);
// OpenGL 3.3 core without any window (EGL surfaceless); null when it cannot be made.
Device* CreateGlHeadlessDevice(const PresentParameters& pp);
// Serial number of a resource, as the recording lists it; 0 for null.
inline int64_t Serial(const Resource* r)
{
    return r ? r->serial : 0;
}
} // namespace D3D
