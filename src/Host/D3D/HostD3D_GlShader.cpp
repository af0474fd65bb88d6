// The GL device's shader, its contexts and the mappings of state numbers to GL.
#include "Host/D3D/HostD3D_GlLocal.h"

#include <cstdio>
#include <cstring>

namespace D3D::gl
{
// Creates GL 3.3 core contexts, builds the shader programs and translates Direct3D state numbers
// into GL enums. A context from either maker must be current before MakeProgram runs, because
// every call in it goes to the current context. MakeProgram picks a pair of shader texts by kind,
// compiles and links them, and fills Uniforms with the locations through which state reaches the
// shader. The remaining functions are stateless: the state mappings give out-of-range numbers a
// default instead of failing, and the matrix helpers use row vectors with row-major matrices.
bool MakeSdlContext(SDL_Window* w, GlContext* out)
{
    // SDL reads these attributes when it creates a context, so they must be set before
    // SDL_GL_CreateContext. They are global to SDL and stay in force for contexts created later.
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

// Tries each EGL step in turn and writes to out only once the new context is current, so a failure
// leaves out as it was.
bool MakeEglContext(GlContext* out)
{
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return false;
    // EGL binds OpenGL ES by default, and eglCreateContext follows the bound API, so desktop GL
    // must be chosen before the context is made.
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    // A surface type of 0 asks for no surface kind at all. Left out, it would default to window
    // support, which a display without surfaces may not offer.
    const EGLint cfgAttr[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig cfg = nullptr;
    EGLint n = 0;
    const char* ext = eglQueryString(d, EGL_EXTENSIONS);
    // With this extension a context needs no config, so the search below is skipped and cfg stays
    // null and unused.
    bool noConfig = ext && std::strstr(ext, "EGL_KHR_no_config_context");
    // eglChooseConfig can succeed and still match nothing, hence the separate test of n.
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
    // Binding without a draw or read surface can be refused even after the context was created;
    // the context is then destroyed here, since out never receives it.
    if (!eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, c))
    {
        eglDestroyContext(d, c);
        return false;
    }
    out->eglDisplay = d;
    out->egl = c;
    return true;
}

// Gives the internal format, the layout of the pixels handed to GL, and the bytes per pixel.
GlFormat FormatOf(uint32_t f)
{
    switch (f)
    {
        case FMT_A4R4G4B4:
            // BGRA with the reversed type puts alpha in the top four bits and blue in the lowest,
            // so 0xF00F is opaque blue.
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
        case FMT_R16F:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
        case FMT_R32F:
            return {GL_R32F, GL_RED, GL_FLOAT, 4};
        default: // 32-bit colour; compressed formats are stored decoded
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    }
}

// Both sides must lie in 1..kMaxSize, ends included; zero and negative sizes are refused.
bool ValidSize(int32_t w, int32_t h)
{
    return w >= 1 && h >= 1 && w <= kMaxSize && h <= kMaxSize;
}

namespace
{
// Both vertex shaders open with this: Direct3D's clip z 0..w as GL's, y
// negated, and pixel centres on integers.
const char* kVertexClip = R"(#version 330 core
uniform vec2 u_halfPixel;
vec4 ToClip(vec4 clip)
{
    clip.z = 2.0 * clip.z - clip.w;
    clip.x += clip.w * u_halfPixel.x;
    clip.y = -clip.y + clip.w * u_halfPixel.y;
    return clip;
}
)";

// Lighting is done per vertex in eye space, so light positions and directions must be given in
// that space, and u_lightCount must not exceed the array size of 8. Type 3 is directional, with no
// range or attenuation; other types are treated as point lights. With attenuation (1, 0, 0.25) at
// distance 2 the divisor is 1 + 0 + 1, so the light counts half. The vertex colour, if present,
// replaces the material diffuse. Without normals only the ambient term remains, and alpha passes
// through unlit.
const char* kVertexShader = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_mvp;
uniform mat4 u_worldView;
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
    gl_Position = ToClip(clip);
}
)";

// Runs the colour and alpha operations, then the alpha test, then fog, which leaves alpha alone.
// Argument 2 is the texture, 3 is white and others are the diffuse colour. Alpha is rounded to
// 0..255 before the test, so u_alphaRef is on that scale: 0.5 becomes 128, which fails "greater"
// but passes "greater or equal" against 128. Linear fog (mode 3) from 10 to 20 at distance 15
// keeps half the colour; equal start and end give pure fog colour and avoid a division by zero.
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

// The plain 2D forms: the same vertex arithmetic and, for the states they
// serve, the same colour as the general shader, without the branches on
// lighting, fog, the stage operations and the alpha test that the software
// rasteriser would otherwise run for every pixel.
const char* kPlainVertexShader = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_mvp;
out vec4 v_colour;
out vec2 v_uv;
void main()
{
    vec4 p = vec4(a_pos, 1.0);
    v_colour = a_colour;
    v_uv = a_uv;
    gl_Position = ToClip(u_mvp * p);
}
)";

