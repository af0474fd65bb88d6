// The object table, the OBJT chunk, parents, and the per-event object lists
// and collision pairs that tell each frame phase which objects to visit.
//
// Parent chains never loop: the reader refuses a file whose parents form a
// cycle, Object_SetParent refuses a parent that would close one, and every
// walk up a chain stops after as many steps as there are object slots.
//
// Records come and go only through Object_Load, Object_Add, Object_Define,
// Object_Delete and Object_InitTable: they keep the index table and the name
// index in step, so Object_Lookup and Object_Find cost the same at any size.
// A record's name is set before it enters and never changed while it is in.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Object/Object_Class.h"

#include <cstdint>
#include <vector>

extern int32_t Object_Count; // object slots, one above the highest index given out; 0
// Changes whenever an object's events, a parent or the set of objects may have
// changed: what objects resolved their events to is redone after it; 1
extern uint64_t Object_EventGeneration;
// Bumps Object_EventGeneration (every change through this module does so itself).
void Object_EventsChanged();

void Object_InitTable();
bool Object_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "OBJT"
bool Object_Prepare();
void Object_LinkParents();
bool Object_Exists(int32_t index);
CObjectClass* Object_Lookup(int32_t index);
const char* Object_Name(int32_t index); // "<undefined>" when there is none
int32_t Object_Find(const char* name);
int32_t Object_Add();
// The record at index, an empty one made there when there is none (Object_Count
// grows past it); for worlds built by hand.
CObjectClass* Object_Define(int32_t index);
// Removes and deletes the record; its instances keep their index but lose the
// record, and descendants lose it as their parent. False when there is none.
bool Object_Delete(int32_t index);
// Sets the parent (-1 none); false, with nothing changed, when the object does
// not exist or the parent would be the object itself or one of its descendants.
bool Object_SetParent(int32_t index, int32_t parent);
void Object_BuildEventLists();
void Object_Free();
void Object_FreeEventLists();
// Program start: no objects, no event lists, no collision pairs.
void Object_Reset();

// The objects listed for (type, subtype), ascending; empty outside the built ranges.
const std::vector<int32_t>& Object_EventList(int32_t type, int32_t subtype);
struct CollisionPair
{
    int32_t a, b; // a <= b
};
const std::vector<CollisionPair>& Object_CollisionPairs();
// The most steps any walk up a parent chain takes.
int32_t Object_ChainLimit();
