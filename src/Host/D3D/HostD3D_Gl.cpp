// The GL device: OpenGL 3.3 core, one fixed-function shader.
// [SECTION] contexts (SDL window, EGL surfaceless)
// [SECTION] surfaces and textures
// [SECTION] the shader
// [SECTION] the device: state, targets, draws, copies, present
//
// Coordinates: everything renders into framebuffer objects with clip y
// negated, so memory row 0 is the top row as the callers expect; textures
// upload top row first, reads need no flip and only Present flips. Negating y
// mirrors the winding, so cull modes are swapped. Pixel centres sit on
// integers: clip x and y move by half a pixel.
#include "Host/D3D/HostD3D.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace D3D
{
namespace
{
// ---- [SECTION] contexts -------------------------------------------------------------
struct GlContext
{
    SDL_Window* window = nullptr;
    SDL_GLContext sdl = nullptr;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLContext egl = EGL_NO_CONTEXT;

    void MakeCurrent() const
    {
        if (sdl)
            SDL_GL_MakeCurrent(window, sdl);
        else if (egl != EGL_NO_CONTEXT)
            eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, egl);
    }
    void Destroy()
    {
        if (sdl)
        {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(sdl);
            sdl = nullptr;
        }
        if (egl != EGL_NO_CONTEXT)
        {
            eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(eglDisplay, egl);
            egl = EGL_NO_CONTEXT;
        }
    }
};

bool MakeSdlContext(SDL_Window* w, GlContext* out)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) return false;
    out->window = w;
    out->sdl = c;
    SDL_GL_MakeCurrent(w, c);
    return true;
}

bool MakeEglContext(GlContext* out)
{
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    const EGLint cfgAttr[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig cfg = nullptr;
    EGLint n = 0;
    const char* ext = eglQueryString(d, EGL_EXTENSIONS);
    bool noConfig = ext && std::strstr(ext, "EGL_KHR_no_config_context");
    if (!noConfig && (!eglChooseConfig(d, cfgAttr, &cfg, 1, &n) || n < 1)) return false;
    const EGLint ctxAttr[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    EGLContext c = eglCreateContext(d, noConfig ? EGL_NO_CONFIG_KHR : cfg, EGL_NO_CONTEXT, ctxAttr);
    if (c == EGL_NO_CONTEXT) return false;
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c))
    {
        eglDestroyContext(d, c);
        return false;
    }
    out->eglDisplay = d;
    out->egl = c;
    return true;
}

// ---- [SECTION] surfaces and textures --------------------------------------------------
struct GlFormat
{
    GLenum internal, format, type;
    int32_t bytes;
};

GlFormat FormatOf(uint32_t f)
{
    switch (f)
    {
        case FMT_A4R4G4B4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
        case FMT_R16F:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
        case FMT_R32F:
            return {GL_R32F, GL_RED, GL_FLOAT, 4};
        default: // 32-bit colour; compressed formats are stored decoded
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    }
}

bool ValidSize(int32_t w, int32_t h)
{
    return w >= 1 && h >= 1 && w <= kMaxSize && h <= kMaxSize;
}

class GlDevice;

class GlSurface : public Surface
{
public:
    GlSurface(GlDevice* dev) : device(dev) {}
    ~GlSurface() override;
    bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) override;
    GlDevice* device;
    GLuint renderbuffer = 0;   // own storage, or
    GLuint texture = 0;        // level 0 of a texture (not owned)
    Resource* owner = nullptr; // the texture that owns `texture` (referenced)
};

class GlTexture : public Texture
{
public:
    GlTexture(GlDevice* dev) : device(dev) {}
    ~GlTexture() override;
    Surface* GetSurfaceLevel(int32_t level) override;
    bool Upload(const void* pixels, int32_t pitch) override;
    GlDevice* device;
    GLuint name = 0;
};

