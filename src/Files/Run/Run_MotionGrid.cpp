// Motion-planning grids: the grid table, forbidding and freeing cells, and
// the breadth-first search that turns a chain of free cells into a path.
#include "Files/Graphics/Graphics.h"
#include "Files/Path/Path_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Motion.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct MotionGridState
{
    std::vector<CGrid*> grids;  // by id, owned; null for a destroyed grid; empty
    // Shared by all grids and kept between searches to reuse its storage, so only one search can
    // run at a time.
    std::vector<int32_t> queue; // cell numbers of the search, first in first out; empty
};
MotionGridState s_Grid;

constexpr int32_t kCellForbidden = -1;
constexpr int32_t kCellFree = 0;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void Append(std::vector<PathPoint>* points, float x, float y)
{
    points->push_back(PathPoint{x, y, 100});
}
} // namespace

void Motion_SetPath(CPath* path, const std::vector<PathPoint>& points)
{
    path->Clear();
    path->kind = 0;
    path->closed = 0;
    if (!points.empty())
    {
        // The points are copied into a managed block because the vector's own storage goes away
        // with the caller. If there is no memory, the path is left empty but is still computed
        // below.
        auto* block = static_cast<PathPoint*>(VL_ALLOC(points.size() * sizeof(PathPoint), false));
        if (block)
        {
            std::memcpy(block, points.data(), points.size() * sizeof(PathPoint));
            path->points = block;
            path->controlCapacity = path->count = static_cast<int32_t>(points.size());
        }
    }
    path->Compute();
}

CGrid::CGrid(int32_t l, int32_t t, int32_t h, int32_t v, int32_t cw, int32_t ch)
    : left(l), top(t), cellWidth(cw), cellHeight(ch), columns(std::max(h, 0)), rows(std::max(v, 0))
{
    // The product fits in 32 bits because Motion_GridCreate turns away grids of more than
    // kMotionMaxCells; code that constructs a grid directly has to keep to the same limit.
    cellCount = columns * rows;
    cells =
        static_cast<int32_t*>(VL_ALLOC(static_cast<size_t>(std::max(cellCount, 1)) * sizeof(int32_t), true));
}

CGrid::~CGrid()
{
    VL_FREE(cells);
}

void CGrid::ClearAll()
{
    std::fill(cells, cells + cellCount, kCellFree);
}

void CGrid::ClearCell(int32_t h, int32_t v)
{
    // Cells outside the grid are ignored. Both bounds are needed, since a row number that is too
    // large would otherwise land in the next column.
    if (h >= 0 && h < columns && v >= 0 && v < rows) cells[h * rows + v] = kCellFree;
}

void CGrid::AddCell(int32_t h, int32_t v)
{
    if (h >= 0 && h < columns && v >= 0 && v < rows) cells[h * rows + v] = kCellForbidden;
}

bool CGrid::ColumnOf(int64_t x, int32_t* h) const
{
    if (cellWidth == 0) return false;
    // The position is passed in 64 bits so that the subtraction cannot overflow. With left 100 and
    // a cell width of 32, x 170 gives 70 / 32, column 2.
    int64_t c = (x - left) / cellWidth;
    *h = static_cast<int32_t>(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
    return true;
}

bool CGrid::RowOf(int64_t y, int32_t* v) const
{
    if (cellHeight == 0) return false;
    int64_t r = (y - top) / cellHeight;
    *v = static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    return true;
}

void CGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    int32_t h1, h2, v1, v2;
    // The corners may come in any order; the smaller and larger coordinates are sorted out here.
    if (!ColumnOf(std::min(x1, x2), &h1) || !ColumnOf(std::max(x1, x2), &h2) ||
        !RowOf(std::min(y1, y2), &v1) || !RowOf(std::max(y1, y2), &v2))
        return;
    // Clipped to the grid after the conversion: with 10 columns, -3 to 20 becomes 0 to 9. A
    // rectangle wholly beyond the right edge, say 12 to 14, becomes 12 to 9 and the loops do not
    // run.
    h1 = std::max(h1, 0), v1 = std::max(v1, 0);
    h2 = std::min(h2, columns - 1), v2 = std::min(v2, rows - 1);
    for (int32_t h = h1; h <= h2; ++h)
        for (int32_t v = v1; v <= v2; ++v) cells[h * rows + v] = value;
}

