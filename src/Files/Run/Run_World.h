// The world of instances: the instance-id table, the id counters, the
// dispatch counter of the event phases, walks over the current room's active
// list and over each object's instances, and a minimal room that holds (and
// owns) instances until rooms load their own.
//
// The id table only refers to instances: whoever holds an instance (a room, a
// test) deletes it, and a deleted instance leaves the table by itself.
#pragma once

#include <cstdint>
#include <functional>

class CInstance;

// ---- The instance-id table ----
// The first node with the id; null for an absent id.
CInstance* Instance_Find(int32_t id);
void Instance_Add(CInstance* instance);
void Instance_Remove(int32_t id);
// Takes every entry of this instance out, wherever it stands among its id's entries.
void Instance_Forget(const CInstance* instance);
// Shutdown: instances that no room holds are deleted, every entry is dropped.
void Instance_DeleteAll();

// ---- Id counters (the header sets both; saved games keep them) ----
extern int32_t Instance_LastId; // 0
extern int32_t Tile_LastId;     // 0
void Instance_SetLastIds(int32_t lastInstance, int32_t lastTile);
int32_t Instance_NextId(); // the last instance id plus 1, which becomes the last

// ---- Dispatch numbers ----
// Every event dispatch takes the counter's value and increments it; an
// instance stamped later than a dispatch's value waits for the next one.
uint64_t Run_BeginDispatch();
bool Run_DispatchAdmits(const CInstance* instance, uint64_t dispatch);
// One dispatch of event (type, subtype): for each object of its per-event
// list, ascending, each of the object's own instances in list order.
// Instances created, destroyed or deleted by the events are never touched
// after they are gone.
void Run_DispatchEvent(int32_t type, int32_t subtype);

// ---- Walks ----
struct CInstanceWalk
{
    const void* node = nullptr; // next node of an object's list
    int32_t index = -1;         // next place in the room's active list; -1 walking an object
};
// Starts a walk of the current room's active list; false when no room is current.
bool Room_WalkActive(CInstanceWalk* walk);
// Starts a walk of an object's instances with descendants; false when no such object.
bool Object_WalkInstances(int32_t objectIndex, CInstanceWalk* walk);
// The next instance of a walk, destroyed ones included; null at the end.
CInstance* InstanceWalk_Next(CInstanceWalk* walk);

// Visits the running room's active list link by link, the next link read
// before each visit: instances entered past the next one are reached, and an
// instance deleted outright as the next one ends the walk there.
void Room_ForEachActive(const std::function<void(CInstance*)>& visit);

// ---- The minimal room (tests, tools) ----
// World_Reset forgets the room list, the id table and the objects (instances are not deleted).
void World_Reset();
void World_SetRoom(bool current);                                       // whether a room is current
void World_AddActive(CInstance* instance);                              // appended; enters the id table
void World_AddObjectInstance(int32_t objectIndex, CInstance* instance); // creates the object when needed
void World_DefineObject(int32_t objectIndex);                           // an object with no instances
// A new instance of the object with the next id, entered in the object's
// lists, the id table and the room's active list after those of equal or
// smaller depth; the room owns it.
CInstance* World_CreateInstance(float x, float y, int32_t objectIndex);
// Deletes the room's instances marked destroyed.
void World_RemoveDestroyed();
// Deletes every instance the room holds.
void World_Clear();
// Takes an instance being deleted out of the room's list.
void World_Forget(CInstance* instance);
// An instance of the minimal room is about to take this depth where it stands.
void World_DepthChangedInPlace(const CInstance* instance, float depth);
