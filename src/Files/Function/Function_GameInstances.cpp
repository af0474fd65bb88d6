// Game script functions II: collision queries, instance queries, creating,
// changing and destroying instances, deactivation and activation, rooms,
// transitions and sleeping. Designators: -1 self, -2 other, -3 all, 0 to
// 99,999 an object, 100,000 and above an instance id; noone (-4) for none.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Query.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_File.h"

#include <cmath>

namespace
{
// Turns script calls on instances, rooms and sleeping into calls on the run, room and support
// layers. Handlers written with this macro share one signature: they read arguments by index, may
// use the calling pair self and other, and leave an answer in result. The table at the end pairs
// script names with handlers. The activation handlers work in two steps: they flip the deactivated
// flag while walking one of the current room's lists, then Settle lets the room act on the flags.
#define GAME_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// Matches no branch when it comes back as a designator: instance_exists(-4) falls through its
// tests and answers 0.
constexpr int32_t kNoone = -4;

// Turns a query's null into -4, so the script receives a number in either case and can pass it
// straight back into another instance function.
void SetId(ScriptValue* result, const CInstance* i)
{
    Function_SetReal(result, i ? i->id : kNoone);
}
// Null counts as not alive, so lookup results can go in unchecked. A deactivated instance still
// counts as alive; callers that care test that flag themselves.
bool Alive(const CInstance* i)
{
    return i && !i->destroyed;
}

// ---- collision queries ----
GAME_FN(F_CollisionPoint)
{
    (void)other;
    // The object is read with Function_ArgInt, which rounds, while instance_position and its
    // relatives truncate: 3.7 names object 4 here and object 3 there.
    SetId(result, Run_CollisionPoint(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                     Function_ArgInt(argc, args, 2), Function_ArgBool(argc, args, 3),
                                     Function_ArgBool(argc, args, 4)));
}

GAME_FN(F_CollisionRectangle)
{
    (void)other;
    SetId(result, Run_CollisionRectangle(self, Function_ArgFloat(argc, args, 0),
                                         Function_ArgFloat(argc, args, 1), Function_ArgFloat(argc, args, 2),
                                         Function_ArgFloat(argc, args, 3), Function_ArgInt(argc, args, 4),
                                         Function_ArgBool(argc, args, 5), Function_ArgBool(argc, args, 6)));
}

GAME_FN(F_CollisionEllipse)
{
    (void)other;
    SetId(result, Run_CollisionEllipse(self, Function_ArgFloat(argc, args, 0),
                                       Function_ArgFloat(argc, args, 1), Function_ArgFloat(argc, args, 2),
                                       Function_ArgFloat(argc, args, 3), Function_ArgInt(argc, args, 4),
                                       Function_ArgBool(argc, args, 5), Function_ArgBool(argc, args, 6)));
}

// A circle is queried as the ellipse filling its bounding square: centre (100, 50) with radius 10
// becomes the corners (90, 40) and (110, 60). One argument fewer than the ellipse form puts the
// object at index 3 and the flags at 4 and 5.
GAME_FN(F_CollisionCircle)
{
    (void)other;
    const float xc = Function_ArgFloat(argc, args, 0), yc = Function_ArgFloat(argc, args, 1),
                r = Function_ArgFloat(argc, args, 2);
    SetId(result, Run_CollisionEllipse(self, xc - r, yc - r, xc + r, yc + r, Function_ArgInt(argc, args, 3),
                                       Function_ArgBool(argc, args, 4), Function_ArgBool(argc, args, 5)));
}

GAME_FN(F_CollisionLine)
{
    (void)other;
    SetId(result, Run_CollisionLine(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                    Function_ArgFloat(argc, args, 2), Function_ArgFloat(argc, args, 3),
                                    Function_ArgInt(argc, args, 4), Function_ArgBool(argc, args, 5),
                                    Function_ArgBool(argc, args, 6)));
}

// ---- instance queries ----
GAME_FN(F_InstanceNumber)
{
    const int32_t obj = Function_ArgInt(argc, args, 0);
    // Self and other name a single instance, so the count is 1 or 0. A missing or destroyed one
    // counts as 0.
    if (obj == -1 || obj == -2)
        Function_SetReal(result, Alive(obj == -1 ? self : other) ? 1 : 0);
    else
        Function_SetReal(result, Run_InstanceNumber(obj));
}

GAME_FN(F_InstanceExists)
{
    const int32_t obj = Function_ArgTrunc(argc, args, 0);
    // Stays false for designators no branch accepts, such as -4.
    bool found = false;
    if (obj == -1 || obj == -2)
        found = Alive(obj == -1 ? self : other);
    else if (obj >= RUN_FIRST_INSTANCE_ID)
        found = Alive(Instance_Find(obj)); // by id deactivated instances are found too
    else if (obj == RUN_ALL_INSTANCES || obj >= 0)
        found = Run_InstanceNumber(obj) > 0;
    Function_SetReal(result, found);
}

GAME_FN(F_InstanceFind)
{
    (void)self, (void)other;
    const int32_t obj = Function_ArgTrunc(argc, args, 0), n = Function_ArgTrunc(argc, args, 1);
    // Written first as the answer for the early returns and for a walk that ends before reaching
    // n.
    Function_SetReal(result, kNoone);
    if (obj >= RUN_FIRST_INSTANCE_ID)
    {
        CInstance* i = Instance_Find(obj);
        // An id names one instance, so only position 0 can match. Unlike the walk below, this path
        // also returns a deactivated instance.
        if (n == 0 && Alive(i)) Function_SetReal(result, i->id);
        return;
    }
    CInstanceWalk walk;
    // Starts the walk over the whole room for -3, or over one object's instances for 0 and up.
    // Other negatives, self and other included, leave with noone, as does a walk that cannot
    // start.
    if (obj == RUN_ALL_INSTANCES ? !Room_WalkActive(&walk) : (obj < 0 || !Object_WalkInstances(obj, &walk)))
        return;
    // Starting at -1 makes the first match number 0, so n = 2 returns the third live, active
    // instance. A negative n matches nothing and the walk runs out.
    int32_t count = -1;
    while (CInstance* i = InstanceWalk_Next(&walk))
    {
        // Destroyed and deactivated instances must be skipped before counting, or they would shift
        // the positions of those behind them.
        if (!Alive(i) || i->deactivated) continue;
        if (++count == n)
        {
            Function_SetReal(result, i->id);
            return;
        }
    }
}

GAME_FN(F_InstancePosition)
{
    (void)self, (void)other;
    SetId(result, Run_InstancePosition(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                       Function_ArgTrunc(argc, args, 2)));
}

GAME_FN(F_InstanceNearest)
{
    (void)self, (void)other;
    SetId(result, Run_InstanceNearest(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                      Function_ArgTrunc(argc, args, 2)));
}

GAME_FN(F_InstanceFurthest)
{
    (void)self, (void)other;
    SetId(result, Run_InstanceFurthest(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                       Function_ArgTrunc(argc, args, 2)));
}

GAME_FN(F_InstancePlace)
{
    (void)other;
    SetId(result, Run_InstancePlace(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                                    Function_ArgTrunc(argc, args, 2)));
}

GAME_FN(F_PositionEmpty)
{
    (void)self, (void)other;
    Function_SetReal(result, !Run_PositionMeeting(Function_ArgFloat(argc, args, 0),
                                                  Function_ArgFloat(argc, args, 1), RUN_ALL_INSTANCES));
}

GAME_FN(F_PositionMeeting)
{
    int32_t obj = Function_ArgTrunc(argc, args, 2);
    // Run_PositionMeeting is not given self or other, so both are replaced by instance ids first.
    // A missing instance becomes -4 rather than staying a special designator.
    if (obj == -1) obj = self ? self->id : kNoone;
    if (obj == -2) obj = other ? other->id : kNoone;
    Function_SetReal(
        result, Run_PositionMeeting(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1), obj));
}