void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    FillRectangle(x1, y1, x2, y2, kCellFree);
}

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    FillRectangle(x1, y1, x2, y2, kCellForbidden);
}

void CGrid::AddInstances(CInstance* instance, bool precise)
{
    if (!instance) return;
    // The box may be out of date after a move, and the cells to visit are taken from it.
    if (instance->bbox_dirty) instance->ComputeBoundingBox();
    int32_t h1, h2, v1, v2;
    if (!ColumnOf(instance->bbox_left, &h1) || !ColumnOf(instance->bbox_right, &h2) ||
        !RowOf(instance->bbox_top, &v1) || !RowOf(instance->bbox_bottom, &v2))
        return;
    h1 = Clamp(h1, 0, columns - 1), h2 = Clamp(h2, 0, columns - 1);
    v1 = Clamp(v1, 0, rows - 1), v2 = Clamp(v2, 0, rows - 1);
    for (int32_t h = h1; h <= h2; ++h)
        for (int32_t v = v1; v <= v2; ++v)
        {
            int32_t& cell = cells[h * rows + v];
            // Without precise, each cell the bounding box touches is forbidden; with it, the box
            // only picks the cells to test against the instance itself.
            if (!precise)
            {
                cell = kCellForbidden;
                continue;
            }
            if (cell == kCellForbidden) continue;
            float x1 = static_cast<float>(int64_t(left) + int64_t(h) * cellWidth);
            float y1 = static_cast<float>(int64_t(top) + int64_t(v) * cellHeight);
            // The last pixel of the cell, not the first of the next: with left 0 and a width of
            // 32, cell 2 runs from 64 to 95, so an instance that starts at 96 does not block it.
            float x2 = static_cast<float>(int64_t(left) + int64_t(h + 1) * cellWidth - 1);
            float y2 = static_cast<float>(int64_t(top) + int64_t(v + 1) * cellHeight - 1);
            if (instance->CollisionRectangle(x1, y1, x2, y2, true)) cell = kCellForbidden;
        }
}

bool CGrid::Inside(int32_t x, int32_t y) const
{
    // In 64 bits: a grid far out in the room must not wrap round.
    int64_t right = int64_t(left) + int64_t(columns) * cellWidth;
    int64_t bottom = int64_t(top) + int64_t(rows) * cellHeight;
    // The right and bottom edges are outside: 10 columns of 32 pixels from 0 take in 0 to 319. A
    // point that passes therefore has a valid column and row.
    return left <= x && x < right && top <= y && y < bottom;
}

