/*
 * Tests path finding on cell grids, and straight and obstacle-avoiding steps of instances in a
 * small room. The grid tests create a grid by id, mark cells as forbidden, search, and compare the
 * resulting path as text through Points. Planner tests that need instances first call Start, which
 * gives them ids from 100001 on in the order they are placed. The step functions move the instance
 * for good, while the path functions try the steps out and put it back. Grids and game state
 * outlive a single call, so both fixtures reset them around a test.
 */
#include "Files/Path/Path_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Run/Run_Query.h"
#include "Files/Run/Run_World.h"
#include "Files/Trundor/Trundor.h"
#include "support/BlockRoom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using vl_test::BLOCK_MOVER;
using vl_test::BLOCK_WALL;

// The path's control points as "(x, y)" pairs, to two decimals where they have them.
std::string Points(const CPath& p)
{
    // The %g format drops trailing zeros, so whole coordinates come out as "(48, 16)" and the
    // expected strings can be written without decimals.
    std::string s;
    for (int32_t i = 0; i < p.count; ++i)
    {
        char b[64];
        std::snprintf(b, sizeof b, "%s(%g, %g)", i ? " " : "", p.points[i].x, p.points[i].y);
        s += b;
    }
    return s;
}

class MotionGrid : public ::testing::Test
{
protected:
    // The reset empties the grid table, so the first grid a test creates gets id 0, as the slot
    // test below expects.
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }
};

TEST_F(MotionGrid, PathsRunFromTheStartThroughCellCentresToTheGoal)
{
    // With 32-pixel cells the centre of column h is h * 32 + 16. In the open row the goal 300 lies
    // in column 300 / 32 = 9, so the path visits the centres 48 to 272 of columns 1 to 8. The
    // first and last cells contribute the exact start and goal instead of their centres. The row
    // with its goal at 320 fails because 320 / 32 = 10 is one past the last column, 9.
    struct Case
    {
        const char* what;
        int32_t columns, rows, cell;
        std::vector<std::pair<int32_t, int32_t>> forbidden;
        int32_t xs, ys, xg, yg;
        bool diagonal;
        bool found;
        const char* path;
    } cases[] = {
        {"open row",
         10,
         10,
         32,
         {},
         5,
         5,
         300,
         5,
         false,
         true,
         "(5, 5) (48, 16) (80, 16) (112, 16) (144, 16) (176, 16) (208, 16) (240, 16) (272, 16) (300, 5)"},
        {"same cell", 10, 10, 32, {}, 5, 5, 20, 25, false, true, "(5, 5) (20, 25)"},
        {"diagonal neighbour, both sides free", 10, 10, 32, {}, 5, 5, 40, 40, true, true, "(5, 5) (40, 40)"},
        {"diagonal neighbour, no diagonals",
         10,
         10,
         32,
         {},
         5,
         5,
         40,
         40,
         false,
         true,
         "(5, 5) (16, 48) (40, 40)"},
        {"corner not cut: right side forbidden",
         10,
         10,
         32,
         {{1, 0}},
         5,
         5,
         40,
         40,
         true,
         true,
         "(5, 5) (16, 48) (40, 40)"},
        {"corner not cut: lower side forbidden",
         10,
         10,
         32,
         {{0, 1}},
         5,
         5,
         40,
         40,
         true,
         true,
         "(5, 5) (48, 16) (40, 40)"},
        {"round a forbidden centre",
         3,
         3,
         10,
         {{1, 1}},
         5,
         5,
         25,
         25,
         false,
         true,
         "(5, 5) (5, 15) (5, 25) (15, 25) (25, 25)"},
        {"round a forbidden centre, diagonals",
         3,
         3,
         10,
         {{1, 1}},
         5,
         5,
         25,
         25,
         true,
         true,
         "(5, 5) (5, 15) (5, 25) (15, 25) (25, 25)"},
        {"start forbidden", 10, 10, 32, {{0, 0}}, 5, 5, 300, 5, false, false, "(1, 1)"},
        {"goal forbidden", 10, 10, 32, {{9, 0}}, 5, 5, 300, 5, false, false, "(1, 1)"},
        {"goal one pixel right of the grid", 10, 10, 32, {}, 5, 5, 320, 5, false, false, "(1, 1)"},
        {"start left of the grid", 10, 10, 32, {}, -1, 5, 300, 5, false, false, "(1, 1)"},
        {"walled off", 3, 3, 10, {{1, 0}, {1, 1}, {1, 2}}, 5, 5, 25, 5, true, false, "(1, 1)"},
    };
    // The diagonal rows fix two choices of the search. With both ways round open and no diagonals
    // it goes down before it goes right, hence (16, 48) and not (48, 16). A diagonal move needs
    // both cells beside it free, so round the forbidden centre even the diagonal search keeps to
    // straight moves.
    for (const Case& k : cases)
    {
        int32_t id = Motion_GridCreate(0, 0, k.columns, k.rows, k.cell, k.cell);
        for (auto [h, v] : k.forbidden) Motion_GridAddCell(id, h, v);
        CPath path;
        path.AddPoint(1, 1, 100); // what a failed search must leave
        // The search runs before the path is read: a success replaces the old point (1, 1), a
        // failure must leave it alone.
        EXPECT_EQ(Motion_GridPath(id, &path, k.xs, k.ys, k.xg, k.yg, k.diagonal), k.found) << k.what;
        EXPECT_EQ(Points(path), k.path) << k.what;
        if (k.found)
        {
            // The flags are checked only on success, where the search has written the path: it
            // must be open and of kind 0.
            EXPECT_FALSE(path.GetClosed()) << k.what;
            EXPECT_EQ(path.GetKind(), 0) << k.what;
        }
        // The marks are gone afterwards; forbidden cells stay forbidden.
        CGrid* g = Motion_Grid(id);
        for (int32_t h = 0; h < g->columns; ++h)
            for (int32_t v = 0; v < g->rows; ++v)
            {
                // A cell reads -1 when forbidden and 0 when free. Any other value would be a
                // distance mark left by the search, which would mislead the next search on the
                // same grid.
                bool wall = false;
                for (auto [fh, fv] : k.forbidden) wall = wall || (fh == h && fv == v);
                EXPECT_EQ(g->Cell(h, v), wall ? -1 : 0) << k.what << " cell " << h << "," << v;
            }
        Motion_GridDestroy(id);
    }
}

