// Names to the indexes that hold them, so that a table's look-up by name costs
// the same at any size. Several indexes may share a name: the index keeps all
// of them and the table that owns it says which one a look-up returns (the
// first of its walk), so the result is the walk's own.
//
// Whoever owns a CNameIndex must Add every named entry it enters and Remove it
// (with the same name) before the name or the entry goes away.
//
// The index keeps its own copy of every name, side by side in one block, and
// its slots in one open-addressed array: entering a name costs no allocation
// of its own, so a table of many thousand entries loads in time with its bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class CNameIndex
{
public:
    void Add(const char* name, int32_t index);
    void Remove(const char* name, int32_t index);
    void Clear();

    // The index with the name that comes first by before(a, b) among those for
    // which live(index) holds; -1 when none does.
    template <typename Live, typename Before> int32_t Best(const char* name, Live live, Before before) const
    {
        if (name == nullptr) return -1;
        const Slot* s = Find(name);
        if (s == nullptr) return -1;
        int32_t best = live(s->first) ? s->first : -1;
        if (s->more >= 0)
            for (int32_t i : m_more[static_cast<size_t>(s->more)])
                if (live(i) && (best < 0 || before(i, best))) best = i;
        return best;
    }

    // The lowest index with the name for which live(index) holds; -1 when none.
    template <typename Live> int32_t Lowest(const char* name, Live live) const
    {
        return Best(name, live, [](int32_t a, int32_t b) { return a < b; });
    }

private:
    struct Slot
    {
        uint64_t hash; // of the name; 0 marks a free slot (a name hashing to 0 is kept as 1)
        size_t text;   // where the name starts in m_text (it ends with a zero byte)
        size_t length; // bytes of the name
        int32_t first; // the first index entered with the name
        int32_t more;  // the others' list in m_more (in the order entered), -1 for a unique name
    };
    static uint64_t HashOf(std::string_view name);
    const Slot* Find(std::string_view name) const { return const_cast<CNameIndex*>(this)->FindSlot(name); }
    Slot* FindSlot(std::string_view name);
    std::string_view NameOf(const Slot& s) const { return {m_text.data() + s.text, s.length}; }
    void Grow(size_t capacity);
    void Erase(Slot* s);
    void CompactText();

    std::vector<Slot> m_slots;                // power-of-two count, at most half in use; empty
    size_t m_used = 0;                        // slots holding a name; 0
    std::vector<char> m_text;                 // the names, each with its zero byte; empty
    size_t m_deadText = 0;                    // bytes of m_text whose names left; 0
    std::vector<std::vector<int32_t>> m_more; // lists of repeated names' later indexes; empty
    std::vector<int32_t> m_freeMore;          // lists of m_more no name uses; empty
};
