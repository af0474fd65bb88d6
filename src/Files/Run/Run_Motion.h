// Motion planning: moving an instance towards a goal round other instances,
// or writing the route it would take into a path without moving it. The
// straight-line planner stops at the first obstacle, the potential-field
// planner tries directions close to the goal's, and grids of cells find the
// shortest chain of free cells breadth first.
//
// The object and all arguments choose the obstacles: RUN_ALL_INSTANCES with
// all set means any instance, with all clear solid instances; any other
// object means the instances of that object (an id: that instance).
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// A rectangle of cells, some forbidden. Cell (h, v) is element h * rows + v.
class CGrid
{
public:
    int32_t left = 0, top = 0;             // room position of the corner, pixels
    int32_t cellWidth = 0, cellHeight = 0; // pixels per cell
    int32_t columns = 0, rows = 0;         // cells across and down
    int32_t* cells = nullptr;              // -1 forbidden, 0 free; marks while a search runs (managed)
    int32_t cellCount = 0;                 // columns * rows

    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    void ClearCell(int32_t h, int32_t v);
    void AddCell(int32_t h, int32_t v);
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddInstances(CInstance* instance, bool precise);
    // The path from start to goal through the centres of the cells between;
    // false (and the path as it was) when either end is outside the grid or
    // forbidden, or the goal cannot be reached.
    bool ComputePath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool diagonal);
    void Draw();

    int32_t Cell(int32_t h, int32_t v) const { return cells[h * rows + v]; } // the caller checks h, v

private:
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Column and row of a room point; false when the cell size is 0 (the grid covers no pixel).
    bool ColumnOf(int64_t x, int32_t* h) const;
    bool RowOf(int64_t y, int32_t* v) const;
    bool Inside(int32_t x, int32_t y) const;
};

// The largest grid mp_grid_create makes, in cells.
constexpr int64_t kMotionMaxCells = int64_t(1) << 26;
// The planners that write a path give up after this many steps.
constexpr int32_t kMotionMaxPathSteps = 100000;
// The potential-field path gives up after this many steps in a row that did not move the instance.
constexpr int32_t kMotionMaxStuckSteps = 360;

// ---- Grids (an id outside the table or of a destroyed grid: nothing, false) ----
// -1 when the grid would have more than kMotionMaxCells cells.
int32_t Motion_GridCreate(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight);
void Motion_GridDestroy(int32_t id);
CGrid* Motion_Grid(int32_t id); // null for no grid
void Motion_GridClearAll(int32_t id);
void Motion_GridClearCell(int32_t id, int32_t h, int32_t v);
void Motion_GridClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_GridAddCell(int32_t id, int32_t h, int32_t v);
void Motion_GridAddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void Motion_GridAddInstances(int32_t id, CInstance* instance, bool precise);
bool Motion_GridPath(int32_t id, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool diagonal);
void Motion_GridDraw(int32_t id);
// Deletes every grid and the search queue (program end).
void Motion_GridFreeAll();

// ---- Planners ----
bool Motion_IsFree(CInstance* instance, float x, float y, int32_t object, bool all);
// Degrees: 0 right, 90 up (y grows downwards).
float Motion_PointDirection(float x1, float y1, float x2, float y2);
bool Motion_LinearStep(CInstance* instance, float xgoal, float ygoal, float step, int32_t object, bool all);
bool Motion_LinearPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float step, int32_t object,
                       bool all);
// Values below 1 become 1.
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
bool Motion_PotentialStep(CInstance* instance, float xgoal, float ygoal, float step, int32_t object,
                          bool all);
bool Motion_PotentialPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float step,
                          float factor, int32_t object, bool all);

struct MotionSettings
{
    float maxRotation = 30;  // degrees a potential step may turn; 30
    float rotationStep = 10; // degrees between the directions tried; 10
    float ahead = 3;         // look-ahead in steps; 3
    bool onSpot = true;      // turn on the spot when no direction is free; true
};
MotionSettings Motion_GetPotentialSettings();

// Program start: no grids, the potential-field settings as they start.
void Motion_Reset();
