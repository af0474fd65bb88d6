/*
 * Keeps a table of script values as an array of columns, each owning its own slot array. Region
 * and search calls first turn their arguments into an Area clipped to the grid, then hand it to
 * Visit, which walks the cells and runs a callback that updates, totals or compares them. Updates
 * of one cell, a region or a copied grid all end in DS_ApplyValue, so an operation behaves alike
 * in each. Resize, Release and Read manage the memory: m_Width counts the columns whose records
 * are valid, and cleanup after a step that fails midway depends on that count.
 */
#include "Files/Support/Support_DS_Grid.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void DS_ApplyValue(int32_t op, ScriptValue* cell, const ScriptValue* value)
{
    const bool bothReal = cell->kind == VALUE_REAL && value->kind == VALUE_REAL;
    switch (op)
    {
        case DS_OP_SET:
            DS_SlotStore(cell, value);
            break;
        case DS_OP_ADD:
            if (bothReal)
                cell->real += value->real;
            else if (cell->kind == VALUE_STRING && value->kind == VALUE_STRING)
            {
                // Joined in full (no fixed buffer), a missing text counting as empty.
                const char* a = cell->string ? cell->string : "";
                const char* b = value->string ? value->string : "";
                const size_t na = std::strlen(a), nb = std::strlen(b);
                char* joined = static_cast<char*>(VL_ALLOC(na + nb + 1, false));
                // Without memory the cell keeps its old text, since nothing has been freed yet.
                if (!joined) return;
                std::memcpy(joined, a, na);
                // The extra byte carries over the terminator of b.
                std::memcpy(joined + na, b, nb + 1);
                // The old text goes only after both copies are made: value may be this very cell
                // when a grid region is added onto itself in place, and b then points at the same
                // block.
                VL_FREE(cell->string);
                cell->string = joined;
            }
            else
                DS_SlotStore(cell, value);
            break;
        case DS_OP_MULTIPLY:
            if (bothReal) cell->real *= value->real;
            break;
        default:
            break;
    }
}

namespace
{
// The cells an operation visits: a box of columns x0..x1 and rows y0..y1, and for a
// disk only those within r of its centre.
struct Area
{
    int32_t x0, x1, y0, y1; // inclusive; empty when x0 > x1 or y0 > y1
    bool disk;
    double cx, cy, r;
};

Area RectArea(const CDS_Grid* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Sorts the corners, then clips them. On a grid 4 wide, x corners 5 and -2 become columns
    // 0..3. Corners -5 and -2 become 0..-2, which is empty, so a rectangle wholly outside needs no
    // special case.
    return Area{std::max(std::min(x1, x2), 0),
                std::min(std::max(x1, x2), g->m_Width - 1),
                std::max(std::min(y1, y2), 0),
                std::min(std::max(y1, y2), g->m_Height - 1),
                false,
                0,
                0,
                0};
}

Area DiskArea(const CDS_Grid* g, double x, double y, double r)
{
    // Starts as an empty box, which is what an early return hands back.
    Area a = {0, -1, 0, -1, true, x, y, r};
    // Clamped while still reals, so far-off or non-finite disks convert safely.
    const double x0 = std::max(std::floor(x - r), 0.0), x1 = std::min(std::ceil(x + r), g->m_Width - 1.0);
    const double y0 = std::max(std::floor(y - r), 0.0), y1 = std::min(std::ceil(y + r), g->m_Height - 1.0);
    // Written as negated comparisons so that a NaN bound, which fails every comparison, also ends
    // up empty. The box is only a rough cut: x = 2.5 with r = 1 gives columns 1..4, of which Visit
    // later drops 1 and 4.
    if (!(x0 <= x1) || !(y0 <= y1)) return a;
    a.x0 = static_cast<int32_t>(x0);
    a.x1 = static_cast<int32_t>(x1);
    a.y0 = static_cast<int32_t>(y0);
    a.y1 = static_cast<int32_t>(y1);
    return a;
}

// Calls f(cell, x, y) column by column from the lowest x, each column from the lowest y,
// until f returns false.
template <typename G, typename F> void Visit(G* g, const Area& a, F f)
{
    // Cells are indexed without a bounds check here, so the area must already be clipped to this
    // grid.
    for (int32_t x = a.x0; x <= a.x1; ++x)
        for (int32_t y = a.y0; y <= a.y1; ++y)
        {
            // Distance is measured to the cell's whole-number coordinates and compared squared. A
            // radius of 1 around (2, 2) takes that cell and its four direct neighbours; a diagonal
            // one has squared distance 2 and is left out.
            if (a.disk && !(a.r * a.r >= (y - a.cy) * (y - a.cy) + (x - a.cx) * (x - a.cx))) continue;
            if (!f(&g->m_pColumns[x].cells[y], x, y)) return;
        }
}

struct Totals
{
    double sum = 0;
    int64_t reals = 0;
    double max = -100000000.0; // what a region without reals gives
    double min = 100000000.0;
};

// One pass gathers everything the sum, max, min and mean getters need. Cells 3, "a" and -5 give
// sum -2, two reals, max 3 and min -5.
Totals Aggregate(const CDS_Grid* g, const Area& a)
{
    Totals t;
    Visit(g, a,
          [&](const ScriptValue* c, int32_t, int32_t)
          {
              if (c->kind != VALUE_REAL) return true;
              // The first real starts the search, so the answer is always one of the region's values.
              t.max = t.reals == 0 ? c->real : std::max(t.max, c->real);
              t.min = t.reals == 0 ? c->real : std::min(t.min, c->real);
              t.sum += c->real;
              ++t.reals;
              return true;
          });
    return t;
}

// Divides by the number of reals, not by the number of cells, so strings do not pull the mean
// down.
double Mean(const Totals& t)
{
    return t.reals ? t.sum / static_cast<double>(t.reals) : 0;
}

// A match at (0, 0) leaves x and y the same as no match at all; only exists tells the two apart.
struct Found
{
    double exists = 0, x = 0, y = 0;
};

Found Search(const CDS_Grid* g, const Area& a, const ScriptValue* value)
{
    Found found;
    Visit(g, a,
          [&](const ScriptValue* c, int32_t x, int32_t y)
          {
              if (DS_CompareValues(c, value) != 0) return true;
              found = Found{1, double(x), double(y)};
              // Ends the walk at the first match, so an equal cell at (0, 5) wins over one at (1,
              // 0).
              return false;
          });
    return found;
}

// A new column of height real-0 cells; false when memory runs out.
bool NewColumn(CDS_GridColumn* column, int32_t height)
{
    // The record may be fresh, unset memory. Making it a valid empty column first lets Release
    // handle it even if the allocation below fails.
    column->count = 0;
    column->cells = nullptr;
    if (!DS_SlotsResize(&column->cells, 0, height)) return false;
    column->count = height;
    return true;
}

void FreeColumn(CDS_GridColumn* column)
{
    // Goes by the column's own count rather than the grid's height, because columns differ in
    // height when a Resize stops partway.
    DS_SlotsResize(&column->cells, column->count, 0);
    column->count = 0;
}
} // namespace

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    // The members start out as an empty grid, which Resize then grows. A failure shows only as a
    // size of 0 x 0.
    Resize(width, height);
}