// ---- creating, changing, destroying ----
GAME_FN(F_InstanceCreate)
{
    (void)self, (void)other;
    // Failure answers -1 here, not noone. It is set up front so that both a rejected argument and
    // a failed creation leave it in place.
    Function_SetReal(result, -1);
    // All three arguments are checked before anything is created, so a string in any position
    // stops the call with no instance made.
    for (int32_t k = 0; k < 3; ++k)
        if (Function_ArgIsString(argc, args, k))
        {
            Code_Error_Report("instance_create( ) error: Illegal type", false);
            return;
        }
    if (CInstance* i = Run_InstanceCreate(Function_ArgTrunc(argc, args, 2), Function_ArgFloat(argc, args, 0),
                                          Function_ArgFloat(argc, args, 1)))
        Function_SetReal(result, i->id);
}

GAME_FN(F_InstanceCopy)
{
    (void)other;
    // Without a calling instance there is nothing to copy, and result is left untouched.
    if (!self) return;
    // The new instance starts at the caller's position with the caller's object. With no current
    // room it is created through the world instead.
    CInstance* copy = CurrentRoom ? CurrentRoom->CreateInstance(self->x, self->y, self->object_index)
                                  : World_CreateInstance(self->x, self->y, self->object_index);
    if (!copy) return;
    // The fresh id is kept across Assign and written back, so the copy keeps its own id whatever
    // Assign brought over from the source. Two instances sharing one id could not be told apart by
    // lookups.
    const int32_t id = copy->id;
    copy->Assign(self, true);
    copy->id = id;
    Function_SetReal(result, id);
    if (static_cast<float>(Function_ArgReal(argc, args, 0)) >= 0.5f)
    {
        // The copy acts as both self and other in its own Create event. The result was written
        // earlier, so the event cannot affect the returned id.
        Event_PerformSelf(copy, copy, EVENT_CREATE, 0);
        // The event's code may destroy the copy, so the pointer has to be checked again before it
        // is written through.
        if (Instance_IsLive(copy)) copy->created = true;
    }
}

