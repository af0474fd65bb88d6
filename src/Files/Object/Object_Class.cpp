/*
 * Keeps one object type: its settings, its events by type and subtype, and the lists of its
 * instances. LoadFromChunk fills the settings and, through EventSlot, the event tables, which
 * Compile then goes over. GetEvent sees one object only, and WalkChain repeats it along
 * parent_index; ResolveEvent keeps the answers until Object_EventGeneration changes, so code that
 * alters the tables announces it with Object_EventsChanged. Instance lists follow the parent
 * pointers instead, so parent must be set before AddInstance.
 */
#include "Files/Object/Object_Class.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_SlotPool.h"
#include "Files/GameFile/GameFile.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// Nodes of instances made one after another stand side by side (see
// Run_SlotPool.h), so the links a list follows and the neighbours a node
// leaving it rewrites lie in the same few lines. The pool keeps a node given
// back poisoned under the address checker.
using NodePool = TSlotPool<sizeof(SLinkedListNode<CInstance>), alignof(SLinkedListNode<CInstance>), 1024>;

NodePool& Nodes()
{
    static auto* p = new NodePool(); // outlives lists cleared during the static exit
    return *p;
}
} // namespace

SLinkedListNode<CInstance>* CInstanceNodes::Take()
{
    return static_cast<SLinkedListNode<CInstance>*>(Nodes().Take());
}
void CInstanceNodes::Give(SLinkedListNode<CInstance>* node)
{
    Nodes().Give(node);
}

CObjectClass::CObjectClass(int32_t objectIndex) : index(objectIndex)
{
    // The fields start as Clear leaves them; only the change is announced.
    Object_EventsChanged();
}

CObjectClass::~CObjectClass()
{
    // Clear leaves the physics points alone, so they are freed separately.
    Clear();
    VL_FREE(physics_points);
}

void CObjectClass::Clear()
{
    sprite_index = parent_index = mask_index = -1;
    flags = 2;
    depth = 0;
    parent = nullptr;
    VL_FREE(name_copy);
    name_copy = nullptr;
    name = nullptr;
    for (int32_t t = 0; t < kObjectEventTypes; ++t)
    {
        // The object owns its events. Their array is freed only when it is not first_slot, which
        // is a member and no allocation of its own.
        for (int32_t s = 0; s < event_count[t]; ++s) delete events[t][s];
        if (events[t] != &first_slot[t]) VL_FREE(events[t]);
        events[t] = nullptr;
        // EventSlot hands first_slot out again without emptying it, so a pointer left here would
        // lead to a deleted event.
        first_slot[t] = nullptr;
        event_count[t] = 0;
    }
    instances.Clear();
    instances_with_descendants.Clear();
    instance_order.clear();
    instance_order_stale = true;
    Object_EventsChanged();
}

// Keeps its own copy. The old one is freed first, so text must not point into it.
void CObjectClass::SetName(const char* text)
{
    VL_FREE(name_copy);
    name_copy = text ? VL_STRDUP(text) : nullptr;
    name = name_copy;
}

// Stores the pointer itself, so the text must outlive its use as the name.
void CObjectClass::SetNameInFile(const char* text)
{
    VL_FREE(name_copy);
    name_copy = nullptr;
    name = text;
}

// Returns the place for an event, growing the table as needed; the place may still be null and is
// valid until the table next grows or is cleared. The change is announced before the caller has
// stored anything, so the caller must store its event before the next lookup.
CEvent** CObjectClass::EventSlot(int32_t type, int32_t subtype)
{
    if (type < 0 || type >= kObjectEventTypes || subtype < 0) return nullptr;
    Object_EventsChanged();
    if (subtype >= event_count[type])
    {
        int32_t n = subtype + 1;
        if (n == 1)
        {
            events[type] = &first_slot[type];
            event_count[type] = 1;
            return &first_slot[type];
        }
        // With one entry and subtype 4, five places are made: entry 0 is copied and 1 to 4 stay
        // null, which means no event.
        auto* grown = static_cast<CEvent**>(VL_ALLOC(sizeof(CEvent*) * static_cast<size_t>(n), true));
        if (event_count[type] > 0)
            std::memcpy(grown, events[type], sizeof(CEvent*) * static_cast<size_t>(event_count[type]));
        if (events[type] != &first_slot[type]) VL_FREE(events[type]);
        events[type] = grown;
        event_count[type] = n;
    }
    return &events[type][subtype];
}

