// The straight-line and potential-field planners: one step towards a goal,
// or the whole route written into a path with the instance put back after.
#include "Files/Run/Run_Motion.h"

#include "Files/Path/Path_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Query.h"

#include <cmath>
#include <vector>

namespace
{
// One set of settings shared by every instance that uses the potential-field planner.
MotionSettings s_Motion;

constexpr double kPi = 3.1415927410125732;

// Squares in double, rounded to single; the root in double, rounded to single.
float Distance(float x1, float y1, float x2, float y2)
{
    double dx = double(x2) - double(x1), dy = double(y2) - double(y1);
    float sq = static_cast<float>(dx * dx + dy * dy);
    return static_cast<float>(std::sqrt(double(sq)));
}

float Wrap360(float a)
{
    // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 on the next line. A tiny
    // negative value plus 360 can round to exactly 360, which the last line turns into 0.
    double f = std::fmod(double(a), 360.0);
    if (f < 0) f += 360.0;
    return static_cast<float>(f >= 360.0 ? 0.0 : f);
}

void MoveTo(CInstance* instance, float x, float y)
{
    // The direction comes first because it is worked out from the old position; after the move
    // both points would be the same.
    instance->SetDirection(Motion_PointDirection(instance->x, instance->y, x, y));
    instance->SetPosition(x, y);
}

// One try of the potential field: the direction must be within the maximum
// turn, and both the look-ahead and the step point free.
bool TryDirection(CInstance* instance, float a, float step, int32_t object, bool all)
{
    float f = Wrap360(a), e = Wrap360(instance->direction);
    float turn = std::fabs(e - f);
    // Takes the short way round: 350 and 10 differ by 340, which is a turn of 20.
    if (turn > 180) turn = 360 - turn;
    if (turn > s_Motion.maxRotation) return false;
    float r = static_cast<float>(double(a) * kPi / 180.0);
    float c = static_cast<float>(std::cos(double(r))), s = static_cast<float>(std::sin(double(r)));
    float ax = static_cast<float>(double(instance->x) + double(c) * s_Motion.ahead * step);
    // The sine is subtracted because y grows downwards and 90 degrees means up.
    float ay = static_cast<float>(double(instance->y) - double(s) * s_Motion.ahead * step);
    float sx = static_cast<float>(double(instance->x) + double(c) * step);
    float sy = static_cast<float>(double(instance->y) - double(s) * step);
    // With a look-ahead of 3 and a step of 4, the points 12 and 4 pixels away are tested; the
    // stretch between them is not.
    if (!Motion_IsFree(instance, ax, ay, object, all) || !Motion_IsFree(instance, sx, sy, object, all))
        return false;
    instance->SetDirection(a);
    instance->SetPosition(sx, sy);
    return true;
}

// The path planners move the real instance to try out a route, so they take this copy first and
// restore it before they write the path.
struct Saved
{
    CInstance* instance;
    float x, y, direction;
    explicit Saved(CInstance* i) : instance(i), x(i->x), y(i->y), direction(i->direction) {}
    void Restore() const
    {
        instance->SetPosition(x, y);
        instance->SetDirection(direction);
    }
};

void Add(std::vector<PathPoint>* points, float x, float y, float* length)
{
    if (!points->empty()) *length += Distance(points->back().x, points->back().y, x, y);
    points->push_back(PathPoint{x, y, 100});
}
} // namespace

bool Motion_IsFree(CInstance* instance, float x, float y, int32_t object, bool all)
{
    if (object == RUN_ALL_INSTANCES)
        return all ? Run_PlaceEmpty(instance, x, y) : Run_PlaceFree(instance, x, y);
    return !Run_PlaceMeeting(instance, object, x, y);
}

float Motion_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0)
    {
        if (dy > 0) return 270;
        if (dy < 0) return 90;
        return 0;
    }
    // atan2 with y growing downwards turns clockwise, so the sign is flipped below: a goal down
    // and to the right gives 45 and returns 315, one up and to the right gives -45 and returns 45.
    float d = static_cast<float>(std::atan2(double(dy), double(dx)) * 180.0 / kPi);
    return d <= 0 ? -d : 360 - d;
}

bool Motion_LinearStep(CInstance* instance, float xgoal, float ygoal, float step, int32_t object, bool all)
{
    if (!instance) return false;
    if (instance->x == xgoal && instance->y == ygoal) return true;
    const float dist = Distance(instance->x, instance->y, xgoal, ygoal);
    float tx = xgoal, ty = ygoal;
    // True means that the goal is within one step, not that the instance got there: if the goal is
    // blocked, the instance stays put and the result is still true.
    const bool reached = step >= dist;
    if (!reached)
    {
        // Covers the share step / dist of the way: from x 0 to a goal at x 100 in line with it, a
        // step of 5 gives 100 * 5 / 100 = 5.
        tx = static_cast<float>((double(xgoal) - instance->x) * step / dist + instance->x);
        ty = static_cast<float>((double(ygoal) - instance->y) * step / dist + instance->y);
    }
    if (Motion_IsFree(instance, tx, ty, object, all)) MoveTo(instance, tx, ty);
    return reached;
}