TEST_F(MotionGrid, RectanglesCoverTheCellsOfTheirCornersClampedToTheGrid)
{
    // The grid starts at (100, 100) and spans 4 x 32 by 3 x 32 pixels, so it covers x from 100 to
    // 227 and y from 100 to 195.
    int32_t id = Motion_GridCreate(100, 100, 4, 3, 32, 32);
    CGrid* g = Motion_Grid(id);
    // Draws one row as text, '#' for a cell that is not 0, so that a whole grid fits in one
    // comparison.
    auto row = [&](int32_t v)
    {
        std::string s;
        for (int32_t h = 0; h < g->columns; ++h) s += g->Cell(h, v) ? '#' : '.';
        return s;
    };
    // 5 pixels left of the grid is still column 0: the division truncates toward zero.
    Motion_GridAddRectangle(id, 95, 95, 95, 95);
    EXPECT_EQ(row(0) + "|" + row(1) + "|" + row(2), "#...|....|....");
    // Corners in either order, reaching far outside.
    Motion_GridAddRectangle(id, 2000000000, 170, 165, -2000000000);
    // The left edge gives column (165 - 100) / 32 = 2 and the right one is clamped to 3. The top
    // is clamped to row 0 and the bottom gives (170 - 100) / 32 = 2.
    EXPECT_EQ(row(0) + "|" + row(1) + "|" + row(2), "#.##|..##|..##");
    Motion_GridClearRectangle(id, 130, 130, 140, 140);
    // 130 falls in column and row 30 / 32 = 0, and 140 in 40 / 32 = 1, so four cells are cleared,
    // of which only the corner one was set.
    EXPECT_EQ(row(0) + "|" + row(1) + "|" + row(2), "..##|..##|..##");
    Motion_GridClearRectangle(id, 170, 140, 180, 200);
    // Both x values fall in column 2. The y values give rows 40 / 32 = 1 and 100 / 32 = 3, clamped
    // to 2.
    EXPECT_EQ(row(0) + "|" + row(1) + "|" + row(2), "..##|...#|...#");
    Motion_GridClearCell(id, 0, 0);
    Motion_GridAddCell(id, 0, 2);
    Motion_GridAddCell(id, 4, 0); // outside: nothing
    Motion_GridClearCell(id, -1, 0);
    EXPECT_EQ(row(0) + "|" + row(1) + "|" + row(2), "..##|...#|#..#");
    Motion_GridClearAll(id);
    EXPECT_EQ(row(0) + "|" + row(1) + "|" + row(2), "....|....|....");
}

