// The instance-id table: instances by id, found, entered and removed at the
// same cost at any count (one flat block of slots, grown by doubling; no
// entry stands further than the longest probe from its home slot, so no
// search goes further either). An id may be entered more than once (a copy keeping its
// original's id); a look-up finds the oldest entry with the id and a removal takes that one away, so the next
// oldest answers from then on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CInstance;

class CInstanceIdTable
{
public:
    CInstanceIdTable() = default;
    // Empty at the end: instances deleted during the static exit still ask it for their ids.
    ~CInstanceIdTable() { Clear(); }
    CInstanceIdTable(const CInstanceIdTable&) = delete;
    CInstanceIdTable& operator=(const CInstanceIdTable&) = delete;

    CInstance* Find(int32_t id) const
    {
        if (m_slots.empty()) return nullptr;
        for (size_t i = Home(id), d = 0; d <= m_maxProbe; i = (i + 1) & m_mask, ++d)
        {
            const Slot& s = m_slots[i];
            if (s.instance == nullptr) return nullptr;
            if (s.id == id) return s.instance;
        }
        return nullptr;
    }

    void Insert(int32_t id, CInstance* instance)
    {
        if (instance == nullptr) return;
        if ((m_size + 1) * 2 > m_slots.size()) Grow();
        size_t i = Home(id), d = 0;
        for (; m_slots[i].instance != nullptr; i = (i + 1) & m_mask, ++d)
            if (m_slots[i].id == id)
            {
                m_later[id].push_back(instance);
                return;
            }
        m_slots[i] = Slot{id, instance};
        if (d > m_maxProbe) m_maxProbe = d;
        ++m_size;
    }

    void Delete(int32_t id)
    {
        if (m_slots.empty()) return;
        size_t i = Home(id);
        for (size_t d = 0; m_slots[i].id != id || m_slots[i].instance == nullptr; i = (i + 1) & m_mask, ++d)
            if (m_slots[i].instance == nullptr || d >= m_maxProbe) return;
        auto later = m_later.empty() ? m_later.end() : m_later.find(id);
        if (later != m_later.end())
        {
            m_slots[i].instance = later->second.front();
            later->second.erase(later->second.begin());
            if (later->second.empty()) m_later.erase(later);
            return;
        }
        // Pull later entries of the run back over the hole while their home
        // allows it. One further than the longest probe from the hole cannot
        // have its home at or before it: ids that come one after another
        // fill long runs of slots, each entry at home, and a removal from
        // such a run looks no further than that.
        for (size_t j = (i + 1) & m_mask, d = 1; m_slots[j].instance != nullptr && d <= m_maxProbe;
             j = (j + 1) & m_mask, ++d)
            if (((j - Home(m_slots[j].id)) & m_mask) >= d)
            {
                m_slots[i] = m_slots[j];
                i = j;
                d = 0;
            }
        m_slots[i] = Slot{};
        --m_size;
    }

    // Takes every entry of that instance under the id out.
    void Erase(int32_t id, const CInstance* instance)
    {
        if (m_slots.empty()) return; // no entry at all, so none later either
        // Once the side table held an entry it keeps its buckets: an empty one is not searched.
        auto later = m_later.empty() ? m_later.end() : m_later.find(id);
        if (later != m_later.end())
        {
            std::vector<CInstance*>& list = later->second;
            list.erase(std::remove(list.begin(), list.end(), instance), list.end());
            if (list.empty()) m_later.erase(later);
        }
        while (Find(id) == instance && instance != nullptr) Delete(id);
    }

    void Clear()
    {
        std::vector<Slot>().swap(m_slots);
        m_mask = 0;
        m_size = 0;
        m_maxProbe = 0;
        m_later.clear();
    }

    // Every entry, each instance as often as it was entered, in no set order.
    template <typename Visit> void ForEach(Visit visit) const
    {
        for (const Slot& s : m_slots)
            if (s.instance != nullptr) visit(s.instance);
        for (const auto& [id, list] : m_later)
            for (CInstance* i : list) visit(i);
    }

private:
    struct Slot
    {
        int32_t id = 0;
        CInstance* instance = nullptr; // null: a free slot
    };
    // Ids mostly come one after another: their low bits spread them, in order, over the slots.
    size_t Home(int32_t id) const
    {
        uint32_t v = uint32_t(id);
        return size_t(v ^ (v >> 16)) & m_mask;
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        m_size = 0;
        m_maxProbe = 0;
        for (const Slot& s : old)
            if (s.instance != nullptr)
            {
                size_t i = Home(s.id), d = 0;
                for (; m_slots[i].instance != nullptr; ++d) i = (i + 1) & m_mask;
                m_slots[i] = s;
                if (d > m_maxProbe) m_maxProbe = d;
                ++m_size;
            }
    }

    std::vector<Slot> m_slots; // the oldest entry of each id, open addressing; empty
    size_t m_mask = 0;         // slots - 1
    size_t m_size = 0;         // slots in use
    size_t m_maxProbe = 0;     // the furthest any entry has stood from its home slot since the last growth
    std::unordered_map<int32_t, std::vector<CInstance*>> m_later; // the others, oldest first; mostly empty
};
