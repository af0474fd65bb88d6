// The 2D primitives and the free primitive over the recording device: what
// each shape hands the batcher (kind, vertex count, corners, colours), the
// circle table, rectangle ordering, the health bar, the 1,001-vertex cap,
// whole primitives only, and texture values that are refused.
#include "Files/GameFile/GameFile.h"
#include "Files/Graphics/Graphics.h"
#include "Host/D3D/HostD3D.h"
#include "RecordingDeviceTest.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using vl_test::DrawCall;
using vl_test::DrawnVertex;
using vl_test::ExpectCorners;

// Draw colour, alpha and circle precision are global state, so each test begins from red, opaque
// and a fresh GR_Draw_Init, and teardown puts neutral values back for whatever runs next.
class Primitives : public vl_test::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        RecordingDeviceTest::SetUp();
        GR_Draw_Init();
        GR_Set_Color(0x0000FF); // red
        GR_Set_Alpha(1);
    }
    void TearDown() override
    {
        // The batch is ended before the textures are released, and the page items are cleared
        // before the textures their pages refer to.
        Batch_EndFrame();
        GR_Draw_Init();
        GR_Set_Color(0);
        GR_Set_Alpha(1);
        TPAG_Clear();
        GR_Texture_Finalise();
        RecordingDeviceTest::TearDown();
    }
};

// Draw colours are 0x00BBGGRR, so 0x0000FF is full red; with alpha 255 the channels swap round to
// 0xFFFF0000 in the vertex.
constexpr uint32_t kRed = 0xFFFF0000u; // the draw colour as ARGB

TEST_F(Primitives, EachShapeReservesItsKindAndVertexCount)
{
    // The types are Direct3D's: 1 points, 2 line list, 3 line strip, 4 triangle list, 6 triangle
    // fan. At a precision of 24 a filled circle is 24 * 3 = 72 vertices and its outline 24 + 1 =
    // 25. A filled round rectangle is the centre, four arcs of 7 points and a closing point, 1 +
    // 28 + 1 = 30. An empty list means that the shape must make no draw call at all.
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        std::vector<std::pair<int64_t, size_t>> draws; // (primitive type, vertices) per draw call
    } cases[] = {
        {"point", [] { GR_Draw_Point(1, 1); }, {{1, 1}}},
        {"line", [] { GR_Draw_Line(1, 1, 5, 5); }, {{2, 2}}},
        {"thick line", [] { GR_Draw_Line_Width(1, 1, 5, 5, 3); }, {{6, 4}}},
        {"zero-length thick line", [] { GR_Draw_Line_Width(3, 3, 3, 3, 3); }, {}},
        {"zero-length coloured thick line", [] { GR_Draw_Line_Width_Color(3, 3, 3, 3, 3, 1, 2); }, {}},
        {"filled triangle", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, false); }, {{4, 3}}},
        {"outline triangle", [] { GR_Draw_Triangle(0, 0, 5, 0, 0, 5, true); }, {{3, 4}}},
        {"filled rectangle", [] { GR_Draw_Rectangle(0, 0, 5, 5, false); }, {{4, 6}}},
        {"outline rectangle and its corners", [] { GR_Draw_Rectangle(0, 0, 5, 5, true); }, {{3, 5}, {1, 4}}},
        {"filled coloured rectangle",
         [] { GR_Draw_Rectangle_Color(0, 0, 5, 5, 1, 2, 3, 4, false); },
         {{6, 5}}},
        {"outline coloured rectangle",
         [] { GR_Draw_Rectangle_Color(0, 0, 5, 5, 1, 2, 3, 4, true); },
         {{3, 5}}},
        {"filled circle", [] { GR_Draw_Circle(10, 10, 5, false); }, {{4, 72}}},
        {"outline circle", [] { GR_Draw_Circle(10, 10, 5, true); }, {{3, 25}}},
        {"filled round rectangle", [] { GR_Draw_RoundRect(0, 0, 20, 10, 4, 4, false); }, {{6, 30}}},
        {"outline round rectangle", [] { GR_Draw_RoundRect(0, 0, 20, 10, 4, 4, true); }, {{3, 30}}},
        {"arrow", [] { GR_Draw_Arrow(0, 0, 10, 0, 4); }, {{2, 2}, {4, 3}}},
        {"zero-length arrow", [] { GR_Draw_Arrow(4, 4, 4, 4, 4); }, {}},
        // Both bevels and the face are triangle lists of one size: one call.
        {"button", [] { GR_Draw_Button(0, 0, 20, 10, true); }, {{4, 12}}},
    };
    for (const Case& c : cases)
    {
        c.draw();
        // Draws hands over what was drawn since it was last asked, so one case does not see the
        // shapes of the one before.
        std::vector<DrawCall> d = Draws();
        ASSERT_EQ(d.size(), c.draws.size()) << c.name;
        for (size_t i = 0; i < d.size(); ++i)
        {
            EXPECT_EQ(d[i].type, c.draws[i].first) << c.name;
            EXPECT_EQ(d[i].v.size(), c.draws[i].second) << c.name;
        }
    }
}

