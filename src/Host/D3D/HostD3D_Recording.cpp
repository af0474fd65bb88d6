// The recording device: no GL. Every call is recorded in `calls`; surfaces
// keep CPU pixels, so clears (inside the viewport), uploads, copies and reads
// behave as on a real device, while draws only leave their record. The null
// device is the same without records or pixels.
#include "Host/D3D/HostD3D.h"

#include <cstring>
#include <vector>

namespace D3D
{
namespace
{
// Implements the device interface on plain memory. The device creates surfaces, textures and
// buffers, and a texture keeps its pixels in a level surface, so uploads, clears, copies and reads
// all meet in the same pixel array. An empty array is the switch for "no pixels": work on it is
// skipped and the call still succeeds. Construction and Reset both go through MakeBackBuffer,
// which replaces the back buffer and depth surface and binds them. Surfaces given to the device
// are cast without a check, so they must be ones it created.
class RecSurface : public Surface
{
public:
    RecSurface(int32_t w, int32_t h, uint32_t fmt, int32_t s, bool isDepth, bool keepPixels)
    {
        width = w;
        height = h;
        format = fmt;
        samples = s;
        depth = isDepth;
        // Depth surfaces never hold pixels. The others start as zero, and the sides are widened
        // before multiplying so that the product is not computed in 32 bits.
        if (keepPixels && !isDepth) px.assign(size_t(w) * size_t(h), 0);
    }
    bool ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) override
    {
        // The rectangle must lie wholly inside the surface; it is refused, not clipped, and out
        // stays untouched.
        if (depth || x < 0 || y < 0 || w < 1 || h < 1 || x + w > width || y + h > height) return false;
        // Rows are packed in out without padding. On a surface 10 wide, reading from x = 2, y = 3
        // starts at px[32]. A surface without pixels reads as zeros.
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                out[size_t(j) * w + i] = px.empty() ? 0 : px[size_t(y + j) * width + (x + i)];
        return true;
    }
    std::vector<uint32_t> px; // top-down ARGB words, empty when not kept
};

// A 4-bit-per-channel pixel widened to 8 bits per channel.
uint32_t Widen4444(uint16_t p)
{
    // Multiplying by 17 repeats the four bits, so 0 stays 0, 8 becomes 0x88 and 15 becomes 255:
    // 0xF80F widens to 0xFF8800FF.
    uint32_t a = (p >> 12) & 15, r = (p >> 8) & 15, g = (p >> 4) & 15, b = p & 15;
    return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
}

class RecTexture : public Texture
{
public:
    RecTexture(int32_t w, int32_t h, uint32_t fmt, bool rt, bool keepPixels)
    {
        width = w;
        height = h;
        format = fmt;
        renderTarget = rt;
        // The texture owns this first reference and gives it up in its destructor.
        level = new RecSurface(w, h, fmt, 0, false, keepPixels);
    }
    ~RecTexture() override { level->Release(); }
    Surface* GetSurfaceLevel(int32_t l) override
    {
        // There is a single level. Each successful call adds a reference that the caller must
        // release, and a level still held that way outlives the texture.
        if (l != 0) return nullptr;
        level->AddRef();
        return level;
    }
    bool Upload(const void* pixels, int32_t pitch) override
    {
        if (!pixels) return false;
        // Counted before the pixel test, so the null device counts uploads too.
        ++uploads;
        if (level->px.empty()) return true;
        const uint8_t* src = static_cast<const uint8_t*>(pixels);
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < width; ++i)
            {
                uint32_t& d = level->px[size_t(j) * width + i];
                if (format == FMT_A4R4G4B4)
                {
                    uint16_t p;
                    // Pitch is in bytes and may exceed the row's own size. The copy avoids reading
                    // through a pointer that may not be aligned.
                    std::memcpy(&p, src + size_t(j) * pitch + size_t(i) * 2, 2);
                    // Stored widened, so ReadPixels returns 8-bit channels for this format too.
                    d = Widen4444(p);
                }
                else
                    std::memcpy(&d, src + size_t(j) * pitch + size_t(i) * 4, 4);
            }
        return true;
    }
    RecSurface* level;
    int32_t uploads = 0;
};

