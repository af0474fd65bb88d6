#include "Files/Object/Object_Main.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Event.h"
#include "Files/Run/Instance.h"
#include "Files/GameFile/GameFile.h"
#include "Platform/Hash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t Object_Count = 0;

namespace
{
// Subtypes of the per-event object lists: the highest subtype built for each type, -1 none.
constexpr int32_t kListedUpTo[kObjectEventTypes] = {0, 0, 12, 16, -1, 128, 128, 128, 0, 128, 128, -1};
constexpr int32_t kListSubtypes = 256;

// The object module's state; Object_Reset empties it.
struct ObjectState
{
    Hash<CObjectClass> objects{512};                                   // the records by index (owned); empty
    std::vector<int32_t> eventLists[kObjectEventTypes][kListSubtypes]; // objects per (type, subtype); empty
    std::vector<CollisionPair> pairs;                                  // collision pairs to test; empty
    // Objects still held at exit are deleted with the table.
    ~ObjectState() { objects.Clear(HASH_DELETE); }
};
ObjectState s_Object;
const std::vector<int32_t> s_NoObjects;

// Every instance of the object's subtree out of the lists it entered, so that
// the parent pointers can change under them; Rejoin puts them back.
std::vector<CInstance*> LeaveSubtree(CObjectClass* o)
{
    std::vector<CInstance*> moved;
    for (auto* n = o->instances_with_descendants.first; n != nullptr; n = n->next) moved.push_back(n->item);
    for (CInstance* i : moved) i->LeaveObjectLists();
    return moved;
}

void Rejoin(const std::vector<CInstance*>& moved)
{
    for (CInstance* i : moved)
        if (i->object != nullptr)
        {
            i->object->AddInstance(i);
            i->in_object_lists = true;
        }
}

// True when following parent_index from o comes back to o or never ends.
bool ChainLoops(const CObjectClass* o)
{
    int32_t steps = 0;
    for (const CObjectClass* p = Object_Lookup(o->parent_index); p != nullptr;
         p = Object_Lookup(p->parent_index))
        if (p == o || ++steps > Object_Count) return true;
    return false;
}
} // namespace

int32_t Object_ChainLimit()
{
    return Object_Count + 1;
}

void Object_InitTable()
{
    // Instances outliving their objects keep their index but drop the record.
    Instance_DropObject(nullptr);
    s_Object.objects.Clear(HASH_DELETE);
    Object_Count = 0;
}

bool Object_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    Object_InitTable();
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    if (t.count > 0x7FFFFFFEu) return false;
    Object_Count = static_cast<int32_t>(t.count);
    // Subtypes name keys, alarms and the like, or another object for collisions.
    int32_t maxSubtype = Object_Count > 65535 ? Object_Count : 65535;
    // Event slots of the whole chunk: ample for any real game, bounded for a hostile file.
    int64_t slotsLeft = std::max<int64_t>(int64_t(1) << 22, int64_t(file.size) * 4);
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t entry = ChunkTable_Entry(file, t, i);
        if (entry == 0) continue;
        uint32_t nameOffset = 0;
        const char* name = file.U32(entry, nameOffset) ? Chunk_Text(file, nameOffset) : nullptr;
        auto* o = new CObjectClass(static_cast<int32_t>(i));
        if (name == nullptr || !o->LoadFromChunk(file, entry, g_GameHeader.version, maxSubtype, &slotsLeft))
        {
            g_pConsole->Output("OBJT: object %u is damaged\n", i);
            delete o;
            Object_InitTable();
            return false;
        }
        o->SetName(name);
        s_Object.objects.Insert(o->index, o);
    }
    HashIterator<CObjectClass> it(&s_Object.objects);
    for (CObjectClass* o = it.First(); o != nullptr; o = it.Next())
        if (ChainLoops(o))
        {
            g_pConsole->Output("OBJT: the parents of object %d form a cycle\n", o->index);
            Object_InitTable();
            return false;
        }
    Object_LinkParents();
    return true;
}

bool Object_Prepare()
{
    g_pConsole->Output("Preparing %d objects:\n", Object_Count);
    HashIterator<CObjectClass> it(&s_Object.objects);
    for (CObjectClass* o = it.First(); o != nullptr; o = it.Next())
    {
        g_pConsole->Output("\tObjects %d: %s\n", o->index, o->name ? o->name : "");
        CurrentEvent.object = o->index;
        if (!o->Compile()) return false;
    }
    Object_LinkParents();
    return true;
}

void Object_LinkParents()
{
    HashIterator<CObjectClass> it(&s_Object.objects);
    for (CObjectClass* o = it.First(); o != nullptr; o = it.Next())
        if (o->parent_index >= 0 && o->parent_index < 100000)
            if (CObjectClass* p = Object_Lookup(o->parent_index)) o->parent = p;
}

