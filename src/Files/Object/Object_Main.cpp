#include "Files/Object/Object_Main.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Load.h"
#include "Files/Run/Instance.h"
#include "Files/GameFile/GameFile.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Platform/Hash.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

int32_t Object_Count = 0;
uint64_t Object_EventGeneration = 1;

namespace
{
// Subtypes of the per-event object lists: the highest subtype built for each type, -1 none.
constexpr int32_t kListedUpTo[kObjectEventTypes] = {0, 0, 12, 16, -1, 128, 128, 128, 0, 128, 128, -1};
constexpr int32_t kListSubtypes = 256;

// Indexes below this are found in a flat table; beyond it (never in a loaded
// game) through the hash's chains.
constexpr int32_t kDirectIndexes = 1 << 22;

// The object module's state; Object_Reset empties it.
//
// Records enter and leave through Enter and Leave only: they keep the flat
// table and the name index in step. Which object a repeated name finds, and
// the order of the walks, is that of a hash of 512 buckets: bucket (the
// index's low bits), then insertion. The flat records are only put in the
// hash itself once a record past the flat table enters; until then their
// insertion numbers give the same order.
struct ObjectState
{
    Hash<CObjectClass> objects{512};    // the records by index once hashed (owned); empty
    bool hashed = false;                // every record is in objects; false
    std::vector<CObjectClass*> byIndex; // the records below kDirectIndexes (owned unless hashed); empty
    std::vector<uint64_t> entered;      // insertion number per byIndex slot; empty
    uint64_t enterCount = 0;            // records entered so far; 0
    CNameIndex names;                   // names of the records; empty
    int32_t farRecords = 0;             // records past kDirectIndexes; 0
    // Every record entered above every one before it: within a bucket the
    // walk then meets records by rising index; true
    bool enteredRising = true;
    std::vector<int32_t> eventLists[kObjectEventTypes][kListSubtypes]; // objects per (type, subtype); empty
    std::vector<CollisionPair> pairs;                                  // collision pairs to test; empty
    // The preparation's lines of a precompiled load, made while the load had each name at hand, by
    // bucket of the walk (the walk meets a bucket's records by rising index); valid while linesReady.
    std::vector<std::string> lines; // empty
    bool linesReady = false;        // no record entered or left, nor a parent changed, since; false
    // Objects still held at exit are deleted with the table.
    ~ObjectState() { DeleteRecords(); }
    void DeleteRecords()
    {
        if (hashed)
            objects.Clear(HASH_DELETE);
        else
            for (CObjectClass*& o : byIndex)
            {
                delete o;
                o = nullptr;
            }
        hashed = false;
    }
};
ObjectState s_Object;
const std::vector<int32_t> s_NoObjects;

size_t Buckets()
{
    return size_t(s_Object.objects.mask) + 1;
}

void DropLines()
{
    s_Object.linesReady = false;
    std::vector<std::string>().swap(s_Object.lines);
}

// The preparation's line for an object is "\tObjects <index>: <name>\n"; a large game prints
// one per object, so it is made without the formatter. Writes the part before the name into
// head (32 bytes at least) and returns its end.
char* ObjectLineHead(char* head, int32_t index)
{
    constexpr char kHead[] = "\tObjects ";
    std::memcpy(head, kHead, sizeof kHead - 1);
    char* at = std::to_chars(head + sizeof kHead - 1, head + 32, index).ptr;
    *at++ = ':';
    *at++ = ' ';
    return at;
}

void AppendObjectLine(std::string* out, int32_t index, const char* name, size_t length)
{
    char head[32];
    const char* end = ObjectLineHead(head, index);
    out->append(head, size_t(end - head)).append(name, length).push_back('\n');
}

// The flat records of one bucket in the order they entered.
void BucketRecords(size_t bucket, std::vector<CObjectClass*>* out)
{
    out->clear();
    for (size_t i = bucket; i < s_Object.byIndex.size(); i += Buckets())
        if (s_Object.byIndex[i] != nullptr) out->push_back(s_Object.byIndex[i]);
    std::sort(out->begin(), out->end(),
              [](const CObjectClass* a, const CObjectClass* b)
              { return s_Object.entered[size_t(a->index)] < s_Object.entered[size_t(b->index)]; });
}

// Puts every flat record in the hash, each bucket's in the order they entered.
void HashAll()
{
    s_Object.hashed = true;
    std::vector<CObjectClass*> records;
    for (size_t b = 0; b < Buckets(); ++b)
    {
        BucketRecords(b, &records);
        for (CObjectClass* o : records) s_Object.objects.Insert(o->index, o);
    }
}

// named: the name enters the name index now; a load adds its names together after its records.
void Enter(CObjectClass* o, bool named = true)
{
    Object_EventsChanged();
    if (named) DropLines();
    if (o->index >= 0 && o->index < kDirectIndexes)
    {
        size_t at = static_cast<size_t>(o->index);
        // An index at or below one entered before may share a bucket with a higher one.
        if (at < s_Object.byIndex.size()) s_Object.enteredRising = false;
        if (at >= s_Object.byIndex.size())
        {
            s_Object.byIndex.resize(at + 1, nullptr);
            s_Object.entered.resize(at + 1, 0);
        }
        s_Object.byIndex[at] = o;
        s_Object.entered[at] = s_Object.enterCount++;
        if (named) s_Object.names.Add(o->name, o->index);
        if (s_Object.hashed) s_Object.objects.Insert(o->index, o);
    }
    else
    {
        if (!s_Object.hashed) HashAll();
        s_Object.objects.Insert(o->index, o);
        ++s_Object.farRecords;
        s_Object.enteredRising = false;
    }
}

void Leave(CObjectClass* o)
{
    Object_EventsChanged();
    DropLines();
    if (o->index >= 0 && o->index < kDirectIndexes)
    {
        s_Object.names.Remove(o->name, o->index);
        s_Object.byIndex[static_cast<size_t>(o->index)] = nullptr;
    }
    else
        --s_Object.farRecords;
    if (s_Object.hashed) s_Object.objects.Delete(o->index, HASH_KEEP);
}

// Visits the records in the order of the hash's walk (bucket, then insertion)
// until visit returns true. While records entered by rising index, that order
// is a stride walk of the flat table.
template <typename Visit> void WalkRecords(Visit visit)
{
    if (s_Object.hashed)
    {
        HashIterator<CObjectClass> it(&s_Object.objects);
        for (CObjectClass* o = it.First(); o != nullptr; o = it.Next())
            if (visit(o)) return;
        return;
    }
    const size_t stride = Buckets(), size = s_Object.byIndex.size();
    if (!s_Object.enteredRising)
    {
        std::vector<CObjectClass*> records;
        for (size_t b = 0; b < stride; ++b)
        {
            BucketRecords(b, &records);
            for (CObjectClass* o : records)
                if (visit(o)) return;
        }
        return;
    }
    CObjectClass* const* records = s_Object.byIndex.data();
    for (size_t bucket = 0; bucket < stride && bucket < size; ++bucket)
        for (size_t i = bucket; i < size; i += stride)
        {
            // The records lie apart in memory: the ones a few steps ahead are fetched meanwhile.
            if (i + 4 * stride < size && records[i + 4 * stride] != nullptr)
                __builtin_prefetch(records[i + 4 * stride]);
            if (records[i] != nullptr && visit(records[i])) return;
        }
}

// Whether some parent chain of the table never ends, from each record's parent
// (-1 for none or one that does not exist): every record is visited once.
bool AnyChainLoops(const std::vector<int32_t>& parentOf)
{
    enum : uint8_t
    {
        kUnknown,
        kOnPath,
        kDone
    };
    std::vector<uint8_t> state(parentOf.size(), kUnknown);
    std::vector<int32_t> path;
    for (size_t start = 0; start < parentOf.size(); ++start)
    {
        path.clear();
        int32_t p = int32_t(start);
        while (p >= 0 && state[size_t(p)] == kUnknown)
        {
            state[size_t(p)] = kOnPath;
            path.push_back(p);
            p = parentOf[size_t(p)];
        }
        if (p >= 0 && state[size_t(p)] == kOnPath) return true;
        for (int32_t q : path) state[size_t(q)] = kDone;
    }
    return false;
}

void LinkParent(CObjectClass* o)
{
    if (o->parent_index >= 0 && o->parent_index < 100000)
        if (CObjectClass* p = Object_Lookup(o->parent_index)) o->parent = p;
}

// True when the hash's walk meets object a before object b (both entered).
bool WalkedBefore(int32_t a, int32_t b)
{
    int32_t ba = a & s_Object.objects.mask, bb = b & s_Object.objects.mask;
    if (ba != bb) return ba < bb;
    return s_Object.entered[static_cast<size_t>(a)] < s_Object.entered[static_cast<size_t>(b)];
}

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

// Whether following parent_index from each record of the table never ends (it
// meets a cycle), in one pass over all chains: each record's answer is kept, so
// a chain shared by many records, or a long one, is followed once.
class CChainCheck
{
public:
    // True when the chain from o never ends.
    bool Loops(const CObjectClass* o)
    {
        if (m_state.size() < s_Object.byIndex.size()) m_state.resize(s_Object.byIndex.size(), kUnknown);
        // Walk up until a record whose answer is known, one met on this walk (a cycle), or the end.
        m_path.clear();
        State answer = kEnds;
        int32_t steps = 0;
        for (const CObjectClass* p = o; p != nullptr; p = Object_Lookup(p->parent_index))
        {
            State* s = StateOf(p);
            if (s == nullptr)
            {
                // Past the flat table: no answer kept, only the step bound.
                if (++steps > Object_Count) return Settle(kLoops);
                continue;
            }
            if (*s == kOnPath) return Settle(kLoops);
            if (*s != kUnknown)
            {
                answer = *s;
                break;
            }
            *s = kOnPath;
            m_path.push_back(s);
        }
        return Settle(answer);
    }

private:
    enum State : uint8_t
    {
        kUnknown,
        kOnPath,
        kEnds,
        kLoops
    };
    State* StateOf(const CObjectClass* p)
    {
        if (p->index < 0 || size_t(p->index) >= m_state.size()) return nullptr;
        return &m_state[size_t(p->index)];
    }
    bool Settle(State answer)
    {
        for (State* s : m_path) *s = answer;
        return answer == kLoops;
    }
    std::vector<State> m_state;
    std::vector<State*> m_path;
};
} // namespace

