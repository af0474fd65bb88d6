/*
 * Exercises CDS_Grid, a resizable two-dimensional array whose cells each hold a real or a string,
 * from construction through region and disk operations, searches, copies, resizing and shuffling
 * to the hex text form. The tests build small grids, change them through the Apply calls and read
 * them back with Get, the aggregates or Write. Marks and Real turn cells into short strings that
 * can be compared and printed, and Number fills cells with values that tell their position. No
 * grid is shared between tests, but the shuffle test uses the global random generator and seeds it
 * itself.
 */
#include "DSValues.h"

#include "Files/Base/Base_Random.h"
#include "Files/Support/Support_DS_Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ds_test::Show;
using ds_test::Take;
using ds_test::Val;

// The grid row by row, "." for real 0, "#" for anything else.
std::string Marks(CDS_Grid& g)
{
    std::string out;
    for (int32_t y = 0; y < g.Height(); ++y)
    {
        for (int32_t x = 0; x < g.Width(); ++x)
        {
            const ScriptValue* c = g.Get(x, y);
            // The kind is tested first, so a string cell is marked "#" whatever its real field
            // holds. A cell set to real 0 looks the same as an untouched one, so tests that use
            // these marks fill with a nonzero value.
            out += (c->kind == VALUE_REAL && c->real == 0) ? '.' : '#';
        }
        out += '/';
    }
    return out;
}

// Each cell holds 10 * x + y.
void Number(CDS_Grid& g)
{
    // The value names its cell as long as the height is at most 10: 23 is column 2, row 3. The
    // largest grid numbered here is 10 x 10, ending with 99 at (9, 9).
    for (int32_t x = 0; x < g.Width(); ++x)
        for (int32_t y = 0; y < g.Height(); ++y) g.Apply(DS_OP_SET, x, y, Val(double(10 * x + y)));
}

// Works for cells of either kind and puts "r:" or "s:" in front, so a comparison checks the kind
// along with the value.
std::string Real(CDS_Grid& g, int32_t x, int32_t y)
{
    return Show(g.Get(x, y));
}

TEST(DSGrid, SizesBelowZeroCountAsZero)
{
    // Here w and h are the sizes asked for, width and height the sizes the grid must report. Each
    // side is cut to 0 on its own, so -1 x 5 still has height 5. INT_MIN has no positive
    // counterpart in 32 bits, which would break a clamp that negates.
    struct
    {
        int32_t w, h, width, height;
    } cases[] = {{3, 2, 3, 2},   {-1, 5, 0, 5},      {4, -3, 4, 0},
                 {-2, -2, 0, 0}, {INT_MIN, 1, 0, 1}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        CDS_Grid g(c.w, c.h);
        EXPECT_EQ(g.Width(), c.width) << c.w << "x" << c.h;
        EXPECT_EQ(g.Height(), c.height) << c.w << "x" << c.h;
        EXPECT_EQ(g.Get(0, 0) != nullptr, c.width > 0 && c.height > 0);
        g.ApplyRegion(DS_OP_SET, -5, -5, 5, 5, Val(1.0)); // does nothing on an empty grid
        EXPECT_TRUE(g.Resize(2, 2));
        // The 3 x 2 grid was filled with 1 and keeps those cells when narrowed to 2 x 2. The grids
        // without cells gain four new ones, which must start as real 0.
        EXPECT_EQ(Marks(g), c.width && c.height ? "##/##/" : "../../");
        EXPECT_TRUE(g.Resize(-7, 3));
        EXPECT_EQ(g.Width(), 0);
        EXPECT_EQ(g.Height(), 3);
    }
}

