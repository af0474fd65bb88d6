// The primitive recorder: 3D primitives collected into three plain lists
// (triangles, lines, points) instead of being drawn, strips and fans unrolled
// on the way, then drawn from device vertex buffers, one call per list,
// moved to a position. A 3D model records itself once per texture and then
// draws only its recorder.
//
// Use: AddPrimitive for every finished primitive; Draw as often as needed
// (the first draw trims the arrays and makes the buffers); SetColour to
// recolour the vertices recorded in the draw colour; Clear (or delete) to end.
// Vertices added after a draw are drawn only once the buffers are dropped
// (SetColour or ReleaseBuffers).
#pragma once

#include "Files/Graphics/Graphics.h"

#include <cstdint>

namespace D3D
{
class VertexBuffer;
}

class GraphicsRecorder
{
public:
    struct VertexList
    {
        VertexNormalTexColour* vertices = nullptr; // managed block of `capacity` vertices; null
        D3D::VertexBuffer* buffer = nullptr;       // made at the first draw; null
        int32_t count = 0;                         // vertices in use; 0
        int32_t capacity = 0;                      // vertices the block holds; 0
    };

    void* link = nullptr;          // the owning model's; null
    int32_t textureKey = -1;       // the owning model's texture key; -1
    uint32_t colour = 0xFFFFFFFEu; // ARGB the draw-colour vertices hold, bit 0 clear; bit 0 set: fixed
    Texture* texture = nullptr;    // drawn on stage 0; null none (not owned)
    VertexList triangles;          // triangle list
    VertexList lines;              // line list
    VertexList points;             // point list

    GraphicsRecorder() = default;
    ~GraphicsRecorder() { Clear(); }
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

    // Appends n vertices of a primitive type (1 point list .. 6 triangle fan;
    // other types count as points). Strips and fans become lists; only whole
    // primitives are kept, so a strip or fan of fewer than 3 vertices (a line
    // strip of fewer than 2) adds nothing and a list's odd vertices are dropped.
    void AddPrimitive(int32_t type, int32_t n, const VertexNormalTexColour* vertices);
    // Draws the three lists moved by (x, y, z), texture repeat on, on the
    // recorder's texture; the world matrix and the repeat flag are restored.
    void Draw(float x, float y, float z);
    // Unless the colour is fixed, every vertex of the recorded colour takes the
    // new one (bit 0 cleared) and the buffers are dropped.
    void SetColour(uint32_t argb);
    void ReleaseBuffers();
    void Clear(); // buffers released and arrays freed

    // The array to use after making room for n more vertices (count grows by n;
    // the caller writes them from the old count). n = -1 trims the array to
    // count; n = 0 changes nothing. Growth doubles the capacity (from n when it
    // was 0). Null, with nothing changed, when the array cannot grow.
    static VertexNormalTexColour* Grow(VertexNormalTexColour* array, int32_t* capacity, int32_t* count,
                                       int32_t n);
    // A write-only buffer of XYZ, normal, diffuse, one texture pair holding the
    // vertices; null (and a console line) when the device cannot make it.
    static D3D::VertexBuffer* CreateVertexBuffer(const VertexNormalTexColour* vertices, int32_t count);
};