class RecBuffer : public VertexBuffer
{
public:
    explicit RecBuffer(uint32_t bytes) : data(bytes, 0) { size = bytes; }
    bool Upload(const void* src, uint32_t bytes, uint32_t offset) override
    {
        // The sum is taken in 64 bits: in 32, an offset of 0xFFFFFFFF plus 2 bytes would wrap to 1
        // and pass.
        if (!src || uint64_t(offset) + bytes > size) return false;
        std::memcpy(data.data() + offset, src, bytes);
        return true;
    }
    std::vector<uint8_t> data;
};

// The same limits as the GL device's function of this name; keep the two in step so that both
// accept the same sizes.
bool ValidSize(int32_t w, int32_t h)
{
    return w >= 1 && h >= 1 && w <= kMaxSize && h <= kMaxSize;
}

class RecordingDevice : public Device
{
public:
    RecordingDevice(const PresentParameters& pp, bool record) : m_Keep(record)
    {
        m_Recording = record;
        // Needs m_Keep, which decides whether the new back buffer holds pixels.
        MakeBackBuffer(pp);
    }
    const char* Name() const override { return m_Keep ? "recording" : "null"; }

    int32_t Reset(const PresentParameters& pp) override
    {
        // A refusal by the hook is recorded and marks the device lost, leaving the states and the
        // back buffer as they were.
        if (!ResetHook())
        {
            Record(CALL_RESET, ERR_DEVICELOST);
            m_Lost = true;
            return ERR_DEVICELOST;
        }
        SetDefaultStates();
        MakeBackBuffer(pp);
        Record(CALL_RESET, OK);
        return OK;
    }
    uint32_t MultisampleSupport() const override { return (1u << 2) | (1u << 4) | (1u << 8); }

    int32_t Present() override
    {
        ++stats.presents;
        Record(CALL_PRESENT);
        return OK;
    }

