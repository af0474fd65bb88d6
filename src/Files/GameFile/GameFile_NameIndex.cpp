#include "Files/GameFile/GameFile_NameIndex.h"

#include <functional>

uint64_t CNameIndex::HashOf(std::string_view name)
{
    uint64_t h = std::hash<std::string_view>{}(name);
    return h == 0 ? 1 : h;
}

CNameIndex::Slot* CNameIndex::FindSlot(std::string_view name)
{
    if (m_used == 0) return nullptr;
    const uint64_t h = HashOf(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask)
    {
        Slot& s = m_slots[i];
        if (s.hash == 0) return nullptr;
        if (s.hash == h && NameOf(s) == name) return &s;
    }
}

void CNameIndex::Grow(size_t capacity)
{
    std::vector<Slot> old(capacity, Slot{0, 0, 0, 0, -1});
    old.swap(m_slots);
    const size_t mask = capacity - 1;
    for (const Slot& s : old)
    {
        if (s.hash == 0) continue;
        size_t i = static_cast<size_t>(s.hash) & mask;
        while (m_slots[i].hash != 0) i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

void CNameIndex::Add(const char* name, int32_t index)
{
    if (name == nullptr) return;
    const std::string_view text(name);
    if (Slot* s = FindSlot(text))
    {
        if (s->more < 0)
        {
            if (m_freeMore.empty())
            {
                s->more = static_cast<int32_t>(m_more.size());
                m_more.emplace_back();
            }
            else
            {
                s->more = m_freeMore.back();
                m_freeMore.pop_back();
            }
        }
        m_more[static_cast<size_t>(s->more)].push_back(index);
        return;
    }
    if ((m_used + 1) * 2 > m_slots.size()) Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
    const uint64_t h = HashOf(text);
    const size_t mask = m_slots.size() - 1;
    size_t i = static_cast<size_t>(h) & mask;
    while (m_slots[i].hash != 0) i = (i + 1) & mask;
    const size_t at = m_text.size();
    m_text.insert(m_text.end(), text.begin(), text.end());
    m_text.push_back('\0');
    m_slots[i] = Slot{h, at, text.size(), index, -1};
    ++m_used;
}

void CNameIndex::Remove(const char* name, int32_t index)
{
    if (name == nullptr) return;
    Slot* s = FindSlot(name);
    if (s == nullptr) return;
    std::vector<int32_t>* more = s->more >= 0 ? &m_more[static_cast<size_t>(s->more)] : nullptr;
    if (s->first == index)
    {
        if (more == nullptr)
        {
            Erase(s);
            return;
        }
        s->first = more->front();
        more->erase(more->begin());
    }
    else
    {
        if (more == nullptr) return;
        bool found = false;
        for (auto m = more->begin(); m != more->end(); ++m)
            if (*m == index)
            {
                more->erase(m);
                found = true;
                break;
            }
        if (!found) return;
    }
    if (more->empty())
    {
        m_freeMore.push_back(s->more);
        s->more = -1;
    }
}

void CNameIndex::Erase(Slot* s)
{
    m_deadText += s->length + 1;
    const size_t mask = m_slots.size() - 1;
    size_t i = static_cast<size_t>(s - m_slots.data());
    // Pull later slots of the run back over the hole while their home allows it, so that no search
    // stops early at it.
    for (size_t j = (i + 1) & mask; m_slots[j].hash != 0; j = (j + 1) & mask)
    {
        size_t home = static_cast<size_t>(m_slots[j].hash) & mask;
        if (((j - home) & mask) >= ((j - i) & mask))
        {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Slot{0, 0, 0, 0, -1};
    --m_used;
    // Names that come and go (renamed sounds, objects added and deleted) leave their bytes behind
    // until they outweigh the living ones.
    if (m_deadText > 4096 && m_deadText * 2 > m_text.size()) CompactText();
}

void CNameIndex::CompactText()
{
    std::vector<char> text;
    text.reserve(m_text.size() - m_deadText);
    for (Slot& s : m_slots)
    {
        if (s.hash == 0) continue;
        const size_t at = text.size();
        text.insert(text.end(), m_text.begin() + static_cast<std::ptrdiff_t>(s.text),
                    m_text.begin() + static_cast<std::ptrdiff_t>(s.text + s.length + 1));
        s.text = at;
    }
    m_text.swap(text);
    m_deadText = 0;
}

void CNameIndex::Clear()
{
    m_slots.clear();
    m_used = 0;
    m_text.clear();
    m_deadText = 0;
    m_more.clear();
    m_freeMore.clear();
}
