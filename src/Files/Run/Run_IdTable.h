// The instance-id table: instances by id, found at the same cost at any
// count. An id may be entered more than once (a copy keeping its original's
// id); a look-up finds the oldest entry with the id and a removal takes that
// one away, so the next oldest answers from then on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CInstance;

class CInstanceIdTable
{
public:
    CInstance* Find(int32_t id) const
    {
        auto it = m_first.find(id);
        return it == m_first.end() ? nullptr : it->second;
    }

    void Insert(int32_t id, CInstance* instance)
    {
        auto [it, added] = m_first.try_emplace(id, instance);
        if (!added) m_later[id].push_back(instance);
    }

    void Delete(int32_t id)
    {
        auto it = m_first.find(id);
        if (it == m_first.end()) return;
        auto later = m_later.empty() ? m_later.end() : m_later.find(id);
        if (later == m_later.end())
        {
            m_first.erase(it);
            return;
        }
        it->second = later->second.front();
        later->second.erase(later->second.begin());
        if (later->second.empty()) m_later.erase(later);
    }

    // Takes every entry of that instance under the id out.
    void Erase(int32_t id, const CInstance* instance)
    {
        auto later = m_later.find(id);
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
        m_first.clear();
        m_later.clear();
    }

    // Every entry, each instance as often as it was entered, in no set order.
    template <typename Visit> void ForEach(Visit visit) const
    {
        for (const auto& [id, i] : m_first) visit(i);
        for (const auto& [id, list] : m_later)
            for (CInstance* i : list) visit(i);
    }

private:
    std::unordered_map<int32_t, CInstance*> m_first;              // the oldest entry of each id
    std::unordered_map<int32_t, std::vector<CInstance*>> m_later; // the others, oldest first; mostly empty
};