TEST(DSGrid, ApplyValueRules)
{
    const std::string longA(900, 'a'), longB(900, 'b');
    // When both kinds match, add sums reals or joins texts. When they differ, add acts like set
    // and the cell takes the new value, kind included. Multiply changes the cell only if both are
    // real, and an unknown operation leaves it alone. The two 900-byte texts must join to the full
    // 1800 bytes.
    struct
    {
        const char* what;
        int32_t op;
        Val cell, value;
        std::string expect;
    } cases[] = {
        {"set string", DS_OP_SET, 1.0, "a", "s:a"},
        {"set real over string", DS_OP_SET, "a", 3.0, "r:3"},
        {"add reals", DS_OP_ADD, 1.5, 2.0, "r:3.5"},
        {"add strings", DS_OP_ADD, "a", "b", "s:ab"},
        {"add real to string", DS_OP_ADD, "a", 2.0, "r:2"},
        {"add string to real", DS_OP_ADD, 2.0, "a", "s:a"},
        {"add to no text", DS_OP_ADD, Val::NoText(), "b", "s:b"},
        {"add beyond 1023 bytes", DS_OP_ADD, longA.c_str(), longB.c_str(), "s:" + longA + longB},
        {"multiply reals", DS_OP_MULTIPLY, 3.0, 2.0, "r:6"},
        {"multiply string", DS_OP_MULTIPLY, "a", 2.0, "s:a"},
        {"multiply by string", DS_OP_MULTIPLY, 2.0, "a", "r:2"},
        {"unknown op", 4, 1.0, 5.0, "r:1"},
        {"op 0", 0, "a", 5.0, "s:a"},
    };
    for (auto& c : cases)
    {
        DS_ApplyValue(c.op, &c.cell.v, c.value);
        EXPECT_EQ(Show(&c.cell.v), c.expect) << c.what;
    }
    // Cell and value are the same object here, so the old text must be read in full before it is
    // released or overwritten. Otherwise the second half of "abab" would come from memory that is
    // already gone.
    Val self("ab");
    DS_ApplyValue(DS_OP_ADD, &self.v, &self.v);
    EXPECT_EQ(Show(&self.v), "s:abab");
    DS_ApplyValue(DS_OP_SET, &self.v, &self.v);
    EXPECT_EQ(Show(&self.v), "s:abab");

    CDS_Grid g(1, 1);
    g.Apply(DS_OP_SET, 0, 0, Val("a"));
    g.Apply(DS_OP_SET, 0, 0, Val(3.0));
    EXPECT_EQ(g.Get(0, 0)->string, nullptr) << "a real cell carries no text";
    // After the magic come width 1, height 1, kind 0, the real and a text length of 0. Numbers are
    // stored low byte first: 3.0 is 4008000000000000, so its digits end in 0840. Text left over
    // from "a" would show up in the last field.
    EXPECT_EQ(Take(g.Write()), "59020000"
                               "01000000"
                               "01000000"
                               "00000000"
                               "0000000000000840"
                               "00000000");
    g.Apply(DS_OP_SET, 1, 0, Val(9.0)); // outside: nothing
    EXPECT_EQ(g.Get(1, 0), nullptr);
    EXPECT_EQ(g.Get(0, -1), nullptr);
}

TEST(DSGrid, RegionsTakeCornersInEitherOrderAndAreCut)
{
    CDS_Grid a(7, 7), b(7, 7);
    // Both corners belong to the region, so 2 to 5 covers four columns and four rows, and the sum
    // of ones is 16.
    a.ApplyRegion(DS_OP_SET, 5, 5, 2, 2, Val(1.0));
    b.ApplyRegion(DS_OP_SET, 2, 2, 5, 5, Val(1.0));
    EXPECT_EQ(Marks(a), Marks(b));
    EXPECT_EQ(a.GetSum(0, 0, 6, 6), 16);

    CDS_Grid c(4, 3);
    c.ApplyRegion(DS_OP_SET, 2, -10, 100, 1, Val(1.0));
    EXPECT_EQ(Marks(c), "..##/..##/..../");
    // The span from INT_MIN to INT_MAX does not fit in 32 bits, so the corners have to be cut to
    // the grid before any width is computed. All 12 cells then hold 2, which sums to 24.
    c.ApplyRegion(DS_OP_SET, INT_MIN, INT_MIN, INT_MAX, INT_MAX, Val(2.0));
    EXPECT_EQ(c.GetSum(0, 0, 3, 2), 24);
    c.Clear(Val("s"));
    EXPECT_EQ(Real(c, 3, 2), "s:s");
    // Clamping these corners to the nearest edge instead of dropping the region would write 1 into
    // cell (3, 2). Strings add nothing to a sum, so the 0 below shows that no cell became real.
    c.ApplyRegion(DS_OP_SET, 9, 9, 5, 5, Val(1.0)); // wholly outside
    EXPECT_EQ(c.GetSum(0, 0, 3, 2), 0);
}

