#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Option/Option.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

uint8_t Variable_IndexError = 0;
VariableGlobalVars g_VariableGlobalVars;
CVariableList* g_pGlobalVariables = nullptr;

namespace
{
constexpr int32_t kListVersion = 442;
constexpr int32_t kGlobalsVersion = 700;
constexpr int32_t kGlobalVarFlagsStart = 10000;
constexpr int32_t kGlobalVarFlagsStep = 1000;

// Element blocks of the sizes rows grow through, from 1,024 elements up to a
// full row, are kept when released (up to kBlockCacheBytes in all) and handed
// out again: code that fills a large array on every step then reuses the same
// memory instead of taking fresh pages from the system each time.
constexpr int32_t kBlockClasses = 6; // 1,024, 2,048, 4,096, 8,192, 16,384 and a full row
constexpr size_t kBlockCacheBytes = size_t(32) << 20;

// The variable module's own state. The declared-global flags are made per game
// load; the node pool and the list epochs live for the whole run (epochs only
// grow, so no cached look-up can mistake a new list for an old one).
struct VariableState
{
    VariableNode* nodePool = nullptr;        // released nodes, recycled by every list and never freed; null
    uint32_t epochs = 0;                     // the last epoch given to a list; 0
    ScriptValue* blocks[kBlockClasses] = {}; // kept element blocks by class, linked through their first bytes
    size_t blockBytes = 0;                   // bytes the kept blocks hold; 0
};
VariableState s_Variable;

// The class of a block of capacity elements, or -1 for a size that is not kept.
int32_t BlockClass(int32_t capacity)
{
    if (capacity == kArrayRowSize) return kBlockClasses - 1;
    if (capacity < 1024 || capacity > 16384 || (capacity & (capacity - 1)) != 0) return -1;
    return std::countr_zero(uint32_t(capacity)) - 10;
}

// The capacity a row grows to so that it can hold column: the next power of
// two, at most a full row (the sizes BlockClass keeps).
int32_t GrownCapacity(int32_t column, int32_t capacity)
{
    uint32_t want = std::bit_ceil(uint32_t(std::max(column + 1, capacity * 2)));
    return want > uint32_t(kArrayRowSize) ? kArrayRowSize : int32_t(want);
}

void Elements_Free(ScriptValue* p, int32_t capacity)
{
    if (p == nullptr) return;
    int32_t c = BlockClass(capacity);
    size_t bytes = sizeof(ScriptValue) * size_t(capacity);
    if (c < 0 || s_Variable.blockBytes + bytes > kBlockCacheBytes)
    {
        std::free(p);
        return;
    }
    std::memcpy(static_cast<void*>(p), &s_Variable.blocks[c], sizeof(ScriptValue*));
    s_Variable.blocks[c] = p;
    s_Variable.blockBytes += bytes;
}

void Elements_FreeKept()
{
    for (ScriptValue*& head : s_Variable.blocks)
        while (head != nullptr)
        {
            ScriptValue* next;
            std::memcpy(&next, static_cast<void*>(head), sizeof(next));
            std::free(head);
            head = next;
        }
    s_Variable.blockBytes = 0;
}

// Element blocks are plain heap blocks: a growing row is resized in place
// where the allocator can, and nothing is written past what the row counts.
ScriptValue* Elements_Alloc(size_t count)
{
    auto* p = static_cast<ScriptValue*>(std::calloc(count, sizeof(ScriptValue)));
    if (p == nullptr) std::abort();
    return p;
}

// The block p of capacity from, count elements in use, grown to capacity to.
ScriptValue* Elements_Grow(ScriptValue* p, int32_t count, int32_t from, int32_t to)
{
    int32_t c = BlockClass(to);
    ScriptValue* grown;
    if (c >= 0 && s_Variable.blocks[c] != nullptr)
    {
        grown = s_Variable.blocks[c];
        std::memcpy(&s_Variable.blocks[c], static_cast<void*>(grown), sizeof(ScriptValue*));
        s_Variable.blockBytes -= sizeof(ScriptValue) * size_t(to);
        if (count > 0) std::memcpy(static_cast<void*>(grown), p, sizeof(ScriptValue) * size_t(count));
        Elements_Free(p, from);
    }
    else
    {
        grown = static_cast<ScriptValue*>(std::realloc(p, sizeof(ScriptValue) * size_t(to)));
        if (grown == nullptr) std::abort();
    }
    return grown; // the elements past the old ones are set as the row counts them
}

VariableNode* Node_Take()
{
    VariableNode* n = s_Variable.nodePool;
    if (n != nullptr)
        s_Variable.nodePool = n->listNext;
    else
        n = new VariableNode;
    std::memset(n, 0, sizeof(*n));
    return n;
}

void Node_Release(VariableNode* n)
{
    ScriptValue_FreeString(&n->value);
    for (int32_t r = 0; r < n->rowCount; ++r)
    {
        VariableRow& row = n->rows[r];
        if (row.texts) // a row of numbers has no string to free
            for (int32_t e = 0; e < row.count; ++e)
                if (row.elements[e].string != nullptr) ScriptValue_FreeString(&row.elements[e]);
        Elements_Free(row.elements, row.capacity);
    }
    VL_FREE(n->rows);
    n->rows = nullptr;
    n->rowCount = n->rowCapacity = 0;
    n->listNext = s_Variable.nodePool;
    s_Variable.nodePool = n;
}

inline int32_t BucketOf(int32_t id)
{
    return id & (CVariableList::kBuckets - 1);
}

void SetReal0(ScriptValue* v)
{
    v->kind = VALUE_REAL;
    v->string = nullptr;
    v->real = 0;
}

// Stores a copy of value into an existing slot, freeing what it held.
void Store(ScriptValue* slot, const ScriptValue* value)
{
    ScriptValue_FreeString(slot);
    ScriptValue_Copy(slot, value);
}

void CopyRows(VariableNode* dest, const VariableNode* source)
{
    dest->rowCount = dest->rowCapacity = source->rowCount;
    dest->rows = nullptr;
    if (source->rowCount == 0) return;
    dest->rows = static_cast<VariableRow*>(VL_ALLOC(sizeof(VariableRow) * source->rowCount, true));
    for (int32_t r = 0; r < source->rowCount; ++r)
    {
        const VariableRow& from = source->rows[r];
        VariableRow& to = dest->rows[r];
        to.count = to.capacity = from.count;
        to.texts = from.texts;
        to.elements = nullptr;
        if (from.count == 0) continue;
        to.elements = Elements_Alloc(size_t(from.count));
        for (int32_t e = 0; e < from.count; ++e) ScriptValue_Copy(&to.elements[e], &from.elements[e]);
    }
}

void PrintValue(tagIConsole* console, const ScriptValue& v)
{
    if (v.kind == VALUE_REAL)
    {
        double r = std::nearbyint(v.real);
        if (r == v.real && std::fabs(r) < 9.2e18)
            console->Output("%lld", static_cast<long long>(r));
        else
            console->Output("%f", v.real);
    }
    else if (v.kind == VALUE_STRING)
        console->Output("\"%s\"", v.string != nullptr ? v.string : "");
}

// Reads count elements of one row, refusing counts the stream cannot hold
// (each element takes at least 16 bytes).
bool ReadElements(CStream* s, VariableRow* row, int64_t count)
{
    row->count = row->capacity = 0;
    row->texts = 1;
    row->elements = nullptr;
    if (count < 0 || count > s->Remaining() / 16) return false;
    if (count == 0) return true;
    row->elements = Elements_Alloc(size_t(count));
    row->count = row->capacity = static_cast<int32_t>(count);
    for (int64_t e = 0; e < count; ++e) ScriptValue_Load(&row->elements[e], s);
    return !s->m_ReadError;
}

bool ReadRows(CStream* s, VariableNode* n, int64_t rows)
{
    if (rows < 0 || rows > s->Remaining() / 4) return false;
    if (rows == 0) return true;
    n->rows = static_cast<VariableRow*>(VL_ALLOC(sizeof(VariableRow) * rows, true));
    n->rowCount = n->rowCapacity = static_cast<int32_t>(rows);
    return true;
}

// One variable of a list record; false when the record is damaged.
bool ReadNode(CStream* s, int32_t version, VariableNode* n)
{
    n->id = s->ReadInteger();
    ScriptValue_Load(&n->value, s);
    if (version == 441)
    {
        int32_t total = s->ReadInteger();
        if (s->m_ReadError || total < 0) return false;
        int32_t rows = total / kArrayRowSize, columns = total % kArrayRowSize;
        if (!ReadRows(s, n, rows)) return false;
        for (int32_t r = 0; r < rows; ++r)
            if (!ReadElements(s, &n->rows[r], columns)) return false;
        return true;
    }
    if (!ReadRows(s, n, s->ReadInteger()) || s->m_ReadError) return false;
    for (int32_t r = 0; r < n->rowCount; ++r)
        if (!ReadElements(s, &n->rows[r], s->ReadInteger())) return false;
    return !s->m_ReadError;
}
} // namespace