// ---- [SECTION] the shader -------------------------------------------------------------
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_mvp;
uniform mat4 u_worldView;
uniform vec2 u_halfPixel;
uniform int u_hasNormal;
uniform int u_hasColour;
uniform int u_lighting;
uniform vec3 u_ambient;
uniform vec4 u_matDiffuse;
uniform vec3 u_matAmbient;
uniform int u_lightCount;
uniform int u_lightType[8];
uniform vec3 u_lightPos[8];
uniform vec3 u_lightDir[8];
uniform vec3 u_lightDiffuse[8];
uniform vec3 u_lightAtt[8];
uniform float u_lightRange[8];
uniform int u_fogRange;
out vec4 v_colour;
flat out vec4 v_colourFlat;
out vec2 v_uv;
out float v_fogDist;
void main()
{
    vec4 p = vec4(a_pos, 1.0);
    vec4 clip = u_mvp * p;
    vec4 eye = u_worldView * p;
    vec4 c = u_hasColour != 0 ? a_colour : (u_lighting != 0 ? u_matDiffuse : vec4(1.0));
    if (u_lighting != 0)
    {
        vec3 rgb = u_ambient * u_matAmbient;
        if (u_hasNormal != 0)
        {
            vec3 n = normalize(mat3(u_worldView) * a_normal);
            for (int i = 0; i < u_lightCount; ++i)
            {
                vec3 L;
                float att = 1.0;
                if (u_lightType[i] == 3)
                    L = -u_lightDir[i];
                else
                {
                    vec3 d = u_lightPos[i] - eye.xyz;
                    float dist = length(d);
                    if (dist > u_lightRange[i]) continue;
                    L = d / max(dist, 1e-6);
                    float den = u_lightAtt[i].x + u_lightAtt[i].y * dist + u_lightAtt[i].z * dist * dist;
                    att = den > 0.0 ? 1.0 / den : 1.0;
                }
                rgb += u_lightDiffuse[i] * c.rgb * max(dot(n, L), 0.0) * att;
            }
        }
        c = vec4(clamp(rgb, 0.0, 1.0), c.a);
    }
    v_colour = c;
    v_colourFlat = c;
    v_uv = a_uv;
    v_fogDist = u_fogRange != 0 ? length(eye.xyz) : eye.z;
    clip.z = 2.0 * clip.z - clip.w;
    clip.x += clip.w * u_halfPixel.x;
    clip.y = -clip.y + clip.w * u_halfPixel.y;
    gl_Position = clip;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 v_colour;
flat in vec4 v_colourFlat;
in vec2 v_uv;
in float v_fogDist;
uniform int u_flat;
uniform int u_hasTexture;
uniform sampler2D u_tex;
uniform ivec3 u_colourOp;
uniform ivec3 u_alphaOp;
uniform int u_alphaFunc;
uniform float u_alphaRef;
uniform int u_fogMode;
uniform vec3 u_fogColour;
uniform vec3 u_fog; // start, end, density
out vec4 o_colour;
vec4 Arg(int a, vec4 d, vec4 t)
{
    return a == 2 ? t : (a == 3 ? vec4(1.0) : d);
}
vec4 Op(int op, vec4 a, vec4 b, vec4 d)
{
    if (op == 2) return a;
    if (op == 3) return b;
    if (op == 4) return a * b;
    if (op == 5) return min(a * b * 2.0, 1.0);
    if (op == 6) return min(a * b * 4.0, 1.0);
    if (op == 7) return min(a + b, 1.0);
    return d;
}
void main()
{
    vec4 d = u_flat != 0 ? v_colourFlat : v_colour;
    vec4 t = u_hasTexture != 0 ? texture(u_tex, v_uv) : vec4(1.0);
    vec3 rgb = Op(u_colourOp.x, Arg(u_colourOp.y, d, t), Arg(u_colourOp.z, d, t), d).rgb;
    float a = Op(u_alphaOp.x, Arg(u_alphaOp.y, d, t), Arg(u_alphaOp.z, d, t), d).a;
    if (u_alphaFunc != 8)
    {
        float av = floor(a * 255.0 + 0.5);
        bool pass = u_alphaFunc == 2 ? av < u_alphaRef
                  : u_alphaFunc == 3 ? av == u_alphaRef
                  : u_alphaFunc == 4 ? av <= u_alphaRef
                  : u_alphaFunc == 5 ? av > u_alphaRef
                  : u_alphaFunc == 6 ? av != u_alphaRef
                  : u_alphaFunc == 7 ? av >= u_alphaRef
                  : false;
        if (!pass) discard;
    }
    if (u_fogMode != 0)
    {
        float f;
        if (u_fogMode == 3)
            f = u_fog.y != u_fog.x ? clamp((u_fog.y - v_fogDist) / (u_fog.y - u_fog.x), 0.0, 1.0) : 0.0;
        else if (u_fogMode == 1)
            f = exp(-u_fog.z * v_fogDist);
        else
            f = exp(-(u_fog.z * v_fogDist) * (u_fog.z * v_fogDist));
        rgb = mix(u_fogColour, rgb, clamp(f, 0.0, 1.0));
    }
    o_colour = vec4(rgb, a);
}
)";