// False means cut or damaged data and can leave the object partly loaded, with earlier fields and
// events in place. slotsLeft is the caller's budget of table places, lowered here as tables grow.
bool CObjectClass::LoadFromChunk(const ByteReader& file, uint32_t entry, uint8_t version, int32_t maxSubtype,
                                 int64_t* slotsLeft)
{
    int32_t sprite = 0, visibleFlag = 0, solidFlag = 0, depthValue = 0, persistentFlag = 0, parentIndex = 0,
            mask = 0;
    if (!file.I32(entry + 4, sprite) || !file.I32(entry + 8, visibleFlag) ||
        !file.I32(entry + 12, solidFlag) || !file.I32(entry + 16, depthValue) ||
        !file.I32(entry + 20, persistentFlag) || !file.I32(entry + 24, parentIndex) ||
        !file.I32(entry + 28, mask))
        return false;
    sprite_index = sprite;
    depth = depthValue;
    parent_index = parentIndex;
    mask_index = mask;
    flags = static_cast<uint8_t>((solidFlag != 0 ? 1 : 0) | (visibleFlag != 0 ? 2 : 0) |
                                 (persistentFlag != 0 ? 4 : 0));

    uint32_t at = entry + 32;
    // Reset first, because an entry of version 5 or lower has no physics block.
    physics = false;
    physics_point_count = 0;
    VL_FREE(physics_points);
    physics_points = nullptr;
    if (version > 5)
    {
        int32_t uses = 0, sensor = 0, shape = 0, group = 0, points = 0;
        if (!file.I32(at, uses) || !file.I32(at + 4, sensor) || !file.I32(at + 8, shape) ||
            !file.F32(at + 12, physics_density) || !file.F32(at + 16, physics_restitution) ||
            !file.I32(at + 20, group) || !file.F32(at + 24, physics_linear_damping) ||
            !file.F32(at + 28, physics_angular_damping) || !file.I32(at + 32, points))
            return false;
        // Each point takes 8 bytes of the file: a count the file cannot hold is corrupt.
        if (points < 0 || !file.Has(at + 36, static_cast<uint32_t>(points) * 8u) || points > (1 << 24))
            return false;
        // points is now 0 to 16,777,216. That cap also stops counts whose byte size wraps in 32
        // bits: 536,870,912 * 8 would come out as 0.
        physics = uses != 0;
        physics_sensor = sensor != 0;
        physics_shape = shape;
        physics_group = group;
        physics_point_count = points;
        if (points > 0)
        {
            physics_points =
                static_cast<ObjectPoint*>(VL_ALLOC(sizeof(ObjectPoint) * static_cast<size_t>(points), true));
            for (int32_t i = 0; i < points; ++i)
            {
                file.F32(at + 36 + static_cast<uint32_t>(i) * 8, physics_points[i].x);
                file.F32(at + 40 + static_cast<uint32_t>(i) * 8, physics_points[i].y);
            }
        }
        at += 36 + static_cast<uint32_t>(points) * 8;
    }

    // Event types: a table of per-type offsets, each naming a table of event records.
    uint32_t typeCount = 0;
    // Dividing the bytes left avoids a product that could wrap: with 20 bytes after the count, at
    // most 5 offsets are accepted.
    if (!file.U32(at, typeCount) || typeCount > (file.size - at - 4) / 4) return false;
    for (uint32_t t = 0; t < typeCount && t < static_cast<uint32_t>(kObjectEventTypes); ++t)
    {
        uint32_t list = 0, count = 0;
        file.U32(at + 4 + t * 4, list);
        if (!file.U32(list, count) || count > (file.size - list - 4) / 4) return false;
        for (uint32_t k = 0; k < count; ++k)
        {
            uint32_t record = 0;
            int32_t subtype = 0;
            file.U32(list + 4 + k * 4, record);
            if (!file.I32(record, subtype) || subtype < 0 || subtype > maxSubtype) return false;
            // Tables are indexed by subtype: a few bytes of file must not claim gigabytes.
            int64_t growth = static_cast<int64_t>(subtype) + 1 - event_count[t];
            // A table of 3 entries and subtype 9 costs 7 places; a subtype that already fits costs
            // nothing.
            if (growth > 0 && (*slotsLeft -= growth) < 0) return false;
            CEvent** slot = EventSlot(static_cast<int32_t>(t), subtype);
            // A subtype listed twice loads into the same event. The event is in the table before
            // it loads, so Clear still deletes it when the load fails.
            if (*slot == nullptr) *slot = new CEvent();
            if (!(*slot)->LoadFromChunk(file, record)) return false;
        }
    }
    return true;
}

