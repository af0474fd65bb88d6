#include "Files/GameFile/GameFile_NameIndex.h"

#include <functional>

uint64_t CNameIndex::HashOf(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

size_t CNameIndex::SlotOf(std::string_view name, uint64_t hash) const
{
    if (m_entries.empty()) return kNone;
    const size_t mask = m_slots.size() - 1;
    const uint32_t tag = uint32_t(hash >> 32);
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask)
    {
        const Slot& s = m_slots[i];
        if (s.entry == 0) return kNone;
        if (s.tag != tag) continue;
        const Entry& e = m_entries[s.entry - 1];
        if (e.hash == hash && NameOf(e) == name) return i;
    }
}

const CNameIndex::Entry* CNameIndex::Find(std::string_view name) const
{
    size_t i = SlotOf(name, HashOf(name));
    return i == kNone ? nullptr : &m_entries[m_slots[i].entry - 1];
}

void CNameIndex::Place(uint64_t hash, uint32_t entry)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = static_cast<size_t>(hash) & mask;
    while (m_slots[i].entry != 0) i = (i + 1) & mask;
    m_slots[i] = Slot{uint32_t(hash >> 32), entry};
}

void CNameIndex::Grow(size_t capacity)
{
    m_slots.assign(capacity, Slot{0, 0});
    for (size_t k = 0; k < m_entries.size(); ++k) Place(m_entries[k].hash, uint32_t(k + 1));
}

void CNameIndex::Add(const char* name, int32_t index)
{
    if (name == nullptr) return;
    const std::string_view text(name);
    Add(text, index, HashOf(text));
}

void CNameIndex::AddAll(const std::vector<std::pair<const char*, int32_t>>& names)
{
    std::vector<uint64_t> hashes(names.size());
    std::vector<std::string_view> texts(names.size());
    size_t bytes = 0;
    for (size_t k = 0; k < names.size(); ++k)
        if (names[k].first != nullptr)
        {
            texts[k] = names[k].first;
            hashes[k] = HashOf(texts[k]);
            bytes += texts[k].size() + 1;
        }
    // Room for every name at once: the slots grow once, not step by step.
    size_t capacity = m_slots.empty() ? 16 : m_slots.size();
    while ((m_entries.size() + names.size()) * 2 > capacity) capacity *= 2;
    if (capacity != m_slots.size()) Grow(capacity);
    m_entries.reserve(m_entries.size() + names.size());
    m_text.reserve(m_text.size() + bytes);
    // The slots a few names ahead are fetched while this one enters.
    constexpr size_t kAhead = 8;
    const size_t mask = m_slots.size() - 1;
    for (size_t k = 0; k < names.size(); ++k)
    {
        if (k + kAhead < names.size())
            __builtin_prefetch(&m_slots[static_cast<size_t>(hashes[k + kAhead]) & mask]);
        if (names[k].first != nullptr) Add(texts[k], names[k].second, hashes[k]);
    }
}

void CNameIndex::Add(std::string_view text, int32_t index, uint64_t h)
{
    size_t found = SlotOf(text, h);
    if (found != kNone)
    {
        Entry& e = m_entries[m_slots[found].entry - 1];
        if (e.more < 0)
        {
            if (m_freeMore.empty())
            {
                e.more = static_cast<int32_t>(m_more.size());
                m_more.emplace_back();
            }
            else
            {
                e.more = m_freeMore.back();
                m_freeMore.pop_back();
            }
        }
        m_more[static_cast<size_t>(e.more)].push_back(index);
        return;
    }
    if ((m_entries.size() + 1) * 2 > m_slots.size()) Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
    const size_t at = m_text.size();
    m_text.insert(m_text.end(), text.begin(), text.end());
    m_text.push_back('\0');
    m_entries.push_back(Entry{h, at, text.size(), index, -1});
    Place(h, uint32_t(m_entries.size()));
}

void CNameIndex::Remove(const char* name, int32_t index)
{
    if (name == nullptr) return;
    const std::string_view text(name);
    size_t slot = SlotOf(text, HashOf(text));
    if (slot == kNone) return;
    Entry& e = m_entries[m_slots[slot].entry - 1];
    std::vector<int32_t>* more = e.more >= 0 ? &m_more[static_cast<size_t>(e.more)] : nullptr;
    if (e.first == index)
    {
        if (more == nullptr)
        {
            Erase(slot);
            return;
        }
        e.first = more->front();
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
        m_freeMore.push_back(e.more);
        e.more = -1;
    }
}

void CNameIndex::Erase(size_t slot)
{
    const uint32_t gone = m_slots[slot].entry;
    m_deadText += m_entries[gone - 1].length + 1;
    const size_t mask = m_slots.size() - 1;
    size_t i = slot;
    // Pull later slots of the run back over the hole while their home allows it, so that no search
    // stops early at it.
    for (size_t j = (i + 1) & mask; m_slots[j].entry != 0; j = (j + 1) & mask)
    {
        size_t home = static_cast<size_t>(m_entries[m_slots[j].entry - 1].hash) & mask;
        if (((j - home) & mask) >= ((j - i) & mask))
        {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Slot{0, 0};
    // The last entry moves into the gap, and its slot follows it.
    const uint32_t last = uint32_t(m_entries.size());
    if (gone != last)
    {
        size_t k = static_cast<size_t>(m_entries[last - 1].hash) & mask;
        while (m_slots[k].entry != last) k = (k + 1) & mask;
        m_slots[k].entry = gone;
        m_entries[gone - 1] = m_entries[last - 1];
    }
    m_entries.pop_back();
    // Names that come and go (renamed sounds, objects added and deleted) leave their bytes behind
    // until they outweigh the living ones.
    if (m_deadText > 4096 && m_deadText * 2 > m_text.size()) CompactText();
}

void CNameIndex::CompactText()
{
    std::vector<char> text;
    text.reserve(m_text.size() - m_deadText);
    for (Entry& e : m_entries)
    {
        const size_t at = text.size();
        text.insert(text.end(), m_text.begin() + static_cast<std::ptrdiff_t>(e.text),
                    m_text.begin() + static_cast<std::ptrdiff_t>(e.text + e.length + 1));
        e.text = at;
    }
    m_text.swap(text);
    m_deadText = 0;
}

void CNameIndex::Clear()
{
    m_slots.clear();
    m_entries.clear();
    m_text.clear();
    m_deadText = 0;
    m_more.clear();
    m_freeMore.clear();
}
