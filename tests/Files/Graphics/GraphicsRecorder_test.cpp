// The primitive recorder over the recording device: strips and fans unrolled
// into lists, growth of the vertex arrays, recolouring, and drawing from
// vertex buffers with the world matrix and texture repeat put back.
#include "Files/Graphics/GraphicsRecorder.h"
#include "Host/D3D/HostD3D.h"
#include "Platform/MemoryManager.h"
#include "RecordingDeviceTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Vertices whose x is their index, so unrolled lists show their order.
std::vector<VertexNormalTexColour> Numbered(int32_t n, uint32_t colour = 0xFF102030u)
{
    std::vector<VertexNormalTexColour> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[size_t(i)] = {float(i), 0, 0, 0, 0, -1, colour, 0, 0};
    return v;
}

// Reads back the x values that Numbered gave out, turning a list into the indices of its source
// vertices.
std::vector<int> Order(const GraphicsRecorder::VertexList& list)
{
    std::vector<int> out;
    for (int32_t i = 0; i < list.count; ++i) out.push_back(int(list.vertices[i].x));
    return out;
}

TEST(GraphicsRecorderLists, StripsAndFansBecomeListsOfWholePrimitives)
{
    // A strip of 5 makes 3 triangles, and the middle one is written 3, 2, 1 so that it winds the
    // same way as its neighbours. A fan of 4 repeats vertex 0 for both triangles. Vertices that do
    // not complete a primitive are left out: a triangle list of 4 keeps 3 and a line list of 3
    // keeps 2.
    struct Case
    {
        int32_t type, n;
        std::vector<int> triangles, lines, points;
    } cases[] = {
        {D3D::PT_TRIANGLESTRIP, 5, {0, 1, 2, 3, 2, 1, 2, 3, 4}, {}, {}},
        {D3D::PT_TRIANGLEFAN, 3, {0, 1, 2}, {}, {}},
        {D3D::PT_TRIANGLEFAN, 4, {0, 1, 2, 0, 2, 3}, {}, {}},
        {D3D::PT_TRIANGLESTRIP, 2, {}, {}, {}},
        {D3D::PT_TRIANGLEFAN, 2, {}, {}, {}},
        {D3D::PT_TRIANGLELIST, 4, {0, 1, 2}, {}, {}},
        {D3D::PT_LINESTRIP, 3, {}, {0, 1, 1, 2}, {}},
        {D3D::PT_LINESTRIP, 1, {}, {}, {}},
        {D3D::PT_LINELIST, 3, {}, {0, 1}, {}},
        {D3D::PT_POINTLIST, 2, {}, {}, {0, 1}},
        {9, 2, {}, {}, {0, 1}}, // any other type counts as points
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, since its lists add up over calls.
        GraphicsRecorder r;
        std::vector<VertexNormalTexColour> v = Numbered(c.n);
        r.AddPrimitive(c.type, c.n, v.data());
        EXPECT_EQ(Order(r.triangles), c.triangles) << c.type << " of " << c.n;
        EXPECT_EQ(Order(r.lines), c.lines) << c.type << " of " << c.n;
        EXPECT_EQ(Order(r.points), c.points) << c.type << " of " << c.n;
    }
}

TEST(GraphicsRecorderLists, ArraysGrowByDoublingAndTrimToTheirCount)
{
    VertexNormalTexColour* a = nullptr;
    int32_t capacity = 0, count = 0;
    a = GraphicsRecorder::Grow(a, &capacity, &count, 5);
    EXPECT_EQ(capacity, 5) << "from empty to exactly n";
    EXPECT_EQ(count, 5);
    a = GraphicsRecorder::Grow(a, &capacity, &count, 1);
    // 5 + 1 = 6 no longer fits in 5, so the capacity doubles once to 10. Next, 6 + 30 = 36 needs
    // two doublings, 10 to 20 to 40.
    EXPECT_EQ(capacity, 10);
    EXPECT_EQ(count, 6);
    a = GraphicsRecorder::Grow(a, &capacity, &count, 30);
    EXPECT_EQ(capacity, 40);
    EXPECT_EQ(count, 36);
    // Asking for 0 more fits as it is, so the array must not be moved.
    VertexNormalTexColour* same = GraphicsRecorder::Grow(a, &capacity, &count, 0);
    EXPECT_EQ(same, a);
    // A negative n trims instead of growing: capacity drops from 40 to the 36 in use.
    a = GraphicsRecorder::Grow(a, &capacity, &count, -1);
    EXPECT_EQ(capacity, 36);
    EXPECT_EQ(count, 36);
    // 36 + 0x7FFFFFFF does not fit in an int32. The result is compared and not assigned to a,
    // because the old array is still owned by the caller and the pointer would be lost.
    EXPECT_EQ(GraphicsRecorder::Grow(a, &capacity, &count, 0x7FFFFFFF), nullptr) << "too big: refused";
    EXPECT_EQ(count, 36) << "and nothing changed";
    MemoryManager::Free(a);
}

