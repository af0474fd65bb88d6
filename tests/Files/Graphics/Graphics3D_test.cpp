// 3D state and shapes over the recording device: the mode switch and the
// depth clamp, the world stack's bounds and what it restores, the draws each
// shape makes (kind, vertex count), the block's corners, normals and texture
// coordinates, texture values that name nothing, and partial lists that must
// not skew the list drawn after them.
#include "Files/Graphics/GraphicsRecorder.h"
#include "Recording3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using D3D::CALL_DRAW;
using D3D::CALL_SETTEXTURE;
using D3D::DeviceCall;

namespace
{
// One draw call as the device recorded it, with the serial of the texture bound to stage 0 at that
// moment, or 0 for none.
struct Draw
{
    int64_t type, primitives, stride, vertices, texture;
};

class Graphics3D : public vl_test::Recording3DTest
{
protected:
    std::vector<Draw> Draws()
    {
        // Vertices wait in the batcher until something sends them, so without the flush the last
        // shape could be missing from the list.
        Batch_Flush();
        std::vector<Draw> out;
        // Starts at 0 on each call: a texture counts as bound if its bind was recorded since the
        // list was last cleared.
        int64_t bound = 0;
        for (const DeviceCall& c : dev->calls)
        {
            if (c.kind == CALL_SETTEXTURE && c.a == 0) bound = c.b;
            if (c.kind == CALL_DRAW) out.push_back({c.a, c.b, c.c, c.d, bound});
        }
        // Each call therefore reports what came after the one before, and a bare Draws() throws
        // earlier output away.
        dev->calls.clear();
        return out;
    }
};

TEST_F(Graphics3D, ModeSwitchesHiddenAndPerspectiveOnlyWhenItChanges)
{
    GR_3D_SetDepth(20000);
    EXPECT_EQ(GR_3D_GetDepth(), 0) << "a depth set outside 3D mode is 0";
    GR_3D_SetMode(true);
    EXPECT_EQ(GR_3D_Mode, 1);
    // Turning the mode on also turns hidden on, which is the depth test at the device.
    EXPECT_TRUE(GR_D3D_Get_Hidden());
    EXPECT_EQ(dev->GetRenderState(D3D::RS_ZENABLE), 1u);
    GR_3D_SetDepth(20000);
    EXPECT_EQ(GR_3D_GetDepth(), 16000);
    GR_3D_SetDepth(-20000);
    EXPECT_EQ(GR_3D_GetDepth(), -16000);

    // Hidden is turned off by hand so that a second switch-on, if it did its work again, would
    // show as true.
    GR_D3D_Set_Hidden(false);
    GR_3D_SetMode(true); // already on: the switches stay as the game left them
    EXPECT_FALSE(GR_D3D_Get_Hidden());

    GR_3D_SetMode(false);
    EXPECT_EQ(GR_3D_Mode, 0);
    EXPECT_FALSE(GR_D3D_Get_Hidden());
    EXPECT_EQ(dev->GetRenderState(D3D::RS_ZENABLE), 0u);
}

TEST_F(Graphics3D, StackHoldsFiftyOneMatricesAndRestoresThem)
{
    EXPECT_TRUE(GR_3D_TransformStackEmpty());
    EXPECT_FALSE(GR_3D_TransformStackPop());
    EXPECT_FALSE(GR_3D_TransformStackTop());
    EXPECT_FALSE(GR_3D_TransformStackDiscard());
    for (int32_t i = 0; i < kTransformStackSize; ++i)
    {
        // Entry i is a translation by i along x, so m[12] later tells which entry came back: 0 for
        // the first, 50 for the last.
        GR_3D_TransformSetTranslation(i, 0, 0);
        EXPECT_TRUE(GR_3D_TransformStackPush()) << "push " << i + 1;
    }
    EXPECT_FALSE(GR_3D_TransformStackPush()) << "the 52nd push";

    float m[16];
    // The current matrix is still the translation by 50, so it is replaced first; the 50 read next
    // then has to come from the stack.
    GR_3D_TransformSetIdentity();
    ASSERT_TRUE(GR_3D_TransformStackTop());
    Graphics::GetMatrix(2, m);
    EXPECT_EQ(m[12], 50) << "top leaves the entry";
    // Drops entry 50 without loading it, which leaves 49 for the pop.
    ASSERT_TRUE(GR_3D_TransformStackDiscard());
    ASSERT_TRUE(GR_3D_TransformStackPop());
    Graphics::GetMatrix(2, m);
    EXPECT_EQ(m[12], 49);
    GR_3D_TransformStackClear();
    EXPECT_FALSE(GR_3D_TransformStackPop());
}

TEST_F(Graphics3D, AddFormsActAfterTheWorldMatrixAndAZeroAxisTurnsNothing)
{
    float m[16];
    GR_3D_TransformSetScaling(2, 2, 2);
    // The translation acts on points already scaled, so m[12] stays 10. In the other order it
    // would be 20.
    GR_3D_TransformAddTranslation(10, 0, 0);
    Graphics::GetMatrix(2, m);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[12], 10) << "the translation is not scaled";

