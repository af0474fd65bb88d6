// The data-structure grid behind the ds_grid_* script functions: a rectangle of
// value slots, column x and row y, stored column by column, with rectangle and
// disk operations, region copies, shuffling, resizing and a hex text form.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

// The update rules of the set, add and multiply operations.
constexpr int32_t DS_OP_SET = 1;
constexpr int32_t DS_OP_ADD = 2;
constexpr int32_t DS_OP_MULTIPLY = 3;

// Set: the cell becomes a copy of the value. Add: reals add, strings join, differing
// kinds set. Multiply: reals multiply, anything else stays. Other ops change nothing.
void DS_ApplyValue(int32_t op, ScriptValue* cell, const ScriptValue* value);

struct CDS_GridColumn
{
    int32_t count;      // cells in the column, the grid's height
    ScriptValue* cells; // managed array of count slots, row 0 first; null when count is 0
};

class CDS_Grid
{
public:
    int32_t m_Width = 0;                  // columns; 0
    int32_t m_Height = 0;                 // rows of every column; 0
    int32_t m_ColumnCapacity = 0;         // column records allocated; 0
    CDS_GridColumn* m_pColumns = nullptr; // managed array of column records; null

    // A size below 0 counts as 0 (also in Resize): such a dimension is empty.
    CDS_Grid(int32_t width, int32_t height);
    virtual ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    // Cells inside both sizes keep their values, new cells are real 0. False when memory
    // runs out; the grid is then 0 x 0.
    bool Resize(int32_t width, int32_t height);
    void Clear(const ScriptValue* value);
    ScriptValue* Get(int32_t x, int32_t y); // null outside the grid

    // Rectangles take their corners in either order and are cut at the grid's edges;
    // disks hold the cells within r of the centre, the boundary included.
    void Apply(int32_t op, int32_t x, int32_t y, const ScriptValue* value);
    void ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value);
    void ApplyDisk(int32_t op, double x, double y, double r, const ScriptValue* value);
    // Applies op with each cell of a source rectangle to this grid, the rectangle's first
    // cell going to (xpos, ypos). The source may be this grid.
    void ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t xpos, int32_t ypos);

    // Aggregates of the real cells (strings are passed over). Without real cells Max
    // gives -1e8, Min 1e8 and Mean 0; otherwise Max and Min are values of the region.
    double GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetMax(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetMin(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetDiskSum(double x, double y, double r) const;
    double GetDiskMax(double x, double y, double r) const;
    double GetDiskMin(double x, double y, double r) const;
    double GetDiskMean(double x, double y, double r) const;

    // The first equal cell, column by column: 1 and its column and row; 0 for all three
    // when none is equal.
    double ValueExists(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value) const;
    double ValueX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value) const;
    double ValueY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value) const;
    double ValueDiskExists(double x, double y, double r, const ScriptValue* value) const;
    double ValueDiskX(double x, double y, double r, const ScriptValue* value) const;
    double ValueDiskY(double x, double y, double r, const ScriptValue* value) const;

    void Shuffle();
    void Assign(const CDS_Grid* source); // null makes the grid 0 x 0
    char* Write() const;
    // False (nothing changed) for another container's text or a damaged one.
    bool Read(const char* text);

private:
    void Release();
};