namespace
{
// True when the object or one of its ancestors has any collision event.
bool ChainHasCollision(const CObjectClass* start)
{
    int32_t limit = Object_ChainLimit();
    for (const CObjectClass* o = start; o != nullptr && limit-- >= 0; o = Object_Lookup(o->parent_index))
        for (int32_t s = 0; s < o->event_count[EVENT_COLLISION]; ++s)
            if (o->GetEvent(EVENT_COLLISION, s) != nullptr) return true;
    return false;
}
} // namespace

void Object_EventsChanged()
{
    ++Object_EventGeneration;
}

int32_t Object_ChainLimit()
{
    return Object_Count + 1;
}

void Object_InitTable()
{
    // Instances outliving their objects keep their index but drop the record.
    Instance_DropObject(nullptr);
    s_Object.DeleteRecords();
    s_Object.byIndex.clear();
    s_Object.entered.clear();
    s_Object.names.Clear();
    s_Object.farRecords = 0;
    s_Object.enteredRising = true;
    DropLines();
    Object_Count = 0;
    Object_EventsChanged();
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
    // Each record's parent side by side, so that the chains are checked without visiting the records;
    // a table past the flat one is checked through them.
    const bool flat = t.count <= uint32_t(kDirectIndexes);
    std::vector<int32_t> parentOf;
    std::vector<std::pair<const char*, int32_t>> names;
    if (flat)
    {
        // Each entry takes at least its 4-byte offset in the table: the count is bounded by the bytes.
        parentOf.reserve(t.count);
        s_Object.byIndex.reserve(t.count);
        s_Object.entered.reserve(t.count);
    }
    // Precompiled events need no compiling: the preparation only lists the records, and the
    // lines are made now, while each record's name is at hand.
    const bool makeLines = flat && Code_HasCompiledCode() && Console_ReachesOutputOnly();
    if (makeLines)
    {
        // Room for lines of short names, so that few buckets grow as they fill; a record takes more
        // of the file than its line, so a count of empty entries cannot claim more than the file.
        const size_t room = std::min<size_t>((t.count / Buckets() + 1) * 32, file.size / Buckets() + 64);
        s_Object.lines.resize(Buckets());
        for (std::string& bucket : s_Object.lines) bucket.reserve(room);
    }
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t entry = ChunkTable_Entry(file, t, i);
        if (flat) parentOf.push_back(-1);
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
        o->SetNameInFile(name);
        Enter(o, false);
        if (o->index < kDirectIndexes) names.emplace_back(o->name, o->index);
        if (makeLines)
            AppendObjectLine(&s_Object.lines[i & (Buckets() - 1)], o->index, name, std::strlen(name));
        if (flat) parentOf.back() = o->parent_index;
    }
    s_Object.names.AddAll(names);
    if (flat)
    {
        // A parent index that names no record ends its chain.
        for (int32_t& p : parentOf)
            if (p >= 0 && (uint32_t(p) >= t.count || s_Object.byIndex[size_t(p)] == nullptr)) p = -1;
    }
    // Only a table with a cycle walks its records, to name the first object the hash's walk meets in one.
    if (!flat || AnyChainLoops(parentOf))
    {
        CChainCheck chains;
        const CObjectClass* cyclic = nullptr;
        WalkRecords([&](const CObjectClass* o) { return chains.Loops(o) && (cyclic = o) != nullptr; });
        if (cyclic != nullptr)
        {
            g_pConsole->Output("OBJT: the parents of object %d form a cycle\n", cyclic->index);
            Object_InitTable();
            return false;
        }
    }
    if (!flat)
    {
        Object_LinkParents();
        return true;
    }
    Object_EventsChanged();
    for (size_t i = 0; i < parentOf.size(); ++i)
        if (parentOf[i] >= 0 && parentOf[i] < 100000)
            s_Object.byIndex[i]->parent = s_Object.byIndex[size_t(parentOf[i])];
    s_Object.linesReady = makeLines;
    return true;
}