TEST(DSGrid, DisksHoldTheCellsWithinTheRadius)
{
    // A cell is in the disk when its squared distance to the centre is at most r * r. With r 1.5
    // the limit is 2.25, so the diagonal neighbours at 2 are in and cells two steps away at 4 are
    // out. From (4.5, 4.5) cell (4, 4) lies at 0.5, below 0.64. The square alone does not decide:
    // r -1 sets nothing, though its square would reach the centre. NaN selects no cell, and huge
    // centres must not upset the conversion to cell indexes.
    struct
    {
        double x, y, r;
        const char* marks;
    } cases[] = {
        {2, 2, 1, "...../..#../.###./..#../...../"},
        {2, 2, 1.5, "...../.###./.###./.###./...../"},
        {2, 2, 0, "...../...../..#../...../...../"},
        {0, 0, 1, "##.../#..../...../...../...../"},
        {4.5, 4.5, 0.8, "...../...../...../...../....#/"},
        {2, 2, -0.3, "...../...../..#../...../...../"}, // r * r still covers the centre
        {2, 2, -1, "...../...../...../...../...../"},
        {std::nan(""), 2, 1, "...../...../...../...../...../"},
        {2, 2, std::nan(""), "...../...../...../...../...../"},
        {1e300, -1e300, 5, "...../...../...../...../...../"},
        {2, 2, std::numeric_limits<double>::infinity(), "#####/#####/#####/#####/#####/"},
    };
    for (const auto& c : cases)
    {
        CDS_Grid g(5, 5);
        g.ApplyDisk(DS_OP_SET, c.x, c.y, c.r, Val(1.0));
        EXPECT_EQ(Marks(g), c.marks) << c.x << "," << c.y << " r " << c.r;
    }
}

TEST(DSGrid, AggregatesOfRealCells)
{
    CDS_Grid g(3, 3);
    Number(g); // 0..22
    // A string in the centre is left out of both the sum and the count, so the mean divides 88 by
    // 8 cells and not by 9. The disk below loses its centre the same way: 44 over 4 cells gives
    // 11.
    g.Apply(DS_OP_SET, 1, 1, Val("skip"));
    EXPECT_EQ(g.GetSum(0, 0, 2, 2), 0 + 1 + 2 + 10 + 12 + 20 + 21 + 22);
    EXPECT_EQ(g.GetMax(0, 0, 2, 2), 22);
    EXPECT_EQ(g.GetMin(2, 2, 0, 0), 0);
    EXPECT_DOUBLE_EQ(g.GetMean(0, 0, 2, 2), 88.0 / 8);
    EXPECT_EQ(g.GetDiskSum(1, 1, 1), 1 + 10 + 12 + 21);
    EXPECT_EQ(g.GetDiskMax(1, 1, 1), 21);
    EXPECT_EQ(g.GetDiskMin(1, 1, 1), 1);
    EXPECT_EQ(g.GetDiskMean(1, 1, 1), 11);

    // No real cell: the sentinels, and a mean of 0.
    CDS_Grid s(2, 2);
    s.Clear(Val("x"));
    EXPECT_EQ(s.GetMax(0, 0, 1, 1), -100000000.0);
    EXPECT_EQ(s.GetMin(0, 0, 1, 1), 100000000.0);
    EXPECT_EQ(s.GetMean(0, 0, 1, 1), 0);
    EXPECT_EQ(s.GetDiskMax(0, 0, 5), -100000000.0);
    EXPECT_EQ(g.GetMax(5, 5, 9, 9), -100000000.0) << "an empty range";

    // Otherwise the answer is always a value of the region, beyond the sentinels too.
    CDS_Grid far(2, 1);
    // Both values lie below the sentinel of -100000000, so a maximum that simply started from the
    // sentinel would return it instead of -3e8. The minimum has the same trap with 2e8.
    far.Apply(DS_OP_SET, 0, 0, Val(-5e8));
    far.Apply(DS_OP_SET, 1, 0, Val(-3e8));
    EXPECT_EQ(far.GetMax(0, 0, 1, 0), -3e8);
    far.Clear(Val(2e8));
    EXPECT_EQ(far.GetMin(0, 0, 1, 0), 2e8);
    EXPECT_EQ(far.GetDiskMin(0, 0, 3), 2e8);
}