TEST_F(Primitives, CirclePrecisionIsClampedAndRoundedDownToAMultipleOfFour)
{
    // Requested precision and the one kept. 30 goes down to 28 and 63 to 60; 65 is held at 64, and
    // 3 and -5 are raised to 4. The last row leaves 24 behind.
    const int32_t table[][2] = {{3, 4}, {6, 4}, {30, 28}, {63, 60}, {65, 64}, {64, 64}, {-5, 4}, {24, 24}};
    for (const auto& row : table)
    {
        GR_Circle_Precision(row[0]);
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), row[1]) << row[0];
        // Filled circles take three vertices a segment and outlines one a segment plus the closing
        // one: a kept precision of 28 gives 84 and 29.
        GR_Draw_Circle(0, 0, 8, false);
        GR_Draw_Circle(0, 0, 8, true);
        std::vector<DrawCall> d = Draws();
        ASSERT_EQ(d.size(), 2u) << row[0];
        EXPECT_EQ(d[0].v.size(), size_t(row[1]) * 3) << row[0];
        ASSERT_EQ(d[1].v.size(), size_t(row[1]) + 1) << row[0];
        EXPECT_FLOAT_EQ(d[1].v.back().x, d[1].v.front().x) << "the outline closes";
        // y gets a small allowance because the sine of a full turn need not come out as exactly 0
        // in floating point.
        EXPECT_NEAR(d[1].v.back().y, d[1].v.front().y, 1e-5);
    }
}

TEST_F(Primitives, CircleAndEllipsePointsComeFromTheTableAroundTheCentre)
{
    // Four segments put the edge points on the axes, so they can be checked by hand. The box 0, 0
    // to 20, 10 has its centre at (10, 5) and radii 10 and 5; the points run right, bottom, left,
    // top, and each triangle starts at the centre.
    GR_Circle_Precision(4);
    GR_Draw_Ellipse_Color(0, 0, 20, 10, 0x00FF00, 0xFF0000, false);
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 1u);
    ExpectCorners(d[0],
                  {{10, 5},
                   {20, 5},
                   {10, 10},
                   {10, 5},
                   {10, 10},
                   {0, 5},
                   {10, 5},
                   {0, 5},
                   {10, 0},
                   {10, 5},
                   {10, 0},
                   {20, 5}},
                  "ellipse");
    EXPECT_EQ(d[0].v[0].colour, 0xFF00FF00u) << "centre colour";
    // 0xFF0000 is blue in the draw colour's byte order, hence the low byte in ARGB.
    EXPECT_EQ(d[0].v[1].colour, 0xFF0000FFu) << "edge colour";
}