CDS_Grid::~CDS_Grid()
{
    Release();
}

void CDS_Grid::Release()
{
    for (int32_t x = 0; x < m_Width; ++x) FreeColumn(&m_pColumns[x]);
    VL_FREE(m_pColumns);
    m_pColumns = nullptr;
    m_Width = m_Height = m_ColumnCapacity = 0;
}

bool CDS_Grid::Resize(int32_t width, int32_t height)
{
    // Game code passes its rounded arguments through unchecked: a negative size is empty.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Columns being cut must give up their cells before the record array shrinks, or the pointers
    // to them would be lost.
    for (int32_t x = width; x < m_Width; ++x) FreeColumn(&m_pColumns[x]);
    const int32_t kept = std::min(width, m_Width);
    // The record array is kept at exactly the width, so any change of width reallocates it.
    if (width != m_ColumnCapacity)
    {
        auto* columns = static_cast<CDS_GridColumn*>(
            width ? VL_REALLOC(m_pColumns, static_cast<size_t>(width) * sizeof(CDS_GridColumn)) : nullptr);
        if (width && !columns)
        {
            // The columns from kept upwards are already freed, so Release must not count them.
            m_Width = kept;
            Release();
            return false;
        }
        if (!width) VL_FREE(m_pColumns);
        m_pColumns = columns;
        m_ColumnCapacity = width;
    }
    bool ok = true;
    for (int32_t x = 0; x < kept && ok; ++x)
    {
        ok = DS_SlotsResize(&m_pColumns[x].cells, m_pColumns[x].count, height);
        // The count moves only after a successful resize, so that it matches the slots the column
        // really has if Release runs next.
        if (ok) m_pColumns[x].count = height;
    }
    int32_t made = kept;
    // Going from 3 x 2 to 5 x 4, the loop above grows columns 0..2 from 2 to 4 cells and this one
    // makes columns 3 and 4. A column that fails is still counted in made, which is harmless
    // because NewColumn leaves it empty.
    for (; made < width && ok; ++made) ok = NewColumn(&m_pColumns[made], height);
    m_Width = ok ? width : made;
    m_Height = height;
    if (!ok)
    {
        Release();
        return false;
    }
    return true;
}