bool Object_Exists(int32_t index)
{
    return s_Object.objects.Find(index) != nullptr;
}

CObjectClass* Object_Lookup(int32_t index)
{
    return s_Object.objects.Find(index);
}

const char* Object_Name(int32_t index)
{
    CObjectClass* o = Object_Lookup(index);
    if (o == nullptr) return "<undefined>";
    return o->name ? o->name : "";
}

int32_t Object_Find(const char* name)
{
    if (name == nullptr) return -1;
    HashIterator<CObjectClass> it(&s_Object.objects);
    for (CObjectClass* o = it.First(); o != nullptr; o = it.Next())
        if (o->name != nullptr && std::strcmp(o->name, name) == 0) return o->index;
    return -1;
}

int32_t Object_Add()
{
    int32_t index = Object_Count;
    auto* o = new CObjectClass(index);
    char name[32];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    o->SetName(name);
    s_Object.objects.Insert(index, o);
    ++Object_Count;
    return index;
}

CObjectClass* Object_Define(int32_t index)
{
    if (CObjectClass* o = Object_Lookup(index)) return o;
    if (index < 0) return nullptr;
    auto* o = new CObjectClass(index);
    s_Object.objects.Insert(index, o);
    if (index >= Object_Count) Object_Count = index + 1;
    return o;
}

bool Object_Delete(int32_t index)
{
    CObjectClass* o = Object_Lookup(index);
    if (o == nullptr) return false;
    // Instances and descendants must not keep pointing at the record once it is
    // gone: its own instances lose their object, descendants lose it as parent
    // (their instances rejoin the lists of their shortened chains).
    std::vector<CInstance*> moved = LeaveSubtree(o);
    Instance_DropObject(o);
    HashIterator<CObjectClass> it(&s_Object.objects);
    for (CObjectClass* other = it.First(); other != nullptr; other = it.Next())
        if (other->parent == o) other->parent = nullptr;
    s_Object.objects.Delete(index, HASH_KEEP);
    delete o;
    Rejoin(moved);
    return true;
}

bool Object_SetParent(int32_t index, int32_t parent)
{
    CObjectClass* o = Object_Lookup(index);
    if (o == nullptr) return false;
    if (parent == index) return false;
    int32_t steps = 0;
    for (CObjectClass* p = Object_Lookup(parent); p != nullptr; p = Object_Lookup(p->parent_index))
        if (p == o || ++steps > Object_Count) return false;
    std::vector<CInstance*> moved = LeaveSubtree(o);
    o->parent_index = parent;
    o->parent = parent >= 0 && parent < 100000 ? Object_Lookup(parent) : nullptr;
    Rejoin(moved);
    return true;
}

void Object_BuildEventLists()
{
    for (int32_t t = 0; t < kObjectEventTypes; ++t)
        for (int32_t s = 0; s < kListSubtypes; ++s) s_Object.eventLists[t][s].clear();
    for (int32_t t = 0; t < kObjectEventTypes; ++t)
        for (int32_t s = 0; s <= kListedUpTo[t]; ++s)
            for (int32_t i = 0; i < Object_Count; ++i)
            {
                CObjectClass* o = Object_Lookup(i);
                if (o != nullptr && o->FindEvent(t, s) != nullptr) s_Object.eventLists[t][s].push_back(i);
            }
    s_Object.pairs.clear();
    for (int32_t i = 0; i < Object_Count; ++i)
    {
        CObjectClass* o = Object_Lookup(i);
        if (o == nullptr) continue;
        for (int32_t j = 0; j < Object_Count; ++j)
        {
            if (o->FindEvent(EVENT_COLLISION, j) == nullptr) continue;
            CollisionPair p{i < j ? i : j, i < j ? j : i};
            bool known = false;
            for (const CollisionPair& q : s_Object.pairs) known = known || (q.a == p.a && q.b == p.b);
            if (!known) s_Object.pairs.push_back(p);
        }
    }
}

const std::vector<int32_t>& Object_EventList(int32_t type, int32_t subtype)
{
    if (type < 0 || type >= kObjectEventTypes || subtype < 0 || subtype >= kListSubtypes) return s_NoObjects;
    return s_Object.eventLists[type][subtype];
}

const std::vector<CollisionPair>& Object_CollisionPairs()
{
    return s_Object.pairs;
}

void Object_Free()
{
    Object_InitTable();
}

void Object_FreeEventLists()
{
    for (int32_t t = 0; t < kObjectEventTypes; ++t)
        for (int32_t s = 0; s < kListSubtypes; ++s) std::vector<int32_t>().swap(s_Object.eventLists[t][s]);
    std::vector<CollisionPair>().swap(s_Object.pairs);
}

void Object_Reset()
{
    Object_FreeEventLists();
    Object_Free();
}
