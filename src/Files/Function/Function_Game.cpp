// Game script functions: places, movement, distances and motion planning of
// the calling instance, and the registrar of the whole game file (the
// instance, collision, activation and room functions are in
// Function_GameInstances.cpp). A call without a calling instance answers its
// failure value and touches nothing.
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Run/Run_Query.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>

namespace
{
// Every handler has this one signature so that kMovement can hold them all. The macro starts at
// the return type, which lets a template header stand in front of it, as F_MpStep does.
#define GAME_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// The value is exact in a float as well, so the casts in BoxDistance and F_DistanceToObject lose
// nothing.
constexpr double kFarAway = 1000000; // what distance_to_object answers for no target

// The box is worked out lazily: bbox_dirty marks the stored edges as out of date. Call this before
// reading any bbox_ field, or the result may belong to an earlier position.
void UpdateBox(CInstance* i)
{
    if (i->bbox_dirty) i->ComputeBoundingBox();
}

// Either index is enough. Function_MoveRandom asks this to decide whether the box edges can narrow
// its range or only the room size counts.
bool HasShape(const CInstance* i)
{
    return Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index);
}

// ---- places ----
GAME_FN(F_PlaceFree)
{
    (void)other;
    // Returns without writing result, so the script sees whatever value was in it before the call.
    if (!self) return;
    Function_SetReal(result,
                     Run_PlaceFree(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1)));
}

GAME_FN(F_PlaceEmpty)
{
    (void)other;
    if (!self) return;
    Function_SetReal(
        result, Run_PlaceEmpty(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1)));
}

GAME_FN(F_PlaceMeeting)
{
    if (!self) return;
    int32_t obj = Function_ArgInt(argc, args, 2);
    // The special numbers are turned into ids before the query: -1 becomes the caller's own id and
    // -2 the id of the other instance, or -4 when there is none.
    if (obj == -1) obj = self->id;
    if (obj == -2) obj = other ? other->id : -4;
    Function_SetReal(result, Run_PlaceMeeting(self, obj, Function_ArgFloat(argc, args, 0),
                                              Function_ArgFloat(argc, args, 1)));
}

GAME_FN(F_PlaceSnapped)
{
    (void)other;
    if (!self) return;
    // Both axes must lie on their own grid, x on the first argument and y on the second. The bool
    // reaches the script as 1 or 0.
    Function_SetReal(result, Function_OnGrid(self->x, Function_ArgReal(argc, args, 0)) &&
                                 Function_OnGrid(self->y, Function_ArgReal(argc, args, 1)));
}

// ---- movement ----
GAME_FN(F_MoveRandom)
{
    (void)result, (void)other;
    if (!self || !CurrentRoom) return;
    // At most 100 random spots are tried. If none is free the instance stays where it is, and the
    // script is not told.
    Function_MoveRandom(self, Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1), 100);
}

GAME_FN(F_MoveSnap)
{
    (void)result, (void)other;
    Run_MoveSnap(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1));
}

GAME_FN(F_MoveTowardsPoint)
{
    (void)result, (void)other;
    Run_MoveTowardsPoint(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                         Function_ArgFloat(argc, args, 2));
}

GAME_FN(F_MoveBounceSolid)
{
    (void)result, (void)other;
    // The last argument selects what counts as an obstacle: 0 in the solid forms, 1 in the "all"
    // forms. The contact and outside pairs below differ in the same way.
    Run_MoveBounce(self, Function_ArgBool(argc, args, 0), 0);
}

GAME_FN(F_MoveBounceAll)
{
    (void)result, (void)other;
    Run_MoveBounce(self, Function_ArgBool(argc, args, 0), 1);
}