    int32_t Clear(uint32_t flags, uint32_t argb, float, uint32_t) override
    {
        // Recorded before the tests below, so a clear that touches no pixels still leaves its
        // record. The depth and stencil values are not recorded.
        Record(CALL_CLEAR, flags, argb);
        auto* t = static_cast<RecSurface*>(m_Target);
        if (!(flags & CLEAR_TARGET) || !t || t->px.empty()) return OK;
        int32_t x0 = m_Viewport.x < 0 ? 0 : m_Viewport.x, y0 = m_Viewport.y < 0 ? 0 : m_Viewport.y;
        // The far edges come from the unclamped origin: a viewport at x = -10 with width 50 clears
        // columns 0 to 39.
        int32_t x1 = m_Viewport.x + m_Viewport.width, y1 = m_Viewport.y + m_Viewport.height;
        if (x1 > t->width) x1 = t->width;
        if (y1 > t->height) y1 = t->height;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) t->px[size_t(y) * t->width + x] = argb;
        return OK;
    }

    int32_t DrawPrimitiveUP(uint32_t type, uint32_t count, const void* data, uint32_t stride) override
    {
        // A rejected draw changes neither the statistics nor the record.
        if (!data || count == 0) return ERR_INVALIDCALL;
        uint32_t n = VertexCount(type, count);
        ++stats.drawCalls;
        stats.vertices += n;
        Record(CALL_DRAW, type, count, stride, n);
        if (m_Recording && recordVertices)
            for (uint32_t i = 0; i < n; ++i)
            {
                // Records at most the first 16 bytes of each vertex as raw words. With a stride of
                // 12 the fourth word stays 0.
                uint32_t w[4] = {};
                std::memcpy(w, static_cast<const uint8_t*>(data) + size_t(i) * stride,
                            stride < 16 ? stride : 16);
                Record(CALL_DRAWVERTEX, w[0], w[1], w[2], w[3]);
            }
        return OK;
    }

    VertexBuffer* CreateVertexBuffer(uint32_t bytes, int32_t* result) override
    {
        *result = bytes > 0 && bytes <= (256u << 20) ? OK : ERR_INVALIDCALL;
        return *result == OK ? new RecBuffer(bytes) : nullptr;
    }

    int32_t DrawPrimitive(uint32_t type, uint32_t start, uint32_t count) override
    {
        uint64_t first = 0;
        uint32_t n = 0;
        // StreamRange also supplies the vertex count used for the statistics. Unlike
        // DrawPrimitiveUP, this call leaves no vertex records.
        if (!StreamRange(type, start, count, &first, &n)) return ERR_INVALIDCALL;
        ++stats.drawCalls;
        stats.vertices += n;
        Record(CALL_DRAW, type, count, m_StreamStride, n);
        return OK;
    }

    Texture* CreateTexture(int32_t w, int32_t h, uint32_t format, bool rt, int32_t* result) override
    {
        *result = ValidSize(w, h) ? OK : ERR_INVALIDCALL;
        return *result == OK ? new RecTexture(w, h, format, rt, m_Keep) : nullptr;
    }
    Surface* CreateRenderTarget(int32_t w, int32_t h, uint32_t format, int32_t samples,
                                int32_t* result) override
    {
        *result = ValidSize(w, h) ? OK : ERR_INVALIDCALL;
        return *result == OK ? new RecSurface(w, h, format, samples, false, m_Keep) : nullptr;
    }
    Surface* CreateDepthStencilSurface(int32_t w, int32_t h, uint32_t format, int32_t samples,
                                       int32_t* result) override
    {
        *result = ValidSize(w, h) ? OK : ERR_INVALIDCALL;
        // Passing false for the pixels means that clears and copies skip depth surfaces.
        return *result == OK ? new RecSurface(w, h, format, samples, true, false) : nullptr;
    }

    int32_t StretchRect(Surface* src, const Rect* sr, Surface* dst, const Rect* dr, bool) override
    {
        Rect s, d;
        if (!StretchRects(src, sr, dst, dr, &s, &d)) return ERR_INVALIDCALL;
        // Recorded once the rectangles are accepted, even if no pixels are kept.
        Record(CALL_STRETCHRECT, Serial(src), Serial(dst));
        auto* a = static_cast<RecSurface*>(src);
        auto* b = static_cast<RecSurface*>(dst);
        if (a->px.empty() || b->px.empty()) return OK;
        std::vector<uint32_t> copy = a->px; // a surface may be copied onto itself
        int32_t sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
        for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x)
            {
                // Picks one source pixel per target pixel, rounding down, and ignores the filter
                // argument: 4 columns into 2 take columns 0 and 2, and 2 into 4 take 0, 0, 1, 1.
                // The product is 64-bit so that it cannot overflow.
                int32_t sx = s.left + int32_t(int64_t(x) * sw / dw),
                        sy = s.top + int32_t(int64_t(y) * sh / dh);
                b->px[size_t(d.top + y) * b->width + (d.left + x)] = copy[size_t(sy) * a->width + sx];
            }
        return OK;
    }

private:
    void MakeBackBuffer(const PresentParameters& pp)
    {
        m_Params = pp;
        // On Reset this drops the device's own references to the old pair; on the first call there
        // is nothing to release.
        if (m_BackBuffer) m_BackBuffer->Release();
        if (m_AutoDepth) m_AutoDepth->Release();
        // A width or height below 1 becomes 1, so the back buffer has at least one pixel.
        int32_t w = pp.backBufferWidth < 1 ? 1 : pp.backBufferWidth;
        int32_t h = pp.backBufferHeight < 1 ? 1 : pp.backBufferHeight;
        m_BackBuffer = new RecSurface(w, h, FMT_A8R8G8B8, 0, false, m_Keep);
        m_AutoDepth = new RecSurface(w, h, pp.autoDepthStencilFormat, 0, true, false);
        // Binding the new pair keeps later clears off the surfaces just replaced.
        SetRenderTarget(0, m_BackBuffer);
        SetDepthStencilSurface(m_AutoDepth);
    }
    // Whether colour surfaces hold pixels; false makes this the null device.
    bool m_Keep;
};
} // namespace

Device* CreateRecordingDevice(const PresentParameters& pp, bool record)
{
    return new RecordingDevice(pp, record);
}
} // namespace D3D