TEST(DSGrid, SearchesFindTheFirstEqualCellColumnByColumn)
{
    CDS_Grid g(4, 4);
    // These two positions tell the scan orders apart: going row by row would meet (2, 1) first,
    // going column by column meets (1, 3) first.
    g.Apply(DS_OP_SET, 2, 1, Val("x"));
    g.Apply(DS_OP_SET, 1, 3, Val("x"));
    g.Apply(DS_OP_SET, 3, 0, Val(0.1 + 0.2));
    EXPECT_EQ(g.ValueExists(0, 0, 3, 3, Val("x")), 1);
    EXPECT_EQ(g.ValueX(0, 0, 3, 3, Val("x")), 1) << "column 1 comes before column 2";
    EXPECT_EQ(g.ValueY(0, 0, 3, 3, Val("x")), 3);
    EXPECT_EQ(g.ValueX(2, 0, 3, 3, Val("x")), 2);
    // A miss would give 0 as well, so this line proves little by itself. The next one, with its
    // answer of 3, shows that 0.1 + 0.2 does match 0.3.
    EXPECT_EQ(g.ValueY(3, 3, 0, 0, Val(0.3)), 0);
    EXPECT_EQ(g.ValueX(0, 0, 3, 3, Val(0.3)), 3) << "found within the precision";
    // A miss gives 0 for all three: only Exists tells it from a match at column 0.
    EXPECT_EQ(g.ValueExists(0, 0, 3, 3, Val("absent")), 0);
    EXPECT_EQ(g.ValueX(0, 0, 3, 3, Val("absent")), 0);
    EXPECT_EQ(g.ValueY(0, 0, 3, 3, Val("absent")), 0);
    // Only the "x" at (2, 1) is in this disk. The one at (1, 3) has a squared distance of 2 and
    // stays out, though it comes first in column order.
    EXPECT_EQ(g.ValueDiskExists(2, 2, 1, Val("x")), 1);
    EXPECT_EQ(g.ValueDiskX(2, 2, 1, Val("x")), 2);
    EXPECT_EQ(g.ValueDiskY(2, 2, 1, Val("x")), 1);
    EXPECT_EQ(g.ValueDiskExists(0, 0, 1, Val("x")), 0);
}

