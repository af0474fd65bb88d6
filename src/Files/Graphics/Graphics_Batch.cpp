// The vertex batcher: consecutive requests with the same primitive type,
// texture and vertex size share one open batch in a static array, drawn with
// one call when the key changes, the batch would overflow, or a state change
// needs the device to be up to date.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Console.h"

// Batch_Flush reads this when it draws, not when vertices are reserved, so the open batch must be
// flushed before the value changes.
uint8_t GR_TextureRepeat = 0;
// Vertex format last given to the device. 0 matches no known format, so the next Batch_Draw with a
// known vertex size sets it again.
uint32_t Batch_CurrentFormat = 0;

namespace
{
struct BatchState
{
    int32_t type = -1; // -1: no open batch
    Texture* texture = nullptr;
    int32_t vertexSize = 0; // bytes
    int32_t count = 0;      // vertices reserved
};
BatchState s_Batch;
// Sized for the largest vertex, so kBatchMaxVertices fit whatever vertex size Batch_Alloc accepts.
alignas(16) uint8_t s_Vertices[kBatchMaxVertices * sizeof(VertexNormalTexColour)];

uint32_t FormatOfSize(int32_t size)
{
    switch (size)
    {
        case 16:
            return D3D::FVF_XYZ | D3D::FVF_DIFFUSE;
        case 24:
            return D3D::FVF_XYZ | D3D::FVF_DIFFUSE | D3D::FVF_TEX1;
        case 36:
            return D3D::FVF_XYZ | D3D::FVF_NORMAL | D3D::FVF_DIFFUSE | D3D::FVF_TEX1;
        default:
            return 0;
    }
}

// Incomplete primitives are dropped: 7 vertices of a triangle list give 2. A fan of 1 vertex gives
// -1, which Batch_Draw rejects.
int32_t PrimitiveCount(int32_t type, int32_t n)
{
    switch (type)
    {
        case D3D::PT_LINELIST:
            return n / 2;
        case D3D::PT_LINESTRIP:
            return n - 1;
        case D3D::PT_TRIANGLELIST:
            return n / 3;
        case D3D::PT_TRIANGLESTRIP:
        case D3D::PT_TRIANGLEFAN:
            return n - 2;
        default:
            return n;
    }
}
} // namespace

// Returns room for n vertices inside the shared array. The caller must fill it before the next
// flush, and the next batch overwrites it from the start.
void* Batch_Alloc(int32_t type, Texture* texture, int32_t vertexSize, int32_t n)
{
    if (n < 0 || n > kBatchMaxVertices || vertexSize <= 0 ||
        vertexSize > static_cast<int32_t>(sizeof(VertexNormalTexColour)))
    {
        g_pConsole->Output("Batch_Alloc: %d vertices of %d bytes do not fit one batch\n", n, vertexSize);
        return nullptr;
    }
    // Strips and fans link each vertex to the ones before it, so appending a second strip would
    // draw triangles between the two.
    bool joinable = type != D3D::PT_LINESTRIP && type != D3D::PT_TRIANGLESTRIP && type != D3D::PT_TRIANGLEFAN;
    if (s_Batch.type == type && s_Batch.texture == texture && s_Batch.vertexSize == vertexSize && joinable &&
        s_Batch.count + n <= kBatchMaxVertices)
    {
        void* p = s_Vertices + size_t(s_Batch.count) * size_t(vertexSize);
        s_Batch.count += n;
        return p;
    }
    // The old vertices must be drawn first, because the new batch starts at the beginning of the
    // same array.
    Batch_Flush();
    s_Batch.type = type;
    s_Batch.texture = texture;
    s_Batch.vertexSize = vertexSize;
    s_Batch.count = n;
    return s_Vertices;
}

// Gives back vertices from the end of the batch, for a caller that reserved more than it wrote.
void Batch_Release(int32_t n)
{
    if (n <= 0) return;
    s_Batch.count = n > s_Batch.count ? 0 : s_Batch.count - n;
}

void Batch_Flush()
{
    if (s_Batch.type == -1) return;
    int32_t type = s_Batch.type, count = s_Batch.count;
    // Closed before drawing, so the state changes below cannot flush it again.
    s_Batch.type = -1;
    s_Batch.count = 0;
    if (s_Batch.texture)
    {
        Graphics::SetSamplerState(0, 2, !GR_TextureRepeat);
        Graphics::SetSamplerState(0, 3, !GR_TextureRepeat);
    }
    Graphics::SetTexture(0, s_Batch.texture);
    Batch_Draw(type, count, s_Vertices, s_Batch.vertexSize);
    ++Overlay_BatchCount;
}

void Batch_Draw(int32_t type, int32_t vertexCount, const void* vertices, int32_t vertexSize)
{
    D3D::Device* d = g_Gfx.device;
    if (!d) return;
    uint32_t fvf = FormatOfSize(vertexSize);
    if (fvf && fvf != Batch_CurrentFormat)
    {
        Batch_CurrentFormat = fvf;
        d->SetFVF(fvf);
    }
    if (type < 1 || type > 6) type = D3D::PT_POINTLIST; // drawn as points
    int32_t primitives = PrimitiveCount(type, vertexCount);
    if (primitives < 1 || !vertices || vertexSize <= 0) return;
    d->DrawPrimitiveUP(static_cast<uint32_t>(type), static_cast<uint32_t>(primitives), vertices,
                       static_cast<uint32_t>(vertexSize));
}

// Drops the open batch without drawing it, so Graphics::EndFrame flushes first.
void Batch_EndFrame()
{
    s_Batch.count = 0;
    s_Batch.type = -1;
}

void Batch_SetCurrentFormat(uint32_t fvf)
{
    Batch_CurrentFormat = fvf;
}

int32_t Batch_Count()
{
    return s_Batch.type == -1 ? 0 : s_Batch.count;
}

// Vertices waiting on this texture are then drawn untextured instead of through a dangling
// pointer.
void Batch_ForgetTexture(Texture* texture)
{
    if (s_Batch.texture == texture) s_Batch.texture = nullptr;
}