void CDS_Grid::Clear(const ScriptValue* value)
{
    // On an empty grid the far corner is -1, which RectArea turns into an empty area.
    ApplyRegion(DS_OP_SET, 0, 0, m_Width - 1, m_Height - 1, value);
}

// The pointer leads into the column's own storage, so it must not be kept across Resize, Assign or
// Read.
ScriptValue* CDS_Grid::Get(int32_t x, int32_t y)
{
    if (x < 0 || x >= m_Width || y < 0 || y >= m_Height) return nullptr;
    return &m_pColumns[x].cells[y];
}

void CDS_Grid::Apply(int32_t op, int32_t x, int32_t y, const ScriptValue* value)
{
    if (ScriptValue* cell = Get(x, y)) DS_ApplyValue(op, cell, value);
}

void CDS_Grid::ApplyRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const ScriptValue* value)
{
    Visit(this, RectArea(this, x1, y1, x2, y2),
          [&](ScriptValue* c, int32_t, int32_t)
          {
              DS_ApplyValue(op, c, value);
              return true;
          });
}

void CDS_Grid::ApplyDisk(int32_t op, double x, double y, double r, const ScriptValue* value)
{
    Visit(this, DiskArea(this, x, y, r),
          [&](ScriptValue* c, int32_t, int32_t)
          {
              DS_ApplyValue(op, c, value);
              return true;
          });
}

void CDS_Grid::ApplyGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2, int32_t xpos, int32_t ypos)
{
    if (!source) return;
    // 64-bit arithmetic: positions far outside either grid must not wrap.
    int64_t xs = std::max(std::min(x1, x2), 0), xe = std::min(std::max(x1, x2), source->m_Width - 1);
    int64_t ys = std::max(std::min(y1, y2), 0), ye = std::min(std::max(y1, y2), source->m_Height - 1);
    int64_t xp = xpos, yp = ypos;
    if (xp < 0)
    {
        // Source columns that would land left of the grid are skipped: columns 0..4 sent to xpos
        // -2 become 2..4 sent to 0..2.
        xs -= xp;
        xp = 0;
    }
    if (yp < 0)
    {
        ys -= yp;
        yp = 0;
    }
    // Cuts the far side to fit. With a width of 4, source columns 2..4 sent to 3 keep only column
    // 2, as 2 + 4 - 1 - 3 = 2. A target beyond the grid brings xe below xs, and the check below
    // returns.
    if (xp + (xe - xs) > m_Width - 1) xe = xs + m_Width - 1 - xp;
    if (yp + (ye - ys) > m_Height - 1) ye = ys + m_Height - 1 - yp;
    if (xs > xe || ys > ye) return;
    // Walk away from the destination, so that a copy within one grid reads every
    // source cell before it is overwritten.
    const int64_t xStep = xs < xp ? -1 : 1, yStep = ys < yp ? -1 : 1;
    for (int64_t i = xStep > 0 ? xs : xe; i >= xs && i <= xe; i += xStep)
        for (int64_t j = yStep > 0 ? ys : ye; j >= ys && j <= ye; j += yStep)
            DS_ApplyValue(op, &m_pColumns[xp + i - xs].cells[yp + j - ys], &source->m_pColumns[i].cells[j]);
}

double CDS_Grid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    return Aggregate(this, RectArea(this, x1, y1, x2, y2)).sum;
}

double CDS_Grid::GetMax(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    return Aggregate(this, RectArea(this, x1, y1, x2, y2)).max;
}

double CDS_Grid::GetMin(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    return Aggregate(this, RectArea(this, x1, y1, x2, y2)).min;
}

double CDS_Grid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    return Mean(Aggregate(this, RectArea(this, x1, y1, x2, y2)));
}

double CDS_Grid::GetDiskSum(double x, double y, double r) const
{
    return Aggregate(this, DiskArea(this, x, y, r)).sum;
}

double CDS_Grid::GetDiskMax(double x, double y, double r) const
{
    return Aggregate(this, DiskArea(this, x, y, r)).max;
}

double CDS_Grid::GetDiskMin(double x, double y, double r) const
{
    return Aggregate(this, DiskArea(this, x, y, r)).min;
}

double CDS_Grid::GetDiskMean(double x, double y, double r) const
{
    return Mean(Aggregate(this, DiskArea(this, x, y, r)));
}

double CDS_Grid::ValueExists(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value) const
{
    return Search(this, RectArea(this, x1, y1, x2, y2), value).exists;
}