bool CObjectClass::Compile()
{
    for (int32_t t = 0; t < kObjectEventTypes; ++t)
        for (int32_t s = 0; s < event_count[t]; ++s)
        {
            if (events[t][s] == nullptr) continue;
            // Names the event about to be compiled; it is not restored, so it stays on the last
            // one tried.
            CurrentEvent.type = t;
            CurrentEvent.subtype = s;
            if (!events[t][s]->Compile()) return false;
        }
    return true;
}

bool CObjectClass::HasOwnEvent() const
{
    for (int32_t t = 0; t < kObjectEventTypes; ++t)
        for (int32_t s = 0; s < event_count[t]; ++s)
            if (events[t][s] != nullptr) return true;
    return false;
}

CEvent* CObjectClass::GetEvent(int32_t type, int32_t subtype) const
{
    if (type < 0 || type >= kObjectEventTypes || subtype < 0 || subtype >= event_count[type]) return nullptr;
    CEvent* e = events[type][subtype];
    // An event without code counts as missing, so a chain walk goes on to the parent's event.
    return e != nullptr && e->code != nullptr ? e : nullptr;
}

namespace
{
// Subtypes below this have their resolution kept; the others (collisions
// with far objects) walk the chain each time.
constexpr int32_t kResolvedSubtypes = 256;

// This object and its ancestors through parent_index, at most the chain limit of steps.
template <typename Visit> void WalkChain(const CObjectClass* start, Visit visit)
{
    // Ends the walk even when parents form a loop. A limit of 3 allows the start and up to three
    // ancestors.
    int32_t limit = Object_ChainLimit();
    for (const CObjectClass* o = start; o != nullptr && limit-- >= 0; o = Object_Lookup(o->parent_index))
        if (visit(o)) return;
}

// found gets the index of the object that has the event, or the start's own index when none has
// it.
CEvent* WalkOwnChain(const CObjectClass* start, int32_t type, int32_t subtype, int32_t* found)
{
    CEvent* e = nullptr;
    *found = start->index;
    WalkChain(start,
              [&](const CObjectClass* o)
              {
                  if ((e = o->GetEvent(type, subtype)) == nullptr) return false;
                  *found = o->index;
                  return true;
              });
    return e;
}

CEvent* FindOwnChain(const CObjectClass* start, int32_t type, int32_t subtype)
{
    int32_t found = 0;
    return WalkOwnChain(start, type, subtype, &found);
}
} // namespace