// Matches operation 4 of the general shader with texture and diffuse as arguments, for colour and
// alpha alike. It has to change together with that operation, or the same state would look
// different depending on the shader chosen.
const char* kTextureModulateFragmentShader = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
uniform sampler2D u_tex;
out vec4 o_colour;
void main()
{
    o_colour = texture(u_tex, v_uv) * v_colour;
}
)";

// Modulating by a texture that reads as white leaves the vertex colour, so no sampling is needed.
const char* kColourFragmentShader = R"(#version 330 core
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    o_colour = v_colour;
}
)";

// One shader from its text, or from the vertex clip and then the text.
GLuint Compile(GLenum kind, const char* src, bool withClip = false)
{
    GLuint s = glCreateShader(kind);
    // GLSL wants the version line first. The clip text carries it for vertex shaders and so must
    // precede src, while the fragment texts bring their own.
    const char* parts[2] = {kVertexClip, src};
    if (withClip)
        glShaderSource(s, 2, parts, nullptr);
    else
        glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        // A longer log is cut to fit, and GL still terminates it.
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "GL shader: %s\n", log);
        glDeleteShader(s);
        // GL never names a shader 0, so 0 can stand for failure.
        return 0;
    }
    return s;
}
} // namespace

GLuint MakeProgram(ShaderKind kind, Uniforms* u)
{
    // The plain vertex shader has no u_hasColour switch: it takes attribute 2 as it is, so these
    // kinds suit only draws that supply a colour.
    const char* vsText = kind == SHADER_GENERAL ? kVertexShader : kPlainVertexShader;
    const char* fsText = kind == SHADER_GENERAL            ? kFragmentShader
                         : kind == SHADER_TEXTURE_MODULATE ? kTextureModulateFragmentShader
                                                           : kColourFragmentShader;
    GLuint vs = Compile(GL_VERTEX_SHADER, vsText, true), fs = Compile(GL_FRAGMENT_SHADER, fsText);
    if (!vs || !fs) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go when the program does, so the
    // caller has just the program to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // On a failed link u is left unwritten.
    if (!ok)
    {
        glDeleteProgram(p);
        return 0;
    }
    // The list below fills Uniforms by position. All its fields are GLint, so a swapped or missing
    // entry would compile and send values to the wrong uniform; keep both orders the same. GL
    // ignores uploads to location -1, so a caller can set a uniform that a plain shader lacks.
    auto U = [&](const char* n) { return glGetUniformLocation(p, n); };
    *u = {U("u_mvp"),        U("u_worldView"), U("u_halfPixel"),  U("u_hasNormal"),    U("u_hasColour"),
          U("u_lighting"),   U("u_ambient"),   U("u_matDiffuse"), U("u_matAmbient"),   U("u_lightCount"),
          U("u_lightType"),  U("u_lightPos"),  U("u_lightDir"),   U("u_lightDiffuse"), U("u_lightAtt"),
          U("u_lightRange"), U("u_fogRange"),  U("u_flat"),       U("u_hasTexture"),   U("u_tex"),
          U("u_colourOp"),   U("u_alphaOp"),   U("u_alphaFunc"),  U("u_alphaRef"),     U("u_fogMode"),
          U("u_fogColour"),  U("u_fog")};
    return p;
}

void Multiply(const float* a, const float* b, float* out) // out = a × b, row-major
{
    // The product is built in a local array so that out may be the same matrix as a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                           a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
    std::memcpy(out, r, sizeof r);
}

// Multiplies the row vector (x, y, z, 1) by m, so the translation sits in m[12] to m[14]: an
// identity matrix with m[12] = 5 takes (1, 2, 3) to (6, 2, 3). The resulting w is not computed, so
// a projection matrix would not give a projected point.
Vector3 TransformPoint(const Vector3& v, const float* m)
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
            v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14]};
}

// Leaves out the translation, which has no meaning for a direction. The result is not normalised:
// a matrix that scales by 2 doubles its length.
Vector3 TransformDir(const Vector3& v, const float* m)
{
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// Reinterprets the bits without converting the number, so 0x3F800000 gives 1.0. Copying avoids the
// undefined behaviour of a pointer cast.
float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

GLenum CompareOf(uint32_t f)
{
    // Indexed by the Direct3D number, 1 to 8, the same numbering the fragment shader uses for its
    // alpha test. Entry 0 and numbers above 8 let everything pass.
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
            // The constant is the colour set with glBlendColor, not part of this mapping.
            return GL_CONSTANT_COLOR;
        case BLEND_INVBLENDFACTOR:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        // Covers the factor one as well as unknown numbers.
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
        // GL ignores the blend factors for minimum and maximum.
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
        // Points, and also any number not listed above.
        default:
            return GL_POINTS;
    }
}
} // namespace D3D::gl