TEST_F(MotionGrid, TheTableReusesSlotsAndIgnoresIdsOfNoGrid)
{
    int32_t a = Motion_GridCreate(0, 0, 2, 2, 8, 8), b = Motion_GridCreate(0, 0, 2, 2, 8, 8);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    Motion_GridDestroy(a);
    EXPECT_EQ(Motion_Grid(a), nullptr);
    CPath path;
    EXPECT_FALSE(Motion_GridPath(a, &path, 1, 1, 9, 9, false));
    // The ids cover a freed slot, a negative id, one past the grids in use and the lowest integer.
    // Each call has to return without touching a grid, even when the instance is null.
    for (int32_t id : {a, -1, 7, INT32_MIN})
    {
        Motion_GridAddCell(id, 0, 0);
        Motion_GridAddRectangle(id, 0, 0, 9, 9);
        Motion_GridClearAll(id);
        Motion_GridAddInstances(id, nullptr, true);
        Motion_GridDraw(id);
        Motion_GridDestroy(id);
    }
    // The new grid takes the freed slot 0 while grid 1 is still alive, so an id kept after a
    // destroy may later name another grid.
    EXPECT_EQ(Motion_GridCreate(0, 0, 3, 3, 8, 8), 0);
    // Grid 1 does exist here, so it is the null path that makes the search fail.
    EXPECT_FALSE(Motion_GridPath(1, nullptr, 1, 1, 9, 9, false));
    // A grid too large to hold is refused; a negative size holds no cell.
    EXPECT_EQ(Motion_GridCreate(0, 0, 100000, 100000, 1, 1), -1);
    int32_t empty = Motion_GridCreate(0, 0, -5, 3, 8, 8);
    // A grid without cells is still a grid with a valid id, so later calls get past the id check
    // and must cope with a cell count of 0.
    ASSERT_NE(Motion_Grid(empty), nullptr);
    EXPECT_EQ(Motion_Grid(empty)->cellCount, 0);
    Motion_GridAddRectangle(empty, 0, 0, 100, 100);
    EXPECT_FALSE(Motion_GridPath(empty, &path, 1, 1, 2, 2, false));
    Motion_GridFreeAll();
    EXPECT_EQ(Motion_Grid(0), nullptr);
}

TEST_F(MotionGrid, ACellSizeOfZeroCoversNoPixelAndNeverDivides)
{
    // A zero width, a zero height and both together are tried, since columns and rows are found by
    // separate divisions.
    for (auto [w, h] : {std::pair{0, 16}, std::pair{16, 0}, std::pair{0, 0}})
    {
        int32_t id = Motion_GridCreate(0, 0, 4, 4, w, h);
        Motion_GridAddRectangle(id, 0, 0, 40, 40);
        Motion_GridClearRectangle(id, 0, 0, 40, 40);
        CGrid* g = Motion_Grid(id);
        // The grid does have its 4 x 4 cells; they stay 0 because no pixel of the rectangle
        // belongs to one.
        for (int32_t i = 0; i < g->cellCount; ++i) EXPECT_EQ(g->cells[i], 0);
        CPath path;
        // Start and goal are the same point, which would succeed at once on a usable grid, but no
        // cell contains it.
        EXPECT_FALSE(Motion_GridPath(id, &path, 0, 0, 0, 0, true));
        Motion_GridDestroy(id);
    }
}