TEST(DSGrid, RegionCopies)
{
    struct
    {
        const char* what;
        int32_t x1, y1, x2, y2, xpos, ypos;
        std::vector<std::pair<std::pair<int, int>, int>>
            expect; // destination cell -> 10 * x + y of its source
    } cases[] = {
        {"shift onto itself by one",
         0,
         0,
         3,
         3,
         1,
         1,
         {{{1, 1}, 0}, {{4, 4}, 33}, {{2, 4}, 13}, {{4, 1}, 30}}},
        {"shift up and left", 0, 0, 3, 3, -1, -1, {{{0, 0}, 11}, {{2, 2}, 33}, {{0, 2}, 13}, {{3, 3}, 33}}},
        {"cut at the far edge", 5, 0, 9, 0, 3, 0, {{{3, 0}, 50}, {{7, 0}, 90}, {{8, 0}, 80}}},
        {"corners reversed", 3, 3, 0, 0, 1, 1, {{{1, 1}, 0}, {{4, 4}, 33}}},
    };
    for (const auto& c : cases)
    {
        CDS_Grid g(10, 10);
        Number(g);
        // Source and destination are the same grid, so a cell must be read before the copy
        // overwrites it. In the shift by one, plain ascending order would carry the 0 from (0, 0)
        // down the diagonal to (4, 4), where 33 is expected. The cases also name cells outside the
        // destination, such as (8, 0) with 80, which must keep their value.
        g.ApplyGridRegion(DS_OP_SET, &g, c.x1, c.y1, c.x2, c.y2, c.xpos, c.ypos);
        for (const auto& [cell, source] : c.expect)
            EXPECT_EQ(Real(g, cell.first, cell.second), "r:" + std::to_string(source))
                << c.what << " at " << cell.first << "," << cell.second;
    }

    CDS_Grid src(3, 3), dst(4, 4);
    Number(src);
    dst.Clear(Val(1.0));
    dst.ApplyGridRegion(DS_OP_ADD, &src, 0, 0, 2, 2, 1, 1);
    EXPECT_EQ(Real(dst, 0, 0), "r:1");
    // The cell held 1 and gets 22 added from source cell (2, 2), because the region's corner (0,
    // 0) lands on (1, 1).
    EXPECT_EQ(Real(dst, 3, 3), "r:23");
    dst.ApplyGridRegion(DS_OP_SET, &src, 0, 0, 2, 2, 4, 0); // wholly outside
    // Adding the region's extent to INT_MAX would overflow, so the far edge of the destination
    // must not be computed in plain 32-bit arithmetic.
    dst.ApplyGridRegion(DS_OP_SET, &src, 0, 0, 2, 2, INT_MAX, INT_MAX);
    dst.ApplyGridRegion(DS_OP_SET, &src, 0, 0, 2, 2, INT_MIN, INT_MIN);
    // The target position belongs to the corner that is left after the region is cut to the
    // source. Source (0, 0) goes to (-1, -1) and is lost, so source (1, 1) with 11 arrives at (0,
    // 0), and 22 at (1, 1).
    dst.ApplyGridRegion(DS_OP_SET, &src, INT_MIN, INT_MIN, INT_MAX, INT_MAX, -1, -1);
    EXPECT_EQ(Real(dst, 0, 0), "r:11");
    EXPECT_EQ(Real(dst, 1, 1), "r:22");
    EXPECT_EQ(Real(dst, 3, 3), "r:23");
    dst.ApplyGridRegion(DS_OP_SET, nullptr, 0, 0, 2, 2, 0, 0);
}

TEST(DSGrid, ResizeKeepsTheCellsInsideBothSizes)
{
    CDS_Grid g(3, 3);
    Number(g);
    g.Apply(DS_OP_SET, 2, 2, Val("dropped"));
    ASSERT_TRUE(g.Resize(2, 4));
    EXPECT_EQ(g.Width(), 2);
    EXPECT_EQ(g.Height(), 4);
    for (int x = 0; x < 2; ++x)
    {
        for (int y = 0; y < 3; ++y) EXPECT_EQ(Real(g, x, y), "r:" + std::to_string(10 * x + y));
        // Row 3 did not exist before, so its cells must be real 0 and not leftovers from the old
        // layout.
        EXPECT_EQ(Real(g, x, 3), "r:0");
    }
    ASSERT_TRUE(g.Resize(4, 1));
    EXPECT_EQ(Real(g, 1, 0), "r:10");
    EXPECT_EQ(Real(g, 3, 0), "r:0");
}

TEST(DSGrid, ShuffleDrawsFourTimesPerRound)
{
    CDS_Grid g(3, 2);
    Number(g);
    g.Apply(DS_OP_SET, 0, 0, Val("text"));
    CRT_Srand(5);
    g.Shuffle();
    // The next number drawn shows how far Shuffle moved the generator. The second run uses the
    // same seed and skips 192 draws, which is 8 rounds for each of the 6 cells and 4 draws a
    // round. Any other count would change later random numbers in a program that shuffles.
    const int after = CRT_Rand();
    CRT_Srand(5);
    for (int i = 0; i < 3 * 2 * 8 * 4; ++i) CRT_Rand();
    EXPECT_EQ(after, CRT_Rand());
    std::vector<std::string> cells;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) cells.push_back(Real(g, x, y));
    // The order depends on the draws, so only the set of cells is compared: nothing may be lost or
    // doubled by the swaps.
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::string>{"r:1", "r:10", "r:11", "r:20", "r:21", "s:text"}));
    CDS_Grid empty(0, 5);
    empty.Shuffle();
}