bool CGrid::ComputePath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                        bool diagonal)
{
    if (!path || !Inside(xstart, ystart) || !Inside(xgoal, ygoal)) return false;
    // Inside a grid of some pixels, so neither cell size is 0 here.
    int32_t hs = 0, vs = 0, hg = 0, vg = 0;
    ColumnOf(xstart, &hs), RowOf(ystart, &vs), ColumnOf(xgoal, &hg), RowOf(ygoal, &vg);
    const int32_t start = hs * rows + vs, goal = hg * rows + vg;
    // Tested before any cell is marked, so there is nothing to clean up on this return.
    if (cells[start] == kCellForbidden || cells[goal] == kCellForbidden) return false;

    std::vector<int32_t>& queue = s_Grid.queue;
    if (queue.capacity() < 4096) queue.reserve(4096);
    queue.clear();
    // A mark is the number of steps from the start plus 1. Beginning at 1 keeps the start cell
    // apart from the free ones, so the search does not enter it again.
    cells[start] = 1;
    queue.push_back(start);
    bool reached = false;
    // Cells are read by index and stay in the queue, whose size grows as neighbours are added. The
    // loop ends because a marked cell is no longer free and so is queued once at most.
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const int32_t c = queue[head];
        if (c == goal)
        {
            reached = true;
            break;
        }
        // Undoes h * rows + v: with 10 rows, cell 23 is column 2, row 3. If its mark is 4, its new
        // neighbours get 5.
        const int32_t h = c / rows, v = c % rows, n = cells[c] + 1;
        auto open = [&](int32_t hh, int32_t vv)
        { return hh >= 0 && hh < columns && vv >= 0 && vv < rows && cells[hh * rows + vv] == kCellFree; };
        // Noted before anything is marked, so a diagonal never cuts a corner
        // nor passes beside a neighbour this cell did not reach first.
        const bool l = open(h - 1, v), r = open(h + 1, v), u = open(h, v - 1), d = open(h, v + 1);
        const bool ld = open(h - 1, v + 1), lu = open(h - 1, v - 1), rd = open(h + 1, v + 1),
                   ru = open(h + 1, v - 1);
        auto mark = [&](int32_t hh, int32_t vv)
        {
            cells[hh * rows + vv] = n;
            queue.push_back(hh * rows + vv);
        };
        if (l) mark(h - 1, v);
        if (r) mark(h + 1, v);
        if (u) mark(h, v - 1);
        if (d) mark(h, v + 1);
        // A diagonal costs one step like a straight move, so three right and three down take 3
        // steps instead of 6. The route has the fewest steps, which need not be the fewest pixels.
        if (diagonal)
        {
            if (ld && d && l) mark(h - 1, v + 1);
            if (lu && u && l) mark(h - 1, v - 1);
            if (rd && d && r) mark(h + 1, v + 1);
            if (ru && u && r) mark(h + 1, v - 1);
        }
    }

    if (reached)
    {
        std::vector<PathPoint> points;
        // The ends of the path are the exact points asked for, not cell centres. The route is
        // gathered from the goal back to the start and reversed at the end.
        Append(&points, static_cast<float>(xgoal), static_cast<float>(ygoal));
        auto centre = [&](int32_t h, int32_t v)
        {
            // With left 0 and cells 32 wide, column 2 has its centre at 0 + 64 + 16 = 80.
            float x = static_cast<float>(left) + static_cast<float>(int64_t(h) * cellWidth) +
                      static_cast<float>(cellWidth / 2);
            float y = static_cast<float>(top) + static_cast<float>(int64_t(v) * cellHeight) +
                      static_cast<float>(cellHeight / 2);
            Append(&points, x, y);
        };
        int32_t h = hg, v = vg;
        // Walks back through falling marks, from 5 to a neighbour marked 4 and so on down to the
        // start. When both ends lie in one cell the loop does not run and the path has just the
        // two end points.
        while (h * rows + v != start)
        {
            const int32_t want = cells[h * rows + v] - 1;
            auto has = [&](int32_t hh, int32_t vv)
            { return hh >= 0 && hh < columns && vv >= 0 && vv < rows && cells[hh * rows + vv] == want; };
            // The four straight moves come first: they are preferred over a diagonal with the same
            // mark, and without diagonals the search stops after them.
            static const int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1},  {0, 1},
                                                 {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            int32_t k = 0;
            const int32_t tries = diagonal ? 8 : 4;
            while (k < tries && !has(h + kSteps[k][0], v + kSteps[k][1])) ++k;
            if (k == tries) break; // cannot happen: every marked cell has a parent
            h += kSteps[k][0], v += kSteps[k][1];
            if (h * rows + v != start) centre(h, v);
        }
        Append(&points, static_cast<float>(xstart), static_cast<float>(ystart));
        std::reverse(points.begin(), points.end());
        Motion_SetPath(path, points);
    }
    // Runs after a failed search too. Marks left behind would count as taken cells in the next
    // search and block its way; forbidden cells are negative and stay as they are.
    for (int32_t i = 0; i < cellCount; ++i)
        if (cells[i] > 0) cells[i] = kCellFree;
    return reached;
}

