/*
 * Keeps a growing array whose used part ends at the count, the top being the last used slot.
 * Clearing empties the slots but keeps the array for later pushes.
 */
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Local.h"

CDS_Stack::~CDS_Stack()
{
    DS_SlotsResize(&m_pSlots, m_Capacity, 0);
}

void CDS_Stack::Push(const ScriptValue* value)
{
    if (!DS_SlotsMakeRoom(&m_pSlots, &m_Capacity, m_Count)) return;
    DS_SlotStore(&m_pSlots[m_Count++], value);
}

ScriptValue* CDS_Stack::Pop()
{
    if (m_Count <= 0) return nullptr;
    // The popped value stays in its slot, now above the count, and the next Push overwrites it, so
    // the caller must use it before then.
    return &m_pSlots[--m_Count];
}

ScriptValue* CDS_Stack::Top()
{
    return m_Count > 0 ? &m_pSlots[m_Count - 1] : nullptr;
}

void CDS_Stack::Clear()
{
    DS_SlotsRelease(m_pSlots, m_Capacity);
    m_Count = 0;
}

void CDS_Stack::Assign(const CDS_Stack* source)
{
    if (source == this) return;
    if (!source)
    {
        Clear();
        return;
    }
    DS_SlotsAssign(&m_pSlots, &m_Capacity, &m_Count, source->m_pSlots, source->m_Capacity, source->m_Count);
}

char* CDS_Stack::Write() const
{
    return DS_WriteCounted(kDSStackMagic, m_pSlots, m_Count);
}

bool CDS_Stack::Read(const char* text)
{
    return DS_ReadCounted(text, kDSStackMagic, &m_pSlots, &m_Capacity, &m_Count);
}
