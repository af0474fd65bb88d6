/*
 * Stores each value and its priority at the same index of two parallel arrays, in no sorted order.
 * Adding appends a pair, while finding or removing the smallest or largest scans all priorities,
 * so that cost grows with the count. Removal fills the hole with the last pair, which keeps the
 * used slots dense but changes their order. Every method must treat both arrays alike, since one
 * count and one capacity serve them both.
 */
#include "Files/Support/Support_DS.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_DS_Local.h"

CDS_Priority::~CDS_Priority()
{
    Clear();
}

// Both arrays always share one capacity.
void CDS_Priority::Reserve(int32_t capacity)
{
    if (!DS_SlotsResize(&m_pValues, m_ValueCapacity, capacity)) return;
    if (!DS_SlotsResize(&m_pPriorities, m_PriorityCapacity, capacity))
    {
        // The values were already resized, so they go back to the old capacity; otherwise the
        // arrays would differ in length.
        DS_SlotsResize(&m_pValues, capacity, m_ValueCapacity);
        return;
    }
    m_ValueCapacity = m_PriorityCapacity = capacity;
}

void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority)
{
    if (m_Count >= m_ValueCapacity) Reserve(m_Count + kDSGrowBy);
    // Still full means Reserve failed; the pair is dropped and the queue stays as it was.
    if (m_Count >= m_ValueCapacity) return;
    DS_SlotStore(&m_pValues[m_Count], value);
    DS_SlotStore(&m_pPriorities[m_Count], priority);
    ++m_Count;
}

namespace
{
int32_t FindEqual(const ScriptValue* slots, int32_t count, const ScriptValue* value)
{
    for (int32_t i = 0; i < count; ++i)
        if (DS_CompareValues(&slots[i], value) == 0) return i;
    return -1;
}
} // namespace

void CDS_Priority::ChangePriority(const ScriptValue* value, const ScriptValue* priority)
{
    const int32_t i = FindEqual(m_pValues, m_Count, value);
    if (i >= 0) DS_SlotStore(&m_pPriorities[i], priority);
}

ScriptValue* CDS_Priority::FindPriority(const ScriptValue* value)
{
    const int32_t i = FindEqual(m_pValues, m_Count, value);
    return i >= 0 ? &m_pPriorities[i] : nullptr;
}

void CDS_Priority::DeleteValue(const ScriptValue* value)
{
    const int32_t i = FindEqual(m_pValues, m_Count, value);
    if (i < 0) return;
    const int32_t last = m_Count - 1;
    // Value and priority move together, or the last value would end up with the deleted one's
    // priority.
    DS_SlotStore(&m_pValues[i], &m_pValues[last]);
    DS_SlotStore(&m_pPriorities[i], &m_pPriorities[last]);
    --m_Count;
}

int32_t CDS_Priority::Select(int32_t wanted) const
{
    int32_t best = 0;
    // Only a strict win replaces the best, so among equal priorities the lowest index is chosen.
    // With priorities 5, 2, 2 and wanted -1 the result is 1. An empty queue also gives 0, so
    // callers check the count first.
    for (int32_t i = 1; i < m_Count; ++i)
        if (DS_CompareValues(&m_pPriorities[i], &m_pPriorities[best]) == wanted) best = i;
    return best;
}

void CDS_Priority::DeleteSelected(int32_t wanted, ScriptValue* result)
{
    ScriptValue_FreeString(result);
    *result = ScriptValue{VALUE_REAL, nullptr, 0};
    if (m_Count <= 0) return;
    const int32_t i = Select(wanted);
    const int32_t last = m_Count - 1;
    // The value's text moves to the result; the last pair moves into the hole, and
    // the slots it leaves own nothing any more.
    *result = m_pValues[i];
    VL_FREE(m_pPriorities[i].string);
    m_pValues[i] = m_pValues[last];
    m_pPriorities[i] = m_pPriorities[last];
    // The moved text pointers now sit in slot i too; left here as well, they would be freed twice.
    m_pValues[last] = ScriptValue{VALUE_REAL, nullptr, 0};
    m_pPriorities[last] = ScriptValue{VALUE_REAL, nullptr, 0};
    --m_Count;
}

void CDS_Priority::DeleteMin(ScriptValue* result)
{
    DeleteSelected(-1, result);
}

void CDS_Priority::DeleteMax(ScriptValue* result)
{
    DeleteSelected(1, result);
}

ScriptValue* CDS_Priority::FindMin()
{
    return m_Count > 0 ? &m_pValues[Select(-1)] : nullptr;
}

ScriptValue* CDS_Priority::FindMax()
{
    return m_Count > 0 ? &m_pValues[Select(1)] : nullptr;
}

void CDS_Priority::Clear()
{
    DS_SlotsResize(&m_pValues, m_ValueCapacity, 0);
    DS_SlotsResize(&m_pPriorities, m_PriorityCapacity, 0);
    m_Count = m_ValueCapacity = m_PriorityCapacity = 0;
}

void CDS_Priority::Assign(const CDS_Priority* source)
{
    if (source == this) return;
    if (!source)
    {
        Clear();
        return;
    }
    Reserve(source->m_ValueCapacity);
    // Reserve reports nothing, so a capacity that still differs is the sign that it failed.
    if (m_ValueCapacity != source->m_ValueCapacity) return;
    DS_SlotsCopy(m_pValues, source->m_pValues, m_ValueCapacity);
    DS_SlotsCopy(m_pPriorities, source->m_pPriorities, m_PriorityCapacity);
    m_Count = source->m_Count;
}

char* CDS_Priority::Write() const
{
    CStream s;
    s.WriteInteger(kDSPriorityMagic);
    s.WriteInteger(m_Count);
    DS_WriteSlots(&s, m_pPriorities, m_Count);
    DS_WriteSlots(&s, m_pValues, m_Count);
    return DS_StreamText(&s);
}

bool CDS_Priority::Read(const char* text)
{
    CStream s;
    int32_t n = 0;
    ScriptValue* priorities = nullptr;
    ScriptValue* values = nullptr;
    if (!DS_OpenText(&s, text, kDSPriorityMagic) || !DS_ReadCount(&s, &n, 2) ||
        !DS_ReadSlots(&s, n, &priorities))
        return false;
    // Priorities come first, as Write puts them. The old contents go only after both arrays are
    // read, so a bad text changes nothing.
    if (!DS_ReadSlots(&s, n, &values))
    {
        DS_SlotsResize(&priorities, n, 0);
        return false;
    }
    Clear();
    m_pValues = values;
    m_pPriorities = priorities;
    m_Count = m_ValueCapacity = m_PriorityCapacity = n;
    return true;
}
