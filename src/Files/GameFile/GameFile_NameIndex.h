// Names to the indexes that hold them, so that a table's look-up by name costs
// the same at any size. Several indexes may share a name: the index keeps all
// of them and the table that owns it says which one a look-up returns (the
// first of its walk), so the result is the walk's own.
//
// Whoever owns a CNameIndex must Add every named entry it enters and Remove it
// (with the same name) before the name or the entry goes away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CNameIndex
{
public:
    void Add(const char* name, int32_t index)
    {
        if (name == nullptr) return;
        auto it = m_map.find(std::string_view(name));
        if (it == m_map.end())
            m_map.emplace(std::string(name), Slots{index, {}});
        else
            it->second.more.push_back(index);
    }

    void Remove(const char* name, int32_t index)
    {
        if (name == nullptr) return;
        auto it = m_map.find(std::string_view(name));
        if (it == m_map.end()) return;
        Slots& s = it->second;
        if (s.first == index)
        {
            if (s.more.empty())
            {
                m_map.erase(it);
                return;
            }
            s.first = s.more.front();
            s.more.erase(s.more.begin());
            return;
        }
        for (auto m = s.more.begin(); m != s.more.end(); ++m)
            if (*m == index)
            {
                s.more.erase(m);
                return;
            }
    }

    void Clear() { m_map.clear(); }

    // The index with the name that comes first by before(a, b) among those for
    // which live(index) holds; -1 when none does.
    template <typename Live, typename Before> int32_t Best(const char* name, Live live, Before before) const
    {
        if (name == nullptr) return -1;
        auto it = m_map.find(std::string_view(name));
        if (it == m_map.end()) return -1;
        const Slots& s = it->second;
        int32_t best = live(s.first) ? s.first : -1;
        for (int32_t i : s.more)
            if (live(i) && (best < 0 || before(i, best))) best = i;
        return best;
    }

    // The lowest index with the name for which live(index) holds; -1 when none.
    template <typename Live> int32_t Lowest(const char* name, Live live) const
    {
        return Best(name, live, [](int32_t a, int32_t b) { return a < b; });
    }

private:
    struct Hasher
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Slots
    {
        int32_t first;             // the first index entered with the name
        std::vector<int32_t> more; // the others, in the order entered; empty for a unique name
    };
    std::unordered_map<std::string, Slots, Hasher, std::equal_to<>> m_map;
};