    // A zero axis has no direction to turn about. The matrix held a scale of 2 and a translation
    // of 10, so the identity also shows that the Set form replaces what was there.
    GR_3D_TransformSetRotationAxis(0, 0, 0, 90);
    Graphics::GetMatrix(2, m);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], identity[i]) << i;

    // The axis form turns the same way as the Z rotation.
    float z[16];
    GR_3D_TransformSetRotationZ(30);
    Graphics::GetMatrix(2, z);
    // The axis has length 5, so a match with the plain Z rotation shows that its length does not
    // matter.
    GR_3D_TransformSetRotationAxis(0, 0, 5, 30);
    Graphics::GetMatrix(2, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], z[i], 1e-6) << i;
}

TEST_F(Graphics3D, ShapesDrawTheirPrimitives)
{
    struct Case
    {
        const char* name;
        void (*draw)();
        std::vector<std::pair<int64_t, int64_t>> draws; // type, vertices
    };
    const int64_t list = D3D::PT_TRIANGLELIST, strip = D3D::PT_TRIANGLESTRIP, fan = D3D::PT_TRIANGLEFAN;
    // A side strip has two vertices a step and a closing pair, (steps + 1) * 2: 3 steps give 8, 4
    // give 10, 128 give 258. A cap is a fan of its centre, the rim and one closing vertex, steps +
    // 2: 6 for 4 steps, 5 for 3. Each ellipsoid ring of 5 steps is a strip of 12. Steps are held
    // between 3 and 128.
    const Case cases[] = {
        {"block", [] { GR_3D_DrawBlock(0, 0, 0, 1, 1, 1, -1, 1, 1); }, {{list, 36}}},
        {"open cylinder, steps 2 counts as 3",
         [] { GR_3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 2); },
         {{strip, 8}}},
        {"closed cylinder",
         [] { GR_3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 4); },
         {{fan, 6}, {strip, 10}, {fan, 6}}},
        {"cylinder steps above 128",
         [] { GR_3D_DrawCylinder(0, 0, 0, 1, 1, 1, -1, 1, 1, false, 500); },
         {{strip, 258}}},
        {"closed cone", [] { GR_3D_DrawCone(0, 0, 0, 1, 1, 1, -1, 1, 1, true, 3); }, {{strip, 8}, {fan, 5}}},
        {"ellipsoid of 5 steps has 3 rings",
         [] { GR_3D_DrawEllipsoid(0, 0, 0, 1, 1, 1, -1, 1, 1, 5); },
         {{strip, 12}, {strip, 12}, {strip, 12}}},
        {"wall", [] { GR_3D_DrawWall(0, 0, 0, 3, 4, 1, -1, 1, 1); }, {{fan, 4}}},
        {"zero-length wall", [] { GR_3D_DrawWall(2, 2, 0, 2, 2, 5, -1, 1, 1); }, {}},
        {"floor", [] { GR_3D_DrawFloor(0, 0, 0, 1, 1, 1, -1, 1, 1); }, {{fan, 4}}},
    };
    for (const Case& c : cases)
    {
        // Off before each shape, so the check at the end of the loop shows that a shape which
        // turns it on puts it back.
        GR_Texture_Set_Repeat(false);
        // Throws away what the shape before left in the batch and in the call list.
        Draws();
        c.draw();
        std::vector<Draw> got = Draws();
        ASSERT_EQ(got.size(), c.draws.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].type, c.draws[i].first) << c.name << " draw " << i;
            EXPECT_EQ(got[i].vertices, c.draws[i].second) << c.name << " draw " << i;
            // Position, normal and texture coordinates are 8 floats, 32 bytes, and the colour adds
            // 4.
            EXPECT_EQ(got[i].stride, 36) << c.name;
        }
        EXPECT_FALSE(GR_Texture_Get_Repeat()) << c.name << ": the repeat setting is given back";
    }
}

