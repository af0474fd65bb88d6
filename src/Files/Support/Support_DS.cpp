/*
 * Holds the handle tables of the six container kinds and the slot, comparison and text routines
 * for arrays of script values. Slot routines keep one rule: each slot owns its text, so storing
 * copies it, and shrinking or releasing frees it. Writing sends a magic number, a count and one
 * record per slot through a stream that becomes hex text; reading checks each of these in the same
 * order and replaces the old array only once all records are in. The tables and the comparison
 * precision are shared by the whole run.
 */
#include "Files/Support/Support_DS.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Local.h"
#include "Files/Support/Support_DS_Map.h"

#include <cmath>
#include <cstring>

// The tables own the containers their slots point at: DS_Reset deletes through them.
DSHandleTable<CDS_Stack> g_DSStacks;
DSHandleTable<CDS_Queue> g_DSQueues;
DSHandleTable<CDS_List> g_DSLists;
DSHandleTable<CDS_Map> g_DSMaps;
DSHandleTable<CDS_Priority> g_DSPriorities;
DSHandleTable<CDS_Grid> g_DSGrids;

// The new slot is still null, and null means free, so the caller must fill it before asking again;
// a second call would return the same handle.
int32_t DS_Map_NewIndex()
{
    return g_DSMaps.NewIndex();
}

int32_t DS_List_NewIndex()
{
    return g_DSLists.NewIndex();
}

namespace
{
// Empty slots are null, which delete ignores. T must be a complete type here or its destructor
// would not run, hence the grid and map headers above. Release then drops the slot array, so
// numbering restarts at 0.
template <typename T> void FreeHandles(DSHandleTable<T>& table)
{
    for (int32_t i = 0; i < table.count; ++i) delete table.items[i];
    table.Release();
}
} // namespace

void DS_Reset()
{
    FreeHandles(g_DSStacks);
    FreeHandles(g_DSQueues);
    FreeHandles(g_DSLists);
    FreeHandles(g_DSMaps);
    FreeHandles(g_DSPriorities);
    FreeHandles(g_DSGrids);
}

namespace
{
// Shared by every container and never reset while the program runs.
double s_Precision = 1e-8;
} // namespace

void DS_SetPrecision(double x)
{
    // Keeps the size and drops the sign, since a negative limit could never exceed an absolute
    // difference.
    s_Precision = std::fabs(x);
}

double DS_GetPrecision()
{
    return s_Precision;
}

int32_t DS_CompareValues(const ScriptValue* a, const ScriptValue* b)
{
    // A nested-container reference compares as the real it holds.
    const bool realA = a->kind != VALUE_STRING, realB = b->kind != VALUE_STRING;
    if (realA && realB)
    {
        // Both reals are narrowed to float before subtracting, so large neighbours can be equal:
        // 16777217 becomes 16777216 and matches it.
        const float d = static_cast<float>(static_cast<double>(static_cast<float>(a->real)) -
                                           static_cast<double>(static_cast<float>(b->real)));
        // The limit itself is outside: with precision 0.5, comparing 1 with 1.5 gives -1, not 0.
        if (std::fabs(d) < s_Precision) return 0;
        return d < 0 ? -1 : 1; // a NaN difference lands on 1
    }
    // Swapping the arguments does not flip this result, so 1 does not show which of the two is
    // larger.
    if (realA || realB) return 1;
    // A string read back from a text with length 0 may have no text: it is the empty text.
    const char* ta = a->string ? a->string : "";
    const char* tb = b->string ? b->string : "";
    const int r = std::strcmp(ta, tb); // compares as unsigned bytes
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- Slots ----

void DS_SlotStore(ScriptValue* slot, const ScriptValue* value)
{
    // A slot stored into itself is left alone, so its text is never replaced from its own memory.
    if (slot == value) return;
    const char* text = DS_TextOf(value);
    if (text)
        VL_STRASSIGN(&slot->string, text);
    else
    {
        VL_FREE(slot->string);
        slot->string = nullptr;
    }
    slot->kind = value->kind;
    slot->real = value->real;
}

void DS_SlotRelease(ScriptValue* slot)
{
    VL_FREE(slot->string);
    slot->string = nullptr;
    slot->kind = VALUE_REAL;
    slot->real = 0;
}

void DS_SlotsRelease(ScriptValue* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) DS_SlotRelease(&slots[i]);
}

void DS_SlotSwap(ScriptValue* a, ScriptValue* b)
{
    // The text pointers change places with the rest of the slot, so ownership moves and no text is
    // copied or freed.
    const ScriptValue t = *a;
    *a = *b;
    *b = t;
}

// oldCount is the number of slots allocated, not of values held, because slots past the last value
// may still own text. On a failed reallocation *slots keeps its array.
bool DS_SlotsResize(ScriptValue** slots, int32_t oldCount, int32_t newCount)
{
    if (newCount < 0) newCount = 0;
    if (newCount == oldCount) return true;
    // Texts of the dropped slots must be freed while the array still reaches them.
    if (newCount < oldCount) DS_SlotsRelease(*slots + newCount, oldCount - newCount);
    if (newCount == 0)
    {
        VL_FREE(*slots);
        *slots = nullptr;
        return true;
    }
    // ReAlloc zero-fills what it adds: real 0 without text.
    auto* grown =
        static_cast<ScriptValue*>(VL_REALLOC(*slots, static_cast<size_t>(newCount) * sizeof(ScriptValue)));
    if (!grown) return false;
    *slots = grown;
    return true;
}

