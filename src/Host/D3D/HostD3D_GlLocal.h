// Internals of the GL device: contexts, formats, the shader and the mappings
// of state numbers to GL, shared by the device and its shader file.
#pragma once

#include "Host/D3D/HostD3D.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

namespace D3D::gl
{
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

// A 3.3 core context on the window, made current; false when the window cannot have one.
bool MakeSdlContext(SDL_Window* w, GlContext* out);
// A 3.3 core context without any surface, made current.
bool MakeEglContext(GlContext* out);

struct GlFormat
{
    GLenum internal, format, type;
    int32_t bytes;
};
GlFormat FormatOf(uint32_t f);
bool ValidSize(int32_t w, int32_t h);

struct Uniforms
{
    GLint mvp, worldView, halfPixel, hasNormal, hasColour, lighting, ambient, matDiffuse, matAmbient;
    GLint lightCount, lightType, lightPos, lightDir, lightDiffuse, lightAtt, lightRange, fogRange;
    GLint flat, hasTexture, tex, colourOp, alphaOp, alphaFunc, alphaRef, fogMode, fogColour, fog;
};
// The general shader serves every state; the others serve the plain 2D
// states exactly as it would, quicker: vertex colour without lighting, no
// fog, no alpha test, Gouraud colour, and both stage operations the texture
// modulated by the diffuse colour (with a texture, or without one, where the
// texture reads as white).
enum ShaderKind
{
    SHADER_GENERAL,
    SHADER_TEXTURE_MODULATE,
    SHADER_COLOUR,
    SHADER_KINDS
};
// Compiles and links one shader and finds its uniforms (-1 for those it lacks); 0 on failure.
GLuint MakeProgram(ShaderKind kind, Uniforms* u);

void Multiply(const float* a, const float* b, float* out); // out = a × b, row-major
Vector3 TransformPoint(const Vector3& v, const float* m);
Vector3 TransformDir(const Vector3& v, const float* m);
float BitsFloat(uint32_t u);
GLenum CompareOf(uint32_t f);
GLenum BlendOf(uint32_t b);
GLenum BlendOpOf(uint32_t op);
GLenum PrimitiveOf(uint32_t t);
} // namespace D3D::gl
