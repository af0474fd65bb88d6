/*
 * Keeps a path as an editable list of control points and derives from it a polyline whose points
 * each carry the distance travelled so far. Loading and every edit change the control points or
 * settings and then rebuild the whole polyline, straight or smoothed, and its lengths. Position
 * lookups and drawing read only that derived polyline, taking a fraction from 0 to 1 of the total
 * length. Both arrays belong to the path, grow by reallocation and are released together.
 */
#include "Files/Path/Path_Class.h"

#include "Files/Base/Base_Math.h"
#include "Files/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace
{
// Subdivision stops at 4-pixel legs; these bound it further for precisions
// from the file (kept as they are, but worked no deeper than a script may set)
// and for paths of enormous size.
constexpr int32_t kMaxSmoothDepth = 8;
// Tested on entry to each subdivision, so calls already under way still add their own points and
// the total can end slightly above this.
constexpr int32_t kMaxComputedPoints = 1 << 22;
// A drawing of a path uses at most this many line pieces.
constexpr int32_t kMaxDrawPieces = 1 << 16;

float Mid(float a, float b)
{
    return static_cast<float>((static_cast<double>(a) + b) * 0.5);
}

PathPoint Midpoint(const PathPoint& a, const PathPoint& b)
{
    return {Mid(a.x, b.x), Mid(a.y, b.y), Mid(a.speed, b.speed)};
}

float Quarter(float a, float b, float c)
{
    // (B + (A + B) + C) / 4, the curve's point at its parameter middle.
    return static_cast<float>((static_cast<double>(b) + (static_cast<double>(a) + b) + c) * 0.25);
}

double LegSquared(const PathPoint& p, const PathPoint& q)
{
    double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y;
    return dx * dx + dy * dy;
}

float Lerp(float a, float b, float d, float segment)
{
    // The caller must rule out a segment of 0, as PositionFrom does.
    return static_cast<float>(a + (static_cast<double>(b) - a) * d / segment);
}
} // namespace

CPath::~CPath()
{
    VL_FREE(points);
    VL_FREE(computed);
}

bool CPath::LoadFromChunk(const ByteReader& file, uint32_t entry)
{
    int32_t k = 0, c = 0, prec = 0, n = 0;
    // The header is read into locals first, so a failed read leaves the present path untouched.
    if (!file.I32(entry + 4, k) || !file.I32(entry + 8, c) || !file.I32(entry + 12, prec) ||
        !file.I32(entry + 16, n))
        return false;
    uint32_t at = entry + 20;
    // Dividing the bytes left, rather than multiplying n, avoids overflow: with 30 bytes left, 30
    // / 12 gives 2 records and an n of 3 is refused.
    if (n < 0 || !file.Has(at, 0) || static_cast<uint32_t>(n) > (file.size - at) / 12) return false;
    Clear();
    kind = k;
    closed = c != 0;
    precision = prec;
    // By now the old points are gone, so a failed reservation leaves an empty path with the new
    // settings.
    if (n > 0 && !ReserveControl(n)) return false;
    for (int32_t i = 0; i < n; ++i)
    {
        PathPoint& p = points[i];
        uint32_t o = at + static_cast<uint32_t>(i) * 12;
        file.F32(o, p.x);
        file.F32(o + 4, p.y);
        file.F32(o + 8, p.speed);
    }
    count = n;
    Compute();
    return true;
}

bool CPath::ReserveControl(int32_t n)
{
    if (n <= controlCapacity) return true;
    // Five spare slots save a reallocation on each added point: the first point reserves 6, and
    // the seventh raises that to 12.
    int32_t cap = n + 5;
    // The result goes to a local, so on failure points and controlCapacity still describe the old
    // block.
    auto* p = static_cast<PathPoint*>(VL_REALLOC(points, static_cast<size_t>(cap) * sizeof(PathPoint)));
    if (!p) return false;
    points = p;
    controlCapacity = cap;
    return true;
}

void CPath::Assign(const CPath* other)
{
    if (!other || other == this) return;
    kind = other->kind;
    closed = other->closed;
    precision = other->precision;
    // Stays 0 if the reservation fails, leaving an empty path that has the other's settings.
    count = 0;
    if (other->count > 0 && ReserveControl(other->count))
    {
        std::memcpy(points, other->points, static_cast<size_t>(other->count) * sizeof(PathPoint));
        count = other->count;
    }
    Compute();
}