CVariableList::CVariableList() : m_pHead(nullptr), m_Count(0), m_Epoch(++s_Variable.epochs)
{
    std::memset(m_Buckets, 0, sizeof(m_Buckets));
}

CVariableList::~CVariableList()
{
    Clear();
}

VariableNode* CVariableList::Insert(int32_t id)
{
    VariableNode* n = Node_Take();
    n->id = id;
    int32_t b = BucketOf(id);
    n->bucketNext = m_Buckets[b];
    m_Buckets[b] = n;
    n->listNext = m_pHead;
    m_pHead = n;
    ++m_Count;
    return n;
}

void CVariableList::Remove(int32_t id)
{
    VariableNode* n = nullptr;
    for (VariableNode** p = &m_Buckets[BucketOf(id)]; *p != nullptr; p = &(*p)->bucketNext)
        if ((*p)->id == id)
        {
            n = *p;
            *p = n->bucketNext;
            break;
        }
    if (n == nullptr) return;
    for (VariableNode** p = &m_pHead; *p != nullptr; p = &(*p)->listNext)
        if (*p == n)
        {
            *p = n->listNext;
            break;
        }
    --m_Count;
    m_Epoch = ++s_Variable.epochs;
    Node_Release(n);
}

bool CVariableList::Get(int32_t id, int32_t index, ScriptValue* out)
{
    Variable_IndexError = 0;
    VariableNode* n = Find(id);
    if (n == nullptr)
    {
        // The option word on uninitialised variables, when set, makes the read fail.
        if (g_GameOptions.undefinedAsZero) return false;
        SetReal0(out);
        return true;
    }
    if (index == 0)
    {
        ScriptValue_Copy(out, &n->value);
        return true;
    }
    int32_t row = index / kArrayRowSize, column = index % kArrayRowSize;
    if (row >= 0 && row < n->rowCount && column >= 0 && column < n->rows[row].count)
    {
        ScriptValue_Copy(out, &n->rows[row].elements[column]);
        return true;
    }
    Variable_IndexError = 1;
    SetReal0(out);
    return false;
}

