/*
 * Tracks the world's instances: finding them by id, keeping the active ones sorted by depth, and
 * walking those of a room or an object. All of it works on the shared s_Run. When CurrentRoom is
 * set, walks follow that room's own linked list; otherwise they use s_Run.active, which the World
 * functions fill and empty. The activeInOrder flag says whether that list can be searched by
 * halving, so code that changes the list or a depth in it has to keep the flag true to the facts.
 * Event dispatches are numbered, and the number decides which instances take part.
 */
#include "Files/Run/Run_World.h"

#include "Files/Code/Code_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Local.h"
#include "Files/Run/Run_Room.h"
#include "Platform/Hash.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

int32_t Instance_LastId = 0;
int32_t Tile_LastId = 0;

namespace
{

// Not-a-number depths are tested separately because comparisons with them are false and would pass
// as ordered.
bool InDepthOrder(const std::vector<CInstance*>& list)
{
    for (size_t k = 0; k < list.size(); ++k)
        if (std::isnan(list[k]->depth) || (k > 0 && list[k - 1]->depth > list[k]->depth)) return false;
    return true;
}

// Before the first instance whose depth is greater: found by halving while
// the list is known to be in order, else by the walk from the front.
std::vector<CInstance*>::iterator DepthPlace(std::vector<CInstance*>& list, float depth)
{
    if (s_Run.activeInOrder && !std::isnan(depth))
    {
        // A depth no smaller than the last one goes straight to the end. Equal depths keep their
        // order of arrival: a new 0 among -5, 0, 0, 10 lands just before the 10.
        if (list.empty() || !(list.back()->depth > depth)) return list.end();
        return std::upper_bound(list.begin(), list.end(), depth,
                                [](float d, const CInstance* o) { return d < o->depth; });
    }
    return std::find_if(list.begin(), list.end(), [&](const CInstance* o) { return o->depth > depth; });
}

void RoomUnlink(CInstance* instance)
{
    auto it = std::find(s_Run.active.begin(), s_Run.active.end(), instance);
    if (it != s_Run.active.end()) s_Run.active.erase(it);
}
} // namespace

// ---- id table ----
CInstance* Instance_Find(int32_t id)
{
    return s_Run.ids.Find(id);
}

void Instance_Add(CInstance* instance)
{
    if (instance != nullptr) s_Run.ids.Insert(instance->id, instance);
}

void Instance_Remove(int32_t id)
{
    s_Run.ids.Delete(id);
}

void Instance_Forget(const CInstance* instance)
{
    if (instance != nullptr) s_Run.ids.Erase(instance->id, instance);
}

void Instance_DeleteAll()
{
    // Rooms own their instances and delete them themselves; deleting those
    // here too would free them twice at exit.
    std::vector<CInstance*> orphans;
    // An instance met twice in the table must still be deleted only once.
    std::unordered_set<CInstance*> seen;
    s_Run.ids.ForEach(
        [&](CInstance* i)
        {
            if (!i->in_room && seen.insert(i).second) orphans.push_back(i);
        });
    // The table is emptied before the deletes, so it never holds a pointer to a deleted instance.
    s_Run.ids.Clear();
    for (CInstance* i : orphans) delete i;
}

// ---- counters ----
void Instance_SetLastIds(int32_t lastInstance, int32_t lastTile)
{
    // These are the last ids used, not the next free ones: after 100 is set, Instance_NextId
    // returns 101.
    Instance_LastId = lastInstance;
    Tile_LastId = lastTile;
}

int32_t Instance_NextId()
{
    return ++Instance_LastId;
}

uint64_t Run_BeginDispatch()
{
    // Returns the number before the increase. If this dispatch is 7, the counter then stands at 8,
    // and Run_DispatchAdmits refuses an instance stamped 8.
    return s_Run.dispatchCounter++;
}

bool Run_DispatchAdmits(const CInstance* instance, uint64_t dispatch)
{
    return !instance->destroyed && static_cast<uint64_t>(instance->creation_stamp) <= dispatch;
}

void Run_DispatchEvent(int32_t type, int32_t subtype)
{
    // One number covers all the objects of the event, so the same creation limit holds from the
    // first object to the last.
    uint64_t d = Run_BeginDispatch();
    for (int32_t objectIndex : Object_EventList(type, subtype))
        Run_ForObjectInstances(objectIndex, d,
                               [&](CInstance* i) { Event_Perform(i, i, objectIndex, type, subtype); });
}

// ---- walks ----
bool Room_WalkActive(CInstanceWalk* walk)
{
    // The index tells InstanceWalk_Next what it walks: -2 the room's linked list, -1 an object's
    // list nodes, 0 and up a position in s_Run.active.
    if (CurrentRoom != nullptr)
    {
        walk->index = -2; // the running room's own list
        walk->node = CurrentRoom->active.first;
        return true;
    }
    walk->node = nullptr;
    walk->index = 0;
    return s_Run.roomCurrent;
}

bool Object_WalkInstances(int32_t objectIndex, CInstanceWalk* walk)
{
    walk->index = -1;
    CObjectClass* o = Object_Lookup(objectIndex);
    // An unknown object leaves a null node, so a walk begun in spite of the false result ends at
    // once.
    walk->node = o != nullptr ? o->instances_with_descendants.first : nullptr;
    return o != nullptr;
}