TEST_F(Primitives, RectanglesAreOrderedAndAWholeFarEdgeMovesOntoItsLastPixel)
{
    // The far edges at 10 are whole numbers and move to 10.01, whereas 9.5 stays where it is. The
    // near edges at 0 are whole too but are not moved. The corners are given in reverse in the
    // first and third calls, so sorting has to come before the shift or the wrong edge would get
    // it.
    GR_Draw_Rectangle(10, 10, 0, 0, false);
    GR_Draw_Rectangle(0.5, 0.5, 9.5, 9.5, false);
    GR_Draw_Rectangle_Color(10, 10, 0, 0, 1, 2, 3, 4, true);
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 2u);
    ASSERT_EQ(d[0].v.size(), 12u) << "two filled rectangles share one list";
    // The joined list is cut back into its two rectangles, each wrapped as a draw of two triangles
    // so that ExpectCorners can compare them separately.
    std::vector<DrawnVertex> first(d[0].v.begin(), d[0].v.begin() + 6),
        second(d[0].v.begin() + 6, d[0].v.end());
    DrawCall a{4, 2, 24, 0, first}, b{4, 2, 24, 0, second};
    ExpectCorners(a, {{0, 0}, {10.01f, 0}, {10.01f, 10.01f}, {10.01f, 10.01f}, {0, 10.01f}, {0, 0}},
                  "swapped");
    ExpectCorners(b, {{0.5f, 0.5f}, {9.5f, 0.5f}, {9.5f, 9.5f}, {9.5f, 9.5f}, {0.5f, 9.5f}, {0.5f, 0.5f}},
                  "halves");
    ExpectCorners(d[1], {{0, 0}, {10.01f, 0}, {10.01f, 10.01f}, {0, 10.01f}, {0, 0}}, "coloured outline");
    // c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left, c1 closing, as ARGB with the draw alpha.
    const uint32_t want[5] = {0xFF010000u, 0xFF020000u, 0xFF030000u, 0xFF040000u, 0xFF010000u};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d[1].v[i].colour, want[i]) << i;
}

TEST_F(Primitives, RoundRectangleCornersAreCutToTheBoxAndTheOutlineSkipsTheCentre)
{
    // A corner size of 100 is far larger than the 20 x 10 box. If it were not cut, arc points
    // would fall outside the box, which the bounds below would reveal.
    GR_Draw_RoundRect_Ext(0, 0, 20, 10, 100, 100, 0xFF00FF00u, 0xFF0000FFu, false);
    GR_Draw_RoundRect_Ext(0, 0, 20, 10, 4, 4, 0xFF00FF00u, 0xFF0000FFu, true);
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 2u);
    ASSERT_EQ(d[0].v.size(), 30u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const DrawnVertex& v : d[0].v)
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y),
        maxY = std::max(maxY, v.y);
    EXPECT_NEAR(minX, 0, 1e-4);
    // The allowance of 1e-4 is much finer than 0.01, so this also shows that the far edges of a
    // round rectangle are not moved the way those of a plain one are.
    EXPECT_NEAR(maxX, 20, 1e-4);
    EXPECT_NEAR(minY, 0, 1e-4);
    EXPECT_NEAR(maxY, 10, 1e-4);
    EXPECT_EQ(d[0].v[0].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(d[0].v[0].x, 10) << "a fan about the centre";
    EXPECT_FLOAT_EQ(d[0].v[29].x, d[0].v[1].x) << "closed on the first arc point";
    // The outline's first point is the first arc point (cx + hx + r, cy + hy), not the centre.
    ASSERT_EQ(d[1].v.size(), 30u);
    // A corner size of 4 means a radius of 2, so the arc centre lies 8 across and 3 down from the
    // middle (10, 5). The first arc point is then (10 + 8 + 2, 5 + 3) = (20, 8).
    EXPECT_FLOAT_EQ(d[1].v[0].x, 20);
    EXPECT_FLOAT_EQ(d[1].v[0].y, 8);
    EXPECT_EQ(d[1].v[0].colour, 0xFF0000FFu);
}

TEST_F(Primitives, ThickLinesArrowsAndColoursFollowTheirGeometry)
{
    // Depth is set to something other than 0, since otherwise a shape that ignored it would pass.
    GR_3D_SetMode(true);
    GR_3D_SetDepth(7);
    GR_Set_Alpha(0.5);
    GR_Draw_Line_Width_Color(0, 0, 10, 0, 4, 0x0000FF, 0xFF0000);
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 1u);
    // A width of 4 puts the corners 2 either side of the line. Vertices 0 and 3 belong to the
    // start and 1 and 2 to the end, which is why the colours below go red, blue, blue, red.
    ExpectCorners(d[0], {{0, 2}, {10, 2}, {10, -2}, {0, -2}}, "thick line");
    // Half alpha is 0.5 * 255 = 127.5, cut to 127, or 0x7F.
    const uint32_t want[4] = {0x7FFF0000u, 0x7F0000FFu, 0x7F0000FFu, 0x7FFF0000u};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(d[0].v[i].colour, want[i]) << i;
        EXPECT_FLOAT_EQ(d[0].v[i].z, 7) << "the drawing depth";
    }
    // Depth, mode and alpha go back before the arrow, whose colour is compared with opaque red.
    GR_3D_SetDepth(0);
    GR_3D_SetMode(false);
    GR_Set_Alpha(1);

    GR_Draw_Arrow(0, 0, 30, 0, 60); // the head is cut to the line's length
    d = Draws();
    ASSERT_EQ(d.size(), 2u);
    ExpectCorners(d[0], {{0, 0}, {30, 0}}, "shaft");
    // The size of 60 is cut to the line's 30, so the head's base falls on the start of the line;
    // it reaches a third of that length, 10, to each side.
    ExpectCorners(d[1], {{0, 10}, {30, 0}, {0, -10}}, "head");
    EXPECT_EQ(d[1].v[1].colour, kRed);
}