TEST_F(Graphics3D, BlockFacesCarryTheirCornersNormalsAndRepeats)
{
    GraphicsRecorder rec;
    // While a recorder is set, shapes add their vertices to it, where they can be read one by one.
    GR_3D_SetRecorder(&rec);
    GR_3D_DrawBlock(1, 2, 3, 4, 5, 6, -1, 2, 3);
    // The recorder is a global pointer and rec is a local, so it has to be taken off before rec
    // goes away.
    GR_3D_SetRecorder(nullptr);
    ASSERT_EQ(rec.triangles.count, 36);
    // Six vertices a face: two triangles that share the first and third corners. u reaches 2 along
    // x and v reaches 3 along y, the repeats passed in, so corner (4, 5) carries (2, 3).
    const VertexNormalTexColour* v = rec.triangles.vertices;
    // Face z = z1: first, second, third, third, fourth, first.
    const float face[6][5] = {{1, 2, 3, 0, 0}, {1, 5, 3, 0, 3}, {4, 5, 3, 2, 3},
                              {4, 5, 3, 2, 3}, {4, 2, 3, 2, 0}, {1, 2, 3, 0, 0}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].x, face[i][0]) << i;
        EXPECT_EQ(v[i].y, face[i][1]) << i;
        EXPECT_EQ(v[i].z, face[i][2]) << i;
        EXPECT_EQ(v[i].u, face[i][3]) << i;
        EXPECT_EQ(v[i].v, face[i][4]) << i;
        EXPECT_EQ(v[i].nz, -1) << i;
    }
    // Each face lies on its plane (z1, z2, y2, x2, y1, x1) with its outward normal.
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    const float planes[6] = {3, 6, 5, 4, 2, 1};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 6; ++k)
        {
            const VertexNormalTexColour& p = v[f * 6 + k];
            EXPECT_EQ(p.nx, normals[f][0]);
            EXPECT_EQ(p.ny, normals[f][1]);
            EXPECT_EQ(p.nz, normals[f][2]);
            // The one nonzero part of the normal picks the coordinate that must stay fixed: face 2
            // has normal (0, 1, 0), so each y must be 5.
            float onPlane = normals[f][0] != 0 ? p.x : normals[f][1] != 0 ? p.y : p.z;
            EXPECT_EQ(onPlane, planes[f]) << "face " << f;
        }
    // The draw colour with bit 0 clear, so a model recording finds it again.
    EXPECT_EQ(v[0].colour, GR_Get_Draw_ARGB() & ~1u);
}