void CPath::Clear()
{
    // Kind, closed and precision survive; only the points and what is derived from them go.
    VL_FREE(points);
    VL_FREE(computed);
    points = nullptr;
    computed = nullptr;
    controlCapacity = computedCapacity = 0;
    count = computedCount = 0;
    length = 0;
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(count, x, y, speed);
    return count - 1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed)
{
    // An index equal to count is allowed and appends. The reservation must come before the move
    // below, since it may relocate points.
    if (index < 0 || index > count || !ReserveControl(count + 1)) return;
    std::memmove(points + index + 1, points + index, static_cast<size_t>(count - index) * sizeof(PathPoint));
    points[index] = {x, y, speed};
    ++count;
    Compute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index >= count) return;
    points[index] = {x, y, speed};
    Compute();
}

void CPath::DeletePoint(int32_t index)
{
    if (index < 0 || index >= count) return;
    // The ranges overlap, hence memmove: deleting index 1 of 4 moves 2 points down.
    std::memmove(points + index, points + index + 1,
                 static_cast<size_t>(count - index - 1) * sizeof(PathPoint));
    --count;
    Compute();
}

PathPoint CPath::GetPoint(int32_t index) const
{
    if (index < 0 || index >= count) return {0, 0, 1};
    return points[index];
}

// ---- the polyline ----
void CPath::Compute()
{
    if (kind == 1)
        ComputeSmooth();
    else
        ComputeStraight();
    // Must come last: AddComputed stores each point with length 0, and the real distances are
    // filled in here.
    ComputeLength();
}

void CPath::AddComputed(const PathPoint& p)
{
    if (computedCount >= computedCapacity)
    {
        // Grows by half again as well, so long smooth paths are not copied point by point.
        int32_t cap = computedCount + 1 + 10 + computedCapacity / 2;
        // Capacity goes from 0 to 11, then to 11 + 1 + 10 + 5 = 27. If memory runs out the point
        // is dropped and the existing polyline stays valid.
        auto* c = static_cast<PathComputedPoint*>(
            VL_REALLOC(computed, static_cast<size_t>(cap) * sizeof(PathComputedPoint)));
        if (!c) return;
        computed = c;
        computedCapacity = cap;
    }
    computed[computedCount++] = {p.x, p.y, p.speed, 0};
}

void CPath::ComputeStraight()
{
    computedCount = 0;
    for (int32_t i = 0; i < count; ++i) AddComputed(points[i]);
    // Repeating the first point makes the closing leg part of the length: 3 control points give 4
    // computed ones.
    if (count > 0 && closed) AddComputed(points[0]);
}

void CPath::ComputeSmooth()
{
    computedCount = 0;
    int32_t n = count;
    if (n == 0) return;
    // A precision from the file may be anything: a negative one subdivides
    // down to the 4-pixel legs, a large one stops at the bound.
    int32_t depth = (precision < 0 || precision > kMaxSmoothDepth) ? kMaxSmoothDepth : precision;
    if (!closed) AddComputed(points[0]);
    // An open path curves round its inner points only, and a closed one round all of them. With 4
    // points, open runs i = 1 and 2; closed runs 1 to 4, where 4 % 4 wraps to point 0.
    int32_t last = closed ? n : n - 2;
    for (int32_t i = 1; i <= last; ++i)
    {
        const PathPoint& p0 = points[(i - 1) % n];
        const PathPoint& p1 = points[i % n];
        const PathPoint& p2 = points[(i + 1) % n];
        // Each curve runs from midpoint to midpoint with p1 as its control, so neighbouring curves
        // meet at a shared midpoint.
        ComputeSmoothSegment(depth, Midpoint(p0, p1), p1, Midpoint(p1, p2));
    }
    if (!closed)
        AddComputed(points[n - 1]);
    else if (computedCount > 0)
    {
        const PathComputedPoint& f = computed[0];
        // The values are copied into a temporary point before the call, because AddComputed may
        // move the buffer f refers to.
        AddComputed({f.x, f.y, f.speed});
    }
}