GLuint Compile(GLenum kind, const char* src)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL shader: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

struct Uniforms
{
    GLint mvp, worldView, halfPixel, hasNormal, hasColour, lighting, ambient, matDiffuse, matAmbient;
    GLint lightCount, lightType, lightPos, lightDir, lightDiffuse, lightAtt, lightRange, fogRange;
    GLint flat, hasTexture, tex, colourOp, alphaOp, alphaFunc, alphaRef, fogMode, fogColour, fog;
};

void Multiply(const float* a, const float* b, float* out) // out = a × b, row-major
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                           a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
    std::memcpy(out, r, sizeof r);
}

Vector3 TransformPoint(const Vector3& v, const float* m)
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
}

Vector3 TransformDir(const Vector3& v, const float* m)
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

GLenum CompareOf(uint32_t f)
{
    static const GLenum k[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? k[f] : GL_ALWAYS;
}

// Blend factors GL lacks: the second source colour (16, 17) is taken as the source colour.
GLenum BlendOf(uint32_t b)
{
    switch (b)
    {
        case BLEND_ZERO:
            return GL_ZERO;
        case BLEND_SRCCOLOR:
        case BLEND_SRCCOLOR2:
            return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR:
        case BLEND_INVSRCCOLOR2:
            return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        case BLEND_BLENDFACTOR:
            return GL_CONSTANT_COLOR;
        case BLEND_INVBLENDFACTOR:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum BlendOpOf(uint32_t op)
{
    switch (op)
    {
        case BLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case BLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BLENDOP_MIN:
            return GL_MIN;
        case BLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum PrimitiveOf(uint32_t t)
{
    switch (t)
    {
        case PT_LINELIST:
            return GL_LINES;
        case PT_LINESTRIP:
            return GL_LINE_STRIP;
        case PT_TRIANGLELIST:
            return GL_TRIANGLES;
        case PT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case PT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_POINTS;
    }
}

// ---- [SECTION] the device ---------------------------------------------------------------
class GlDevice : public Device
{
public:
    GlContext ctx;

    ~GlDevice() override
    {
        ctx.MakeCurrent();
        if (m_Target) m_Target->Release();
        if (m_Depth) m_Depth->Release();
        if (m_BackBuffer) m_BackBuffer->Release();
        if (m_AutoDepth) m_AutoDepth->Release();
        m_Target = m_Depth = m_BackBuffer = m_AutoDepth = nullptr;
        GLuint fbos[3] = {m_DrawFbo, m_ReadFbo, m_BlitFbo};
        glDeleteFramebuffers(3, fbos);
        glDeleteBuffers(1, &m_Vbo);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteSamplers(1, &m_Sampler);
        glDeleteProgram(m_Program);
        ctx.Destroy();
    }

    bool Init(const PresentParameters& pp)
    {
        GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader),
               fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (!vs || !fs) return false;
        m_Program = glCreateProgram();
        glAttachShader(m_Program, vs);
        glAttachShader(m_Program, fs);
        glLinkProgram(m_Program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &ok);
        if (!ok) return false;
        glUseProgram(m_Program);
        auto U = [&](const char* n) { return glGetUniformLocation(m_Program, n); };
        m_U = {U("u_mvp"),        U("u_worldView"), U("u_halfPixel"),  U("u_hasNormal"),    U("u_hasColour"),
               U("u_lighting"),   U("u_ambient"),   U("u_matDiffuse"), U("u_matAmbient"),   U("u_lightCount"),
               U("u_lightType"),  U("u_lightPos"),  U("u_lightDir"),   U("u_lightDiffuse"), U("u_lightAtt"),
               U("u_lightRange"), U("u_fogRange"),  U("u_flat"),       U("u_hasTexture"),   U("u_tex"),
               U("u_colourOp"),   U("u_alphaOp"),   U("u_alphaFunc"),  U("u_alphaRef"),     U("u_fogMode"),
               U("u_fogColour"),  U("u_fog")};
        glUniform1i(m_U.tex, 0);
        glGenVertexArrays(1, &m_Vao);
        glBindVertexArray(m_Vao);
        glGenBuffers(1, &m_Vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glGenFramebuffers(1, &m_DrawFbo);
        glGenFramebuffers(1, &m_ReadFbo);
        glGenFramebuffers(1, &m_BlitFbo);
        glGenSamplers(1, &m_Sampler);
        glBindSampler(0, m_Sampler);
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glFrontFace(GL_CCW);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        for (int s = 2; s <= 16; s *= 2)
            if (s <= maxSamples) m_SampleSupport |= 1u << s;
        m_Recording = false;
        return MakeBackBuffer(pp);
    }

    const char* Name() const override { return "gl"; }

    int32_t Reset(const PresentParameters& pp) override
    {
        ctx.MakeCurrent();
        if (!ResetHook())
        {
            m_Lost = true;
            return ERR_DEVICELOST;
        }
        SetDefaultStates();
        m_StateDirty = true;
        m_SamplerDirty = true;
        return MakeBackBuffer(pp) ? OK : ERR_OUTOFVIDEOMEMORY;
    }

    uint32_t MultisampleSupport() const override { return m_SampleSupport; }

    int32_t Present() override
    {
        auto* bb = static_cast<GlSurface*>(m_BackBuffer);
        ++stats.presents;
        if (!ctx.sdl) return OK; // no window: the back buffer keeps the frame for reads
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(ctx.window, &dw, &dh);
        AttachColour(m_ReadFbo, GL_READ_FRAMEBUFFER, bb);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, bb->width, bb->height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                          (dw == bb->width && dh == bb->height) ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SetSwapInterval(m_Params.vsync ? 1 : 0);
        SDL_GL_SwapWindow(ctx.window);
        m_BoundTarget = nullptr; // the draw framebuffer binding changed
        return OK;
    }

    int32_t Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override
    {
        if (!BindTarget()) return ERR_INVALIDCALL;
        GLbitfield mask = 0;
        if (flags & CLEAR_TARGET)
        {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                         ((argb >> 24) & 255) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if ((flags & CLEAR_ZBUFFER) && m_DepthAttached)
        {
            glDepthMask(GL_TRUE);
            glClearDepth(z);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & CLEAR_STENCIL) && m_DepthAttached)
        {
            glStencilMask(0xFF);
            glClearStencil(static_cast<GLint>(stencil));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (!mask) return OK;
        // Only the viewport is cleared.
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
        m_StateDirty = true; // masks changed
        return OK;
    }

    int32_t SetRenderState(uint32_t state, uint32_t value) override
    {
        m_StateDirty = true;
        return Device::SetRenderState(state, value);
    }
    int32_t SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) override
    {
        m_SamplerDirty = true;
        return Device::SetSamplerState(stage, state, value);
    }

    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) override
    {
        if (!data || count == 0 || stride == 0) return ERR_INVALIDCALL;
        if (!BindTarget()) return ERR_INVALIDCALL;
        uint32_t n = VertexCount(type, count);
        ApplyState();
        ApplyUniforms();
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * stride, data, GL_STREAM_DRAW); // orphans the last batch
        SetupAttributes(stride);
        glDrawArrays(PrimitiveOf(type), 0, static_cast<GLsizei>(n));
        ++stats.drawCalls;
        stats.vertices += n;
        return OK;
    }

    Texture* CreateTexture(int32_t w, int32_t h, uint32_t format, bool rt, int32_t* result) override
    {
        ctx.MakeCurrent();
        if (!ValidSize(w, h))
        {
            *result = ERR_INVALIDCALL;
            return nullptr;
        }
        GlFormat f = FormatOf(format);
        auto* t = new GlTexture(this);
        t->width = w;
        t->height = h;
        t->format = format;
        t->renderTarget = rt;
        glGenTextures(1, &t->name);
        glBindTexture(GL_TEXTURE_2D, t->name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), w, h, 0, f.format, f.type, nullptr);
        if (f.format == GL_RED)
        {
            GLint swz[4] = {GL_RED, GL_ZERO, GL_ZERO, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz);
        }
        RebindTexture();
        if (glGetError() != GL_NO_ERROR)
        {
            t->Release();
            *result = ERR_OUTOFVIDEOMEMORY;
            return nullptr;
        }
        *result = OK;
        return t;
    }

    Surface* CreateRenderTarget(int32_t w, int32_t h, uint32_t format, int32_t samples,
                                int32_t* result) override
    {
        return MakeRenderbuffer(w, h, format, samples, false, result);
    }
    Surface* CreateDepthStencilSurface(int32_t w, int32_t h, uint32_t format, int32_t samples,
                                       int32_t* result) override
    {
        return MakeRenderbuffer(w, h, format, samples, true, result);
    }

    int32_t StretchRect(Surface* src, const Rect* sr, Surface* dst, const Rect* dr, bool linear) override
    {
        Rect s, d;
        if (!StretchRects(src, sr, dst, dr, &s, &d)) return ERR_INVALIDCALL;
        if (dst->samples > 0 && (src->samples != dst->samples)) return ERR_INVALIDCALL;
        ctx.MakeCurrent();
        glDisable(GL_SCISSOR_TEST);
        auto* a = static_cast<GlSurface*>(src);
        auto* b = static_cast<GlSurface*>(dst);
        bool sameSize = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
        GlSurface* resolved = nullptr;
        if (a->samples > 0 && (!sameSize || a == b))
        {
            // A multisampled source is resolved at its own size before it is scaled.
            resolved = Resolve(a);
            if (!resolved) return ERR_OUTOFVIDEOMEMORY;
            a = resolved;
        }
        if (a == b)
        {
            // Copying a surface onto itself goes through a copy of it.
            int32_t r = 0;
            Surface* tmp = MakeRenderbuffer(a->width, a->height, a->format, 0, false, &r);
            if (!tmp) return ERR_OUTOFVIDEOMEMORY;
            Blit(a, 0, 0, a->width, a->height, static_cast<GlSurface*>(tmp), 0, 0, a->width, a->height,
                 false);
            Blit(static_cast<GlSurface*>(tmp), s.left, s.top, s.right, s.bottom, b, d.left, d.top, d.right,
                 d.bottom, linear && !sameSize);
            tmp->Release();
        }
        else
            Blit(a, s.left, s.top, s.right, s.bottom, b, d.left, d.top, d.right, d.bottom,
                 linear && !sameSize);
        if (resolved) resolved->Release();
        m_BoundTarget = nullptr;
        return OK;
    }

    // Helpers the surfaces use.
    bool Read(GlSurface* s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out)
    {
        ctx.MakeCurrent();
        GlSurface* src = s;
        GlSurface* resolved = nullptr;
        if (s->samples > 0)
        {
            resolved = Resolve(s);
            if (!resolved) return false;
            src = resolved;
        }
        AttachColour(m_ReadFbo, GL_READ_FRAMEBUFFER, src);
        glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out);
        if (resolved) resolved->Release();
        return glGetError() == GL_NO_ERROR;
    }
    void Forget(GlSurface* s)
    {
        if (m_BoundTarget == s) m_BoundTarget = nullptr;
        if (m_BoundDepth == s) m_BoundDepth = nullptr;
    }
    void MakeCurrent() { ctx.MakeCurrent(); }
    void RebindTexture()
    {
        auto* t = static_cast<GlTexture*>(m_Texture);
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
    }

private:
    bool MakeBackBuffer(const PresentParameters& pp)
    {
        m_Params = pp;
        int32_t w = pp.backBufferWidth < 1 ? 1 : pp.backBufferWidth;
        int32_t h = pp.backBufferHeight < 1 ? 1 : pp.backBufferHeight;
        if (w > kMaxSize) w = kMaxSize;
        if (h > kMaxSize) h = kMaxSize;
        int32_t r = 0;
        Surface* bb = MakeRenderbuffer(w, h, FMT_A8R8G8B8, 0, false, &r);
        Surface* dz = MakeRenderbuffer(w, h, pp.autoDepthStencilFormat, 0, true, &r);
        if (!bb || !dz)
        {
            if (bb) bb->Release();
            if (dz) dz->Release();
            return false;
        }
        if (m_BackBuffer) m_BackBuffer->Release();
        if (m_AutoDepth) m_AutoDepth->Release();
        m_BackBuffer = bb;
        m_AutoDepth = dz;
        SetRenderTarget(0, bb);
        SetDepthStencilSurface(dz);
        return true;
    }

    Surface* MakeRenderbuffer(int32_t w, int32_t h, uint32_t format, int32_t samples, bool isDepth,
                              int32_t* result)
    {
        ctx.MakeCurrent();
        if (!ValidSize(w, h) || samples < 0 || samples > 16)
        {
            *result = ERR_INVALIDCALL;
            return nullptr;
        }
        auto* s = new GlSurface(this);
        s->width = w;
        s->height = h;
        s->format = format;
        s->samples = samples;
        s->depth = isDepth;
        GLenum internal = isDepth ? (format == FMT_D16   ? GL_DEPTH_COMPONENT16
                                     : format == FMT_D32 ? GL_DEPTH_COMPONENT32
                                                         : GL_DEPTH24_STENCIL8)
                                  : FormatOf(format).internal;
        glGenRenderbuffers(1, &s->renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
        if (glGetError() != GL_NO_ERROR)
        {
            s->Release();
            *result = ERR_OUTOFVIDEOMEMORY;
            return nullptr;
        }
        *result = OK;
        return s;
    }

    GlSurface* Resolve(GlSurface* s)
    {
        int32_t r = 0;
        auto* t = static_cast<GlSurface*>(MakeRenderbuffer(s->width, s->height, s->format, 0, false, &r));
        if (!t) return nullptr;
        Blit(s, 0, 0, s->width, s->height, t, 0, 0, s->width, s->height, false);
        return t;
    }

    void AttachColour(GLuint fbo, GLenum target, GlSurface* s)
    {
        glBindFramebuffer(target, fbo);
        if (s->texture)
            glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture, 0);
        else
            glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->renderbuffer);
    }

    void Blit(GlSurface* a, int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, GlSurface* b, int32_t bx0,
              int32_t by0, int32_t bx1, int32_t by1, bool linear)
    {
        AttachColour(m_ReadFbo, GL_READ_FRAMEBUFFER, a);
        AttachColour(m_BlitFbo, GL_DRAW_FRAMEBUFFER, b);
        glBlitFramebuffer(ax0, ay0, ax1, ay1, bx0, by0, bx1, by1, GL_COLOR_BUFFER_BIT,
                          linear ? GL_LINEAR : GL_NEAREST);
        m_BoundTarget = nullptr;
    }

    // Makes the current render target and depth surface the draw framebuffer.
    bool BindTarget()
    {
        ctx.MakeCurrent();
        auto* t = static_cast<GlSurface*>(m_Target);
        auto* z = static_cast<GlSurface*>(m_Depth);
        if (!t) return false;
        if (t == m_BoundTarget && z == m_BoundDepth)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFbo);
            return true;
        }
        AttachColour(m_DrawFbo, GL_FRAMEBUFFER, t);
        // A depth surface of another sample count or a smaller size cannot go with the target.
        m_DepthAttached = z && z->samples == t->samples && z->width >= t->width && z->height >= t->height;
        GLenum attach = (z && z->format == FMT_D24S8) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (m_DepthAttached)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, z->renderbuffer);
        m_BoundTarget = t;
        m_BoundDepth = z;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    void ApplyState()
    {
        glViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
        glDepthRange(m_Viewport.minZ, m_Viewport.maxZ);
        if (m_SamplerDirty)
        {
            m_SamplerDirty = false;
            const uint32_t* s = m_Samp[0];
            auto addr = [](uint32_t a) {
                return a == TADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
                       : a == TADDRESS_MIRROR ? GL_MIRRORED_REPEAT
                                              : GL_REPEAT;
            };
            glSamplerParameteri(m_Sampler, GL_TEXTURE_WRAP_S, addr(s[SAMP_ADDRESSU]));
            glSamplerParameteri(m_Sampler, GL_TEXTURE_WRAP_T, addr(s[SAMP_ADDRESSV]));
            glSamplerParameteri(m_Sampler, GL_TEXTURE_MAG_FILTER,
                                s[SAMP_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(m_Sampler, GL_TEXTURE_MIN_FILTER,
                                s[SAMP_MINFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        }
        if (!m_StateDirty) return;
        m_StateDirty = false;
        const uint32_t* rs = m_RS;
        if (rs[RS_ZENABLE] && m_DepthAttached)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(rs[RS_ZFUNC]));
        glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        if (rs[RS_ALPHABLENDENABLE])
        {
            glEnable(GL_BLEND);
            uint32_t sb = rs[RS_SRCBLEND], db = rs[RS_DESTBLEND];
            GLenum s = BlendOf(sb), d = BlendOf(db);
            if (sb == BLEND_BOTHSRCALPHA) s = GL_SRC_ALPHA, d = GL_ONE_MINUS_SRC_ALPHA;
            if (sb == BLEND_BOTHINVSRCALPHA) s = GL_ONE_MINUS_SRC_ALPHA, d = GL_SRC_ALPHA;
            glBlendFunc(s, d);
            glBlendEquation(BlendOpOf(rs[RS_BLENDOP]));
            uint32_t f = rs[RS_BLENDFACTOR];
            glBlendColor(((f >> 16) & 255) / 255.0f, ((f >> 8) & 255) / 255.0f, (f & 255) / 255.0f,
                         ((f >> 24) & 255) / 255.0f);
        }
        else
            glDisable(GL_BLEND);
        // Clip y is negated, so what the callers see as clockwise GL sees as counter-clockwise.
        if (rs[RS_CULLMODE] == CULL_CW)
        {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
        }
        else if (rs[RS_CULLMODE] == CULL_CCW)
        {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
        }
        else
            glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_POINT       ? GL_POINT
                                         : rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
        uint32_t m = rs[RS_COLORWRITEENABLE];
        glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    }

    void ApplyUniforms()
    {
        float wv[16], mvp[16];
        Multiply(m_World.m, m_View.m, wv);
        Multiply(wv, m_Proj.m, mvp);
        glUniformMatrix4fv(m_U.mvp, 1, GL_FALSE, mvp);
        glUniformMatrix4fv(m_U.worldView, 1, GL_FALSE, wv);
        float vw = m_Viewport.width > 0 ? float(m_Viewport.width) : 1.0f;
        float vh = m_Viewport.height > 0 ? float(m_Viewport.height) : 1.0f;
        glUniform2f(m_U.halfPixel, 1.0f / vw, 1.0f / vh);
        glUniform1i(m_U.hasNormal, (m_FVF & FVF_NORMAL) ? 1 : 0);
        glUniform1i(m_U.hasColour, (m_FVF & FVF_DIFFUSE) ? 1 : 0);
        const uint32_t* rs = m_RS;
        bool lighting = rs[RS_LIGHTING] != 0;
        glUniform1i(m_U.lighting, lighting);
        if (lighting)
        {
            uint32_t a = rs[RS_AMBIENT];
            glUniform3f(m_U.ambient, ((a >> 16) & 255) / 255.0f, ((a >> 8) & 255) / 255.0f,
                        (a & 255) / 255.0f);
            const ColourValue& md = m_Material.diffuse;
            glUniform4f(m_U.matDiffuse, md.r, md.g, md.b, md.a);
            glUniform3f(m_U.matAmbient, m_Material.ambient.r, m_Material.ambient.g, m_Material.ambient.b);
            int32_t types[8] = {}, count = 0;
            float pos[24] = {}, dir[24] = {}, dif[24] = {}, att[24] = {}, range[8] = {};
            for (int32_t i = 0; i < kLights; ++i)
            {
                if (!m_LightOn[i]) continue;
                const Light& l = m_Lights[i];
                types[count] = static_cast<int32_t>(l.type);
                Vector3 p = TransformPoint(l.position, m_View.m);
                Vector3 d = TransformDir(l.direction, m_View.m);
                float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (len > 0) d = {d.x / len, d.y / len, d.z / len};
                float* o = pos + count * 3;
                o[0] = p.x, o[1] = p.y, o[2] = p.z;
                o = dir + count * 3;
                o[0] = d.x, o[1] = d.y, o[2] = d.z;
                o = dif + count * 3;
                o[0] = l.diffuse.r, o[1] = l.diffuse.g, o[2] = l.diffuse.b;
                o = att + count * 3;
                o[0] = l.attenuation0, o[1] = l.attenuation1, o[2] = l.attenuation2;
                range[count] = l.range;
                ++count;
            }
            glUniform1i(m_U.lightCount, count);
            glUniform1iv(m_U.lightType, 8, types);
            glUniform3fv(m_U.lightPos, 8, pos);
            glUniform3fv(m_U.lightDir, 8, dir);
            glUniform3fv(m_U.lightDiffuse, 8, dif);
            glUniform3fv(m_U.lightAtt, 8, att);
            glUniform1fv(m_U.lightRange, 8, range);
        }
        glUniform1i(m_U.flat, rs[RS_SHADEMODE] == SHADE_FLAT);
        auto* t = static_cast<GlTexture*>(m_Texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
        glUniform1i(m_U.hasTexture, t ? 1 : 0);
        const uint32_t* st = m_Stage[0];
        glUniform3i(m_U.colourOp, int(st[TSS_COLOROP]), int(st[TSS_COLORARG1]), int(st[TSS_COLORARG2]));
        glUniform3i(m_U.alphaOp, int(st[TSS_ALPHAOP]), int(st[TSS_ALPHAARG1]), int(st[TSS_ALPHAARG2]));
        glUniform1i(m_U.alphaFunc, rs[RS_ALPHATESTENABLE] ? int(rs[RS_ALPHAFUNC]) : 8);
        glUniform1f(m_U.alphaRef, float(rs[RS_ALPHAREF] & 255));
        int32_t fogMode = 0, fogRange = 0;
        if (rs[RS_FOGENABLE])
        {
            if (rs[RS_FOGTABLEMODE] != FOG_NONE)
                fogMode = int32_t(rs[RS_FOGTABLEMODE]);
            else if (rs[RS_FOGVERTEXMODE] != FOG_NONE)
            {
                fogMode = int32_t(rs[RS_FOGVERTEXMODE]);
                fogRange = rs[RS_RANGEFOGENABLE] != 0;
            }
        }
        glUniform1i(m_U.fogMode, fogMode > 3 ? 3 : fogMode);
        glUniform1i(m_U.fogRange, fogRange);
        uint32_t fc = rs[RS_FOGCOLOR];
        glUniform3f(m_U.fogColour, ((fc >> 16) & 255) / 255.0f, ((fc >> 8) & 255) / 255.0f,
                    (fc & 255) / 255.0f);
        glUniform3f(m_U.fog, BitsFloat(rs[RS_FOGSTART]), BitsFloat(rs[RS_FOGEND]),
                    BitsFloat(rs[RS_FOGDENSITY]));
    }

    void SetupAttributes(uint32_t stride)
    {
        uintptr_t off = 0;
        auto attr = [&](GLuint loc, bool on, GLint size, GLenum type, bool norm, uint32_t bytes)
        {
            if (on)
            {
                glEnableVertexAttribArray(loc);
                glVertexAttribPointer(loc, size, type, norm, GLsizei(stride),
                                      reinterpret_cast<const void*>(off));
                off += bytes;
            }
            else
                glDisableVertexAttribArray(loc);
        };
        attr(0, true, 3, GL_FLOAT, false, 12);
        attr(1, (m_FVF & FVF_NORMAL) != 0, 3, GL_FLOAT, false, 12);
        attr(2, (m_FVF & FVF_DIFFUSE) != 0, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
        attr(3, (m_FVF & FVF_TEX1) != 0, 2, GL_FLOAT, false, 8);
    }

    GLuint m_Program = 0, m_Vao = 0, m_Vbo = 0, m_DrawFbo = 0, m_ReadFbo = 0, m_BlitFbo = 0, m_Sampler = 0;
    Uniforms m_U = {};
    uint32_t m_SampleSupport = 0;
    bool m_StateDirty = true, m_SamplerDirty = true, m_DepthAttached = false;
    GlSurface* m_BoundTarget = nullptr;
    GlSurface* m_BoundDepth = nullptr;
};

GlSurface::~GlSurface()
{
    device->MakeCurrent();
    device->Forget(this);
    if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
    if (owner) owner->Release();
}

bool GlSurface::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out)
{
    if (depth || x < 0 || y < 0 || w < 1 || h < 1 || x + w > width || y + h > height) return false;
    return device->Read(this, x, y, w, h, out);
}

GlTexture::~GlTexture()
{
    device->MakeCurrent();
    if (name) glDeleteTextures(1, &name);
}

Surface* GlTexture::GetSurfaceLevel(int32_t level)
{
    if (level != 0) return nullptr;
    auto* s = new GlSurface(device);
    s->width = width;
    s->height = height;
    s->format = format;
    s->texture = name;
    s->owner = this;
    AddRef();
    return s;
}

bool GlTexture::Upload(const void* pixels, int32_t pitch)
{
    if (!pixels) return false;
    device->MakeCurrent();
    GlFormat f = FormatOf(format);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / f.bytes);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, f.format, f.type, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    device->RebindTexture();
    return glGetError() == GL_NO_ERROR;
}

Device* FinishGl(GlDevice* d, const PresentParameters& pp)
{
    if (!d->Init(pp))
    {
        delete d;
        return nullptr;
    }
    return d;
}
} // namespace

Device* CreateGlWindowDevice(void* sdlWindow, const PresentParameters& pp)
{
    if (!sdlWindow) return nullptr;
    auto* d = new GlDevice();
    if (!MakeSdlContext(static_cast<SDL_Window*>(sdlWindow), &d->ctx))
    {
        delete d;
        return nullptr;
    }
    return FinishGl(d, pp);
}

Device* CreateGlHeadlessDevice(const PresentParameters& pp)
{
    auto* d = new GlDevice();
    if (!MakeEglContext(&d->ctx))
    {
        delete d;
        return nullptr;
    }
    return FinishGl(d, pp);
}
} // namespace D3D