void CGrid::Draw()
{
    for (int32_t h = 0; h < columns; ++h)
        for (int32_t v = 0; v < rows; ++v)
        {
            // Two colours are enough, because ComputePath removes its marks before it returns.
            uint32_t c = cells[h * rows + v] == kCellForbidden ? 255u : 32768u;
            double x1 = double(left) + double(h) * cellWidth, y1 = double(top) + double(v) * cellHeight;
            GR_Draw_Rectangle_Color(x1, y1, x1 + cellWidth, y1 + cellHeight, c, c, c, c, false);
        }
}

// ---- the table ----
int32_t Motion_GridCreate(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight)
{
    // Multiplied in 64 bits so that huge counts cannot wrap round to a small product: 10000 by
    // 10000 is 100000000 cells, over the limit of 67108864, and gives -1. Negative counts are
    // taken as 0, as in the constructor.
    if (int64_t(std::max(columns, 0)) * std::max(rows, 0) > kMotionMaxCells) return -1;
    CGrid* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    // The lowest empty slot is used first: with grids 0, 1 and 2, destroying 1 makes the next grid
    // 1. An old id can therefore come to mean a new grid.
    for (size_t i = 0; i < s_Grid.grids.size(); ++i)
        if (!s_Grid.grids[i])
        {
            s_Grid.grids[i] = grid;
            return static_cast<int32_t>(i);
        }
    s_Grid.grids.push_back(grid);
    return static_cast<int32_t>(s_Grid.grids.size() - 1);
}

CGrid* Motion_Grid(int32_t id)
{
    // The table still owns the grid; the pointer is good until the grid is destroyed or all grids
    // are freed.
    return id >= 0 && static_cast<size_t>(id) < s_Grid.grids.size() ? s_Grid.grids[size_t(id)] : nullptr;
}

void Motion_GridDestroy(int32_t id)
{
    if (CGrid* g = Motion_Grid(id))
    {
        delete g;
        // The slot is emptied, not erased, so the ids of the later grids do not shift.
        s_Grid.grids[size_t(id)] = nullptr;
    }
}

void Motion_GridClearAll(int32_t id)
{
    if (CGrid* g = Motion_Grid(id)) g->ClearAll();
}

void Motion_GridClearCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* g = Motion_Grid(id)) g->ClearCell(h, v);
}

void Motion_GridClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* g = Motion_Grid(id)) g->ClearRectangle(x1, y1, x2, y2);
}

void Motion_GridAddCell(int32_t id, int32_t h, int32_t v)
{
    if (CGrid* g = Motion_Grid(id)) g->AddCell(h, v);
}

void Motion_GridAddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* g = Motion_Grid(id)) g->AddRectangle(x1, y1, x2, y2);
}

void Motion_GridAddInstances(int32_t id, CInstance* instance, bool precise)
{
    if (CGrid* g = Motion_Grid(id)) g->AddInstances(instance, precise);
}

bool Motion_GridPath(int32_t id, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool diagonal)
{
    CGrid* g = Motion_Grid(id);
    return g && g->ComputePath(path, xstart, ystart, xgoal, ygoal, diagonal);
}

void Motion_GridDraw(int32_t id)
{
    if (CGrid* g = Motion_Grid(id)) g->Draw();
}

void Motion_GridFreeAll()
{
    // Empty slots are null, and deleting null does nothing. The fresh state below drops the
    // pointers and the queue, so ids start from 0 again.
    for (CGrid* g : s_Grid.grids) delete g;
    s_Grid = MotionGridState();
}