namespace
{
// Writes the object's line: one it cannot hold through the formatter.
void ReportObject(const CObjectClass* o)
{
    const char* name = o->name ? o->name : "";
    const size_t length = std::strlen(name);
    char line[256];
    if (length > sizeof line - 32)
    {
        g_pConsole->Output("\tObjects %d: %s\n", o->index, name);
        return;
    }
    char* at = ObjectLineHead(line, o->index);
    std::memcpy(at, name, length);
    at += length;
    *at++ = '\n';
    *at = '\0';
    Console_Write(line, size_t(at - line));
}
} // namespace

namespace
{
// The preparation of a precompiled load whose records are as it left them: the lines made at load
// go out bucket by bucket, parents are linked already, and the walk's last record and the last
// record with an event are found from the walk's end.
void PrepareFromLines()
{
    for (const std::string& bucket : s_Object.lines)
        if (!bucket.empty()) Console_Write(bucket.c_str(), bucket.size());
    DropLines();
    const size_t stride = Buckets(), size = s_Object.byIndex.size();
    bool last = true;
    for (size_t bucket = std::min(stride, size); bucket-- > 0;)
        for (size_t i = bucket + (size - 1 - bucket) / stride * stride;; i -= stride)
        {
            CObjectClass* o = s_Object.byIndex[i];
            if (o != nullptr && last)
            {
                CurrentEvent.object = o->index;
                last = false;
            }
            if (o != nullptr && o->HasOwnEvent())
            {
                o->Compile();
                return;
            }
            if (i < stride) break;
        }
}
} // namespace

