#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Local.h"

CDS_Queue::~CDS_Queue()
{
    DS_SlotsRelease(m_pSlots, m_Size);
    VL_FREE(m_pSlots); // also after a Clear, which keeps the array with size 0
}

void CDS_Queue::Enqueue(const ScriptValue* value)
{
    if (m_Tail >= m_Size)
    {
        if (!DS_SlotsResize(&m_pSlots, m_Size, m_Tail + kDSGrowBy)) return;
        m_Size = m_Tail + kDSGrowBy;
    }
    DS_SlotStore(&m_pSlots[m_Tail++], value);
}

ScriptValue* CDS_Queue::Dequeue()
{
    if (m_Head >= m_Tail) return nullptr;
    ScriptValue* taken = &m_pSlots[m_Head++];
    // Move the waiting values down once more than half the used slots lie behind the
    // head. The copies end below the slot just taken, which keeps its value.
    if (m_Head > 16 && m_Head > m_Tail / 2)
    {
        const int32_t waiting = m_Tail - m_Head;
        DS_SlotsCopy(m_pSlots, m_pSlots + m_Head, waiting);
        m_Tail = waiting;
        m_Head = 0;
    }
    return taken;
}

ScriptValue* CDS_Queue::Head()
{
    return m_Head < m_Tail ? &m_pSlots[m_Head] : nullptr;
}

ScriptValue* CDS_Queue::Tail()
{
    return m_Head < m_Tail ? &m_pSlots[m_Tail - 1] : nullptr;
}

void CDS_Queue::Clear()
{
    // The array stays allocated; the next enqueue resizes it from size 0.
    DS_SlotsRelease(m_pSlots, m_Size);
    m_Tail = m_Head = 0;
    m_Size = 0;
}

void CDS_Queue::Assign(const CDS_Queue* source)
{
    if (source == this) return;
    if (!source)
    {
        Clear();
        return;
    }
    if (!DS_SlotsResize(&m_pSlots, m_Size, source->m_Size)) return;
    m_Size = source->m_Size;
    DS_SlotsCopy(m_pSlots, source->m_pSlots, m_Size);
    m_Tail = source->m_Tail;
    m_Head = source->m_Head;
}

char* CDS_Queue::Write() const
{
    CStream s;
    s.WriteInteger(kDSQueueMagic);
    s.WriteInteger(m_Tail);
    s.WriteInteger(m_Head);
    s.WriteInteger(m_Size);
    DS_WriteSlots(&s, m_pSlots, m_Size);
    return DS_StreamText(&s);
}

bool CDS_Queue::Read(const char* text)
{
    CStream s;
    if (!DS_OpenText(&s, text, kDSQueueMagic) || s.Remaining() < 8) return false;
    const int32_t tail = s.ReadInteger();
    const int32_t head = s.ReadInteger();
    int32_t size = 0;
    ScriptValue* slots = nullptr;
    if (!DS_ReadCount(&s, &size, 1) || head < 0 || head > tail || tail > size ||
        !DS_ReadSlots(&s, size, &slots))
        return false;
    DS_SlotsRelease(m_pSlots, m_Size);
    VL_FREE(m_pSlots);
    m_pSlots = slots;
    m_Tail = tail;
    m_Head = head;
    m_Size = size;
    return true;
}