TEST_F(Primitives, ButtonBevelsSwapWithTheUpFlagAndTheFaceTakesTheDrawColour)
{
    GR_Draw_Button(0, 0, 20, 10, false);
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 1u);
    // Three vertices for each bevel and six for the face, in that order: the bevels start at 0 and
    // 3 and the face at 6.
    ASSERT_EQ(d[0].v.size(), 12u);
    EXPECT_EQ(d[0].v[0].colour, 0xFF808080u) << "down: the top-left bevel is grey";
    EXPECT_EQ(d[0].v[3].colour, 0xFFFFFFFFu);
    EXPECT_EQ(d[0].v[6].colour, kRed);
    EXPECT_FLOAT_EQ(d[0].v[6].x, 2);
    // The face is inset by 2 on each side, so its far edge is 20 - 2 = 18, a whole number that
    // moves to 18.01 like a rectangle's.
    EXPECT_FLOAT_EQ(d[0].v[7].x, 18.01f);
}

TEST_F(Primitives, HealthBarsFillByAmountAndDirectionInTheMergedColour)
{
    // Below 50 the colour runs from minC to mid, above it from mid to maxC. An amount of 75 is (75
    // - 50) / 50 = 0.5 of the upper half, 25 is half of the lower one, and 50 is exactly mid.
    const uint32_t minC = 0x0000FF, maxC = 0x00FF00, mid = GR_Merge_Colour(minC, maxC, 0.5);
    // Direction 0 fills from the left, 1 from the right (25 to 100 for 75), 2 from the top (0 to 5
    // for 50) and 3 from the bottom (7.5 to 10 for 25). An amount of -5 is clamped to 0, yet the
    // bar is still drawn, 0.01 wide once its far edge has moved.
    struct Case
    {
        double amount;
        int32_t direction;
        float x1, y1, x2, y2; // the bar before the far edges move
        uint32_t colour;
    } cases[] = {
        {75, 0, 0, 0, 75, 10, GR_Merge_Colour(mid, maxC, 0.5)},
        {75, 1, 25, 0, 100, 10, GR_Merge_Colour(mid, maxC, 0.5)},
        {50, 2, 0, 0, 100, 5, GR_Merge_Colour(minC, mid, 1)},
        {25, 3, 0, 7.5f, 100, 10, GR_Merge_Colour(minC, mid, 0.5)},
        {150, 9, 0, 0, 100, 10, maxC}, // any other direction fills from the left; the amount is clamped
        {-5, 0, 0, 0, 0, 10, minC},
    };
    for (const Case& c : cases)
    {
        GR_Draw_Healthbar(0, 0, 100, 10, c.amount, 0x444444, minC, mid, maxC, c.direction, true, true);
        std::vector<DrawCall> d = Draws();
        // Back (fan), its border (strip), the bar (fan), the bar's border (strip).
        ASSERT_EQ(d.size(), 4u) << c.amount;
        EXPECT_EQ(d[0].v[0].colour, GR_Colour_To_ARGB(0x444444, 255));
        EXPECT_EQ(d[1].v[0].colour, 0xFF000000u);
        // The same far-edge rule as for rectangles, applied to the expected values: 75 becomes
        // 75.01 and a fraction is left as it is.
        auto edge = [](float v) { return std::floor(v) == v ? v + 0.01f : v; };
        ExpectCorners(
            d[2],
            {{c.x1, c.y1}, {edge(c.x2), c.y1}, {edge(c.x2), edge(c.y2)}, {c.x1, edge(c.y2)}, {c.x1, c.y1}},
            "bar");
        EXPECT_EQ(d[2].v[2].colour, GR_Colour_To_ARGB(c.colour, 255)) << c.amount;
    }
    GR_Draw_Healthbar(0, 0, 100, 10, 50, 0, minC, mid, maxC, 0, false, false);
    EXPECT_EQ(Draws().size(), 1u) << "without back and border only the bar";
}