GAME_FN(F_InstanceDestroy)
{
    (void)result, (void)other, (void)argc, (void)args;
    Run_InstanceDestroy(self);
}

GAME_FN(F_InstanceChange)
{
    (void)result, (void)other;
    if (!self) return;
    Run_InstanceChange(self, Function_ArgTrunc(argc, args, 0), Function_ArgBool(argc, args, 1));
}

GAME_FN(F_InstanceSprite)
{
    (void)result, (void)other;
    if (!self) return;
    Run_InstanceSetSprite(self, Function_ArgTrunc(argc, args, 0));
}

GAME_FN(F_PositionDestroy)
{
    (void)result, (void)self, (void)other;
    Run_PositionDestroy(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1));
}

GAME_FN(F_PositionChange)
{
    (void)result, (void)self, (void)other;
    Run_PositionChange(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                       Function_ArgTrunc(argc, args, 2), Function_ArgBool(argc, args, 3));
}

// ---- activation ----
template <typename Visit> void ForList(CInstance* first, Visit visit)
{
    for (CInstance* i = first; i;)
    {
        // The link is read before the visit, so the walk survives a visitor that moves its
        // instance. The visitors here change only a flag and leave the lists to Settle.
        CInstance* next = i->next;
        visit(i);
        i = next;
    }
}

// The caller's flag is cleared before the room update, so an exempted caller marked during the
// walk is active again by the time the room looks. Passing nullptr and false runs the update
// alone.
void Settle(CInstance* self, bool notme)
{
    if (notme && self) self->deactivated = false;
    if (CurrentRoom) CurrentRoom->UpdateActivation();
}

// Outside the region: by the bounding box with a shape, else by the position.
bool Outside(CInstance* i, float left, float top, float width, float height)
{
    // A mask alone is enough to give an instance a shape, even when it has no sprite.
    if (Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index))
    {
        // The stored box may be stale after a move, so it is refreshed before the comparison.
        if (i->bbox_dirty) i->ComputeBoundingBox();
        // Touching counts as inside, because the comparisons are strict. With left 100 and width
        // 50, a box starting at 150 is still in the region and one starting at 151 is out.
        return left > i->bbox_right || i->bbox_left > left + width || top > i->bbox_bottom ||
               i->bbox_top > top + height;
    }
    return left > i->x || left + width < i->x || top > i->y || i->y > top + height;
}

GAME_FN(F_InstanceDeactivateAll)
{
    (void)result, (void)other;
    if (!CurrentRoom) return;
    ForList(CurrentRoom->active.first, [](CInstance* i) { i->deactivated = true; });
    Settle(self, Function_ArgBool(argc, args, 0));
}