bool Object_Prepare()
{
    g_pConsole->Output("Preparing %d objects:\n", Object_Count);
    // Precompiled events have nothing to compile: the records are walked for their lines, and only
    // the last one with an event is compiled for the current event that the walk leaves behind.
    const bool precompiled = Code_HasCompiledCode();
    if (precompiled && s_Object.linesReady && !s_Object.hashed && s_Object.enteredRising &&
        Console_ReachesOutputOnly())
    {
        PrepareFromLines();
        Object_EventsChanged();
        return true;
    }
    DropLines();
    std::vector<CObjectClass*> walked;
    if (precompiled) walked.reserve(s_Object.byIndex.size());
    bool ok = true;
    WalkRecords(
        [&](CObjectClass* o)
        {
            ReportObject(o);
            CurrentEvent.object = o->index;
            LinkParent(o);
            if (precompiled)
                walked.push_back(o);
            else if (!o->Compile())
                ok = false;
            return !ok;
        });
    if (!ok) return false;
    for (auto o = walked.rbegin(); o != walked.rend(); ++o)
        if ((*o)->HasOwnEvent())
        {
            (*o)->Compile();
            break;
        }
    Object_EventsChanged();
    return true;
}

void Object_LinkParents()
{
    Object_EventsChanged();
    // Each record is linked on its own, so the flat table's order does as well as the hash's.
    if (s_Object.farRecords == 0)
    {
        for (CObjectClass* o : s_Object.byIndex)
            if (o != nullptr) LinkParent(o);
        return;
    }
    HashIterator<CObjectClass> it(&s_Object.objects);
    for (CObjectClass* o = it.First(); o != nullptr; o = it.Next()) LinkParent(o);
}

