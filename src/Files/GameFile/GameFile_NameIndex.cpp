#include "Files/GameFile/GameFile_NameIndex.h"

#include <algorithm>

namespace
{
// Calls piece(offset, width) for the pieces that cover a name of n bytes (at most 16) without a
// byte outside it: the widest of 8 or 4 bytes that fits, once from the start and once from the
// end (they may overlap), or single bytes; false as soon as a piece says false.
template <typename Piece> bool EachPiece(size_t n, Piece piece)
{
    if (n >= 8) return piece(0, 8) && piece(n - 8, 8);
    if (n >= 4) return piece(0, 4) && piece(n - 4, 4);
    return n == 0 || (piece(0, 1) && piece(n / 2, 1) && piece(n - 1, 1));
}

// Copies a short name without a call.
void CopyShort(char* to, std::string_view from)
{
    EachPiece(from.size(),
              [&](size_t at, size_t width)
              {
                  std::memcpy(to + at, from.data() + at, width);
                  return true;
              });
}

// Whether the first name.size() bytes at kept are the short name's, compared without a call.
bool EqualShort(const char* kept, std::string_view name)
{
    return EachPiece(name.size(), [&](size_t at, size_t width)
                     { return std::memcmp(kept + at, name.data() + at, width) == 0; });
}
} // namespace

size_t CNameIndex::SlotOf(std::string_view name, uint32_t hash, size_t* free) const
{
    if (m_slots.empty()) return kNone;
    const size_t mask = m_slots.size() - 1;
    const uint32_t tag = TagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask)
    {
        const Slot s = m_slots[i];
        if (s == 0)
        {
            if (free != nullptr) *free = i;
            return kNone;
        }
        if (TagOf(s) != tag) continue;
        const Entry& e = m_entries[EntryOf(s) - 1];
        if (e.hash != hash || e.length != name.size()) continue;
        if (e.length <= kInline ? EqualShort(e.bytes, name) : NameOf(e) == name) return i;
    }
}

const CNameIndex::Entry* CNameIndex::Find(std::string_view name) const
{
    size_t i = SlotOf(name, HashOf(name));
    return i == kNone ? nullptr : &m_entries[EntryOf(m_slots[i]) - 1];
}

void CNameIndex::Place(uint32_t hash, uint32_t entry)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    m_slots[i] = TagOf(hash) | entry;
}

void CNameIndex::Grow(size_t capacity)
{
    m_slots.assign(capacity, 0);
    m_entryMask = uint32_t(capacity - 1);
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
    // Room for every name at once: the slots grow once, not step by step.
    size_t capacity = m_slots.empty() ? 16 : m_slots.size();
    while ((m_entries.size() + names.size()) * 2 > capacity) capacity *= 2;
    if (capacity != m_slots.size()) Grow(capacity);
    if (m_entries.size() + names.size() > m_entries.capacity())
        m_entries.reserve(std::max(m_entries.size() + names.size(), m_entries.capacity() * 2));
    // Each name is hashed a few names before it enters, when its slot is fetched: by the time it
    // enters, the slot has arrived. The names ahead wait in a ring.
    constexpr size_t kAhead = 8;
    std::string_view texts[kAhead];
    uint32_t hashes[kAhead] = {};
    const size_t mask = m_slots.size() - 1;
    auto fetch = [&](size_t k)
    {
        if (names[k].first == nullptr) return;
        texts[k % kAhead] = names[k].first;
        hashes[k % kAhead] = HashOf(texts[k % kAhead]);
        __builtin_prefetch(&m_slots[hashes[k % kAhead] & mask]);
    };
    for (size_t k = 0; k < kAhead && k < names.size(); ++k) fetch(k);
    for (size_t k = 0; k < names.size(); ++k)
    {
        if (names[k].first != nullptr) Add(texts[k % kAhead], names[k].second, hashes[k % kAhead]);
        if (k + kAhead < names.size()) fetch(k + kAhead);
    }
}

void CNameIndex::Add(std::string_view text, int32_t index, uint32_t h)
{
    size_t free = kNone;
    size_t found = SlotOf(text, h, &free);
    if (found != kNone)
    {
        Entry& e = m_entries[EntryOf(m_slots[found]) - 1];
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
    Entry& e = m_entries.emplace_back();
    e.hash = h;
    e.length = uint32_t(text.size());
    e.first = index;
    e.more = -1;
    if (text.size() <= kInline)
        CopyShort(e.bytes, text);
    else
    {
        e.text = m_text.size();
        m_text.insert(m_text.end(), text.begin(), text.end());
        m_text.push_back('\0');
    }
    // The free slot the search stopped at takes the name unless the slots must grow first.
    if (m_entries.size() * 2 > m_slots.size())
        Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
    else
    {
        m_slots[free] = TagOf(h) | uint32_t(m_entries.size());
        return;
    }
}

void CNameIndex::Remove(const char* name, int32_t index)
{
    if (name == nullptr) return;
    const std::string_view text(name);
    size_t slot = SlotOf(text, HashOf(text));
    if (slot == kNone) return;
    Entry& e = m_entries[EntryOf(m_slots[slot]) - 1];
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
    const uint32_t gone = EntryOf(m_slots[slot]);
    if (m_entries[gone - 1].length > kInline) m_deadText += m_entries[gone - 1].length + 1;
    const size_t mask = m_slots.size() - 1;
    size_t i = slot;
    // Pull later slots of the run back over the hole while their home allows it, so that no search
    // stops early at it.
    for (size_t j = (i + 1) & mask; m_slots[j] != 0; j = (j + 1) & mask)
    {
        size_t home = m_entries[EntryOf(m_slots[j]) - 1].hash & mask;
        if (((j - home) & mask) >= ((j - i) & mask))
        {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = 0;
    // The last entry moves into the gap, and its slot follows it.
    const uint32_t last = uint32_t(m_entries.size());
    if (gone != last)
    {
        size_t k = m_entries[last - 1].hash & mask;
        while (EntryOf(m_slots[k]) != last) k = (k + 1) & mask;
        m_slots[k] = (m_slots[k] & ~m_entryMask) | gone;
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
        if (e.length <= kInline) continue;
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
    m_entryMask = 0;
    m_entries.clear();
    m_text.clear();
    m_deadText = 0;
    m_more.clear();
    m_freeMore.clear();
}