TEST_F(Primitives, FreePrimitiveKeepsAtMost1001VerticesAndEndsDrawTheBufferAgain)
{
    GR_Primitive_Begin(D3D::PT_LINESTRIP, -1);
    // x is the index, so a last vertex at 1000 proves that the first 1,001 were kept and the last
    // four dropped, not the other way round.
    for (int i = 0; i < 1005; ++i) GR_Primitive_Vertex(i, 0);
    EXPECT_EQ(GR_Primitive_Count(), kPrimitiveMaxVertices);
    GR_Primitive_End();
    // End does not empty the buffer, so calling it twice draws the same strip twice. Begin is what
    // starts a new one.
    GR_Primitive_End();
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 2u) << "strips never join";
    for (const DrawCall& c : d)
    {
        EXPECT_EQ(c.type, 3);
        ASSERT_EQ(c.v.size(), 1001u);
        EXPECT_FLOAT_EQ(c.v.back().x, 1000);
        EXPECT_EQ(c.v[0].colour, kRed);
    }

    GR_Primitive_Begin(D3D::PT_POINTLIST, -1);
    GR_Primitive_Vertex_Color(1, 2, 0x00FF00, 0.5);
    GR_Primitive_Vertex_Texture_Color(3, 4, 0.25, 0.75, 0xFF0000, 2);
    GR_Primitive_End();
    d = Draws();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 2u);
    EXPECT_EQ(d[0].v[0].colour, 0x7F00FF00u);
    // An alpha of 2 is clamped to 1 and gives 0xFF, where 0.5 above gives 0x7F.
    EXPECT_EQ(d[0].v[1].colour, 0xFF0000FFu);
    // Plain and textured vertices can be mixed in one primitive because both are stored in the
    // same 24-byte layout.
    EXPECT_EQ(d[0].stride, 24);
}

TEST_F(Primitives, FreePrimitiveSendsOnlyWholePrimitives)
{
    // Strips and fans need 3 vertices for a first triangle and line strips 2 for a first line.
    // Lists are cut down to a multiple, so 5 line vertices draw 4 and 4 triangle vertices draw 3.
    // Kinds 0 and 7 lie outside the range of 1 to 6 and draw nothing.
    struct Case
    {
        int32_t kind, vertices;
        size_t drawn;
    } cases[] = {
        {D3D::PT_TRIANGLESTRIP, 2, 0},
        {D3D::PT_TRIANGLEFAN, 2, 0},
        {D3D::PT_LINESTRIP, 1, 0},
        {D3D::PT_LINELIST, 1, 0},
        {D3D::PT_LINELIST, 5, 4},
        {D3D::PT_TRIANGLELIST, 4, 3},
        {D3D::PT_TRIANGLEFAN, 3, 3},
        {D3D::PT_POINTLIST, 1, 1},
        {0, 4, 0},
        {7, 4, 0},
    };
    for (const Case& c : cases)
    {
        GR_Primitive_Begin(c.kind, -1);
        for (int i = 0; i < c.vertices; ++i) GR_Primitive_Vertex(i, i);
        GR_Primitive_End();
        std::vector<DrawCall> d = Draws();
        // Too few vertices must give no draw call, not a call with an empty vertex list.
        ASSERT_EQ(d.size(), c.drawn ? 1u : 0u) << c.kind << " " << c.vertices;
        if (c.drawn)
        {
            EXPECT_EQ(d[0].v.size(), c.drawn) << c.kind << " " << c.vertices;
        }
    }
    // The leftover vertex of a list must not skew a rectangle drawn after it in the same batch.
    GR_Primitive_Begin(D3D::PT_TRIANGLELIST, -1);
    for (int i = 0; i < 4; ++i) GR_Primitive_Vertex(i, 0);
    GR_Primitive_End();
    GR_Draw_Rectangle(20, 20, 30.5, 30.5, false);
    std::vector<DrawCall> d = Draws();
    ASSERT_EQ(d.size(), 1u);
    // Three vertices of the whole triangle plus six of the rectangle. Had the fourth been queued
    // as well, there would be ten, and slot 3 would hold its x of 3 instead of the rectangle's 20.
    ASSERT_EQ(d[0].v.size(), 9u);
    EXPECT_FLOAT_EQ(d[0].v[3].x, 20) << "the rectangle's first corner starts a triangle";
}