bool Object_Exists(int32_t index)
{
    return Object_Lookup(index) != nullptr;
}

CObjectClass* Object_Lookup(int32_t index)
{
    if (index >= 0 && index < kDirectIndexes)
        return static_cast<size_t>(index) < s_Object.byIndex.size()
                   ? s_Object.byIndex[static_cast<size_t>(index)]
                   : nullptr;
    // Only records past the flat table are in the hash alone (never a negative index, as for "no parent").
    return s_Object.farRecords == 0 ? nullptr : s_Object.objects.Find(index);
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
    if (s_Object.farRecords == 0)
        return s_Object.names.Best(
            name, [](int32_t) { return true; }, WalkedBefore);
    // Records past the flat table are not in the name index: walk them all.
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
    Enter(o);
    ++Object_Count;
    return index;
}

CObjectClass* Object_Define(int32_t index)
{
    if (CObjectClass* o = Object_Lookup(index)) return o;
    if (index < 0) return nullptr;
    auto* o = new CObjectClass(index);
    Enter(o);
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
    WalkRecords(
        [o](CObjectClass* other)
        {
            if (other->parent == o) other->parent = nullptr;
            return false;
        });
    Leave(o);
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
    Object_EventsChanged();
    DropLines();
    o->parent_index = parent;
    o->parent = parent >= 0 && parent < 100000 ? Object_Lookup(parent) : nullptr;
    Rejoin(moved);
    return true;
}

void Object_BuildEventLists()
{
    // Every change of events or parents is followed by a rebuild: records
    // written directly are resolved again from here on as well.
    Object_EventsChanged();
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
    std::unordered_set<uint64_t> known;
    for (int32_t i = 0; i < Object_Count; ++i)
    {
        CObjectClass* o = Object_Lookup(i);
        // Most objects have no collision event anywhere in their chain: they pair with nothing.
        if (o == nullptr || !ChainHasCollision(o)) continue;
        for (int32_t j = 0; j < Object_Count; ++j)
        {
            if (o->FindEvent(EVENT_COLLISION, j) == nullptr) continue;
            CollisionPair p{i < j ? i : j, i < j ? j : i};
            uint64_t key = (uint64_t(uint32_t(p.a)) << 32) | uint32_t(p.b);
            if (known.insert(key).second) s_Object.pairs.push_back(p);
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