TEST(DSGrid, TextsAndAssign)
{
    CDS_Grid one(1, 1);
    EXPECT_EQ(Take(one.Write()), "59020000010000000100000000000000000000000000000000000000");
    CDS_Grid flat(0, 3);
    EXPECT_EQ(Take(flat.Write()), "590200000000000003000000") << "only the magic and the sizes";

    CDS_Grid g(3, 2);
    Number(g);
    g.Apply(DS_OP_SET, 1, 0, Val(""));
    g.Apply(DS_OP_SET, 2, 1, Val("\xE2\x82\xAC"));
    const std::string text = Take(g.Write());
    // Starting larger and with old content shows that Read replaces the sizes and all cells
    // instead of merging into them.
    CDS_Grid back(7, 7);
    back.Apply(DS_OP_SET, 6, 6, Val("old"));
    ASSERT_TRUE(back.Read(text.c_str()));
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(Take(back.Write()), text);
    EXPECT_EQ(Real(back, 1, 0), "s:");
    EXPECT_EQ(back.ValueExists(0, 0, 2, 1, Val("")), 1) << "the empty string still equals \"\"";

    // Written by hand: a 2 x 1 grid holding "a" and 0.5, column 0 first.
    ASSERT_TRUE(back.Read("59020000"
                          "02000000"
                          "01000000"
                          "01000000"
                          "0000000000000000"
                          "01000000"
                          "61"
                          "00000000"
                          "000000000000E03F"
                          "00000000"));
    EXPECT_EQ(Real(back, 0, 0), "s:a");
    EXPECT_EQ(Real(back, 1, 0), "r:0.5");
    ASSERT_TRUE(back.Read(Take(flat.Write()).c_str()));
    EXPECT_EQ(back.Width(), 0);
    EXPECT_EQ(back.Height(), 3);

    CDS_Grid copy(1, 1);
    copy.Assign(&g);
    EXPECT_EQ(Take(copy.Write()), text);
    // A null source empties the grid to 0 x 0 instead of leaving the old cells.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Width(), 0);
    EXPECT_EQ(copy.Height(), 0);
}

TEST(DSGrid, DamagedTextsLeaveTheGridAsItWas)
{
    // One whole cell of 32 digits: kind 0, real 1.0 and text length 0. The cases below cut or
    // extend it to damage a single field at a time.
    const std::string cell = "00000000000000000000F03F00000000";
    CDS_Grid g(2, 1);
    g.Apply(DS_OP_SET, 1, 0, Val("kept"));
    const std::string before = Take(g.Write());
    const std::string bad[] = {
        "",
        "5902",
        "6500000000000000",                                           // a stack's text
        "5902000001000000",                                           // no height
        "59020000FFFFFFFF01000000" + cell,                            // negative width
        "5902000001000000FFFFFFFF" + cell,                            // negative height
        "590200000200000001000000" + cell,                            // fewer cells than the sizes
        "59020000FFFFFF7FFFFFFF7F" + cell,                            // a size the text cannot hold
        "590200000150100700000000",                                   // 118 million columns of no rows
        "590200000100000001000000" + cell.substr(0, 24) + "09000000", // a text length past the end
        "59020000010000000100000007000000" + cell.substr(8),          // a kind that is neither
    };
    for (const std::string& t : bad)
    {
        EXPECT_FALSE(g.Read(t.c_str())) << t;
        // Comparing the whole text after each failure proves that Read finishes its checks before
        // it touches sizes or cells.
        EXPECT_EQ(Take(g.Write()), before) << t;
    }
}
} // namespace
