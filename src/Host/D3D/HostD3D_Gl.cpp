// The GL device: OpenGL 3.3 core, one fixed-function shader (HostD3D_GlShader.cpp).
//
// Coordinates: everything renders into framebuffer objects with clip y
// negated, so memory row 0 is the top row as the callers expect; textures
// upload top row first, reads need no flip and only Present flips. Negating y
// mirrors the winding, so cull modes are swapped. Pixel centres sit on
// integers: clip x and y move by half a pixel.
#include "Host/D3D/HostD3D_GlLocal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace D3D
{
namespace
{
using namespace gl;

class GlDevice;

// A vertex buffer in GL memory. Like the other resources here it holds a plain pointer to its
// device and calls it on destruction, so it must be released before the device is deleted.
class GlBuffer : public VertexBuffer
{
public:
    GlBuffer(GlDevice* dev) : device(dev) {}
    ~GlBuffer() override;
    bool Upload(const void* data, uint32_t bytes, uint32_t offset) override;
    GlDevice* device;
    GLuint name = 0;
};

// A surface backed either by a renderbuffer or by level 0 of a texture. AttachColour picks
// whichever is set, with the texture first, and `owner` tells the destructor whether the texture
// name is its own to delete.
class GlSurface : public Surface
{
public:
    GlSurface(GlDevice* dev) : device(dev) {}
    ~GlSurface() override;
    bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) override;
    GlDevice* device;
    GLuint renderbuffer = 0;   // own storage, or
    GLuint texture = 0;        // level 0 of a texture: its own, or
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

// ---- [SECTION] the device ---------------------------------------------------------------
class GlDevice : public Device
{
public:
    // Public because the factory functions fill it in before Init, which already issues GL calls.
    GlContext ctx;

    ~GlDevice() override
    {
        // The order matters here: the context is made current so that names can be deleted,
        // surfaces go while the device can still answer their Forget calls, and the context is
        // destroyed last. The pointers are nulled so that the base destructor does not release
        // them again.
        ctx.MakeCurrent();
        if (m_Target) m_Target->Release();
        if (m_Depth) m_Depth->Release();
        if (m_BackBuffer) m_BackBuffer->Release();
        if (m_AutoDepth) m_AutoDepth->Release();
        m_Target = m_Depth = m_BackBuffer = m_AutoDepth = nullptr;
        if (m_Stream) m_Stream->Release();
        m_Stream = nullptr;
        GLuint fbos[3] = {m_DrawFbo, m_ReadFbo, m_BlitFbo};
        glDeleteFramebuffers(3, fbos);
        glDeleteBuffers(1, &m_Vbo);
        glDeleteVertexArrays(1, &m_Vao);
        glDeleteSamplers(1, &m_Sampler);
        for (GLuint p : m_Programs) glDeleteProgram(p);
        ctx.Destroy();
    }

    // Creates the objects that last as long as the device, then the back buffer. Returns false
    // when a program or the back buffer cannot be made, and FinishGl then deletes the device.
    bool Init(const PresentParameters& pp)
    {
        for (int k = 0; k < SHADER_KINDS; ++k)
        {
            m_Programs[k] = MakeProgram(ShaderKind(k), &m_Us[k]);
            if (!m_Programs[k]) return false;
            // A uniform can only be set on the program in use. The texture unit stays 0 for good,
            // so it is set once here and not with each draw.
            glUseProgram(m_Programs[k]);
            glUniform1i(m_Us[k].tex, 0);
        }
        // The loop leaves its last program in use, and -1 matches no shader kind, so the first
        // draw selects its own.
        m_Current = -1;
        glGenVertexArrays(1, &m_Vao);
        // Core profile GL draws nothing without a vertex array object, so this one stays bound for
        // the life of the context.
        glBindVertexArray(m_Vao);
        glGenBuffers(1, &m_Vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glGenFramebuffers(1, &m_DrawFbo);
        glGenFramebuffers(1, &m_ReadFbo);
        glGenFramebuffers(1, &m_BlitFbo);
        glGenSamplers(1, &m_Sampler);
        // A sampler object on unit 0 overrides the filter and wrap settings of whatever texture is
        // bound there, so textures carry none of their own.
        glBindSampler(0, m_Sampler);
        // Flat shading takes its colour from a primitive's first vertex, as Direct3D does; GL's
        // default is the last one.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        glFrontFace(GL_CCW);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Bit s stands for s samples. With a GL limit of 8 the loop sets bits 2, 4 and 8, giving
        // 0x114.
        for (int s = 2; s <= 16; s *= 2)
            if (s <= maxSamples) m_SampleSupport |= 1u << s;
        // Recording goes off before MakeBackBuffer, whose target and depth setters would otherwise
        // add to the call list.
        m_Recording = false;
        return MakeBackBuffer(pp);
    }

    const char* Name() const override { return "gl"; }

    int32_t Reset(const PresentParameters& pp) override
    {
        ctx.MakeCurrent();
        // A refused reset leaves the back buffer and states as they were and marks the device
        // lost, so TestCooperativeLevel goes on returning ERR_DEVICENOTRESET until a later reset
        // succeeds.
        if (!ResetHook())
        {
            m_Lost = true;
            return ERR_DEVICELOST;
        }
        SetDefaultStates();
        // SetDefaultStates writes the arrays without passing through the overriding setters, so GL
        // still holds the old values until both flags force them to be sent again.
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
        // Blits obey the scissor test, so it must be off for the whole window to be covered.
        glDisable(GL_SCISSOR_TEST);
        // The destination runs from dh down to 0, which turns the image over, since row 0 is the
        // top in the back buffer and the bottom in the window. Linear filtering is used only if
        // the sizes differ.
        glBlitFramebuffer(0, 0, bb->width, bb->height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                          (dw == bb->width && dh == bb->height) ? GL_NEAREST : GL_LINEAR);
        int interval = m_Params.vsync ? 1 : 0;
        // The interval is sent only when it changes; the starting value of -1 matches neither 0
        // nor 1, so the first present sets it.
        if (interval != m_SwapInterval) SDL_GL_SetSwapInterval(m_SwapInterval = interval);
        SDL_GL_SwapWindow(ctx.window);
        m_BoundTarget = nullptr; // the draw framebuffer binding changed
        return OK;
    }

    int32_t Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override
    {
        // Depth is attached for this clear but not kept, so a clear alone does not hold later
        // untested draws to a target with depth.
        if (!BindTarget((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) != 0, false)) return ERR_INVALIDCALL;
        GLbitfield mask = 0;
        if (flags & CLEAR_TARGET)
        {
            // glClear obeys the write masks, so each one is opened before its buffer is cleared.
            // The caller's masks return with the next ApplyState, through m_StateDirty.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                         ((argb >> 24) & 255) / 255.0f);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        // When no depth surface is set, or it cannot go with the target, the depth and stencil
        // flags are passed over and the call still succeeds.
        if ((flags & CLEAR_ZBUFFER) && m_BoundDepth)
        {
            glDepthMask(GL_TRUE);
            glClearDepth(z);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & CLEAR_STENCIL) && m_BoundDepth)
        {
            glStencilMask(0xFF);
            glClearStencil(static_cast<GLint>(stencil));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (!mask) return OK;
        // Only the viewport is cleared.
        glEnable(GL_SCISSOR_TEST);
        // No flip of y is needed: rows are stored top first, so the viewport's top is the
        // scissor's lower edge in GL terms.
        glScissor(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
        glClear(mask);
        glDisable(GL_SCISSOR_TEST);
        m_StateDirty = true; // masks changed
        return OK;
    }

    int32_t SetRenderState(uint32_t state, uint32_t value) override
    {
        // Covers the states ApplyState sends. Texture stages, transforms, lights and materials
        // need no flag, as ApplyUniforms sends them with each draw.
        m_StateDirty = true;
        return Device::SetRenderState(state, value);
    }
    int32_t SetSamplerState(uint32_t stage, uint32_t state, uint32_t value) override
    {
        m_SamplerDirty = true;
        return Device::SetSamplerState(stage, state, value);
    }

    // Draws from the caller's memory, which must hold as many vertices as the primitive count
    // implies: 2 triangles in a list with stride 24 means 6 vertices, or 144 bytes. The data is
    // copied into m_Vbo before the call returns.
    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) override
    {
        if (!data || count == 0 || stride == 0) return ERR_INVALIDCALL;
        // This comes before ApplyState because it decides whether depth is attached and may set
        // m_StateDirty, both of which ApplyState reads.
        if (!BindTarget(DrawNeedsDepth(), true)) return ERR_INVALIDCALL;
        uint32_t n = VertexCount(type, count);
        ApplyState();
        ApplyUniforms();
        // The buffer must be bound before SetupAttributes, since glVertexAttribPointer captures
        // the buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, m_Vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * stride, data, GL_STREAM_DRAW); // orphans the last batch
        SetupAttributes(stride);
        glDrawArrays(PrimitiveOf(type), 0, static_cast<GLsizei>(n));
        ++stats.drawCalls;
        stats.vertices += n;
        return OK;
    }

    VertexBuffer* CreateVertexBuffer(uint32_t bytes, int32_t* result) override
    {
        ctx.MakeCurrent();
        // Sizes from 1 byte to 256 MiB are accepted. The contents are undefined until the first
        // Upload.
        if (bytes == 0 || bytes > (256u << 20))
        {
            *result = ERR_INVALIDCALL;
            return nullptr;
        }
        auto* b = new GlBuffer(this);
        b->size = bytes;
        glGenBuffers(1, &b->name);
        glBindBuffer(GL_ARRAY_BUFFER, b->name);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        if (glGetError() != GL_NO_ERROR)
        {
            // Dropping the only reference runs the destructor, which deletes the GL name as well.
            b->Release();
            *result = ERR_OUTOFVIDEOMEMORY;
            return nullptr;
        }
        *result = OK;
        return b;
    }

    int32_t DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) override
    {
        uint64_t first = 0;
        uint32_t n = 0;
        // The range is checked first, so a draw outside the buffer leaves the framebuffer bindings
        // alone.
        if (!StreamRange(type, start, count, &first, &n) || !BindTarget(DrawNeedsDepth(), true))
            return ERR_INVALIDCALL;
        ApplyState();
        ApplyUniforms();
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GlBuffer*>(m_Stream)->name);
        // The start vertex is already part of `first`, a byte offset, so glDrawArrays begins at
        // vertex 0.
        SetupAttributes(m_StreamStride, uintptr_t(first));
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
        // There is just one level; without this limit GL would expect a full mipmap chain under a
        // mipmapping filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Colour of 32 bits is stored blue first, as it is uploaded, drawn into and read.
        GLint internal = f.internal == GL_RGBA8 ? GL_RGBA : static_cast<GLint>(f.internal);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, f.format, f.type, nullptr);
        if (f.format == GL_RED)
        {
            // One-channel textures are read as red with zero green and blue and full alpha.
            GLint swz[4] = {GL_RED, GL_ZERO, GL_ZERO, GL_ONE};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz);
        }
        // Creating the texture took over the binding on unit 0, so the one the caller has set is
        // put back.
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

    // Copies between colour surfaces, scaling if the rectangles differ in size. Multisampled
    // sources may be resolved into a temporary first, and a surface copied onto itself goes
    // through another, because GL leaves overlapping blits undefined.
    int32_t StretchRect(Surface* src, const Rect* sr, Surface* dst, const Rect* dr, bool linear) override
    {
        Rect s, d;
        if (!StretchRects(src, sr, dst, dr, &s, &d)) return ERR_INVALIDCALL;
        // A multisampled destination accepts only a source with the same sample count.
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
            // From here on `a` is the resolved copy and no longer equals `b`, so a multisampled
            // surface copied onto itself skips the branch below.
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
        // Released only after the blit, because `a` may still point at it until then.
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
    // Called from the surface's destructor. The bound pointers are compared by address and hold no
    // reference, so without this a new surface allocated at the same address would pass for one
    // already attached.
    void Forget(GlSurface* s)
    {
        // Either one gone: the framebuffer is attached afresh before its next use.
        if (m_BoundTarget == s || m_BoundDepth == s) m_BoundTarget = m_BoundDepth = nullptr;
    }
    void MakeCurrent() { ctx.MakeCurrent(); }
    // Puts the caller's texture back on unit 0 after a create or an upload has bound another
    // there; with none set, 0 is bound.
    void RebindTexture()
    {
        auto* t = static_cast<GlTexture*>(m_Texture);
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
    }

private:
    // Makes the colour and depth surfaces for a new or reset device and binds both. The old pair
    // is released only after both new ones exist, so a failure leaves the old ones in use.
    bool MakeBackBuffer(const PresentParameters& pp)
    {
        m_Params = pp;
        // The size is held between 1 and kMaxSize, so a minimised window with a height of 0 still
        // gets a valid surface.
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
        // The setter takes a reference of its own, so the back buffer is held twice: by
        // m_BackBuffer and by m_Target. It also drops the old target, which may be the previous
        // back buffer's last reference, and resets the viewport.
        SetRenderTarget(0, bb);
        SetDepthStencilSurface(dz);
        return true;
    }

    // Makes either kind of surface: a texture for plain 32-bit colour, a renderbuffer for
    // everything else. Depth always takes the second path, which BindTarget relies on when it
    // attaches the renderbuffer name. The caller owns the result.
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
        // Depth formats other than D16 and D32 are stored as 24 bits of depth with 8 of stencil.
        GLenum internal = isDepth ? (format == FMT_D16   ? GL_DEPTH_COMPONENT16
                                     : format == FMT_D32 ? GL_DEPTH_COMPONENT32
                                                         : GL_DEPTH24_STENCIL8)
                                  : FormatOf(format).internal;
        if (!isDepth && samples == 0 && internal == GL_RGBA8)
        {
            // Stored as the callers' pixels are, blue first: the rasteriser's
            // quicker paths draw only into colour kept that way.
            glGenTextures(1, &s->texture);
            glBindTexture(GL_TEXTURE_2D, s->texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
            RebindTexture();
            if (glGetError() != GL_NO_ERROR)
            {
                s->Release();
                *result = ERR_OUTOFVIDEOMEMORY;
                return nullptr;
            }
            *result = OK;
            return s;
        }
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

    // Copies a multisampled surface into a new single-sampled one of the same size and format. The
    // caller must release the result, and null means it could not be created.
    GlSurface* Resolve(GlSurface* s)
    {
        int32_t r = 0;
        auto* t = static_cast<GlSurface*>(MakeRenderbuffer(s->width, s->height, s->format, 0, false, &r));
        if (!t) return nullptr;
        Blit(s, 0, 0, s->width, s->height, t, 0, 0, s->width, s->height, false);
        return t;
    }

    // Leaves `fbo` bound to `target` on return; callers go straight on to read, blit or attach
    // depth.
    void AttachColour(GLuint fbo, GLenum target, GlSurface* s)
    {
        glBindFramebuffer(target, fbo);
        if (s->texture)
            glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->texture, 0);
        else
            glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->renderbuffer);
    }

    // Copies colour through two framebuffers of its own, so the attachments of m_DrawFbo stay as
    // they are. The draw binding does change, hence the reset of m_BoundTarget, which makes the
    // next draw attach afresh.
    void Blit(GlSurface* a, int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, GlSurface* b, int32_t bx0,
              int32_t by0, int32_t bx1, int32_t by1, bool linear)
    {
        AttachColour(m_ReadFbo, GL_READ_FRAMEBUFFER, a);
        AttachColour(m_BlitFbo, GL_DRAW_FRAMEBUFFER, b);
        glBlitFramebuffer(ax0, ay0, ax1, ay1, bx0, by0, bx1, by1, GL_COLOR_BUFFER_BIT,
                          linear ? GL_LINEAR : GL_NEAREST);
        m_BoundTarget = nullptr;
    }

    // Makes the current render target the draw framebuffer, with the depth
    // surface attached only when `depth` asks for it: the rasteriser keeps to
    // its quicker paths while nothing reads or writes depth, and a draw with
    // the depth test off touches no depth either way. Once a draw has used
    // depth (`keep`), it stays attached while the target does, so drawing
    // that mixes depth-tested and untested calls does not swap it each time.
    bool BindTarget(bool depth, bool keep)
    {
        ctx.MakeCurrent();
        auto* t = static_cast<GlSurface*>(m_Target);
        auto* z = static_cast<GlSurface*>(m_Depth);
        if (!t) return false;
        // The kept flag belongs to one target. It also drops after a blit or a present, since
        // those null m_BoundTarget.
        if (t != m_BoundTarget) m_DepthKept = false;
        if (depth && keep) m_DepthKept = true;
        // A depth surface of another sample count or a smaller size cannot go with the target.
        m_DepthUsable = z && z->samples == t->samples && z->width >= t->width && z->height >= t->height;
        GlSurface* want = (depth || m_DepthKept) && m_DepthUsable ? z : nullptr;
        if (t == m_BoundTarget && want == m_BoundDepth)
        {
            // Even with unchanged attachments the framebuffer is bound again, because a read may
            // have bound m_ReadFbo for reading.
            glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFbo);
            return true;
        }
        AttachColour(m_DrawFbo, GL_FRAMEBUFFER, t);
        // Clears both depth and stencil first. Otherwise the stencil half of an earlier D24S8
        // surface would stay attached beside a depth-only one.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (want)
        {
            GLenum attach = want->format == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, want->renderbuffer);
        }
        m_BoundTarget = t;
        m_BoundDepth = want;
        m_StateDirty = true; // the depth test follows the attachment
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // Whether the next draw reads or writes depth.
    bool DrawNeedsDepth() const { return m_RS[RS_ZENABLE] != 0; }

    // Sends the stored states to GL. It must follow BindTarget, because the depth test depends on
    // m_BoundDepth.
    void ApplyState()
    {
        // Sent with each draw, as SetViewport and SetRenderTarget do not set m_StateDirty.
        glViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
        glDepthRange(m_Viewport.minZ, m_Viewport.maxZ);
        if (m_SamplerDirty)
        {
            m_SamplerDirty = false;
            // Only stage 0 is used, so sampler states of the other stages are stored without
            // reaching GL.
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
        // The test is on only if a depth surface is really attached. BindTarget sets m_StateDirty
        // whenever the attachment changes, so this choice is made again then.
        if (rs[RS_ZENABLE] && m_BoundDepth)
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
            // These two source values fix both factors, so whatever was set as the destination
            // blend is ignored.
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
        // Bits 0 to 3 stand for red, green, blue and alpha, so a value of 7 writes colour and
        // leaves alpha alone.
        uint32_t m = rs[RS_COLORWRITEENABLE];
        glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    }

    // The shader the current state allows (see ShaderKind).
    ShaderKind SelectShader() const
    {
        const uint32_t* rs = m_RS;
        const uint32_t* st = m_Stage[0];
        // The quicker shaders cover only texture times diffuse, for both colour and alpha. The
        // default states have TA_CURRENT as the second colour argument and lighting on, so a new
        // device draws with SHADER_GENERAL until the caller changes them.
        bool modulate = st[TSS_COLOROP] == TOP_MODULATE && st[TSS_COLORARG1] == TA_TEXTURE &&
                        st[TSS_COLORARG2] == TA_DIFFUSE && st[TSS_ALPHAOP] == TOP_MODULATE &&
                        st[TSS_ALPHAARG1] == TA_TEXTURE && st[TSS_ALPHAARG2] == TA_DIFFUSE;
        bool alphaTest = rs[RS_ALPHATESTENABLE] && rs[RS_ALPHAFUNC] != CMP_ALWAYS;
        if (!modulate || alphaTest || rs[RS_LIGHTING] || rs[RS_FOGENABLE] || rs[RS_SHADEMODE] == SHADE_FLAT ||
            !(m_FVF & FVF_DIFFUSE))
            return SHADER_GENERAL;
        if (!m_Texture) return SHADER_COLOUR;
        // A texture without coordinates in the vertex falls back to the general shader.
        return (m_FVF & FVF_TEX1) ? SHADER_TEXTURE_MODULATE : SHADER_GENERAL;
    }

    // Selects the program and sends it all its values. Uniforms belong to a program and not to the
    // context, so after a switch the new one may hold old values; sending them with each draw
    // avoids tracking that.
    void ApplyUniforms()
    {
        const ShaderKind kind = SelectShader();
        if (kind != m_Current)
        {
            glUseProgram(m_Programs[kind]);
            m_Current = kind;
        }
        const Uniforms& u = m_Us[kind];
        float wv[16], mvp[16];
        // The order is world, then view, then projection. The world-view product is kept apart
        // because lighting is worked out in view space.
        Multiply(m_World.m, m_View.m, wv);
        Multiply(wv, m_Proj.m, mvp);
        glUniformMatrix4fv(u.mvp, 1, GL_FALSE, mvp);
        glUniformMatrix4fv(u.worldView, 1, GL_FALSE, wv);
        float vw = m_Viewport.width > 0 ? float(m_Viewport.width) : 1.0f;
        float vh = m_Viewport.height > 0 ? float(m_Viewport.height) : 1.0f;
        // Clip space is 2 units wide, so one pixel of an 800 wide viewport is 2/800 and half of
        // one is 1/800. The fallback to 1 above avoids dividing by zero.
        glUniform2f(u.halfPixel, 1.0f / vw, 1.0f / vh);
        glUniform1i(u.hasNormal, (m_FVF & FVF_NORMAL) ? 1 : 0);
        glUniform1i(u.hasColour, (m_FVF & FVF_DIFFUSE) ? 1 : 0);
        const uint32_t* rs = m_RS;
        bool lighting = rs[RS_LIGHTING] != 0;
        glUniform1i(u.lighting, lighting);
        if (lighting)
        {
            uint32_t a = rs[RS_AMBIENT];
            glUniform3f(u.ambient, ((a >> 16) & 255) / 255.0f, ((a >> 8) & 255) / 255.0f, (a & 255) / 255.0f);
            const ColourValue& md = m_Material.diffuse;
            glUniform4f(u.matDiffuse, md.r, md.g, md.b, md.a);
            glUniform3f(u.matAmbient, m_Material.ambient.r, m_Material.ambient.g, m_Material.ambient.b);
            // The arrays have 8 slots, so kLights must not exceed 8.
            int32_t types[8] = {}, count = 0;
            float pos[24] = {}, dir[24] = {}, dif[24] = {}, att[24] = {}, range[8] = {};
            for (int32_t i = 0; i < kLights; ++i)
            {
                // Enabled lights are packed together: with lights 0 and 3 on they land in slots 0
                // and 1 and the count is 2. Unused slots stay zero.
                if (!m_LightOn[i]) continue;
                const Light& l = m_Lights[i];
                types[count] = static_cast<int32_t>(l.type);
                // Lights are given in world space, so the view matrix alone brings them to the
                // space of the world-view positions.
                Vector3 p = TransformPoint(l.position, m_View.m);
                Vector3 d = TransformDir(l.direction, m_View.m);
                float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                // A zero direction stays zero instead of being divided by its length.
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
            glUniform1i(u.lightCount, count);
            glUniform1iv(u.lightType, 8, types);
            glUniform3fv(u.lightPos, 8, pos);
            glUniform3fv(u.lightDir, 8, dir);
            glUniform3fv(u.lightDiffuse, 8, dif);
            glUniform3fv(u.lightAtt, 8, att);
            glUniform1fv(u.lightRange, 8, range);
        }
        glUniform1i(u.flat, rs[RS_SHADEMODE] == SHADE_FLAT);
        auto* t = static_cast<GlTexture*>(m_Texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t ? t->name : 0);
        glUniform1i(u.hasTexture, t ? 1 : 0);
        const uint32_t* st = m_Stage[0];
        glUniform3i(u.colourOp, int(st[TSS_COLOROP]), int(st[TSS_COLORARG1]), int(st[TSS_COLORARG2]));
        glUniform3i(u.alphaOp, int(st[TSS_ALPHAOP]), int(st[TSS_ALPHAARG1]), int(st[TSS_ALPHAARG2]));
        glUniform1i(u.alphaFunc, rs[RS_ALPHATESTENABLE] ? int(rs[RS_ALPHAFUNC]) : 8);
        // The reference goes over as 0 to 255, not scaled to 1; only the low byte counts.
        glUniform1f(u.alphaRef, float(rs[RS_ALPHAREF] & 255));
        int32_t fogMode = 0, fogRange = 0;
        if (rs[RS_FOGENABLE])
        {
            // Table fog wins when both modes are set. Range-based distance applies only to vertex
            // fog, so fogRange stays 0 otherwise.
            if (rs[RS_FOGTABLEMODE] != FOG_NONE)
                fogMode = int32_t(rs[RS_FOGTABLEMODE]);
            else if (rs[RS_FOGVERTEXMODE] != FOG_NONE)
            {
                fogMode = int32_t(rs[RS_FOGVERTEXMODE]);
                fogRange = rs[RS_RANGEFOGENABLE] != 0;
            }
        }
        glUniform1i(u.fogMode, fogMode > 3 ? 3 : fogMode);
        glUniform1i(u.fogRange, fogRange);
        uint32_t fc = rs[RS_FOGCOLOR];
        glUniform3f(u.fogColour, ((fc >> 16) & 255) / 255.0f, ((fc >> 8) & 255) / 255.0f,
                    (fc & 255) / 255.0f);
        // These states hold float bits, so they are converted back here, the reverse of FloatBits.
        glUniform3f(u.fog, BitsFloat(rs[RS_FOGSTART]), BitsFloat(rs[RS_FOGEND]),
                    BitsFloat(rs[RS_FOGDENSITY]));
    }

    // Describes the vertex layout for the buffer now bound. Parts follow each other in a fixed
    // order and an absent one takes no room: with position, diffuse and texture coordinate the
    // offsets are 0, 12 and 16.
    void SetupAttributes(uint32_t stride, uintptr_t off = 0)
    {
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
        // A packed ARGB colour lies in memory as blue, green, red, alpha on a little-endian
        // machine. GL_BGRA as the size puts the channels right, and GL accepts it only with
        // normalised values.
        attr(2, (m_FVF & FVF_DIFFUSE) != 0, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
        attr(3, (m_FVF & FVF_TEX1) != 0, 2, GL_FLOAT, false, 8);
    }

    GLuint m_Programs[SHADER_KINDS] = {};
    Uniforms m_Us[SHADER_KINDS] = {};
    int m_Current = -1; // the program in use
    GLuint m_Vao = 0, m_Vbo = 0, m_DrawFbo = 0, m_ReadFbo = 0, m_BlitFbo = 0, m_Sampler = 0;
    uint32_t m_SampleSupport = 0;
    int m_SwapInterval = -1; // last interval set on the window
    // m_StateDirty guards the render states in ApplyState and m_SamplerDirty those of the sampler.
    // Both start true so that the first draw sends everything.
    bool m_StateDirty = true, m_SamplerDirty = true, m_DepthUsable = false;
    bool m_DepthKept = false; // a draw into the bound target has used depth
    // What is attached to m_DrawFbo, held without references. A null target forces BindTarget to
    // attach everything again.
    GlSurface* m_BoundTarget = nullptr;
    GlSurface* m_BoundDepth = nullptr;
};

GlBuffer::~GlBuffer()
{
    device->MakeCurrent();
    if (name) glDeleteBuffers(1, &name);
}

bool GlBuffer::Upload(const void* data, uint32_t bytes, uint32_t offset)
{
    // The sum is taken in 64 bits so it cannot wrap; data ending exactly at the buffer's end is
    // accepted.
    if (!data || uint64_t(offset) + bytes > size) return false;
    device->MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
    return glGetError() == GL_NO_ERROR;
}

GlSurface::~GlSurface()
{
    // The context comes first because the deletes need it, and the owner goes last because
    // releasing it may delete the texture this surface pointed at.
    device->MakeCurrent();
    device->Forget(this);
    if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
    if (texture && !owner) glDeleteTextures(1, &texture);
    if (owner) owner->Release();
}

bool GlSurface::ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out)
{
    // The rectangle must lie wholly inside the surface; nothing is clipped. Depth surfaces are
    // refused, since Read attaches colour only.
    if (depth || x < 0 || y < 0 || w < 1 || h < 1 || x + w > width || y + h > height) return false;
    return device->Read(this, x, y, w, h, out);
}

GlTexture::~GlTexture()
{
    device->MakeCurrent();
    if (name) glDeleteTextures(1, &name);
}

// Each call makes a new surface that shares the texture's storage and holds a reference to the
// texture, so the texture outlives it. The caller must release the surface.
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
    // GL wants the row length in pixels while the pitch is in bytes: 1024 bytes at 4 per pixel is
    // 256. It goes back to 0 afterwards, which means rows as wide as the image, so that other
    // uploads are not skewed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / f.bytes);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, f.format, f.type, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    device->RebindTexture();
    return glGetError() == GL_NO_ERROR;
}

// Finishes a device whose context already exists. It takes ownership: if Init fails the device is
// deleted and null returned, so callers must not use `d` afterwards.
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