void CPath::ComputeSmoothSegment(int32_t depth, const PathPoint& a, const PathPoint& b, const PathPoint& c)
{
    // At depth 0 nothing is added, so an open path is then just its two end points. Depth 8 yields
    // at most 255 points per curve.
    if (depth <= 0 || computedCount >= kMaxComputedPoints) return;
    PathPoint m = {Quarter(a.x, b.x, c.x), Quarter(a.y, b.y, c.y), Quarter(a.speed, b.speed, c.speed)};
    // First half, middle, second half: this order keeps the points in sequence along the curve. 16
    // is the 4-pixel leg squared. For a (0,0), b (8,0), c (8,8), m is (6,2); the leg of 8 splits
    // again and adds (3.5,0.5) before m.
    if (LegSquared(b, a) > 16) ComputeSmoothSegment(depth - 1, a, Midpoint(a, b), m);
    AddComputed(m);
    if (LegSquared(b, c) > 16) ComputeSmoothSegment(depth - 1, m, Midpoint(b, c), c);
}

void CPath::ComputeLength()
{
    length = 0;
    if (computedCount == 0) return;
    computed[0].length = 0;
    for (int32_t i = 1; i < computedCount; ++i)
    {
        double dx = static_cast<double>(computed[i].x) - computed[i - 1].x;
        double dy = static_cast<double>(computed[i].y) - computed[i - 1].y;
        float sq = static_cast<float>(dx * dx + dy * dy);
        float d = static_cast<float>(std::sqrt(static_cast<double>(sq)));
        length = length + d;
        // A running total that never decreases, which the search in PositionFrom relies on: points
        // (0,0), (3,4), (3,10) get 0, 5 and 11.
        computed[i].length = length;
    }
}

// ---- positions ----
void CPath::GetPosition(double t, float* x, float* y, float* speed) const
{
    int32_t from = 0;
    PositionFrom(t, &from, x, y, speed);
}

// The lookup from a segment known to lie at or before the answer (positions
// asked for in increasing t carry it on), so a drawing walks the polyline once.
void CPath::PositionFrom(double t, int32_t* from, float* x, float* y, float* speed) const
{
    // An empty path answers with the origin and speed 100, unlike GetPoint, whose fallback speed
    // is 1.
    if (computedCount == 0)
    {
        *x = 0;
        *y = 0;
        *speed = 100;
        return;
    }
    const PathComputedPoint* c = computed;
    const PathComputedPoint* at = &c[0];
    // The fraction is a single-precision value, and so is the distance along.
    float f = static_cast<float>(t);
    if (computedCount == 1 || length == 0 || f <= 0)
        at = &c[0];
    else if (f >= 1)
        at = &c[computedCount - 1];
    else
    {
        float l = length * f;
        // Stops at the first segment whose end lies beyond l, passing over those of zero length.
        // With lengths 0, 5, 11 and t = 0.5, l is 5.5, so i becomes 1 and d is 0.5 of a segment of
        // 6.
        int32_t i = *from;
        while (i < computedCount - 1 && !(l < c[i + 1].length)) ++i;
        // Rounding can bring l up to the full length; stepping back to the last segment keeps c[i
        // + 1] inside the array.
        if (i >= computedCount - 1) i = computedCount - 2;
        *from = i;
        float segment = c[i + 1].length - c[i].length;
        if (segment != 0)
        {
            float d = l - c[i].length;
            *x = Lerp(c[i].x, c[i + 1].x, d, segment);
            *y = Lerp(c[i].y, c[i + 1].y, d, segment);
            *speed = Lerp(c[i].speed, c[i + 1].speed, d, segment);
            return;
        }
        at = &c[i];
    }
    *x = at->x;
    *y = at->y;
    *speed = at->speed;
}

