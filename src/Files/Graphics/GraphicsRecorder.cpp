// The primitive recorder: growing vertex lists that become device vertex
// buffers at the first draw, recolouring, and drawing moved by a translation.
#include "Files/Graphics/GraphicsRecorder.h"

#include "Files/Base/Base_Colour.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Local.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// Both draw calls in DrawList pass this format together with kStride, so the two must keep
// describing one vertex layout.
constexpr uint32_t kRecorderFVF = D3D::FVF_XYZ | D3D::FVF_NORMAL | D3D::FVF_DIFFUSE | D3D::FVF_TEX1;
constexpr uint32_t kStride = sizeof(VertexNormalTexColour);
// A list stays below 2^26 vertices (2.4 GB), so sizes never overflow.
constexpr int64_t kMaxListVertices = int64_t(1) << 26;

// Room for n vertices at the end of the list; null when it cannot grow.
VertexNormalTexColour* Append(GraphicsRecorder::VertexList& list, int32_t n)
{
    // Grow raises list.count, so the old count is read first: with 6 vertices in use and n = 3,
    // the caller writes from index 6 and the count becomes 9.
    int32_t at = list.count;
    VertexNormalTexColour* a = GraphicsRecorder::Grow(list.vertices, &list.capacity, &list.count, n);
    if (!a) return nullptr;
    list.vertices = a;
    return a + at;
}

void ReleaseBuffer(GraphicsRecorder::VertexList& list)
{
    if (list.buffer) list.buffer->Release();
    list.buffer = nullptr;
}

// Draws whole primitives of `perPrimitive` vertices: those of the buffer when
// there is one (vertices added since wait for the buffer to be dropped).
void DrawList(GraphicsRecorder::VertexList& list, uint32_t type, int32_t perPrimitive)
{
    D3D::Device* d = g_Gfx.device;
    if (!list.vertices || !d || list.count < perPrimitive) return;
    if (!list.buffer)
    {
        // Drops spare capacity before the upload. A failed trim gives null and leaves the old
        // block in use, so the pointer is replaced only on success.
        VertexNormalTexColour* trimmed =
            GraphicsRecorder::Grow(list.vertices, &list.capacity, &list.count, -1);
        if (trimmed) list.vertices = trimmed;
        // On failure the buffer stays null, so this draw goes straight from memory and the next
        // one tries again.
        list.buffer = GraphicsRecorder::CreateVertexBuffer(list.vertices, list.count);
    }
    // Counts what was uploaded, not what the list holds now: a 216-byte buffer has 6 vertices of
    // 36 bytes, so two triangles are drawn even if list.count has since grown to 9.
    int32_t vertices = list.buffer ? int32_t(list.buffer->size / kStride) : list.count;
    int32_t primitives = vertices / perPrimitive;
    d->SetFVF(kRecorderFVF);
    if (!list.buffer)
    {
        // Without a buffer the vertices are still drawn, straight from memory.
        d->DrawPrimitiveUP(type, uint32_t(primitives), list.vertices, kStride);
        return;
    }
    d->SetStreamSource(0, list.buffer, 0, kStride);
    d->DrawPrimitive(type, 0, uint32_t(primitives));
}
} // namespace

VertexNormalTexColour* GraphicsRecorder::Grow(VertexNormalTexColour* array, int32_t* capacity, int32_t* count,
                                              int32_t n)
{
    if (n == 0) return array;
    if (n == -1)
    {
        if (*count == *capacity || *count <= 0) return array;
        auto* a = static_cast<VertexNormalTexColour*>(VL_ALLOC(size_t(*count) * kStride, false));
        if (!a) return nullptr;
        std::memcpy(a, array, size_t(*count) * kStride);
        VL_FREE(array);
        *capacity = *count;
        return a;
    }
    if (n < 0) return nullptr;
    int64_t need = int64_t(*count) + n;
    if (need > kMaxListVertices) return nullptr;
    if (need > *capacity)
    {
        // Capacity 6 with need 15 goes to 12, then 24. From capacity 0 the start is n, which is at
        // least 1 here, so the doubling ends.
        int64_t cap = *capacity == 0 ? n : *capacity;
        while (cap < need) cap *= 2;
        // Doubling can pass the limit although need does not; the clamped value still covers need,
        // which was tested above.
        if (cap > kMaxListVertices) cap = kMaxListVertices;
        auto* a = static_cast<VertexNormalTexColour*>(VL_ALLOC(size_t(cap) * kStride, false));
        if (!a) return nullptr;
        if (*count > 0) std::memcpy(a, array, size_t(*count) * kStride);
        VL_FREE(array);
        array = a;
        *capacity = static_cast<int32_t>(cap);
    }
    *count = static_cast<int32_t>(need);
    return array;
}

D3D::VertexBuffer* GraphicsRecorder::CreateVertexBuffer(const VertexNormalTexColour* vertices, int32_t count)
{
    D3D::Device* d = g_Gfx.device;
    if (!d || !vertices || count < 1) return nullptr;
    // At 2^26 vertices this is about 2.4 billion bytes, which fits in 32 unsigned bits but not in
    // 32 signed ones.
    uint32_t bytes = uint32_t(count) * kStride;
    int32_t result = D3D::OK;
    D3D::VertexBuffer* vb = d->CreateVertexBuffer(bytes, &result);
    if (vb && vb->Upload(vertices, bytes, 0)) return vb;
    if (vb) vb->Release();
    g_pConsole->Output("GraphicsRecorder: no vertex buffer of %d vertices (0x%08x)\n", count,
                       static_cast<uint32_t>(result));
    return nullptr;
}

