// A path: control points with a position and a speed, and the polyline
// computed from them (straight, or smoothed by subdividing quadratic curves)
// with the distance along it kept at every computed point.
#pragma once

#include "Files/Base/ByteReader.h"

#include <cstdint>

struct PathPoint
{
    float x;     // pixels
    float y;     // pixels
    float speed; // 100 is the normal speed
};

struct PathComputedPoint
{
    float x;      // pixels
    float y;      // pixels
    float speed;  // as the control points
    float length; // distance along the polyline from its first point, pixels
};

class CPath
{
public:
    int32_t controlCapacity = 0;           // control points allocated; 0
    PathPoint* points = nullptr;           // control points (memory manager); null
    int32_t computedCapacity = 0;          // computed points allocated; 0
    PathComputedPoint* computed = nullptr; // the polyline (memory manager); null
    int32_t count = 0;                     // control points; 0
    int32_t kind = 0;                      // 0 straight, 1 smooth; 0
    uint8_t closed = 1;                    // returns to its first point; 1
    int32_t precision = 4;                 // subdivision depth of smooth paths; 4
    int32_t computedCount = 0;             // computed points; 0
    float length = 0;                      // total length of the polyline, pixels; 0

    CPath() = default;
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
    ~CPath();

    // An entry of the path chunk at file offset entry; false when it does not fit the file.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry);
    void Assign(const CPath* other);
    void Clear();

    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    PathPoint GetPoint(int32_t index) const; // {0, 0, 1} outside

    void GetPosition(double t, float* x, float* y, float* speed) const;
    float GetX(double t) const;
    float GetY(double t) const;
    float GetSpeed(double t) const;
    float GetLength() const { return length; }
    int32_t GetNumber() const { return count; }
    int32_t GetKind() const { return kind; }
    bool GetClosed() const { return closed != 0; }
    int32_t GetPrecision() const { return precision; }

    void SetKind(int32_t k);
    void SetClosed(bool on);
    void SetPrecision(int32_t n);

    void GetCentre(float* x, float* y) const;
    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Scale(float sx, float sy);
    void Reverse();
    void Append(const CPath* other);

    // The number of line pieces a drawing of the path uses (0: nothing is drawn).
    int32_t DrawPieces() const;
    void Draw(float x, float y, bool absolute) const;

    void Compute();

private:
    void ComputeStraight();
    void ComputeSmooth();
    void ComputeSmoothSegment(int32_t depth, const PathPoint& a, const PathPoint& b, const PathPoint& c);
    void ComputeLength();
    void PositionFrom(double t, int32_t* from, float* x, float* y, float* speed) const;
    void AddComputed(const PathPoint& p);
    bool ReserveControl(int32_t n);
};
