/*
 * Checks path geometry, point editing, and the loading and table handling of paths. The shape and
 * editing tests work on CPath objects directly: control points go in, a polyline with running
 * lengths is computed from them, and positions are sampled by a fraction from 0 to 1. The table
 * tests build a game file in memory, pass its PATH chunk to Path_Load and look at the resulting
 * slots by index or name. The table is global, so its fixture resets the game before and after
 * each test.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Path/Path_Main.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::PathDesc;

namespace
{
struct Pos
{
    float x, y, speed;
};

Pos At(const CPath& p, double t)
{
    // Left uninitialised, so GetPosition has to write all three outputs, even for a path without
    // points.
    Pos r;
    p.GetPosition(t, &r.x, &r.y, &r.speed);
    return r;
}

// Each triple is x, y and speed.
void AddPoints(CPath& p, const std::vector<std::array<float, 3>>& pts)
{
    for (const auto& q : pts) p.AddPoint(q[0], q[1], q[2]);
}

// The corner path (0,0), (100,0), (100,100).
void Corner(CPath& p, int32_t kind, bool closed)
{
    p.SetKind(kind);
    p.SetClosed(closed);
    AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
}

TEST(PathShape, StraightPathsFollowTheirControlPoints)
{
    CPath closed;
    Corner(closed, 0, true);
    // A closed path repeats its first point at the end, so three control points give four computed
    // ones.
    ASSERT_EQ(closed.computedCount, 4);
    EXPECT_EQ(closed.computed[3].x, 0);
    EXPECT_EQ(closed.computed[3].y, 0);
    // 100 + 100 + sqrt(100² + 100²), summed in single precision.
    float diagonal = static_cast<float>(std::sqrt(20000.0));
    EXPECT_FLOAT_EQ(closed.GetLength(), 200.0f + diagonal);
    // Each computed point stores the distance from the start, not the length of its own leg.
    EXPECT_FLOAT_EQ(closed.computed[2].length, 200.0f);
    // t = 0.5: 170.71 along, so 70.71 into the second leg.
    Pos half = At(closed, 0.5);
    EXPECT_FLOAT_EQ(half.x, 100.0f);
    EXPECT_FLOAT_EQ(half.y, static_cast<float>((200.0f + diagonal) * 0.5f) - 100.0f);
    EXPECT_NEAR(half.y, 70.71, 0.01);

    CPath open;
    Corner(open, 0, false);
    ASSERT_EQ(open.computedCount, 3);
    EXPECT_FLOAT_EQ(open.GetLength(), 200.0f);
    // 0.75 of 200 is 150: the whole first leg of 100, then 50 up the second.
    Pos q = At(open, 0.75);
    EXPECT_FLOAT_EQ(q.x, 100.0f);
    EXPECT_FLOAT_EQ(q.y, 50.0f);
    // Out-of-range fractions clamp to the ends.
    Pos before = At(open, -0.5), after = At(open, 2);
    EXPECT_EQ(before.x, 0);
    EXPECT_EQ(before.y, 0);
    EXPECT_EQ(after.x, 100);
    EXPECT_EQ(after.y, 100);
}

TEST(PathShape, SpeedIsInterpolatedAlongTheLegAndEmptyPathsStandStill)
{
    CPath p;
    p.SetClosed(false);
    AddPoints(p, {{0, 0, 100}, {0, 40, 50}});
    // A quarter of the way is 10 pixels, and the speed is 100 + (50 - 100) * 0.25 = 87.5.
    Pos q = At(p, 0.25);
    EXPECT_FLOAT_EQ(q.y, 10.0f);
    EXPECT_FLOAT_EQ(q.speed, 87.5f);

    // Without points the sample is the origin at speed 100.
    CPath empty;
    Pos e = At(empty, 0.5);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.speed, 100);

    // A new path is closed by default. The total length is 0 here, so sampling must not divide by
    // it.
    CPath one;
    one.AddPoint(7, 8, 30);
    Pos o = At(one, 0.5); // closed: the point twice, length 0
    EXPECT_EQ(o.x, 7);
    EXPECT_EQ(o.speed, 30);
}

TEST(PathShape, TheDistanceAlongIsTheSinglePrecisionProductOfLengthAndFraction)
{
    // Fractions whose double product with the length rounds to another float
    // than the product of the two single-precision values.
    struct Case
    {
        float length;
        double t;
        float x;
    };
    const Case cases[] = {
        {100, 0.007, 0.700000048f},
        {300, 0.003, 0.900000036f},
        {10, 0.001, 0.0100000007f},
    };
    for (const Case& c : cases)
    {
        CPath p;
        p.SetClosed(false);
        AddPoints(p, {{0, 0, 100}, {c.length, 0, 100}});
        // Compared exactly, because the wrong rounding is only one float step away and
        // EXPECT_FLOAT_EQ would accept it.
        EXPECT_EQ(p.GetX(c.t), c.x) << c.length << " at " << c.t;
    }
}

TEST(PathShape, SmoothOpenPathSubdividesToThePrecision)
{
    CPath p;
    Corner(p, 1, false);
    // Legs of 50, 25, 12.5 and 6.25 pixels all exceed 4, so precision 4 fills
    // a full tree of 15 points between the two ends.
    ASSERT_EQ(p.computedCount, 17);
    EXPECT_EQ(p.computed[0].x, 0);
    EXPECT_EQ(p.computed[0].y, 0);
    EXPECT_EQ(p.computed[16].x, 100);
    EXPECT_EQ(p.computed[16].y, 100);
    // The middle of the tree is the curve's middle point (A + 2B + C) / 4.
    EXPECT_EQ(p.computed[8].x, 87.5f);
    // The curve at corner (100,0) runs between the middles of its two legs, (50,0) and (100,50).
    // So x is (50 + 200 + 100) / 4 = 87.5 and y is (0 + 0 + 50) / 4 = 12.5.
    EXPECT_EQ(p.computed[8].y, 12.5f);
    // Strictly growing distances mean that no two neighbouring points coincide.
    for (int32_t i = 1; i < p.computedCount; ++i) EXPECT_GT(p.computed[i].length, p.computed[i - 1].length);

    p.SetPrecision(0);
    EXPECT_EQ(p.computedCount, 2) << "precision 0: the two end points";
    // Only an open path adds its end points separately, so closing it leaves nothing and sampling
    // gives the empty-path answer.
    p.SetClosed(true);
    EXPECT_EQ(p.computedCount, 0) << "closed with precision 0: no point at all";
    EXPECT_EQ(At(p, 0.5).speed, 100);

    // Two points have no inner corner to round, so the smooth kind still gives one straight leg, a
    // 30-40-50 triangle's long side.
    CPath two;
    two.SetKind(1);
    two.SetClosed(false);
    AddPoints(two, {{0, 0, 100}, {30, 40, 100}});
    EXPECT_EQ(two.computedCount, 2);
    EXPECT_FLOAT_EQ(two.GetLength(), 50.0f);
}

TEST(PathShape, SmoothClosedSquareOfPrecisionOne)
{
    // Each corner adds the middle of its curve: (87.5,12.5), (87.5,87.5),
    // (12.5,87.5), (12.5,12.5), then the first again: a square of side 75.
    CPath p;
    p.SetKind(1);
    p.SetPrecision(1);
    AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}});
    ASSERT_EQ(p.computedCount, 5);
    // The polyline starts at the curve of the second control point, (100,0), not at the first
    // control point.
    EXPECT_EQ(p.computed[0].x, 87.5f);
    EXPECT_EQ(p.computed[0].y, 12.5f);
    EXPECT_EQ(p.computed[3].x, 12.5f);
    EXPECT_EQ(p.computed[3].y, 12.5f);
    EXPECT_EQ(p.computed[4].x, 87.5f);
    EXPECT_FLOAT_EQ(p.GetLength(), 300.0f);
    struct Case
    {
        double t;
        float x, y;
    } cases[] = {{0.5, 12.5f, 87.5f}, {0.125, 87.5f, 50.0f}, {0.25, 87.5f, 87.5f}, {0.875, 50.0f, 12.5f}};
    // With a length of 300, 0.125 is 37.5 along the first side, so y is 12.5 + 37.5 = 50. 0.875 is
    // 262.5, which is three sides of 75 and 37.5 more, so x is 12.5 + 37.5 = 50.
    for (const Case& c : cases)
    {
        Pos q = At(p, c.t);
        EXPECT_FLOAT_EQ(q.x, c.x) << c.t;
        EXPECT_FLOAT_EQ(q.y, c.y) << c.t;
    }
}

TEST(PathShape, PrecisionFromTheFileIsBoundedInWork)
{
    // A negative precision subdivides down to the 4-pixel legs: 31 points for a 50-pixel leg.
    CPath p;
    p.SetKind(1);
    p.SetClosed(false);
    AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
    // Written to the field directly because SetPrecision would clamp it, which also means Compute
    // has to be called by hand.
    p.precision = -1;
    p.Compute();
    // Legs of 6.25 still exceed 4, so a fifth level is added: 1 + 2 + 4 + 8 + 16 = 31 points, plus
    // the two ends.
    EXPECT_EQ(p.computedCount, 33);

    // A huge precision with enormous legs stops at the depth a script may set.
    CPath huge;
    huge.SetKind(1);
    huge.SetClosed(false);
    huge.SetPrecision(0);
    AddPoints(huge, {{0, 0, 100}, {1e30f, 0, 100}, {1e30f, 1e30f, 100}});
    huge.precision = 1000000;
    huge.Compute();
    // The limit applies to the work only and the stored value stays. Eight levels give 2^8 - 1 =
    // 255 points between the ends.
    EXPECT_EQ(huge.precision, 1000000);
    EXPECT_EQ(huge.computedCount, 2 + 255);
    EXPECT_GT(huge.GetLength(), 1e30f);
}

TEST(PathEditing, SettingsAndPointOperationsKeepThePolylineCurrent)
{
    CPath p;
    // The setter clamps to 0 through 8.
    p.SetPrecision(12);
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetPrecision(-3);
    EXPECT_EQ(p.GetPrecision(), 0);
    p.SetKind(2);
    EXPECT_EQ(p.GetKind(), 0);
    p.SetKind(-1);
    EXPECT_EQ(p.GetKind(), 0);
    p.SetKind(1);
    EXPECT_EQ(p.GetKind(), 1);
    p.SetKind(0);

    p.SetClosed(false);
    EXPECT_EQ(p.AddPoint(0, 0, 100), 0);
    EXPECT_EQ(p.AddPoint(10, 0, 100), 1);
    p.InsertPoint(2, 20, 0, 100); // at the count: appends
    p.InsertPoint(4, 99, 99, 99); // beyond it: nothing
    p.InsertPoint(-1, 99, 99, 99);
    ASSERT_EQ(p.GetNumber(), 3);
    EXPECT_EQ(p.GetPoint(2).x, 20);
    EXPECT_FLOAT_EQ(p.GetLength(), 20.0f);
    // An index outside the list yields (0,0) with speed 1, unlike sampling an empty path, which
    // gives speed 100.
    PathPoint none = p.GetPoint(3);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.speed, 1);

    p.ChangePoint(2, 10, 10, 50);
    // The last leg now goes up from (10,0) to (10,10) instead of on to (20,0), so it is still 10
    // long.
    EXPECT_FLOAT_EQ(p.GetLength(), 20.0f);
    // Index 3 equals the count, so this change and the delete after it do nothing.
    p.ChangePoint(3, 1, 1, 1);
    p.DeletePoint(3);
    p.DeletePoint(0);
    ASSERT_EQ(p.GetNumber(), 2);
    EXPECT_EQ(p.GetPoint(0).x, 10);
    EXPECT_FLOAT_EQ(p.GetLength(), 10.0f);

    // The points are now (0,0), (10,0), (10,10), and reversing puts (10,10) first.
    p.InsertPoint(0, 0, 0, 1);
    p.Reverse();
    EXPECT_EQ(p.GetPoint(0).y, 10);
    EXPECT_EQ(p.GetPoint(1).x, 10);
    EXPECT_EQ(p.GetPoint(1).y, 0);
    EXPECT_EQ(p.GetPoint(2).x, 0);

    // The source grows while it is being copied, so the number of points to copy must be fixed
    // beforehand or the loop would never catch up.
    p.Append(&p); // onto itself: the points twice
    ASSERT_EQ(p.GetNumber(), 6);
    EXPECT_EQ(p.GetPoint(3).y, 10);
    EXPECT_EQ(p.computedCount, 6);
    p.Append(nullptr);
    EXPECT_EQ(p.GetNumber(), 6);
}

TEST(PathEditing, WholePathChangesTurnAboutTheCentreOfTheBox)
{
    CPath p;
    p.SetClosed(false);
    AddPoints(p, {{0, 0, 100}, {100, 0, 100}, {100, 40, 100}});
    float cx, cy;
    p.GetCentre(&cx, &cy);
    // This is the middle of the bounding box, not the mean of the points, whose x would be about
    // 66.7.
    EXPECT_EQ(cx, 50);
    EXPECT_EQ(cy, 20);
    CPath none;
    none.GetCentre(&cx, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);

    // Mirror reflects x about 50 and Flip reflects y about 20, so (0,0) becomes (100,0) and then
    // (100,40).
    p.Mirror();
    EXPECT_EQ(p.GetPoint(0).x, 100);
    EXPECT_EQ(p.GetPoint(2).x, 0);
    p.Flip();
    EXPECT_EQ(p.GetPoint(0).y, 40);
    EXPECT_EQ(p.GetPoint(2).y, 0);
    p.Scale(0.5f, 2);
    // Offsets from the centre (50,20) are scaled: 50 + 50 * 0.5 = 75 and 20 + 20 * 2 = 60.
    EXPECT_EQ(p.GetPoint(0).x, 75);
    EXPECT_EQ(p.GetPoint(0).y, 60);
    p.Shift(-75, -60);
    EXPECT_EQ(p.GetPoint(0).x, 0);
    EXPECT_EQ(p.GetPoint(0).y, 0);

    // 90 degrees turns the offset (dx, dy) into (dy, -dx).
    CPath r;
    AddPoints(r, {{0, 0, 100}, {100, 0, 100}});
    r.Rotate(90);
    // Compared with a tolerance because sine and cosine of 90 degrees are not exact in floating
    // point.
    EXPECT_NEAR(r.GetPoint(0).x, 50, 1e-4);
    EXPECT_NEAR(r.GetPoint(0).y, 50, 1e-4);
    EXPECT_NEAR(r.GetPoint(1).x, 50, 1e-4);
    EXPECT_NEAR(r.GetPoint(1).y, -50, 1e-4);
    // The path is closed, so the leg of 100 counts out and back.
    EXPECT_FLOAT_EQ(r.GetLength(), 200.0f);
}

TEST(PathEditing, DrawingUsesAPieceForEveryFourPixels)
{
    // The count is the length divided by 4, with halves rounded to the even number: 10 gives 2.5
    // and so 2, 14 gives 3.5 and so 4, 18 gives 4.5 and so 4. The last case shows the upper limit
    // of 65536.
    struct Case
    {
        float length;
        int32_t pieces;
    } cases[] = {{10, 2}, {1, 0}, {14, 4}, {18, 4}, {100, 25}, {3e9f, 65536}};
    for (const Case& c : cases)
    {
        CPath p;
        p.SetClosed(false);
        AddPoints(p, {{0, 0, 100}, {c.length, 0, 100}});
        EXPECT_EQ(p.DrawPieces(), c.pieces) << c.length;
        p.Draw(5, 5, false); // nothing to see without a device, and nothing to break
    }
}

// ---- the table and the chunk ----
class PathTable : public ::testing::Test
{
protected:
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }

    // Returns false both when the chunk is not found and when the loader refuses it.
    bool LoadChunk(const std::vector<uint8_t>& bytes)
    {
        m_Bytes = bytes;
        ByteReader file(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        uint32_t off = 0, len = 0;
        if (!GameFileBuilder::FindChunk(m_Bytes, "PATH", &off, &len)) return false;
        return Path_Load(file, off, len);
    }
    std::vector<uint8_t> m_Bytes;
};

PathDesc Square()
{
    PathDesc d;
    d.name = "path_square";
    d.kind = 0;
    d.closed = 1;
    d.precision = 4;
    d.points = {{0, 0, 100}, {100, 0, 100}, {100, 100, 50}, {0, 100, 100}};
    return d;
}

TEST_F(PathTable, ChunkEntriesBecomePathsWithTheirNames)
{
    PathDesc curve;
    curve.name = "path_curve";
    curve.kind = 7; // taken as it is: any kind but 1 is straight
    curve.closed = 0;
    curve.precision = 12;
    curve.points = {{0, 0, 100}, {10, 0, 100}};
    GameFileBuilder b;
    // The empty entry keeps its place in the table, so the curve gets index 2 rather than 1.
    b.Paths({Square(), std::nullopt, curve});
    ASSERT_TRUE(LoadChunk(b.Build()));
    ASSERT_EQ(Path_Count(), 3);
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_Name(1), "<undefined>");
    EXPECT_EQ(Path_Data(1), nullptr);
    EXPECT_EQ(Path_Data(3), nullptr);
    EXPECT_STREQ(Path_Name(2), "path_curve");
    EXPECT_EQ(Path_Find("path_curve"), 2);
    // Names are matched with case.
    EXPECT_EQ(Path_Find("PATH_CURVE"), -1);
    CPath* sq = Path_Data(0);
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->GetNumber(), 4);
    EXPECT_EQ(sq->GetPoint(2).speed, 50);
    EXPECT_FLOAT_EQ(sq->GetLength(), 400.0f);
    CPath* c = Path_Data(2);
    EXPECT_EQ(c->GetKind(), 7);
    // Loading keeps 12 although SetPrecision would have reduced it to 8.
    EXPECT_EQ(c->GetPrecision(), 12);
    EXPECT_FALSE(c->GetClosed());
    EXPECT_FLOAT_EQ(c->GetLength(), 10.0f);
}

TEST_F(PathTable, DamagedEntriesAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(ChunkWriter&)> entry;
    } cases[] = {
        {"point count past the file",
         [](ChunkWriter& w)
         {
             PathDesc d = Square();
             size_t at = w.Size();
             vl_test::WritePathEntry(w, d);
             // Offset 16 is the point count, after the name, kind, closed and precision fields.
             // The entry claims five points but holds four.
             w.PatchU32(at + 16, 5);
         }},
        {"negative point count",
         [](ChunkWriter& w)
         {
             size_t at = w.Size();
             vl_test::WritePathEntry(w, Square());
             // As a signed 32-bit number this is -1.
             w.PatchU32(at + 16, 0xFFFFFFFFu);
         }},
        {"huge point count",
         [](ChunkWriter& w)
         {
             size_t at = w.Size();
             vl_test::WritePathEntry(w, Square());
             // At three 4-byte values per point this needs more than 2^32 bytes, so a size
             // computed in 32 bits would wrap to a smaller one.
             w.PatchU32(at + 16, 0x20000000u);
         }},
        {"name outside the file", [](ChunkWriter& w) { w.U32(0x7FFFFFF0u).I32(0).I32(1).I32(4).I32(0); }},
        {"entry cut short", [](ChunkWriter& w) { w.U32(0).I32(0).I32(1); }},
    };
    for (const Case& k : cases)
    {
        GameFileBuilder b;
        b.Chunk("PATH",
                [&](ChunkWriter& w) {
                    // An intact entry comes before the damaged one, so a refusal also has to drop
                    // a path that was already read.
                    w.Table({[](ChunkWriter& e) { vl_test::WritePathEntry(e, Square()); }, k.entry});
                });
        // The string chunk goes after the paths; the file must end at the damaged entry for the first case.
        b.WriteStringChunk(std::string(k.what) != "point count past the file" &&
                           std::string(k.what) != "entry cut short");
        EXPECT_FALSE(LoadChunk(b.Build())) << k.what;
        EXPECT_EQ(Path_Count(), 0) << k.what;
    }
}

TEST_F(PathTable, EveryTruncatedFileIsReadInBoundsOrRefused)
{
    GameFileBuilder b;
    b.Paths({Square(), std::nullopt, Square()});
    std::vector<uint8_t> bytes = b.Build();
    uint32_t off = 0, len = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(bytes, "PATH", &off, &len));
    // The cuts start with nothing of the chunk left and go on past its end, where only later data
    // is missing.
    for (uint32_t cut = off; cut < bytes.size(); ++cut)
    {
        // A separate buffer of exactly this size lets a memory checker notice a read past the cut.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        bool ok = Path_Load(ByteReader(part.data(), cut), off, cut - off < len ? cut - off : len);
        // Loading may succeed or fail, but a success has to deliver all three slots.
        EXPECT_FALSE(ok && Path_Count() != 3) << cut;
    }
}

TEST_F(PathTable, ADamagedChunkFailsTheGameFileLoad)
{
    GameFileBuilder b;
    b.Header({});
    b.Chunk("PATH", [](ChunkWriter& w) { w.U32(3).U32(0); }); // the table runs past the chunk
    // The capture has to exist before the load to collect the message.
    ConsoleCapture c;
    std::vector<uint8_t> bytes = b.Build();
    EXPECT_FALSE(ProcessChunks(ByteReader(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    EXPECT_TRUE(c.Has("Bad game file: the PATH chunk is damaged\n")) << c.Text();
    Game_Reset();
}

TEST_F(PathTable, ScriptsAddCopyAssignAndDeletePaths)
{
    GameFileBuilder b;
    b.Paths({Square(), std::nullopt});
    ASSERT_TRUE(LoadChunk(b.Build()));
    // A new path goes to the end of the table even though slot 1 is empty, and its name is built
    // from its index.
    int32_t added = Path_Add();
    EXPECT_EQ(added, 2);
    EXPECT_STREQ(Path_Name(2), "__newpath2");
    EXPECT_EQ(Path_Data(2)->GetNumber(), 0);

    int32_t copy = Path_Duplicate(0);
    ASSERT_EQ(copy, 3);
    // The copy takes the points but gets a generated name of its own.
    EXPECT_STREQ(Path_Name(3), "__newpath3");
    EXPECT_EQ(Path_Data(3)->GetNumber(), 4);
    EXPECT_FLOAT_EQ(Path_Data(3)->GetLength(), 400.0f);
    // An empty slot and an index past the end both count as no source.
    EXPECT_EQ(Path_Duplicate(1), -1);
    EXPECT_EQ(Path_Duplicate(99), -1);

    // An empty destination slot gets a new path.
    EXPECT_TRUE(Path_Assign(1, 0));
    EXPECT_TRUE(Path_Exists(1));
    EXPECT_EQ(Path_Data(1)->GetNumber(), 4);
    // The table has four slots, so 4 is out of range both as destination and as source.
    EXPECT_FALSE(Path_Assign(4, 0));
    EXPECT_FALSE(Path_Assign(0, 4));
    {
        ConsoleCapture c;
        // Cleared first so that the flag checked below can only come from this assignment.
        Code_Error_Reset();
        EXPECT_FALSE(Path_Assign(3, 3));
        EXPECT_TRUE(c.Has("ERROR: Can not assign a path to itself!\n")) << c.Text();
        EXPECT_EQ(Code_Error_Occurred, 1);
        EXPECT_EQ(Code_Error_FatalFlag, 0);
        // The refusal must come before the destination is touched, since emptying it would also
        // empty the source.
        EXPECT_EQ(Path_Data(3)->GetNumber(), 4);
        Code_Error_Reset();
    }

    // Deleting empties the slot without closing the gap, so the other indices stay valid and the
    // count remains 4. A second delete finds nothing and returns false.
    EXPECT_TRUE(Path_Delete(0));
    EXPECT_FALSE(Path_Delete(0));
    EXPECT_EQ(Path_Find("path_square"), -1);
    EXPECT_STREQ(Path_Name(0), "<undefined>");
    EXPECT_EQ(Path_Count(), 4);
}
} // namespace
