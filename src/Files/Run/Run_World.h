// What variable access and with-statements need from the world of instances:
// the instance-id table, the current room's active list and each object's list
// of instances (its own and its descendants'). Lists are walked in list order;
// a walk stops at the first entry without an instance.
#pragma once

#include <cstdint>

class CInstance;

// The instance-id table; null for an absent id.
CInstance* Instance_Find(int32_t id);
void Instance_Add(CInstance* instance);
void Instance_Remove(int32_t id);

struct CInstanceWalk
{
    const void* list = nullptr; // the list walked
    int32_t index = 0;          // next entry
};
// Starts a walk of the current room's active list; false when no room is current.
bool Room_WalkActive(CInstanceWalk* walk);
// Starts a walk of an object's instances with descendants; false when no such object.
bool Object_WalkInstances(int32_t objectIndex, CInstanceWalk* walk);
// The next instance of a walk, destroyed ones included; null at the end.
CInstance* InstanceWalk_Next(CInstanceWalk* walk);

// Building a world by hand until rooms and objects load their own (tests, tools).
// World_Reset forgets every list and the id table (the instances are not deleted).
void World_Reset();
void World_SetRoom(bool current);                                       // whether a room is current
void World_AddActive(CInstance* instance);                              // appended to the room's active list
void World_AddObjectInstance(int32_t objectIndex, CInstance* instance); // appended; creates the object
void World_DefineObject(int32_t objectIndex);                           // an object with no instances