CEvent* CObjectClass::ResolveEvent(int32_t type, int32_t subtype, int32_t* found) const
{
    if (type < 0 || type >= kObjectEventTypes || subtype < 0 || subtype >= kResolvedSubtypes)
        return WalkOwnChain(this, type, subtype, found);
    if (resolved == nullptr) resolved = std::make_unique<ResolvedTable>();
    if (resolved_generation != Object_EventGeneration)
    {
        for (std::vector<ResolvedEvent>& r : resolved->bySubtype) r.clear();
        resolved_generation = Object_EventGeneration;
    }
    std::vector<ResolvedEvent>& table = resolved->bySubtype[type];
    if (static_cast<size_t>(subtype) >= table.size()) table.resize(static_cast<size_t>(subtype) + 1);
    ResolvedEvent& r = table[static_cast<size_t>(subtype)];
    // A miss is kept as well, as a null event with known set, so it is not searched for again
    // until the generation changes.
    if (!r.known)
    {
        r.event = WalkOwnChain(this, type, subtype, &r.found);
        r.known = true;
    }
    *found = r.found;
    return r.event;
}

// For a collision that nothing in its own chain handles, the other object's ancestors are tried,
// nearest first. With object 5 (parent 2) against 9 (parent 7) the order is 5 for 9, 2 for 9, 5
// for 7, 2 for 7.
CEvent* CObjectClass::FindEvent(int32_t type, int32_t subtype) const
{
    CEvent* e = FindOwnChain(this, type, subtype);
    if (e != nullptr || type != EVENT_COLLISION) return e;
    const CObjectClass* otherObject = Object_Lookup(subtype);
    if (otherObject == nullptr) return nullptr;
    WalkChain(Object_Lookup(otherObject->parent_index), [&](const CObjectClass* ancestor)
              { return (e = FindOwnChain(this, type, ancestor->index)) != nullptr; });
    return e;
}

// Does not try the other object's ancestors, so for a collision it can be false where FindEvent
// finds an event.
bool CObjectClass::HasEvent(int32_t type, int32_t subtype) const
{
    int32_t found = 0;
    return ResolveEvent(type, subtype, &found) != nullptr;
}

bool CObjectClass::IsDescendantOf(int32_t ancestor) const
{
    bool found = false;
    WalkChain(Object_Lookup(parent_index),
              [&](const CObjectClass* o) { return found = o->index == ancestor; });
    return found;
}

// The instance must be in no list yet: its old links are dropped without being unlinked.
void CObjectClass::AddInstance(CInstance* instance)
{
    // The links say which lists hold the instance, so that it leaves them
    // without a search, and leaves exactly those even if the chain changed since.
    instance->object_links.clear();
    instance->object_links.reserve(parent == nullptr ? 2 : 4);
    instance->object_links.push_back({&instances, instances.Add(instance)});
    instance_order_stale = true;
    int32_t limit = Object_ChainLimit();
    for (CObjectClass* o = this; o != nullptr && limit-- >= 0; o = o->parent)
        instance->object_links.push_back(
            {&o->instances_with_descendants, o->instances_with_descendants.Add(instance)});
}

// Must be called on the object that added the instance, since only this object's order is marked
// stale. A second call finds no links and unlinks nothing.
void CObjectClass::RemoveInstance(CInstance* instance)
{
    for (const CInstanceListLink& link : instance->object_links) link.list->Unlink(link.node);
    instance->object_links.clear();
    instance_order_stale = true;
}

// Rebuilt only after a change, in list order. Adding or removing instances during a loop leaves
// the vector as it was; the next call rewrites it in place, under a reference still held.
const std::vector<CInstance*>& CObjectClass::InstancesInOrder()
{
    if (instance_order_stale)
    {
        instance_order.clear();
        instance_order.reserve(static_cast<size_t>(instances.count));
        for (auto* n = instances.first; n != nullptr && n->item != nullptr; n = n->next)
            instance_order.push_back(n->item);
        instance_order_stale = false;
    }
    return instance_order;
}
