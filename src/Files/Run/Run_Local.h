// The run module's own state, shared by its files and nowhere else: the
// stored rooms and carried instances of room changes, and the minimal room's
// id table and active list. Run_Reset returns all of it to program start.
#pragma once

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Platform/cARRAY.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Run/Run_IdTable.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Platform/Hash.h"

#include <cstdint>
#include <deque>
#include <vector>

class CPath;
class CRoom;
struct PathPoint;

struct RunState
{
    // First, so it is destroyed last: the stored rooms leave it as they go.
    CInstanceIdTable ids;       // instances by id (not owned); empty
    cARRAY_CLASS<CRoom> stored; // a slot per room index: the running room, or a persistent one kept; empty
    cARRAY_CLASS_NO_DELETE<CInstance> kept; // persistent instances going to the next room (owned); empty
    int32_t keptCount = 0;                  // kept slots in use; 0
    std::vector<CInstance*> active;         // the minimal room's active list, ascending depth; empty
    bool activeInOrder = true;              // no depth changed in place has put active out of order; true
    bool roomCurrent = false;               // the minimal room stands for the running room; false
    uint64_t dispatchCounter = 0;           // number of the next event dispatch, stamped on new instances; 0
    // Copies of instance lists taken by walks, one kept per depth of nesting
    // so that a frame's walks allocate nothing once they have run; empty
    std::deque<std::vector<CInstance*>> taken;
    size_t takenDepth = 0; // walks holding a copy now; 0
    // The running room's active list as a copy side by side, and the list and
    // stamp it was taken from: walks read it in order, asking early for the
    // instances ahead, instead of following one link after another.
    std::vector<CInstance*> roomOrder;   // empty
    const void* roomOrderList = nullptr; // null: no copy
    uint64_t roomOrderChanges = 0;       // the list's stamp when copied; 0
    uint64_t roomOrderCopies = 0;        // copies taken so far; 0
    // What the objects' events let a frame leave out, found again whenever
    // Object_EventGeneration moves on.
    uint64_t frameEventsGeneration = 0; // the generation the two flags below were found for; 0: none
    bool codeBeforeMotion = true;       // a pass before motion, or a path's end, may run an event; true
    bool animationEndEvents = true;     // some object has the animation end event; true
};
extern RunState s_Run;

// The running room's active list in order, copied again only when it changed
// since the last copy; the running room must exist.
const std::vector<CInstance*>& Room_ActiveInOrder();

// Deletes the kept instances (their slots stay).
void Run_DeleteKept();

// Writes the points as the path's control points: straight, open, computed once.
void Motion_SetPath(CPath* path, const std::vector<PathPoint>& points);

// How many places ahead a walk asks for the instance it will reach: far
// enough that the lines arrive from memory before the walk gets there.
constexpr size_t kInstancePrefetchAhead = 32;

// Asks for the lines of an instance that the walks of every frame read
// (motion, box, frame, previous position, path); the request reads nothing.
// kLines names the two lines by bits (1 the first, 2 the second): a walk that
// reads only one asks for no more.
template <unsigned kLines = 3> inline void Instance_Prefetch(const CInstance* i)
{
    const char* at = reinterpret_cast<const char*>(i);
    if constexpr ((kLines & 1) != 0) __builtin_prefetch(at);
    if constexpr ((kLines & 2) != 0) __builtin_prefetch(at + 64);
}

// Room_ForEachActive with the visit called directly, for the frame's own
// walks; kLines as for Instance_Prefetch, the lines the visit reads.
template <unsigned kLines = 3, typename Visit> void Run_ForEachActive(Visit visit)
{
    CRoom* room = CurrentRoom;
    if (room == nullptr) return;
    const std::vector<CInstance*>& order = Room_ActiveInOrder();
    const uint64_t changes = room->active.changes, copies = s_Run.roomOrderCopies;
    size_t k = 0; // while the copy holds, the place of i in it
    for (CInstance* i = room->active.first; i != nullptr; ++k)
    {
        // Until the list changes, the copy says what the link says, and the
        // instances a few places on are asked for while this one runs.
        CInstance* next;
        if (CurrentRoom == room && room->active.changes == changes && s_Run.roomOrderCopies == copies)
        {
            if (k + kInstancePrefetchAhead < order.size())
                Instance_Prefetch<kLines>(order[k + kInstancePrefetchAhead]);
            next = k + 1 < order.size() ? order[k + 1] : nullptr;
        }
        else
            next = i->next;
        const uint64_t deleted = Instance_DeletedCount();
        visit(i);
        if (next != nullptr && Instance_DeletedCount() != deleted && !Instance_IsLive(next)) break;
        i = next;
    }
}

// A walk's own copy of a list of instances, in the buffer of its depth.
class CTakenInstances
{
public:
    explicit CTakenInstances(const std::vector<CInstance*>& from)
        : list(s_Run.takenDepth < s_Run.taken.size() ? s_Run.taken[s_Run.takenDepth]
                                                     : s_Run.taken.emplace_back())
    {
        ++s_Run.takenDepth;
        list.assign(from.begin(), from.end());
    }
    ~CTakenInstances() { --s_Run.takenDepth; }
    CTakenInstances(const CTakenInstances&) = delete;
    CTakenInstances& operator=(const CTakenInstances&) = delete;

    std::vector<CInstance*>& list; // the copy, taken at construction
};

// Visits, for one dispatch, every admitted instance of the object's own, in
// list order. They are taken before any event runs: an event may create,
// change or delete instances, and one deleted is not visited.
template <typename Visit> void Run_ForObjectInstances(int32_t objectIndex, uint64_t dispatch, Visit visit)
{
    CObjectClass* o = Object_Lookup(objectIndex);
    if (o == nullptr) return;
    const CTakenInstances copy(o->InstancesInOrder());
    const std::vector<CInstance*>& taken = copy.list;
    const uint64_t deleted = Instance_DeletedCount();
    for (size_t k = 0; k < taken.size(); ++k)
    {
        // In a large room the instances are not in the cache: the one a few
        // places on is asked for while this one runs (the request reads nothing).
        if (k + kInstancePrefetchAhead < taken.size()) __builtin_prefetch(taken[k + kInstancePrefetchAhead]);
        CInstance* i = taken[k];
        // While nothing is deleted every instance taken is still there.
        if (Instance_DeletedCount() != deleted && !Instance_IsLive(i)) continue;
        if (Instance_Find(i->id) != i || i->object_index != objectIndex || !Run_DispatchAdmits(i, dispatch))
            continue;
        visit(i);
    }
}