TEST_F(Primitives, FreePrimitiveTexturesAreIdsOrItemHandlesAndAnythingElseIsRefused)
{
    std::vector<uint32_t> px(16 * 16, 0xFFFFFFFFu);
    int32_t page = GR_Texture_Create_From_Pixels(16, 16, px.data(), 16 * 16 * 4);
    ASSERT_GE(page, 0);
    vl_test::GameFileBuilder b;
    // The item takes 8 x 4 texels of the page, starting at (4, 8); the coordinate checks below are
    // built on these four numbers.
    b.TexturePages({vl_test::TexturePageItem("t", 4, 8, 8, 4, 0, 0, 8, 4)});
    std::vector<uint8_t> file = b.Build();
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(vl_test::GameFileBuilder::FindChunk(file, "TPAG", &off, &len));
    ByteReader reader(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_TRUE(TPAG_Load(reader, off, len));
    // An item names its page by index, so the page has to be tied to a texture id before a handle
    // can resolve to a texture.
    TPAG_SetPageTextures(&page, 1);
    // The recorded draws identify a texture by its serial, so this is what a draw with the page
    // must show.
    int64_t pageSerial = D3D::Serial(GR_Texture_Get_Native(page)->texture);

    GR_TextureArea area;
    EXPECT_TRUE(GR_Texture_Resolve(kTPAGHandleBase, &area));
    EXPECT_EQ(area.texture, page);
    float u = 0.5f, v = 1;
    GR_TextureArea_Map(area, &u, &v);
    // The 16 x 16 page sits on a larger native texture: coordinates follow the texels.
    const TextureEntry* e = GR_Texture_Get_Entry(page);
    // A precondition of the two checks below: on a native texture of just 16 texels, dividing by
    // the page size would give the same result and the difference would go unnoticed.
    ASSERT_LT(e->texelWidth, 1.0f / 16);
    // u = 0.5 is texel 8 * 0.5 + 4 = 8 and v = 1 is texel 4 * 1 + 8 = 12, each scaled by the size
    // of a texel on the native texture.
    EXPECT_FLOAT_EQ(u, (8 * 0.5f + 4) * e->texelWidth) << "0..1 spans the item's drawn width on its page";
    EXPECT_FLOAT_EQ(v, (4 * 1.0f + 8) * e->texelHeight);

    // Serial 0 stands for no texture. -1 is the accepted way to ask for none, so it differs from
    // the refused values in what Resolve returns, not in what is drawn.
    struct Case
    {
        int32_t value;
        bool accepted;
        int64_t serial;
    } cases[] = {
        {page, true, pageSerial},
        {kTPAGHandleBase, true, pageSerial},
        {-1, true, 0},
        {kTPAGHandleBase + 1, false, 0}, // past the table
        {page + 1, false, 0},            // no such texture
        {0x12345678, false, 0},          // what a pointer would look like
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GR_Texture_Resolve(c.value, &area), c.accepted) << c.value;
        GR_Primitive_Begin(D3D::PT_TRIANGLELIST, c.value);
        GR_Primitive_Vertex_Texture(0, 0, 0, 0);
        GR_Primitive_Vertex_Texture(10, 0, 1, 0);
        GR_Primitive_Vertex_Texture(0, 10, 0, 1);
        GR_Primitive_End();
        std::vector<DrawCall> d = Draws();
        ASSERT_EQ(d.size(), 1u) << c.value << ": a refused texture still draws, untextured";
        EXPECT_EQ(d[0].texture, c.serial) << c.value;
    }
}
} // namespace