TEST_F(Graphics3D, VertexColoursMarkExplicitOnesAndTheBufferStopsAt1001)
{
    GR_Set_Color(0xFFFFFF);
    GraphicsRecorder rec;
    GR_3D_SetRecorder(&rec);
    GR_3D_PrimitiveBegin(D3D::PT_POINTLIST, -1);
    GR_3D_Vertex(0, 0, 0);
    GR_3D_VertexColor(0, 0, 0, 0x000010, 0.5);
    // These would bring the count to 1102. What goes past the limit is dropped and the first
    // vertices stay.
    for (int i = 0; i < 1100; ++i) GR_3D_Vertex(float(i), 0, 0);
    EXPECT_EQ(GR_3D_PrimitiveCount(), k3DMaxVertices);
    GR_3D_PrimitiveEnd();
    GR_3D_SetRecorder(nullptr);
    ASSERT_EQ(rec.points.count, k3DMaxVertices);
    EXPECT_EQ(rec.points.vertices[0].colour, 0xFFFFFFFEu);
    // Red is the low byte of a script colour and moves to bits 16 to 23 at the device, so 0x11
    // lands there. Alpha 0.5 * 255 = 127.5 is cut to 127, which is 0x7F.
    EXPECT_EQ(rec.points.vertices[1].colour, 0x7F110000u) << "red 0x10 with its low bit set, alpha 127";
}

TEST_F(Graphics3D, TextureValuesThatNameNothingDrawUntextured)
{
    std::vector<uint32_t> px(16, 0xFFFFFFFFu);
    int32_t id = GR_Texture_Create_From_Pixels(4, 4, px.data(), 64);
    ASSERT_GE(id, 0);
    struct Case
    {
        int32_t value;
        bool textured;
    } cases[] = {{-1, false}, {id, true}, {id + 1000, false}, {kTPAGHandleBase + 5, false}, {-77, false}};
    for (const Case& c : cases)
    {
        Draws();
        GR_3D_PrimitiveBegin(D3D::PT_TRIANGLELIST, c.value);
        for (int i = 0; i < 3; ++i) GR_3D_VertexTexture(float(i), 0, 0, 0, 0);
        GR_3D_PrimitiveEnd();
        std::vector<Draw> got = Draws();
        // A value that names nothing still draws the triangle; it just leaves the texture out.
        ASSERT_EQ(got.size(), 1u) << c.value;
        EXPECT_EQ(got[0].texture != 0, c.textured) << c.value;
    }
}

TEST_F(Graphics3D, APartialListIsSubmittedWithoutSkewingTheNextOne)
{
    // Four vertices are one triangle and one left over. Joined with the next list they would make
    // 7, and the second triangle would take the leftover and two vertices of the new list.
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLELIST, -1);
    for (int i = 0; i < 4; ++i) GR_3D_Vertex(float(i), 0, 0);
    GR_3D_PrimitiveEnd();
    GR_3D_PrimitiveBegin(D3D::PT_TRIANGLELIST, -1);
    for (int i = 0; i < 3; ++i) GR_3D_Vertex(float(i), 1, 0);
    GR_3D_PrimitiveEnd();
    GR_3D_PrimitiveBegin(9, -1); // not a primitive kind
    GR_3D_Vertex(0, 0, 0);
    GR_3D_PrimitiveEnd();
    std::vector<Draw> got = Draws();
    ASSERT_EQ(got.size(), 2u) << "the second list starts a batch of its own";
    EXPECT_EQ(got[0].primitives, 1);
    EXPECT_EQ(got[1].primitives, 1);
}

TEST_F(Graphics3D, ProjectionsWriteTheSurfaceTargetFlag)
{
    GR_3D_SetProjectionOrtho(0, 0, 64, 48, 0);
    EXPECT_EQ(GR_NoCulling, 1);
    GR_3D_SetProjectionPerspective(0, 0, 64, 48, 0);
    EXPECT_EQ(GR_NoCulling, 0);
    // Raises the flag again, so that the 0 after the extended projection is that call's own doing.
    GR_3D_SetProjectionOrtho(0, 0, 64, 48, 0);
    GR_3D_SetProjectionExt(0, 0, -10, 0, 0, 0, 0, 1, 0, 60, 1.333, 1, 100);
    EXPECT_EQ(GR_NoCulling, 0);
    GR_3D_SetProjection(0, 0, -10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(GR_NoCulling, 0) << "the plain projection leaves it";
}
} // namespace