VariableRow* Variable_ReserveRow(VariableNode* n, int32_t row, int32_t column)
{
    // The counts grow exactly to the highest index used; the blocks behind them
    // grow geometrically so that filling an array element by element stays linear.
    if (row >= n->rowCount)
    {
        if (row >= n->rowCapacity)
        {
            int32_t capacity = std::max(row + 1, n->rowCapacity * 2);
            n->rows = static_cast<VariableRow*>(VL_REALLOC(n->rows, sizeof(VariableRow) * capacity));
            std::memset(n->rows + n->rowCapacity, 0, sizeof(VariableRow) * (capacity - n->rowCapacity));
            n->rowCapacity = capacity;
        }
        n->rowCount = row + 1;
    }
    VariableRow& r = n->rows[row];
    if (column >= r.capacity)
    {
        int32_t capacity = GrownCapacity(column, r.capacity);
        r.elements = Elements_Grow(r.elements, r.count, r.capacity, capacity);
        r.capacity = capacity;
    }
    return &r;
}

bool CVariableList::Set(int32_t id, int32_t index, const ScriptValue* value)
{
    Variable_IndexError = 0;
    VariableNode* n = Find(id);
    if (n == nullptr) n = Insert(id);
    if (index == 0)
    {
        Store(&n->value, value);
        return true;
    }
    int32_t row = index / kArrayRowSize, column = index % kArrayRowSize;
    if (row < 0 || column < 0)
    {
        Variable_IndexError = 1;
        return false;
    }
    VariableRow& r = *Variable_ReserveRow(n, row, column);
    if (column >= r.count) Variable_CountElements(&r, column);
    if (value->kind == VALUE_STRING) r.texts = 1;
    Store(&r.elements[column], value);
    return true;
}

VariableNode* CVariableList::FindOrAdd(int32_t id)
{
    VariableNode* n = Find(id);
    return n != nullptr ? n : Insert(id);
}

void CVariableList::Clear()
{
    m_Epoch = ++s_Variable.epochs;
    VariableNode* n = m_pHead;
    while (n != nullptr)
    {
        VariableNode* next = n->listNext;
        Node_Release(n);
        n = next;
    }
    // An empty list's buckets are all null already; instances that never
    // got a variable are common, and their 512 bytes need no second clear.
    if (m_Count != 0) std::memset(m_Buckets, 0, sizeof(m_Buckets));
    m_pHead = nullptr;
    m_Count = 0;
}