bool DS_SlotsMakeRoom(ScriptValue** slots, int32_t* capacity, int32_t count)
{
    // Slot number count is the one about to be filled: with capacity 10, count 9 still fits and
    // count 10 grows the array. The capacity changes only after the resize succeeds.
    if (count < *capacity) return true;
    if (!DS_SlotsResize(slots, *capacity, count + kDSGrowBy)) return false;
    *capacity = count + kDSGrowBy;
    return true;
}

void DS_SlotsCopy(ScriptValue* dest, const ScriptValue* source, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) DS_SlotStore(&dest[i], &source[i]);
}

void DS_SlotsAssign(ScriptValue** slots, int32_t* capacity, int32_t* count, const ScriptValue* source,
                    int32_t sourceCapacity, int32_t sourceCount)
{
    // The destination takes the source's full capacity, and the copy covers spare slots as well as
    // those in use. If the resize fails, the count is left as it was.
    if (!DS_SlotsResize(slots, *capacity, sourceCapacity)) return;
    *capacity = sourceCapacity;
    DS_SlotsCopy(*slots, source, sourceCapacity);
    *count = sourceCount;
}

// ---- Texts ----

void DS_WriteValue(CStream* s, const ScriptValue* v)
{
    // The text form knows reals and strings; a reference is written as its handle.
    s->WriteInteger(v->kind == VALUE_STRING ? VALUE_STRING : VALUE_REAL);
    // The real is written for a string too. ReadValue expects this order: kind, real, text length,
    // text bytes.
    s->WriteReal(v->real);
    s->WriteString(DS_TextOf(v));
}

void DS_WriteSlots(CStream* s, const ScriptValue* slots, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) DS_WriteValue(s, &slots[i]);
}

char* DS_StreamText(CStream* s)
{
    char* text = nullptr;
    s->ToHexString(&text);
    return text;
}

// On success the stream stands just behind the magic number, where DS_ReadCount goes on. The magic
// number keeps one kind of container from reading another's text.
bool DS_OpenText(CStream* s, const char* text, int32_t magic)
{
    if (!text || !s->FromHexString(text)) return false;
    return s->Remaining() >= 4 && s->ReadInteger() == magic;
}

bool DS_ReadCount(CStream* s, int32_t* count, int64_t recordsEach)
{
    if (s->Remaining() < 4) return false;
    const int32_t n = s->ReadInteger();
    // Refuses a count the remaining bytes cannot hold, before anything is allocated for it. With
    // recordsEach 2, a count of 3 needs room for 6 records. The product is taken in 64 bits so
    // that a huge count cannot wrap round and pass.
    if (n < 0 || int64_t(n) * recordsEach * kDSRecordMinBytes > s->Remaining()) return false;
    *count = n;
    return true;
}

namespace
{
bool ReadValue(CStream* s, ScriptValue* v)
{
    if (s->Remaining() < kDSRecordMinBytes) return false;
    const int32_t kind = s->ReadInteger();
    const double real = s->ReadReal();
    const int32_t length = s->ReadInteger();
    // The length is checked against the bytes left before it sizes an allocation or moves the
    // stream.
    if ((kind != VALUE_REAL && kind != VALUE_STRING) || length < 0 || length > s->Remaining()) return false;
    v->kind = kind;
    v->real = real;
    if (kind == VALUE_STRING)
    {
        // An empty string comes back as the empty text, so it still equals "".
        v->string = static_cast<char*>(VL_ALLOC(static_cast<size_t>(length) + 1, false));
        if (!v->string) return false;
        s->Read(v->string, length);
        v->string[length] = 0;
    }
    else
        s->Seek(length, 1); // a real never keeps text
    return true;
}
} // namespace

bool DS_ReadSlots(CStream* s, int32_t n, ScriptValue** out)
{
    *out = nullptr;
    // No slots is a success with a null array, so callers must go by the return value and not by
    // the pointer.
    if (n == 0) return true;
    auto* slots = static_cast<ScriptValue*>(VL_ALLOC(static_cast<size_t>(n) * sizeof(ScriptValue), true));
    if (!slots) return false;
    for (int32_t i = 0; i < n; ++i)
        if (!ReadValue(s, &slots[i]))
        {
            // The failed slot is released as well, since ReadValue may have filled part of it.
            DS_SlotsRelease(slots, i + 1);
            VL_FREE(slots);
            return false;
        }
    *out = slots;
    return true;
}

char* DS_WriteCounted(int32_t magic, const ScriptValue* slots, int32_t count)
{
    CStream s;
    s.WriteInteger(magic);
    s.WriteInteger(count);
    DS_WriteSlots(&s, slots, count);
    return DS_StreamText(&s);
}

bool DS_ReadCounted(const char* text, int32_t magic, ScriptValue** slots, int32_t* capacity, int32_t* count)
{
    CStream s;
    int32_t n = 0;
    ScriptValue* read = nullptr;
    // The order matters, as each step reads on from where the last one stopped. Nothing of the
    // caller's has been touched yet, so a bad text leaves the container as it was.
    if (!DS_OpenText(&s, text, magic) || !DS_ReadCount(&s, &n, 1) || !DS_ReadSlots(&s, n, &read))
        return false;
    // Resizing to 0 frees the old texts and the old array before the new one takes its place. The
    // capacity is then exactly n, with no spare slots.
    DS_SlotsResize(slots, *capacity, 0);
    *slots = read;
    *capacity = *count = n;
    return true;
}