TEST(GraphicsRecorderLists, SetColourReplacesTheRecordedColourUnlessItIsFixed)
{
    GraphicsRecorder r;
    // SetColour tells its own vertices by their colour: those equal to the recorder's current
    // colour are changed and the others are taken as deliberately coloured. The first set uses the
    // colour of a new recorder, the second does not.
    std::vector<VertexNormalTexColour> drawn = Numbered(3, 0xFFFFFFFEu), own = Numbered(2, 0xFF00FF00u);
    r.AddPrimitive(D3D::PT_TRIANGLELIST, 3, drawn.data());
    r.AddPrimitive(D3D::PT_LINELIST, 2, own.data());
    r.SetColour(0xFF123457u);
    EXPECT_EQ(r.colour, 0xFF123456u) << "bit 0 cleared";
    EXPECT_EQ(r.triangles.vertices[2].colour, 0xFF123456u);
    EXPECT_EQ(r.lines.vertices[0].colour, 0xFF00FF00u) << "vertices of their own colour keep it";
    // A second change has to find the vertices by the colour the first one gave them, so the
    // recorder's colour and its vertices must move together.
    r.SetColour(0xFF000000u);
    EXPECT_EQ(r.triangles.vertices[0].colour, 0xFF000000u);

    GraphicsRecorder fixed;
    // SetColour clears bit 0, so it cannot produce this value itself. It marks a recorder as
    // fixed, and a later SetColour leaves both the recorder and its vertices unchanged.
    fixed.colour = 0xFFFFFFFFu;
    std::vector<VertexNormalTexColour> white = Numbered(3, 0xFFFFFFFFu);
    fixed.AddPrimitive(D3D::PT_TRIANGLELIST, 3, white.data());
    fixed.SetColour(0xFF000000u);
    EXPECT_EQ(fixed.colour, 0xFFFFFFFFu);
    EXPECT_EQ(fixed.triangles.vertices[0].colour, 0xFFFFFFFFu);
}

class RecorderDraw : public vl_test::RecordingDeviceTest
{
protected:
    // (primitive type, primitive count) of each draw since the last call.
    std::vector<std::pair<int64_t, int64_t>> Kinds()
    {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const vl_test::DrawCall& d : Draws()) out.push_back({d.type, d.primitives});
        return out;
    }
};

TEST_F(RecorderDraw, EachListIsOneDrawFromItsBufferAndTheStateIsPutBack)
{
    GraphicsRecorder r;
    std::vector<VertexNormalTexColour> v = Numbered(6);
    // 4 triangles are 12 vertices and the next call adds 3. The capacity doubles from 12 to 24 for
    // 15 vertices, which leaves the slack checked below.
    r.AddPrimitive(D3D::PT_TRIANGLESTRIP, 6, v.data()); // 4 triangles
    r.AddPrimitive(D3D::PT_TRIANGLELIST, 3, v.data());  // and a fifth
    r.AddPrimitive(D3D::PT_LINESTRIP, 4, v.data());     // 3 lines
    r.AddPrimitive(D3D::PT_POINTLIST, 5, v.data());
    EXPECT_GT(r.triangles.capacity, r.triangles.count) << "not yet trimmed";

    // The matrix scales and moves, and repeat is off, so state left over from the recorder would
    // differ from what was set here.
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    Graphics::SetMatrix(2, world);
    GR_Texture_Set_Repeat(false);
    // A queued primitive must be drawn before the recorder changes the state.
    GR_Draw_Init();
    GR_Draw_Point(1, 1);
    // The point is still in the batch at this moment, so clearing the calls does not lose it.
    dev->calls.clear();
    r.Draw(10, 20, 30);
    // The queued point went first (flushed on entry), then the three lists.
    std::vector<std::pair<int64_t, int64_t>> d = Kinds();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0], std::make_pair(int64_t(D3D::PT_POINTLIST), int64_t(1)));
    EXPECT_EQ(d[1], std::make_pair(int64_t(D3D::PT_TRIANGLELIST), int64_t(5)));
    EXPECT_EQ(d[2], std::make_pair(int64_t(D3D::PT_LINELIST), int64_t(3)));
    EXPECT_EQ(d[3], std::make_pair(int64_t(D3D::PT_POINTLIST), int64_t(5)));
    EXPECT_EQ(r.triangles.capacity, r.triangles.count) << "trimmed at the first draw";
    ASSERT_NE(r.triangles.buffer, nullptr);

    float after[16];
    Graphics::GetMatrix(2, after);
    EXPECT_EQ(std::memcmp(after, world, sizeof after), 0) << "world matrix restored";
    // The matrix is held twice, by the graphics layer and by the device, and both copies have to
    // be put back.
    EXPECT_EQ(std::memcmp(dev->GetTransform(D3D::TS_WORLD).m, world, sizeof world), 0);
    EXPECT_FALSE(GR_Texture_Get_Repeat()) << "repeat flag restored";

    // Later draws reuse the buffers; vertices added meanwhile wait for them to be dropped.
    D3D::VertexBuffer* kept = r.triangles.buffer;
    r.AddPrimitive(D3D::PT_TRIANGLELIST, 3, v.data());
    r.Draw(0, 0, 0);
    d = Kinds();
    ASSERT_EQ(d.size(), 3u);
    // Still 5 although 18 vertices are now recorded: the existing buffer was filled at the first
    // draw.
    EXPECT_EQ(d[0].second, 5);
    EXPECT_EQ(r.triangles.buffer, kept);
    r.SetColour(r.colour); // the colour already recorded: no vertex changes, the buffers still go
    EXPECT_EQ(r.triangles.buffer, nullptr);
    r.Draw(0, 0, 0);
    d = Kinds();
    ASSERT_EQ(d.size(), 3u);
    // With the buffer gone, this draw builds a new one from all 18 vertices, 6 triangles.
    EXPECT_EQ(d[0].second, 6);

    // Clear has to drop the buffers along with the vertices, otherwise the next Draw would still
    // show the old lists.
    r.Clear();
    EXPECT_EQ(r.triangles.vertices, nullptr);
    r.Draw(0, 0, 0);
    EXPECT_TRUE(Kinds().empty()) << "a cleared recorder draws nothing";
}
} // namespace