// Planning in a room of 640 x 480 with 10 x 10 blocks.
class MotionPlanner : public ::testing::Test
{
protected:
    // Resets first, because this fixture has no SetUp of its own, then fills the room with the
    // placed blocks. The test of directions needs no room and does not call it.
    void Start(const std::vector<vl_test::BlockAt>& placed)
    {
        Game_Reset();
        ASSERT_TRUE(vl_test::BlockRoom_Start(placed, &m_Bytes));
    }
    void TearDown() override
    {
        // The game is ended before the reset, while m_Bytes still holds the file it was started
        // from.
        EndGame();
        Game_Reset();
    }
    static CInstance* I(int32_t id) { return Instance_Find(id); }
    std::vector<uint8_t> m_Bytes;
};

TEST_F(MotionPlanner, GridCellsUnderAnInstancesBoxBecomeForbidden)
{
    Start({{BLOCK_WALL, 35, 35}});
    int32_t id = Motion_GridCreate(0, 0, 8, 8, 8, 8);
    Motion_GridAddInstances(id, I(100001), false); // box 35..44: columns and rows 4 and 5
    CGrid* g = Motion_Grid(id);
    int32_t n = 0;
    for (int32_t h = 0; h < 8; ++h)
        for (int32_t v = 0; v < 8; ++v)
            if (g->Cell(h, v))
            {
                ++n;
                EXPECT_TRUE(h >= 4 && h <= 5 && v >= 4 && v <= 5) << h << "," << v;
            }
    EXPECT_EQ(n, 4);
    // Precisely: a cell is forbidden only where the mask touches it.
    Motion_GridClearAll(id);
    I(100001)->SetPosition(36, 36); // box 36..45 stays within the same four cells
    Motion_GridAddInstances(id, I(100001), true);
    // Each forbidden cell reads -1, so the sum is -4 only if all four are marked again after the
    // clearing.
    EXPECT_EQ(g->Cell(4, 4) + g->Cell(5, 5) + g->Cell(4, 5) + g->Cell(5, 4), -4);
    EXPECT_EQ(g->Cell(3, 3), 0);
}

TEST_F(MotionPlanner, PointDirectionCountsDegreesUpFromTheRight)
{
    // The y axis points down the screen, so a target at (10, 10) lies below right at 315 degrees
    // and one at (0, -10) straight up at 90. Two equal points give 0.
    struct Case
    {
        float x2, y2, degrees;
    } cases[] = {{10, 10, 315}, {0, 10, 270}, {-10, 0, 180}, {0, -10, 90},
                 {10, 0, 0},    {0, 0, 0},    {10, -10, 45}};
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(Motion_PointDirection(0, 0, k.x2, k.y2), k.degrees) << k.x2 << "," << k.y2;
}