GAME_FN(F_InstanceDeactivateObject)
{
    (void)result;
    if (!CurrentRoom) return;
    const int32_t obj = Function_ArgInt(argc, args, 0);
    if (obj == -1 || obj == -2)
    {
        if (CInstance* i = obj == -1 ? self : other) i->deactivated = true;
    }
    else if (obj >= RUN_FIRST_INSTANCE_ID)
    {
        CInstance* i = Instance_Find(obj);
        if (Alive(i)) i->deactivated = true;
    }
    else if (obj == RUN_ALL_INSTANCES)
        ForList(CurrentRoom->active.first, [](CInstance* i) { i->deactivated = true; });
    else if (obj >= 0)
        ForList(CurrentRoom->active.first,
                [&](CInstance* i)
                {
                    // Matches the object itself and its descendants, so naming a parent also
                    // covers instances of its children. The pointer test comes first because
                    // IsDescendantOf is called through it.
                    if (i->object && (i->object_index == obj || i->object->IsDescendantOf(obj)))
                        i->deactivated = true;
                });
    // No exemption is applied here, so a caller can deactivate itself by naming -1, its id or its
    // object.
    Settle(nullptr, false);
}

GAME_FN(F_InstanceDeactivateRegion)
{
    (void)result, (void)other;
    if (!CurrentRoom) return;
    const float left = Function_ArgFloat(argc, args, 0), top = Function_ArgFloat(argc, args, 1),
                w = Function_ArgFloat(argc, args, 2), h = Function_ArgFloat(argc, args, 3);
    const bool inside = Function_ArgBool(argc, args, 4);
    ForList(CurrentRoom->active.first,
            [&](CInstance* i)
            {
                // The flag picks the side. With inside true, an instance in the region gives false
                // != true and is deactivated; with inside false, those outside are.
                if (Outside(i, left, top, w, h) != inside) i->deactivated = true;
            });
    Settle(self, Function_ArgBool(argc, args, 5));
}

GAME_FN(F_InstanceActivateAll)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (!CurrentRoom) return;
    // Only the deactivated list is walked, since instances on the active list have nothing to
    // regain.
    ForList(CurrentRoom->deactivated_list.first, [](CInstance* i) { i->deactivated = false; });
    Settle(nullptr, false);
}

GAME_FN(F_InstanceActivateObject)
{
    (void)result;
    if (!CurrentRoom) return;
    const int32_t obj = Function_ArgInt(argc, args, 0);
    if (obj == -1 || obj == -2)
    {
        if (CInstance* i = obj == -1 ? self : other) i->deactivated = false;
    }
    else if (obj >= RUN_FIRST_INSTANCE_ID)
    {
        CInstance* i = Instance_Find(obj);
        if (Alive(i)) i->deactivated = false;
    }
    else if (obj == RUN_ALL_INSTANCES || obj >= 0)
        ForList(CurrentRoom->deactivated_list.first,
                [&](CInstance* i)
                {
                    // The test for -3 comes first, so the ancestry check runs only with real
                    // object numbers.
                    if (obj == RUN_ALL_INSTANCES || i->object_index == obj ||
                        (i->object && i->object->IsDescendantOf(obj)))
                        i->deactivated = false;
                });
    Settle(nullptr, false);
}

GAME_FN(F_InstanceActivateRegion)
{
    (void)result, (void)self, (void)other;
    if (!CurrentRoom) return;
    const float left = Function_ArgFloat(argc, args, 0), top = Function_ArgFloat(argc, args, 1),
                w = Function_ArgFloat(argc, args, 2), h = Function_ArgFloat(argc, args, 3);
    const bool inside = Function_ArgBool(argc, args, 4);
    ForList(CurrentRoom->deactivated_list.first,
            [&](CInstance* i)
            {
                // The same side test as in the deactivating version, but it clears the flag. There
                // is no argument to exempt the caller, hence five arguments instead of six.
                if (Outside(i, left, top, w, h) != inside) i->deactivated = false;
            });
    Settle(nullptr, false);
}

// ---- rooms and the game ----
GAME_FN(F_RoomPrevious)
{
    (void)self, (void)other;
    const int32_t n = Function_ArgInt(argc, args, 0);
    // An unknown room and the first room both answer -1, without Room_Previous being asked.
    Function_SetReal(result, Room_Exists(n) && n != Room_First() ? Room_Previous(n) : -1);
}

GAME_FN(F_RoomNext)
{
    (void)self, (void)other;
    const int32_t n = Function_ArgInt(argc, args, 0);
    // Mirrors room_previous at the other end: the last room has no successor and answers -1.
    Function_SetReal(result, Room_Exists(n) && n != Room_Last() ? Room_Next(n) : -1);
}