double CDS_Grid::ValueX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value) const
{
    // Each of these lookups repeats the whole search, so the column and row belong to the same
    // cell only if the grid is unchanged between calls.
    return Search(this, RectArea(this, x1, y1, x2, y2), value).x;
}

double CDS_Grid::ValueY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ScriptValue* value) const
{
    return Search(this, RectArea(this, x1, y1, x2, y2), value).y;
}

double CDS_Grid::ValueDiskExists(double x, double y, double r, const ScriptValue* value) const
{
    return Search(this, DiskArea(this, x, y, r), value).exists;
}

double CDS_Grid::ValueDiskX(double x, double y, double r, const ScriptValue* value) const
{
    return Search(this, DiskArea(this, x, y, r), value).x;
}

double CDS_Grid::ValueDiskY(double x, double y, double r, const ScriptValue* value) const
{
    return Search(this, DiskArea(this, x, y, r), value).y;
}

void CDS_Grid::Shuffle()
{
    // Eight rounds per cell: a 3 x 2 grid makes 48 swaps from 192 draws. The product is widened to
    // 64 bits before multiplying.
    const int64_t rounds = int64_t(m_Width) * m_Height * 8;
    for (int64_t round = 0; round < rounds; ++round)
    {
        // This order of draws is what a seeded game replays.
        const int32_t x1 = Random_Int(m_Width);
        const int32_t x2 = Random_Int(m_Width);
        const int32_t y1 = Random_Int(m_Height);
        const int32_t y2 = Random_Int(m_Height);
        // The draws above are separate statements because C++ does not fix the order in which call
        // arguments are evaluated.
        ScriptValue* a = Get(x1, y1);
        ScriptValue* b = Get(x2, y2);
        if (a && b) DS_SlotSwap(a, b);
    }
}

void CDS_Grid::Assign(const CDS_Grid* source)
{
    if (source == this) return;
    if (!source)
    {
        Release();
        return;
    }
    // Resizing first gives every column the slots that the copy below writes into. If it fails,
    // the grid stays empty.
    if (!Resize(source->m_Width, source->m_Height)) return;
    for (int32_t x = 0; x < m_Width; ++x)
        DS_SlotsCopy(m_pColumns[x].cells, source->m_pColumns[x].cells, m_Height);
}

char* CDS_Grid::Write() const
{
    // Read depends on this order: magic, width, height, then the records column by column. A 2 x 3
    // grid takes at least 12 + 6 * 16 = 108 bytes before hex encoding.
    CStream s;
    s.WriteInteger(kDSGridMagic);
    s.WriteInteger(m_Width);
    s.WriteInteger(m_Height);
    for (int32_t x = 0; x < m_Width; ++x) DS_WriteSlots(&s, m_pColumns[x].cells, m_Height);
    return DS_StreamText(&s);
}

bool CDS_Grid::Read(const char* text)
{
    CStream s;
    // The 8 bytes are the width and height that follow the magic.
    if (!DS_OpenText(&s, text, kDSGridMagic) || s.Remaining() < 8) return false;
    const int32_t width = s.ReadInteger();
    const int32_t height = s.ReadInteger();
    // Every cell needs a record: a size the text cannot hold is refused before anything is allocated.
    if (width < 0 || height < 0 || int64_t(width) * height > s.Remaining() / kDSRecordMinBytes) return false;
    // Columns of no rows cost the text nothing, so their number is held to a bound of its own.
    constexpr int32_t kMaxColumnsWithoutCells = 1 << 20;
    // With a height of 0 the product above is 0 for any width, so that check cannot limit the
    // allocation.
    if (height == 0 && width > kMaxColumnsWithoutCells) return false;
    // A grid of width 0 may still carry a height, so the sizes go through Resize.
    CDS_Grid read(0, 0);
    if (width > 0)
    {
        read.m_pColumns =
            static_cast<CDS_GridColumn*>(VL_ALLOC(static_cast<size_t>(width) * sizeof(CDS_GridColumn), true));
        if (!read.m_pColumns) return false;
        read.m_ColumnCapacity = width;
    }
    read.m_Height = height;
    for (int32_t x = 0; x < width; ++x)
    {
        if (!DS_ReadSlots(&s, height, &read.m_pColumns[x].cells)) return false;
        read.m_pColumns[x].count = height;
        // The width grows one column at a time, so on a failed read the temporary grid's
        // destructor frees just the columns already loaded.
        read.m_Width = x + 1;
    }
    // Nothing in this grid changes until the whole text has been read. The swap hands the old
    // contents to the temporary, which frees them on return.
    std::swap(m_Width, read.m_Width);
    std::swap(m_Height, read.m_Height);
    std::swap(m_ColumnCapacity, read.m_ColumnCapacity);
    std::swap(m_pColumns, read.m_pColumns);
    return true;
}