bool Motion_LinearPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float step, int32_t object,
                       bool all)
{
    // The negated comparison turns away NaN as well as zero and negative steps.
    if (!instance || !path || !(step > 0)) return false;
    const Saved saved(instance);
    std::vector<PathPoint> points;
    float length = 0;
    bool reached = false;
    for (int32_t n = 0; n < kMotionMaxPathSteps; ++n)
    {
        const float x = instance->x, y = instance->y;
        Add(&points, x, y, &length);
        if (Motion_LinearStep(instance, xgoal, ygoal, step, object, all))
        {
            Add(&points, xgoal, ygoal, &length);
            reached = true;
            break;
        }
        // No move means the way is blocked, and trying again from the same place would give the
        // same answer.
        if (instance->x == x && instance->y == y) break;
    }
    saved.Restore();
    // Written whether or not the goal was reached, so on false the path holds the route up to the
    // obstacle.
    Motion_SetPath(path, points);
    return reached;
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    // Written so that NaN becomes 1 as well.
    s_Motion.maxRotation = maxRotation >= 1 ? maxRotation : 1;
    s_Motion.rotationStep = rotationStep >= 1 ? rotationStep : 1;
    s_Motion.ahead = ahead >= 1 ? ahead : 1;
    s_Motion.onSpot = onSpot;
}

MotionSettings Motion_GetPotentialSettings()
{
    return s_Motion;
}

bool Motion_PotentialStep(CInstance* instance, float xgoal, float ygoal, float step, int32_t object, bool all)
{
    if (!instance) return false;
    if (instance->x == xgoal && instance->y == ygoal) return true;
    // The last step goes straight to the goal and ignores the maximum turn.
    if (step >= Distance(instance->x, instance->y, xgoal, ygoal))
    {
        if (Motion_IsFree(instance, xgoal, ygoal, object, all)) MoveTo(instance, xgoal, ygoal);
        return true;
    }
    const float d = Motion_PointDirection(instance->x, instance->y, xgoal, ygoal);
    // Fans out from the goal's direction to both sides: with a rotation step of 10 it tries d, d -
    // 10, d + 10, d - 20 and so on up to 170 away. The loop ends because Motion_PotentialSettings
    // keeps the rotation step at 1 or more.
    for (float m = 0; m < 180; m += s_Motion.rotationStep)
    {
        if (TryDirection(instance, d - m, step, object, all)) return false;
        if (TryDirection(instance, d + m, step, object, all)) return false;
    }
    // Turning without moving brings other directions within the maximum turn for the next call.
    if (s_Motion.onSpot) instance->SetDirection(instance->direction + s_Motion.maxRotation);
    return false;
}

bool Motion_PotentialPath(CInstance* instance, CPath* path, float xgoal, float ygoal, float step,
                          float factor, int32_t object, bool all)
{
    if (!instance || !path || !(factor >= 1) || !(step > 0)) return false;
    const Saved saved(instance);
    std::vector<PathPoint> points;
    float length = 0;
    Add(&points, instance->x, instance->y, &length);
    // With a factor of 2 and a goal 100 pixels away, the search gives up once the route is longer
    // than 200. The length is checked after the point is added, so the route can end slightly past
    // the limit.
    const float limit = Distance(instance->x, instance->y, xgoal, ygoal) * factor;
    bool reached = false;
    // An instance that cannot move adds the same point for ever without the
    // path growing: it gives up after a full turn on the spot.
    int32_t stuck = 0;
    for (int32_t n = 0; n < kMotionMaxPathSteps && stuck < kMotionMaxStuckSteps; ++n)
    {
        const float x = instance->x, y = instance->y;
        if (Motion_PotentialStep(instance, xgoal, ygoal, step, object, all))
        {
            Add(&points, xgoal, ygoal, &length);
            reached = true;
            break;
        }
        Add(&points, instance->x, instance->y, &length);
        // Only the position counts, so a turn on the spot still adds to the run of stuck steps,
        // and any real move sets it back to 0.
        stuck = instance->x == x && instance->y == y ? stuck + 1 : 0;
        if (length > limit) break;
    }
    saved.Restore();
    Motion_SetPath(path, points);
    return reached;
}

void Motion_Reset()
{
    Motion_GridFreeAll();
    s_Motion = MotionSettings();
}