CInstance* InstanceWalk_Next(CInstanceWalk* walk)
{
    if (walk->index == -2)
    {
        auto* i = static_cast<CInstance*>(const_cast<void*>(walk->node));
        // The next instance is stored before this one is returned. The caller may unlink the
        // returned one, but the stored one must still exist at the next call.
        if (i != nullptr) walk->node = i->next;
        return i;
    }
    if (walk->index >= 0)
    {
        // The size is read afresh at each step, so instances appended during the walk are visited
        // too. Erasing one already visited shifts the rest down and makes the walk skip one.
        if (walk->index >= static_cast<int32_t>(s_Run.active.size())) return nullptr;
        return s_Run.active[static_cast<size_t>(walk->index++)];
    }
    auto* n = static_cast<const SLinkedListNode<CInstance>*>(walk->node);
    if (n == nullptr) return nullptr;
    walk->node = n->next;
    return n->item;
}

// Returns a cached copy, rebuilt only when the list's address or its change count differs.
// CurrentRoom must not be null, and the contents last only until a later call rebuilds them.
const std::vector<CInstance*>& Room_ActiveInOrder()
{
    const TInstanceList<CInstance>& list = CurrentRoom->active;
    if (s_Run.roomOrderList != &list || s_Run.roomOrderChanges != list.changes)
    {
        s_Run.roomOrder.clear();
        s_Run.roomOrder.reserve(static_cast<size_t>(list.count));
        for (CInstance* i = list.first; i != nullptr; i = i->next) s_Run.roomOrder.push_back(i);
        s_Run.roomOrderList = &list;
        s_Run.roomOrderChanges = list.changes;
        ++s_Run.roomOrderCopies;
    }
    return s_Run.roomOrder;
}

void Room_ForEachActive(const std::function<void(CInstance*)>& visit)
{
    Run_ForEachActive([&visit](CInstance* i) { visit(i); });
}

// ---- the minimal room ----
void World_Reset()
{
    s_Run.ids.Clear();
    // The instances are let go here, not deleted; World_Clear is the one that deletes those it
    // holds.
    for (CInstance* i : s_Run.active) i->in_room = false;
    s_Run.active.clear();
    s_Run.activeInOrder = true;
    s_Run.roomCurrent = false;
    if (s_Run.takenDepth == 0) s_Run.taken.clear();
    s_Run.roomOrder.clear();
    // Null matches no list, so the next Room_ActiveInOrder call has to copy again.
    s_Run.roomOrderList = nullptr;
    Object_Free();
}

void World_SetRoom(bool current)
{
    s_Run.roomCurrent = current;
}

// Appends without sorting and leaves in_room as it is. An instance without that flag is not
// deleted by World_RemoveDestroyed or World_Clear, so it stays the caller's to delete.
void World_AddActive(CInstance* instance)
{
    s_Run.roomCurrent = true;
    if (!s_Run.active.empty() && s_Run.active.back()->depth > instance->depth) s_Run.activeInOrder = false;
    if (std::isnan(instance->depth)) s_Run.activeInOrder = false;
    s_Run.active.push_back(instance);
    Instance_Add(instance);
}

void World_AddObjectInstance(int32_t objectIndex, CInstance* instance)
{
    // The object is defined first because the instance is then entered under its index.
    World_DefineObject(objectIndex);
    if (!instance->in_object_lists) instance->SetObjectIndex(objectIndex, true);
}

void World_DefineObject(int32_t objectIndex)
{
    Object_Define(objectIndex);
}

CInstance* World_CreateInstance(float x, float y, int32_t objectIndex)
{
    auto* i = new CInstance(x, y, Instance_NextId(), objectIndex, true);
    s_Run.active.insert(DepthPlace(s_Run.active, i->depth), i);
    // An insertion at DepthPlace keeps an ordered list ordered, so the full check runs only when
    // order was already lost or the new depth is not a number. It can also raise the flag again.
    if (!s_Run.activeInOrder || std::isnan(i->depth)) s_Run.activeInOrder = InDepthOrder(s_Run.active);
    i->in_room = true;
    s_Run.roomCurrent = true;
    Instance_Add(i);
    return i;
}

void World_RemoveDestroyed()
{
    std::vector<CInstance*> gone, kept;
    // Both lists keep the relative order, so activeInOrder needs no new check after the swap.
    for (CInstance* i : s_Run.active) (i->destroyed && i->in_room ? gone : kept).push_back(i);
    if (gone.empty()) return;
    // The list is taken out in one pass, so that each instance deleted does
    // not search it for itself: deleting k of n costs n, not k times n.
    s_Run.active.clear();
    for (CInstance* i : gone) delete i;
    s_Run.active.swap(kept);
}

void World_DepthChangedInPlace(const CInstance* instance, float depth)
{
    // Compares the old depth with the new one, so it must run before the new depth is stored. The
    // negated equality also counts not-a-number as a change.
    if (!(instance->depth == depth)) s_Run.activeInOrder = false;
}

void World_Forget(CInstance* instance)
{
    // Only the active list lets go of the instance; its id table entry is not touched here.
    RoomUnlink(instance);
}

void World_Clear()
{
    std::vector<CInstance*> all;
    // The list is emptied before the deletes, so a search of it during them finds nothing.
    // Instances without in_room are dropped from the list but not deleted.
    all.swap(s_Run.active);
    s_Run.activeInOrder = true;
    for (CInstance* i : all)
        if (i->in_room) delete i;
}