void CVariableList::Assign(const CVariableList* other)
{
    if (other == this) return;
    Clear();
    if (other == nullptr) return;
    for (int32_t b = 0; b < kBuckets; ++b)
        for (const VariableNode* from = other->m_Buckets[b]; from != nullptr; from = from->bucketNext)
        {
            VariableNode* to = Insert(from->id);
            ScriptValue_Copy(&to->value, &from->value);
            CopyRows(to, from);
        }
}

void CVariableList::Save(CStream* s) const
{
    s->WriteInteger(kListVersion);
    s->WriteInteger(m_Count);
    for (int32_t b = 0; b < kBuckets; ++b)
        for (const VariableNode* n = m_Buckets[b]; n != nullptr; n = n->bucketNext)
        {
            s->WriteInteger(n->id);
            ScriptValue_Save(&n->value, s);
            s->WriteInteger(n->rowCount);
            for (int32_t r = 0; r < n->rowCount; ++r)
            {
                s->WriteInteger(n->rows[r].count);
                for (int32_t e = 0; e < n->rows[r].count; ++e) ScriptValue_Save(&n->rows[r].elements[e], s);
            }
        }
}

void CVariableList::Load(CStream* s)
{
    g_pConsole->Output("%s\n", "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    int32_t version = s->ReadInteger();
    if (version != 440 && version != 441 && version != 442)
    {
        // The record's length is unknown, so nothing after it can be read in step.
        s->m_ReadError = 1;
        return;
    }
    int32_t count = s->ReadInteger();
    // Every variable takes at least 24 bytes; a larger count is a damaged record.
    if (count < 0 || count > s->Remaining() / 24)
    {
        s->m_ReadError = 1;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        VariableNode* n = Node_Take();
        if (!ReadNode(s, version, n))
        {
            s->m_ReadError = 1;
            Node_Release(n);
            return;
        }
        DumpVariable(g_pConsole, n);
        // A loaded variable replaces the one of the same id, so no stale value survives.
        Remove(n->id);
        int32_t b = BucketOf(n->id);
        n->bucketNext = m_Buckets[b];
        m_Buckets[b] = n;
        n->listNext = m_pHead;
        m_pHead = n;
        ++m_Count;
    }
}

void CVariableList::Dump(tagIConsole* console) const
{
    for (int32_t b = 0; b < kBuckets; ++b)
        for (const VariableNode* n = m_Buckets[b]; n != nullptr; n = n->bucketNext) DumpVariable(console, n);
}

void CVariableList::DumpVariable(tagIConsole* console, const VariableNode* node)
{
    const char* name = Code_Variable_GetName(node->id);
    if (node->rowCount == 0)
    {
        console->Output("%s = ", name);
        PrintValue(console, node->value);
        console->Output("\n");
        return;
    }
    console->Output("%s = { ", name);
    for (int32_t r = 0; r < node->rowCount; ++r)
    {
        console->Output("{ ");
        for (int32_t e = 0; e < node->rows[r].count; ++e)
        {
            if (e > 0) console->Output(" ,");
            PrintValue(console, node->rows[r].elements[e]);
        }
        console->Output("},  ");
    }
    console->Output(" }");
    console->Output("\n");
}

// ---- Global variables ----

bool Variable_Global_Get(int32_t id, int32_t index, ScriptValue* out)
{
    if (g_pGlobalVariables == nullptr) g_pGlobalVariables = new CVariableList();
    return g_pGlobalVariables->Get(id, index, out);
}

bool Variable_Global_Set(int32_t id, int32_t index, const ScriptValue* value)
{
    if (g_pGlobalVariables == nullptr) g_pGlobalVariables = new CVariableList();
    return g_pGlobalVariables->Set(id, index, value);
}

void Variable_GlobalVar_Declare(int32_t id)
{
    if (id < kScriptVariableBase) return;
    int64_t n = static_cast<int64_t>(id) - kScriptVariableBase;
    if (n >= g_VariableGlobalVars.count)
    {
        int64_t count = g_VariableGlobalVars.count;
        while (count <= n) count += kGlobalVarFlagsStep;
        g_VariableGlobalVars.flags = static_cast<uint8_t*>(VL_REALLOC(g_VariableGlobalVars.flags, count));
        std::memset(g_VariableGlobalVars.flags + g_VariableGlobalVars.count, 0,
                    count - g_VariableGlobalVars.count);
        g_VariableGlobalVars.count = static_cast<int32_t>(count);
    }
    g_VariableGlobalVars.flags[n] = 1;
    if (g_pGlobalVariables == nullptr) g_pGlobalVariables = new CVariableList();
    g_pGlobalVariables->FindOrAdd(id);
}

void Variable_Prepare()
{
    delete g_pGlobalVariables;
    g_pGlobalVariables = new CVariableList();
    VL_FREE(g_VariableGlobalVars.flags);
    g_VariableGlobalVars.flags = static_cast<uint8_t*>(VL_ALLOC(kGlobalVarFlagsStart, true));
    g_VariableGlobalVars.count = kGlobalVarFlagsStart;
}

void Variable_Save(CStream* s)
{
    s->WriteInteger(kGlobalsVersion);
    if (g_pGlobalVariables == nullptr) g_pGlobalVariables = new CVariableList();
    g_pGlobalVariables->Save(s);
    s->WriteInteger(g_VariableGlobalVars.count);
    for (int32_t i = 0; i < g_VariableGlobalVars.count; ++i)
        s->WriteInteger(g_VariableGlobalVars.flags[i] ? 1 : 0);
}

void Variable_Load(CStream* s)
{
    if (s->ReadInteger() != kGlobalsVersion)
    {
        s->m_ReadError = 1;
        return;
    }
    if (g_pGlobalVariables == nullptr) g_pGlobalVariables = new CVariableList();
    g_pGlobalVariables->Load(s);
    int32_t count = s->ReadInteger();
    if (s->m_ReadError || count < 0 || count > s->Remaining() / 4)
    {
        s->m_ReadError = 1;
        return;
    }
    VL_FREE(g_VariableGlobalVars.flags);
    g_VariableGlobalVars.flags = count > 0 ? static_cast<uint8_t*>(VL_ALLOC(count, true)) : nullptr;
    g_VariableGlobalVars.count = count;
    for (int32_t i = 0; i < count; ++i) g_VariableGlobalVars.flags[i] = s->ReadInteger() != 0 ? 1 : 0;
}

void Variable_FreeGlobals()
{
    delete g_pGlobalVariables;
    g_pGlobalVariables = nullptr;
    VL_FREE(g_VariableGlobalVars.flags);
    g_VariableGlobalVars.flags = nullptr;
    g_VariableGlobalVars.count = 0;
    Elements_FreeKept();
}

// ---- Qualified access ----

namespace
{
CInstance* FirstLive(CInstanceWalk* walk)
{
    for (CInstance* i = InstanceWalk_Next(walk); i != nullptr; i = InstanceWalk_Next(walk))
        if (!i->destroyed) return i;
    return nullptr;
}
} // namespace

bool Variable_GetInstanceVar(int32_t instanceId, int32_t id, int32_t index, ScriptValue* out)
{
    CInstance* inst = Instance_Find(instanceId);
    if (inst == nullptr || inst->destroyed) return false;
    return Variable_GetValue(inst, id, index, out);
}

bool Variable_GetObjectVar(int32_t objectIndex, int32_t id, int32_t index, ScriptValue* out)
{
    CInstanceWalk walk;
    if (!Object_WalkInstances(objectIndex, &walk)) return false;
    CInstance* inst = FirstLive(&walk);
    return inst != nullptr && Variable_GetValue(inst, id, index, out);
}

bool Variable_GetQualified(int32_t designator, int32_t id, int32_t index, ScriptValue* out)
{
    if (designator == DESIGNATOR_ALL)
    {
        CInstanceWalk walk;
        if (!Room_WalkActive(&walk)) return false;
        CInstance* inst = FirstLive(&walk);
        return inst != nullptr && Variable_GetValue(inst, id, index, out);
    }
    if (designator < 0) return false;
    if (designator < kScriptVariableBase) return Variable_GetObjectVar(designator, id, index, out);
    return Variable_GetInstanceVar(designator, id, index, out);
}

bool Variable_SetQualified(int32_t designator, int32_t id, int32_t index, const ScriptValue* value)
{
    if (designator < 0 && designator != DESIGNATOR_ALL) return false;
    if (designator >= kScriptVariableBase)
    {
        CInstance* inst = Instance_Find(designator);
        if (inst == nullptr || inst->destroyed) return true;
        return Variable_SetValue(inst, id, index, value);
    }
    CInstanceWalk walk;
    bool any =
        designator == DESIGNATOR_ALL ? Room_WalkActive(&walk) : Object_WalkInstances(designator, &walk);
    if (!any) return true;
    bool result = true;
    for (CInstance* i = InstanceWalk_Next(&walk); i != nullptr; i = InstanceWalk_Next(&walk))
        if (!i->destroyed) result = Variable_SetValue(i, id, index, value);
    return result;
}