float CPath::GetX(double t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPath::GetY(double t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

float CPath::GetSpeed(double t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

// ---- settings ----
void CPath::SetKind(int32_t k)
{
    // The unsigned cast turns negative values into large ones, so anything but 0 or 1 becomes 0.
    kind = static_cast<uint32_t>(k) > 1 ? 0 : k;
    Compute();
}

void CPath::SetClosed(bool on)
{
    closed = on;
    Compute();
}

void CPath::SetPrecision(int32_t n)
{
    precision = n < 0 ? 0 : (n > 8 ? 8 : n);
    Compute();
}

// ---- whole-path changes ----
void CPath::GetCentre(float* x, float* y) const
{
    // The centre is the middle of the control points' bounding box, not their average: x values 0,
    // 0 and 10 give 5. With no points the opposite limits cancel to 0.
    float minX = 100000000.0f, minY = 100000000.0f, maxX = -100000000.0f, maxY = -100000000.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const PathPoint& p = points[i];
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
    }
    *x = static_cast<float>((static_cast<double>(minX) + maxX) / 2);
    *y = static_cast<float>((static_cast<double>(minY) + maxY) / 2);
}

void CPath::Shift(float dx, float dy)
{
    for (int32_t i = 0; i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    Compute();
}

void CPath::Mirror()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    Shift(-cx, -cy);
    // The polyline is out of date after this loop until the closing Shift recomputes it; Flip,
    // Rotate and Scale depend on that call too.
    for (int32_t i = 0; i < count; ++i) points[i].x = -points[i].x;
    Shift(cx, cy);
}

void CPath::Flip()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    Shift(-cx, -cy);
    for (int32_t i = 0; i < count; ++i) points[i].y = -points[i].y;
    Shift(cx, cy);
}

void CPath::Rotate(float angle)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    Shift(-cx, -cy);
    float r = Math_DegreesToRadians(angle);
    double c = std::cos(static_cast<double>(r)), s = std::sin(static_cast<double>(r));
    for (int32_t i = 0; i < count; ++i)
    {
        // Both coordinates are read before either is written, as each result needs the old pair.
        // At 90 degrees (1,0) becomes (0,-1).
        double x = points[i].x, y = points[i].y;
        points[i].x = static_cast<float>(c * x + s * y);
        points[i].y = static_cast<float>(c * y - s * x);
    }
    Shift(cx, cy);
}

void CPath::Scale(float sx, float sy)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    Shift(-cx, -cy);
    for (int32_t i = 0; i < count; ++i)
    {
        points[i].x *= sx;
        points[i].y *= sy;
    }
    Shift(cx, cy);
}

void CPath::Reverse()
{
    if (count < 2) return;
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j)
    {
        // Whole points are swapped, so each speed stays with its position; with an odd count the
        // middle one stays put.
        PathPoint t = points[i];
        points[i] = points[j];
        points[j] = t;
    }
    Compute();
}

void CPath::Append(const CPath* other)
{
    if (!other || other->count == 0) return;
    int32_t n = other->count; // the other may be this path
    if (!ReserveControl(count + n)) return;
    // other->points is read after the reservation, so when a path is appended to itself this is
    // the relocated buffer.
    std::memmove(points + count, other->points, static_cast<size_t>(n) * sizeof(PathPoint));
    count += n;
    Compute();
}

// ---- drawing ----
int32_t CPath::DrawPieces() const
{
    // One piece per 4 units of length, with ties going to the even number under default rounding:
    // length 10 gives 2.5 and so 2 pieces, and length 2 gives none.
    double k = std::nearbyint(static_cast<double>(length) * 0.25);
    if (!(k > 0)) return 0;
    return k > kMaxDrawPieces ? kMaxDrawPieces : static_cast<int32_t>(k);
}

void CPath::Draw(float x, float y, bool absolute) const
{
    int32_t k = DrawPieces();
    if (k == 0) return;
    float fx, fy, fs;
    GetPosition(0, &fx, &fy, &fs);
    // When absolute, x and y are added to the path's own coordinates; otherwise the path is moved
    // so that its start falls on x, y.
    double ox = absolute ? x : static_cast<double>(x) - fx;
    double oy = absolute ? y : static_cast<double>(y) - fy;
    GR_Primitive_Begin(3, -1);
    int32_t from = 0;
    // k pieces need k + 1 vertices; the last has t = 1 and lands exactly on the end point.
    // Increasing t is what lets from carry over between lookups.
    for (int32_t i = 0; i <= k; ++i)
    {
        float px, py, ps;
        PositionFrom(static_cast<double>(i) / k, &from, &px, &py, &ps);
        GR_Primitive_Vertex(px + ox, py + oy);
    }
    GR_Primitive_End();
}