void GraphicsRecorder::AddPrimitive(int32_t type, int32_t n, const VertexNormalTexColour* v)
{
    if (!v || n < 1) return;
    switch (type)
    {
        case D3D::PT_LINELIST:
        {
            // A stray fifth vertex would pair with the first vertex of the next line list and
            // shift all lines after it, so 5 vertices become 4.
            n -= n % 2;
            if (VertexNormalTexColour* out = n > 0 ? Append(lines, n) : nullptr)
                std::memcpy(out, v, size_t(n) * kStride);
            break;
        }
        case D3D::PT_LINESTRIP:
        {
            if (n < 2) break;
            VertexNormalTexColour* out = Append(lines, 2 * (n - 1));
            if (!out) break;
            for (int32_t i = 0; i + 1 < n; ++i)
            {
                *out++ = v[i];
                *out++ = v[i + 1];
            }
            break;
        }
        case D3D::PT_TRIANGLELIST:
        {
            n -= n % 3;
            if (VertexNormalTexColour* out = n > 0 ? Append(triangles, n) : nullptr)
                std::memcpy(out, v, size_t(n) * kStride);
            break;
        }
        case D3D::PT_TRIANGLESTRIP:
        case D3D::PT_TRIANGLEFAN:
        {
            if (n < 3) break;
            // Five vertices give 3 triangles, so 9 list vertices. A fan becomes 0 1 2, 0 2 3, 0 3
            // 4; a strip becomes 0 1 2, 3 2 1, 2 3 4.
            VertexNormalTexColour* out = Append(triangles, 3 * (n - 2));
            if (!out) break;
            for (int32_t k = 0; k + 2 < n; ++k)
            {
                if (type == D3D::PT_TRIANGLEFAN)
                {
                    *out++ = v[0];
                    *out++ = v[k + 1];
                    *out++ = v[k + 2];
                }
                else if (k % 2 == 0)
                {
                    *out++ = v[k];
                    *out++ = v[k + 1];
                    *out++ = v[k + 2];
                }
                else
                {
                    // Odd triangles of a strip turn the other way; the list keeps their winding.
                    *out++ = v[k + 2];
                    *out++ = v[k + 1];
                    *out++ = v[k];
                }
            }
            break;
        }
        default:
            if (VertexNormalTexColour* out = Append(points, n)) std::memcpy(out, v, size_t(n) * kStride);
            break;
    }
}

void GraphicsRecorder::Draw(float x, float y, float z)
{
    // Vertices still waiting in the batch belong to the current world matrix and texture state, so
    // they go out before either changes.
    Batch_Flush();
    float world[16], moved[16];
    Graphics::GetMatrix(2, world);
    const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    // The translation is the left factor and so acts before the world matrix: x = 10 under a world
    // that scales by 2 moves the lists by 20.
    Matrix_Multiply(moved, translation, world);
    Graphics::SetMatrix(2, moved);
    bool repeat = GR_Texture_Get_Repeat();
    GR_Texture_Set_Repeat(true);
    Graphics::SetTexture(0, texture);
    DrawList(triangles, D3D::PT_TRIANGLELIST, 3);
    DrawList(lines, D3D::PT_LINELIST, 2);
    DrawList(points, D3D::PT_POINTLIST, 1);
    // Unbinds the last list's buffer, so the device does not keep it as its source after
    // ReleaseBuffers.
    if (g_Gfx.device) g_Gfx.device->SetStreamSource(0, nullptr, 0, 0);
    // The batcher sets its own format again at its next draw.
    Batch_SetCurrentFormat(0);
    Batch_Flush();
    GR_Texture_Set_Repeat(repeat);
    Graphics::SetMatrix(2, world);
}

void GraphicsRecorder::SetColour(uint32_t argb)
{
    if (colour & 1) return;
    // Bit 0 stays clear so that the next call may recolour again: 0xFF0000FF is stored as
    // 0xFF0000FE.
    uint32_t next = argb & ~1u;
    for (VertexList* list : {&triangles, &lines, &points})
        for (int32_t i = 0; i < list->count; ++i)
            if (list->vertices[i].colour == colour) list->vertices[i].colour = next;
    // The buffers hold copies made before the recolouring; the next Draw uploads the changed
    // arrays.
    ReleaseBuffers();
    // Set only after the loop, which needs the old value to find the vertices.
    colour = next;
}

void GraphicsRecorder::ReleaseBuffers()
{
    ReleaseBuffer(triangles);
    ReleaseBuffer(lines);
    ReleaseBuffer(points);
}

void GraphicsRecorder::Clear()
{
    ReleaseBuffers();
    for (VertexList* list : {&triangles, &lines, &points})
    {
        // The array must be freed before the reset below forgets its pointer.
        VL_FREE(list->vertices);
        *list = VertexList();
    }
}
