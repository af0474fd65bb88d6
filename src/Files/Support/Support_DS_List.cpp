#include "Files/Support/Support_DS.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_DS_Local.h"

#include <cstring>

CDS_List::~CDS_List()
{
    DS_SlotsResize(&m_pSlots, m_Capacity, 0);
}

void CDS_List::Add(const ScriptValue* value)
{
    Insert(m_Count, value);
}

void CDS_List::Insert(int32_t index, const ScriptValue* value)
{
    if (index < 0 || index > m_Count) return;
    // A value of this list may be inserted into it: take the copy before slots move.
    ScriptValue copy = {VALUE_REAL, nullptr, 0};
    DS_SlotStore(&copy, value);
    if (!DS_SlotsMakeRoom(&m_pSlots, &m_Capacity, m_Count))
    {
        DS_SlotRelease(&copy);
        return;
    }
    // The slot past the end is real 0 without text, so whole slots can move up.
    std::memmove(&m_pSlots[index + 1], &m_pSlots[index], sizeof(ScriptValue) * size_t(m_Count - index));
    m_pSlots[index] = copy;
    ++m_Count;
}

void CDS_List::Replace(int32_t index, const ScriptValue* value)
{
    if (index < 0 || index >= m_Count) return;
    DS_SlotStore(&m_pSlots[index], value);
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_Count) return;
    VL_FREE(m_pSlots[index].string);
    std::memmove(&m_pSlots[index], &m_pSlots[index + 1], sizeof(ScriptValue) * size_t(m_Count - index - 1));
    --m_Count;
    m_pSlots[m_Count] = ScriptValue{VALUE_REAL, nullptr, 0};
}

int32_t CDS_List::FindIndex(const ScriptValue* value) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (DS_CompareValues(&m_pSlots[i], value) == 0) return i;
    return -1;
}

ScriptValue* CDS_List::FindValue(int32_t index)
{
    return (index >= 0 && index < m_Count) ? &m_pSlots[index] : nullptr;
}

void CDS_List::Sort(bool ascending)
{
    // Insertion by adjacent swaps: the comparison is no total order (a real and a
    // string always give 1), so games see the outcome of exactly these steps.
    for (int32_t i = 1; i < m_Count; ++i)
        for (int32_t j = i; j >= 1; --j)
        {
            const int32_t r = DS_CompareValues(&m_pSlots[j - 1], &m_pSlots[j]);
            if ((r > 0) != ascending) break;
            DS_SlotSwap(&m_pSlots[j - 1], &m_pSlots[j]);
        }
}

void CDS_List::Shuffle()
{
    for (int64_t round = 0; round < int64_t(m_Count) * 8; ++round)
    {
        const int32_t a = Random_Int(m_Count);
        const int32_t b = Random_Int(m_Count);
        if (a < 0 || a >= m_Count)
            g_pConsole->Output("ind1=%d", a);
        else if (b < 0 || b >= m_Count)
            g_pConsole->Output("ind2=%d", b);
        else
            DS_SlotSwap(&m_pSlots[a], &m_pSlots[b]);
    }
}

void CDS_List::Clear()
{
    DS_SlotsRelease(m_pSlots, m_Capacity);
    m_Count = 0;
}

void CDS_List::Assign(const CDS_List* source)
{
    if (source == this) return;
    if (!source)
    {
        Clear();
        return;
    }
    DS_SlotsAssign(&m_pSlots, &m_Capacity, &m_Count, source->m_pSlots, source->m_Capacity, source->m_Count);
}

char* CDS_List::Write() const
{
    return DS_WriteCounted(kDSListMagic, m_pSlots, m_Count);
}

bool CDS_List::Read(const char* text)
{
    return DS_ReadCounted(text, kDSListMagic, &m_pSlots, &m_Capacity, &m_Count);
}