TEST_F(MotionPlanner, LinearStepsMoveUntilAnObstacleAndAnswerWhetherTheGoalIsWithinReach)
{
    Start({{BLOCK_MOVER, 0, 100}, {BLOCK_WALL, 40, 100}});
    CInstance* m = I(100001);
    EXPECT_FALSE(Motion_LinearStep(m, 100, 100, 10, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->x, 10);
    EXPECT_FLOAT_EQ(m->direction, 0);
    // Up and to the left: 3-4-5.
    m->SetPosition(30, 200);
    // The offset to the goal is (-30, 40), 50 pixels long, so a step of 5 moves by (-3, 4). As y
    // grows downward, the direction is 180 + 53.13 degrees.
    EXPECT_FALSE(Motion_LinearStep(m, 0, 240, 5, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->x, 27);
    EXPECT_FLOAT_EQ(m->y, 204);
    EXPECT_NEAR(m->direction, 233.13, 0.01);
    // A goal within one step counts as reached even when the instance cannot stand there.
    m->SetPosition(27, 100);
    // At x = 35 the mover would cover 35 to 44 and overlap the wall from 40 on. The answer is
    // still true, so it must not be read as "has arrived".
    EXPECT_TRUE(Motion_LinearStep(m, 35, 100, 8, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->x, 27);
    // Standing on the goal: reached, nothing changes.
    m->SetDirection(90);
    EXPECT_TRUE(Motion_LinearStep(m, 27, 100, 4, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->direction, 90);
    // The wall is not solid for an object form: only the object's instances block.
    I(100002)->solid = false;
    // The step from 27 to 37 puts the mover over the wall, which the solid test no longer sees.
    EXPECT_FALSE(Motion_LinearStep(m, 100, 100, 10, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->x, 37);
    // With the last argument true the fourth is an object to avoid, solid or not, and the step to
    // 47 would still overlap the wall.
    EXPECT_FALSE(Motion_LinearStep(m, 100, 100, 10, BLOCK_WALL, true));
    EXPECT_FLOAT_EQ(m->x, 37);
}

TEST_F(MotionPlanner, LinearPathsEndWhereTheInstanceStoppedAndPutItBack)
{
    Start({{BLOCK_MOVER, 0, 100}, {BLOCK_WALL, 40, 100}});
    CInstance* m = I(100001);
    m->SetDirection(45);
    CPath path;
    EXPECT_FALSE(Motion_LinearPath(m, &path, 100, 100, 10, RUN_ALL_INSTANCES, false));
    // At x = 30 the mover covers 30 to 39 and just clears the wall. The next step would overlap
    // it, so the path ends there.
    EXPECT_EQ(Points(path), "(0, 100) (10, 100) (20, 100) (30, 100)");
    EXPECT_FLOAT_EQ(m->x, 0);
    EXPECT_FLOAT_EQ(m->direction, 45);
    EXPECT_TRUE(Motion_LinearPath(m, &path, 0, 125, 10, RUN_ALL_INSTANCES, false));
    // The earlier points are gone, and the last step is cut from 10 to the 5 pixels that remain.
    EXPECT_EQ(Points(path), "(0, 100) (0, 110) (0, 120) (0, 125)");
    EXPECT_FLOAT_EQ(m->y, 100);
    // A step of 0 would never get nearer to the goal, so it is refused before the search.
    EXPECT_FALSE(Motion_LinearPath(m, &path, 0, 125, 0, RUN_ALL_INSTANCES, false));
    EXPECT_FALSE(Motion_LinearPath(m, nullptr, 0, 125, 10, RUN_ALL_INSTANCES, false));
    // A tiny step over a long way gives up instead of stalling the game.
    EXPECT_FALSE(Motion_LinearPath(m, &path, 0, 1e9f, 0.01f, RUN_ALL_INSTANCES, false));
    // The start point counts too, so the limit is on the points of the path. The goal would take
    // about 1e11 steps.
    EXPECT_EQ(path.count, kMotionMaxPathSteps);
    EXPECT_FLOAT_EQ(m->y, 100);
}

TEST_F(MotionPlanner, PotentialStepsTurnAwayFromWhatLiesAhead)
{
    // Values below 1 are raised to 1; a rotation step of 0 would keep trying the same direction.
    Motion_PotentialSettings(0, 0.5f, -2, false);
    MotionSettings s = Motion_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 1);
    EXPECT_EQ(s.rotationStep, 1);
    EXPECT_EQ(s.ahead, 1);
    EXPECT_FALSE(s.onSpot);
    // The turns below are worked out from these values: tries 10 degrees apart, at most 30 from
    // the current direction, looking 3 steps ahead.
    Motion_PotentialSettings(30, 10, 3, true);

    Start({{BLOCK_MOVER, 0, 100}, {BLOCK_WALL, 35, 100}});
    CInstance* m = I(100001);
    // Straight on, the look-ahead point (30 pixels) meets the wall; 10 degrees
    // either way still does; 20 degrees to the right (clockwise) is the first free try.
    EXPECT_FALSE(Motion_PotentialStep(m, 200, 100, 10, RUN_ALL_INSTANCES, false));
    // At 20 degrees the look-ahead point is 30 x sin 20 = 10.26 pixels lower, just past the wall's
    // ten rows; at 10 degrees it is only 5.2 lower. The move itself is one step of 10, giving x =
    // 9.397 and y = 103.42.
    EXPECT_FLOAT_EQ(m->direction, 340);
    EXPECT_NEAR(m->x, 9.3969, 1e-3);
    EXPECT_NEAR(m->y, 103.4202, 1e-3);
    // In the open it heads straight for the goal.
    m->SetPosition(300, 300);
    m->SetDirection(0);
    EXPECT_FALSE(Motion_PotentialStep(m, 400, 300, 10, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->x, 310);
    EXPECT_FLOAT_EQ(m->direction, 0);
    // Facing away, no direction within the maximum turn points at the goal:
    // it still moves, turning by at most 30 degrees, the clockwise try first.
    m->SetDirection(180);
    EXPECT_FALSE(Motion_PotentialStep(m, 400, 300, 10, RUN_ALL_INSTANCES, false));
    // 210 and 150 are equally far from both 180 and the goal's direction 0. The result 210 shows
    // which side is tried first.
    EXPECT_FLOAT_EQ(m->direction, 210);
    // Within one step of the goal: it moves there.
    m->SetPosition(395, 300);
    // Only 5 pixels remain, so it lands on 400 exactly instead of passing it with a full step of
    // 10.
    EXPECT_TRUE(Motion_PotentialStep(m, 400, 300, 10, RUN_ALL_INSTANCES, false));
    EXPECT_FLOAT_EQ(m->x, 400);
}

TEST_F(MotionPlanner, PotentialPathsReachTheGoalOrGiveUpWhenBoxedIn)
{
    // A mover at (100, 100) boxed in by walls on all eight sides.
    Start({{BLOCK_MOVER, 100, 100},
           {BLOCK_WALL, 90, 90},
           {BLOCK_WALL, 100, 90},
           {BLOCK_WALL, 110, 90},
           {BLOCK_WALL, 90, 100},
           {BLOCK_WALL, 110, 100},
           {BLOCK_WALL, 90, 110},
           {BLOCK_WALL, 100, 110},
           {BLOCK_WALL, 110, 110},
           {BLOCK_MOVER, 300, 300}});
    CInstance* boxed = I(100001);
    CPath path;
    EXPECT_FALSE(Motion_PotentialPath(boxed, &path, 400, 100, 4, 2, RUN_ALL_INSTANCES, false));
    // Each step without progress may add one point to the start point, so the stuck limit also
    // bounds the length of the path.
    EXPECT_LE(path.count, kMotionMaxStuckSteps + 1);
    EXPECT_FLOAT_EQ(boxed->x, 100);
    EXPECT_FLOAT_EQ(boxed->direction, 0);
    // Turning on the spot while boxed in.
    EXPECT_FALSE(Motion_PotentialStep(boxed, 400, 100, 4, RUN_ALL_INSTANCES, false));
    // With no free direction it turns by the full 30 degrees without moving, which lets the next
    // step try other directions.
    EXPECT_FLOAT_EQ(boxed->direction, 30);

    // Ids follow the order of placing, so the tenth entry, the second mover, is 100010.
    CInstance* free = I(100010);
    EXPECT_TRUE(Motion_PotentialPath(free, &path, 330, 300, 10, 2, RUN_ALL_INSTANCES, false));
    EXPECT_EQ(Points(path), "(300, 300) (310, 300) (320, 300) (330, 300)");
    EXPECT_FLOAT_EQ(free->x, 300);
    // The factor bounds the length: a goal behind the boxed mover's walls is given up.
    EXPECT_FALSE(Motion_PotentialPath(free, &path, 95, 95, 10, 1, RUN_ALL_INSTANCES, false));
    EXPECT_GT(path.GetLength(), 0);
    // On open ground the way is 30 pixels, and a factor of 0.5 allows 15, so even the straight
    // path is too long.
    EXPECT_FALSE(Motion_PotentialPath(free, &path, 330, 300, 10, 0.5f, RUN_ALL_INSTANCES, false));
    EXPECT_FALSE(Motion_PotentialPath(free, &path, 330, 300, 0, 2, RUN_ALL_INSTANCES, false));
}
} // namespace