GAME_FN(F_MoveContact)
{
    (void)result, (void)other;
    if (!self) return;
    // The current place decides the direction of work: from a free place the instance moves up to
    // contact, from a blocked one it is moved out instead. Both calls use the solid form (0) and
    // pass -1 where F_MoveContactSolid passes its second argument.
    if (Run_PlaceFree(self, self->x, self->y))
        Run_MoveContact(self, Function_ArgFloat(argc, args, 0), -1, 0);
    else
        Run_MoveOutside(self, Function_ArgFloat(argc, args, 0), -1, 0);
}

GAME_FN(F_MoveContactSolid)
{
    (void)result, (void)other;
    Run_MoveContact(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1), 0);
}

GAME_FN(F_MoveContactAll)
{
    (void)result, (void)other;
    Run_MoveContact(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1), 1);
}

GAME_FN(F_MoveOutsideSolid)
{
    (void)result, (void)other;
    Run_MoveOutside(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1), 0);
}

GAME_FN(F_MoveOutsideAll)
{
    (void)result, (void)other;
    Run_MoveOutside(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1), 1);
}

// The first two arguments switch the horizontal and vertical wrap separately, and the margin is
// shared by both. Each axis shifts by the room size plus two margins, once per call, so an
// instance very far out may need several calls to return.
GAME_FN(F_MoveWrap)
{
    (void)result, (void)other;
    if (!self || !CurrentRoom) return;
    const double margin = Function_ArgReal(argc, args, 2);
    if (Function_ArgBool(argc, args, 0))
    {
        const double w = CurrentRoom->width;
        // With a room 640 wide and a margin of 16, x = -20 becomes -20 + 640 + 32 = 652. That is
        // still below 656, so the next test, which reads the new x, does not send it back. An x of
        // exactly -16 stays, as the comparison is strict.
        if (self->x < -margin) self->SetPosition(static_cast<float>(self->x + w + 2 * margin), self->y);
        if (self->x > w + margin) self->SetPosition(static_cast<float>(self->x - w - 2 * margin), self->y);
    }
    if (Function_ArgBool(argc, args, 1))
    {
        const double h = CurrentRoom->height;
        // self->x is read again here, so a horizontal wrap made just above is kept and both axes
        // can wrap in one call.
        if (self->y < -margin) self->SetPosition(self->x, static_cast<float>(self->y + h + 2 * margin));
        if (self->y > h + margin) self->SetPosition(self->x, static_cast<float>(self->y - h - 2 * margin));
    }
}

GAME_FN(F_MotionSet)
{
    (void)result, (void)other;
    if (!self) return;
    self->SetDirection(Function_ArgFloat(argc, args, 0));
    self->SetSpeed(Function_ArgFloat(argc, args, 1));
}

GAME_FN(F_MotionAdd)
{
    (void)result, (void)other;
    if (self) self->AddMotion(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1));
}

GAME_FN(F_PathStart)
{
    (void)result, (void)other;
    if (!self) return;
    // The last two script arguments change places on the way: args 3 goes first and inverted, so 0
    // is passed as true and 1 as false, and args 2 goes last.
    self->StartPath(Function_ArgInt(argc, args, 0), Function_ArgFloat(argc, args, 1), 1, 0,
                    Function_ArgReal(argc, args, 3) < 0.5, Function_ArgInt(argc, args, 2));
}

GAME_FN(F_PathEnd)
{
    (void)result, (void)other, (void)argc, (void)args;
    // A path is ended through the same call that starts one, with -1 as the path and a speed of 0.
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}

