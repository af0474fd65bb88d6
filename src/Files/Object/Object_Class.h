// An object: the resource that instances are made of, with its event table,
// its parent and the two lists of instances it keeps.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Platform/SLinkedList.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEvent;
class CInstance;

constexpr int32_t kObjectEventTypes = 12; // event types 0 to 11 have a table

struct ObjectPoint
{
    float x, y; // shape point in sprite pixels
};

// The nodes of objects' instance lists come from a pool of their own, so
// that entering and leaving costs no search of the memory manager's block
// set, and the nodes of instances made one after another stand side by side.
struct CInstanceNodes
{
    static SLinkedListNode<CInstance>* Take();
    static void Give(SLinkedListNode<CInstance>* node);
};
class CInstanceNodeList : public SLinkedList<CInstance, CInstanceNodes>
{
};

class CObjectClass
{
public:
    // The fields that start at other than zero come first, the zeroed ones side by side after them:
    // a load clears a record for every object, and a smaller record costs it less memory traffic.
    int32_t index;                    // the object's own index
    int32_t sprite_index = -1;        // default sprite of new instances, -1 none
    int32_t parent_index = -1;        // parent object, -1 none
    int32_t mask_index = -1;          // default mask sprite, -1 = the sprite
    uint8_t flags = 2;                // bit 0 solid, bit 1 visible, bit 2 persistent; 2
    bool instance_order_stale = true; // instances changed since instance_order was made; true
    bool physics = false;             // instances get a physics fixture; false
    bool physics_sensor = false;      // the fixture is a sensor; false
    int32_t depth = 0;                // default depth; 0
    const char* name = nullptr;       // in the loaded file, or name_copy; none
    char* name_copy = nullptr;     // owned copy (memory manager) that name points to, when it has one; none
    int32_t physics_shape = 0;     // 0 circle, 1 box, 2 polygon; 0
    int32_t physics_group = 0;     // collision group; 0
    float physics_density = 0;     // 0
    float physics_restitution = 0; // 0
    float physics_linear_damping = 0;
    float physics_angular_damping = 0;
    int32_t physics_point_count = 0;             // shape points; 0
    ObjectPoint* physics_points = nullptr;       // owned (memory manager); none
    CObjectClass* parent = nullptr;              // the parent's record, resolved from parent_index; null
    int32_t event_count[kObjectEventTypes] = {}; // slots per event type, indexed by subtype
    CEvent** events[kObjectEventTypes] = {};     // owned slots (memory manager), may hold null
    // The slot of a type that has subtype 0 alone: events[type] points here instead of a block of its own.
    CEvent* first_slot[kObjectEventTypes] = {};   // null
    CInstanceNodeList instances;                  // the object's own instances
    CInstanceNodeList instances_with_descendants; // its own and its descendants'
    std::vector<CInstance*> instance_order; // instances as a copy side by side, valid unless stale; empty
    // What this object's chain resolves (type, subtype) to, for small
    // subtypes, valid while resolved_generation is Object_EventGeneration.
    struct ResolvedEvent
    {
        CEvent* event = nullptr; // the event that runs; null none
        int32_t found = 0;       // the object it belongs to; this one when none
        bool known = false;      // the chain was walked for it
    };
    struct ResolvedTable
    {
        std::vector<ResolvedEvent> bySubtype[kObjectEventTypes]; // by type, then subtype; empty
    };
    // Made on the first resolution, outside the record: a load makes records by the thousand.
    mutable std::unique_ptr<ResolvedTable> resolved; // null
    mutable uint64_t resolved_generation = 0;        // generation the entries belong to; 0

    explicit CObjectClass(int32_t index);
    ~CObjectClass();
    CObjectClass(const CObjectClass&) = delete;
    CObjectClass& operator=(const CObjectClass&) = delete;

    void Clear();
    void SetName(const char* text); // names a copy of text
    // Names text itself, which lies in the loaded file: the file outlives the table.
    void SetNameInFile(const char* text);
    // Fills the record from an OBJT entry at file offset entry; false when the
    // entry does not fit the file or holds impossible counts. Event slots
    // taken come off slotsLeft, and an entry that would need more fails.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry, uint8_t version, int32_t maxSubtype,
                       int64_t* slotsLeft);
    bool Compile();
    CEvent* GetEvent(int32_t type, int32_t subtype) const;
    // Whether a slot of the record's own table holds an event.
    bool HasOwnEvent() const;
    // The event of this object or its nearest ancestor that has it (this
    // chain only, no collision rules); found names that object, or this one
    // when there is none. Kept from one call to the next until events,
    // parents or objects change.
    CEvent* ResolveEvent(int32_t type, int32_t subtype, int32_t* found) const;
    CEvent* FindEvent(int32_t type, int32_t subtype) const;
    bool HasEvent(int32_t type, int32_t subtype) const;
    bool IsDescendantOf(int32_t index) const;
    void AddInstance(CInstance* instance);
    // Out of every list AddInstance entered it in, each without a search.
    void RemoveInstance(CInstance* instance);
    // The object's own instances in list order, side by side: a walk of a
    // large room reads them in order instead of chasing list nodes.
    const std::vector<CInstance*>& InstancesInOrder();
    // The slot of (type, subtype), the table grown to hold it; null for a type
    // outside 0..11. The caller may write the slot: resolved events are redone.
    CEvent** EventSlot(int32_t type, int32_t subtype);
};