GAME_FN(F_TransitionDefine)
{
    (void)self, (void)other;
    Function_SetReal(result,
                     GR_Transition_Define(Function_ArgInt(argc, args, 0), Function_ArgText(argc, args, 1)));
}

GAME_FN(F_TransitionExists)
{
    (void)self, (void)other;
    Function_SetReal(result, GR_Transition_Exists(Function_ArgInt(argc, args, 0)));
}

GAME_FN(F_Sleep)
{
    (void)result, (void)self, (void)other;
    // Milliseconds become whole microseconds, so 16.7 gives 16700. Zero, negative values and NaN
    // all fail the us > 0 test below and sleep for 0.
    const double us = std::nearbyint(Function_ArgReal(argc, args, 0) * 1000.0);
    // The timer caps one wait; this only keeps the conversion in range.
    Timer_Sleep(us > 1e15 ? int64_t(1e15) : (us > 0 ? static_cast<int64_t>(us) : 0));
}
} // namespace

// This handler and the five after it stand outside the unnamed namespace, so other source files
// can link to them as well as scripts reaching them through the table.
void F_RoomGoto(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    Run_RoomGoto(Function_ArgInt(argc, args, 0));
}

// Which room comes before is left to Run_RoomGotoPrevious. In contrast, room_previous takes a room
// and only answers a number.
void F_RoomGotoPrevious(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_RoomGotoPrevious();
}

void F_RoomGotoNext(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_RoomGotoNext();
}

void F_RoomRestart(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_RoomRestart();
}

void F_GameEnd(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_GameEnd();
}

void F_GameRestart(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Run_GameRestart();
}

void Function_GameInstances_Register()
{
    // The last field is the argument count and must match the highest index the handler reads plus
    // one: collision_circle reads 0 to 5, so it has 6. Static storage keeps the entries valid
    // after this function returns.
    static const FunctionEntry kEntries[] = {
        {"collision_point", F_CollisionPoint, 5},
        {"collision_rectangle", F_CollisionRectangle, 7},
        {"collision_circle", F_CollisionCircle, 6},
        {"collision_ellipse", F_CollisionEllipse, 7},
        {"collision_line", F_CollisionLine, 7},
        {"instance_find", F_InstanceFind, 2},
        {"instance_exists", F_InstanceExists, 1},
        {"instance_number", F_InstanceNumber, 1},
        {"instance_position", F_InstancePosition, 3},
        {"instance_nearest", F_InstanceNearest, 3},
        {"instance_furthest", F_InstanceFurthest, 3},
        {"instance_place", F_InstancePlace, 3},
        {"instance_create", F_InstanceCreate, 3},
        {"instance_copy", F_InstanceCopy, 1},
        {"instance_change", F_InstanceChange, 2},
        {"instance_destroy", F_InstanceDestroy, 0},
        {"instance_sprite", F_InstanceSprite, 1},
        {"position_empty", F_PositionEmpty, 2},
        {"position_meeting", F_PositionMeeting, 3},
        {"position_destroy", F_PositionDestroy, 2},
        {"position_change", F_PositionChange, 4},
        {"instance_deactivate_all", F_InstanceDeactivateAll, 1},
        {"instance_deactivate_object", F_InstanceDeactivateObject, 1},
        {"instance_deactivate_region", F_InstanceDeactivateRegion, 6},
        {"instance_activate_all", F_InstanceActivateAll, 0},
        {"instance_activate_object", F_InstanceActivateObject, 1},
        {"instance_activate_region", F_InstanceActivateRegion, 5},
        {"room_goto", F_RoomGoto, 1},
        {"room_goto_previous", F_RoomGotoPrevious, 0},
        {"room_goto_next", F_RoomGotoNext, 0},
        {"room_previous", F_RoomPrevious, 1},
        {"room_next", F_RoomNext, 1},
        {"room_restart", F_RoomRestart, 0},
        {"game_end", F_GameEnd, 0},
        {"game_restart", F_GameRestart, 0},
        // game_load and game_save are registered with the saved games.
        {"transition_define", F_TransitionDefine, 2},
        {"transition_exists", F_TransitionExists, 1},
        {"sleep", F_Sleep, 1},
    };
    Function_AddAll(kEntries);
}