// ---- distances ----
GAME_FN(F_DistanceToPoint)
{
    (void)other;
    if (!self) return;
    UpdateBox(self);
    const double x = Function_ArgReal(argc, args, 0), y = Function_ArgReal(argc, args, 1);
    // An axis on which the point lies within the box keeps 0, so a point inside the box answers 0.
    // For a box from 10 to 20 on both axes and the point (23, 6), dx is 3 and dy is -4, which
    // gives 5; the signs vanish in the squares.
    double dx = 0, dy = 0;
    if (x < self->bbox_left) dx = x - self->bbox_left;
    if (x > self->bbox_right) dx = x - self->bbox_right;
    if (y < self->bbox_top) dy = y - self->bbox_top;
    if (y > self->bbox_bottom) dy = y - self->bbox_bottom;
    Function_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

// Measures the gap between two bounding boxes, not between positions. A null, destroyed or
// identical target answers kFarAway, which lets the caller pass a failed lookup straight in. self
// must not be null, and deactivated targets are not filtered here.
float BoxDistance(CInstance* self, CInstance* target)
{
    if (!target || target == self || target->destroyed) return static_cast<float>(kFarAway);
    UpdateBox(self);
    UpdateBox(target);
    float dx = 0, dy = 0;
    // Only a real gap sets dx, so boxes that overlap or touch on an axis add nothing for it. If
    // self spans 0 to 16 and the target 20 to 36, dx is 4; with overlapping heights the distance
    // is then 4.
    if (target->bbox_right < self->bbox_left)
        dx = static_cast<float>(target->bbox_right - self->bbox_left);
    else if (self->bbox_right < target->bbox_left)
        dx = static_cast<float>(target->bbox_left - self->bbox_right);
    if (target->bbox_bottom < self->bbox_top)
        dy = static_cast<float>(target->bbox_bottom - self->bbox_top);
    else if (self->bbox_bottom < target->bbox_top)
        dy = static_cast<float>(target->bbox_top - self->bbox_bottom);
    return std::sqrt(dx * dx + dy * dy);
}

GAME_FN(F_DistanceToObject)
{
    // Written before the test of self, so a call without an instance still answers 1000000.
    Function_SetReal(result, kFarAway);
    if (!self) return;
    const int32_t obj = Function_ArgTrunc(argc, args, 0);
    float best = static_cast<float>(kFarAway);
    // The order of the cases matters: instance ids must be caught before the obj >= 0 test, or
    // they would be walked as object indexes. A negative number that matches no case leaves best
    // at kFarAway.
    if (obj == -2)
        best = BoxDistance(self, other);
    else if (obj >= RUN_FIRST_INSTANCE_ID)
        best = BoxDistance(self, Instance_Find(obj));
    else if (obj == RUN_ALL_INSTANCES || obj >= 0)
    {
        CInstanceWalk walk;
        // The walk may only be stepped when its start call returned true; otherwise the loop is
        // skipped and best keeps its starting value.
        bool walking = obj == RUN_ALL_INSTANCES ? Room_WalkActive(&walk) : Object_WalkInstances(obj, &walk);
        while (walking)
        {
            CInstance* i = InstanceWalk_Next(&walk);
            if (!i) break;
            // Deactivated instances are dropped here, while the caller itself and destroyed ones
            // are dropped by BoxDistance: their kFarAway is never less than best.
            if (i->deactivated) continue;
            float d = BoxDistance(self, i);
            if (d < best) best = d;
        }
    }
    Function_SetReal(result, best);
}

// ---- motion planning ----
// The obstacles of a planner: all or solid instances from the flag, or (the
// object forms) the instances of the object argument.
void Obstacles(int32_t argc, const ScriptValue* args, int32_t i, bool byObject, int32_t* object, bool* all)
{
    *object = byObject ? Function_ArgInt(argc, args, i) : RUN_ALL_INSTANCES;
    *all = byObject || Function_ArgBool(argc, args, i);
}

using MotionStep = bool (*)(CInstance*, float, float, float, int32_t, bool);
// One body serves four script functions: Step fixes the planner at compile time, and ByObject
// fixes whether args 3 is read as an object or as the flag for all instances. With the flag form
// the object is RUN_ALL_INSTANCES either way, and only the bool tells solid from all.
template <MotionStep Step, bool ByObject> GAME_FN(F_MpStep)
{
    (void)other;
    if (!self) return;
    int32_t object;
    bool all;
    Obstacles(argc, args, 3, ByObject, &object, &all);
    Function_SetReal(result, Step(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                  Function_ArgFloat(argc, args, 2), object, all));
}

GAME_FN(F_MpPotentialSettings)
{
    (void)result, (void)self, (void)other;
    Motion_PotentialSettings(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                             Function_ArgFloat(argc, args, 2), Function_ArgBool(argc, args, 3));
}

// The path argument of the planners that write one; null (after the error) for no path.
CPath* PlannerPath(int32_t argc, const ScriptValue* args, int32_t i)
{
    const int32_t path = Function_ArgInt(argc, args, i);
    // Tested before Path_Data is asked. Callers must stop on the null answer, and they then leave
    // result unwritten.
    if (!Path_Exists(path))
    {
        Code_Error_Report("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Data(path);
}

template <bool ByObject> GAME_FN(F_MpLinearPath)
{
    (void)other;
    if (!self) return;
    // Looked up after the test of self, so a call without an instance raises no path error. The
    // path takes args 0, which moves the obstacle argument from index 3 in the step form to 4
    // here.
    CPath* path = PlannerPath(argc, args, 0);
    if (!path) return;
    int32_t object;
    bool all;
    Obstacles(argc, args, 4, ByObject, &object, &all);
    Function_SetReal(result, Motion_LinearPath(self, path, Function_ArgFloat(argc, args, 1),
                                               Function_ArgFloat(argc, args, 2),
                                               Function_ArgFloat(argc, args, 3), object, all));
}

template <bool ByObject> GAME_FN(F_MpPotentialPath)
{
    (void)other;
    if (!self) return;
    CPath* path = PlannerPath(argc, args, 0);
    if (!path) return;
    int32_t object;
    bool all;
    // This planner takes one more number than the linear one, at index 4, so its obstacle argument
    // sits at 5.
    Obstacles(argc, args, 5, ByObject, &object, &all);
    Function_SetReal(result,
                     Motion_PotentialPath(self, path, Function_ArgFloat(argc, args, 1),
                                          Function_ArgFloat(argc, args, 2), Function_ArgFloat(argc, args, 3),
                                          Function_ArgFloat(argc, args, 4), object, all));
}

GAME_FN(F_MpGridCreate)
{
    (void)self, (void)other;
    // Grids belong to no calling instance, so self is not needed. The answer is the number that
    // the other grid functions take as their first argument.
    Function_SetReal(result,
                     Motion_GridCreate(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                                       Function_ArgInt(argc, args, 2), Function_ArgInt(argc, args, 3),
                                       Function_ArgInt(argc, args, 4), Function_ArgInt(argc, args, 5)));
}

GAME_FN(F_MpGridDestroy)
{
    (void)result, (void)self, (void)other;
    Motion_GridDestroy(Function_ArgInt(argc, args, 0));
}

GAME_FN(F_MpGridClearAll)
{
    (void)result, (void)self, (void)other;
    Motion_GridClearAll(Function_ArgInt(argc, args, 0));
}

GAME_FN(F_MpGridClearCell)
{
    (void)result, (void)self, (void)other;
    Motion_GridClearCell(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                         Function_ArgInt(argc, args, 2));
}

GAME_FN(F_MpGridAddCell)
{
    (void)result, (void)self, (void)other;
    Motion_GridAddCell(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                       Function_ArgInt(argc, args, 2));
}

GAME_FN(F_MpGridClearRectangle)
{
    (void)result, (void)self, (void)other;
    Motion_GridClearRectangle(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                              Function_ArgInt(argc, args, 2), Function_ArgInt(argc, args, 3),
                              Function_ArgInt(argc, args, 4));
}

GAME_FN(F_MpGridAddRectangle)
{
    (void)result, (void)self, (void)other;
    Motion_GridAddRectangle(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                            Function_ArgInt(argc, args, 2), Function_ArgInt(argc, args, 3),
                            Function_ArgInt(argc, args, 4));
}

// Three forms of the object argument are handled in turn, each with its own filter. -1 and -2 take
// the calling or other instance if there is one, an instance id skips destroyed instances, and a
// walk skips both destroyed and deactivated ones.
GAME_FN(F_MpGridAddInstances)
{
    (void)result;
    const int32_t obj = Function_ArgInt(argc, args, 1);
    const bool precise = Function_ArgBool(argc, args, 2);
    if (obj == -1 || obj == -2)
    {
        CInstance* i = obj == -1 ? self : other;
        if (i) Motion_GridAddInstances(Function_ArgInt(argc, args, 0), i, precise);
        return;
    }
    const int32_t id = Function_ArgTrunc(argc, args, 0);
    if (obj >= RUN_FIRST_INSTANCE_ID)
    {
        CInstance* i = Instance_Find(obj);
        if (i && !i->destroyed) Motion_GridAddInstances(id, i, precise);
        return;
    }
    CInstanceWalk walk;
    // Starts exactly one walk, or returns when there is nothing to visit. The obj < 0 test comes
    // first in its branch, so the remaining negative numbers never reach Object_WalkInstances.
    if (obj == RUN_ALL_INSTANCES ? !Room_WalkActive(&walk) : (obj < 0 || !Object_WalkInstances(obj, &walk)))
        return;
    while (CInstance* i = InstanceWalk_Next(&walk))
        if (!i->destroyed && !i->deactivated) Motion_GridAddInstances(id, i, precise);
}

GAME_FN(F_MpGridPath)
{
    (void)self, (void)other;
    // The grid comes first in this call, so the path is args 1. For a missing path the error is
    // reported and the grid is not searched.
    CPath* path = PlannerPath(argc, args, 1);
    if (!path) return;
    Function_SetReal(result,
                     Motion_GridPath(Function_ArgInt(argc, args, 0), path, Function_ArgInt(argc, args, 2),
                                     Function_ArgInt(argc, args, 3), Function_ArgInt(argc, args, 4),
                                     Function_ArgInt(argc, args, 5), Function_ArgBool(argc, args, 6)));
}

GAME_FN(F_MpGridDraw)
{
    (void)result, (void)self, (void)other;
    Motion_GridDraw(Function_ArgInt(argc, args, 0));
}
} // namespace

// Draws random positions until one is free, then moves the instance there. It repeats the null
// tests of F_MoveRandom because it lies outside the unnamed namespace and can be called directly.
// With tries at 0 or below nothing happens.
void Function_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries)
{
    if (!self || !CurrentRoom) return;
    // Without a sprite or mask there are no usable box edges, so the position itself ranges over
    // the whole room.
    double xlo = 0, xhi = CurrentRoom->width, ylo = 0, yhi = CurrentRoom->height;
    if (HasShape(self))
    {
        UpdateBox(self);
        // The limits keep the box, not just the position, inside the room. With x = 100, box edges
        // 92 and 107 and a room 640 wide, xlo is 8 and xhi is 633: at 8 the left edge is at 0, at
        // 633 the right edge is at 640.
        xlo = std::nearbyint(double(self->x) - self->bbox_left);
        xhi = std::nearbyint(double(CurrentRoom->width) + self->x - self->bbox_right);
        ylo = std::nearbyint(double(self->y) - self->bbox_top);
        yhi = std::nearbyint(double(CurrentRoom->height) + self->y - self->bbox_bottom);
    }
    auto pick = [](double lo, double hi, int32_t snap)
    {
        double range = hi - lo;
        // range == range is false only for NaN, which gives 0. The clamp to two thousand million
        // either way keeps the cast within int32_t, since converting a larger double would be
        // undefined.
        int32_t n = range == range ? static_cast<int32_t>(std::fmax(-2e9, std::fmin(range, 2e9))) : 0;
        double v = lo + Random_Int(n);
        // Rounds down to a multiple of snap: 77 with a snap of 16 gives 16 * 4 = 64. A snap of 0
        // or less leaves the value alone, which also avoids dividing by zero.
        if (snap > 0) v = snap * std::floor(v / snap);
        return static_cast<float>(v);
    };
    for (int32_t t = 0; t < tries; ++t)
    {
        // Both coordinates are drawn anew on each try, x before y. Swapping them would change
        // which random number goes to which axis.
        float x = pick(xlo, xhi, hsnap), y = pick(ylo, yhi, vsnap);
        // The test comes before the move, so the instance is never put on a blocked spot, even for
        // a moment.
        if (Run_PlaceFree(self, x, y))
        {
            self->SetPosition(x, y);
            return;
        }
    }
}

void Function_Game_Init()
{
    // Each entry holds the script name, the handler and the argument count. The count must cover
    // the highest index the handler reads: mp_grid_path has 7 because F_MpGridPath reads args 0 to
    // 6. Two names may share a handler, as move_bounce and move_bounce_solid do.
    static const FunctionEntry kMovement[] = {
        {"move_random", F_MoveRandom, 2},
        {"place_free", F_PlaceFree, 2},
        {"place_empty", F_PlaceEmpty, 2},
        {"place_meeting", F_PlaceMeeting, 3},
        {"place_snapped", F_PlaceSnapped, 2},
        {"move_snap", F_MoveSnap, 2},
        {"move_towards_point", F_MoveTowardsPoint, 3},
        {"move_contact", F_MoveContact, 1},
        {"move_contact_solid", F_MoveContactSolid, 2},
        {"move_contact_all", F_MoveContactAll, 2},
        {"move_outside_solid", F_MoveOutsideSolid, 2},
        {"move_outside_all", F_MoveOutsideAll, 2},
        {"move_bounce", F_MoveBounceSolid, 1},
        {"move_bounce_solid", F_MoveBounceSolid, 1},
        {"move_bounce_all", F_MoveBounceAll, 1},
        {"move_wrap", F_MoveWrap, 3},
        {"motion_set", F_MotionSet, 2},
        {"motion_add", F_MotionAdd, 2},
        {"distance_to_point", F_DistanceToPoint, 2},
        {"distance_to_object", F_DistanceToObject, 1},
        {"path_start", F_PathStart, 4},
        {"path_end", F_PathEnd, 0},
        {"mp_linear_step", F_MpStep<Motion_LinearStep, false>, 4},
        {"mp_linear_path", F_MpLinearPath<false>, 5},
        {"mp_linear_step_object", F_MpStep<Motion_LinearStep, true>, 4},
        {"mp_linear_path_object", F_MpLinearPath<true>, 5},
        {"mp_potential_settings", F_MpPotentialSettings, 4},
        {"mp_potential_step", F_MpStep<Motion_PotentialStep, false>, 4},
        {"mp_potential_path", F_MpPotentialPath<false>, 6},
        {"mp_potential_step_object", F_MpStep<Motion_PotentialStep, true>, 4},
        {"mp_potential_path_object", F_MpPotentialPath<true>, 6},
        {"mp_grid_create", F_MpGridCreate, 6},
        {"mp_grid_destroy", F_MpGridDestroy, 1},
        {"mp_grid_clear_all", F_MpGridClearAll, 1},
        {"mp_grid_clear_cell", F_MpGridClearCell, 3},
        {"mp_grid_clear_rectangle", F_MpGridClearRectangle, 5},
        {"mp_grid_add_cell", F_MpGridAddCell, 3},
        {"mp_grid_add_rectangle", F_MpGridAddRectangle, 5},
        {"mp_grid_add_instances", F_MpGridAddInstances, 3},
        {"mp_grid_path", F_MpGridPath, 7},
        {"mp_grid_draw", F_MpGridDraw, 1},
    };
    Function_AddAll(kMovement);
    // Registers the instance, collision, activation and room functions too, so one call to this
    // function covers the whole game group.
    Function_GameInstances_Register();
}
