// Names to the indexes that hold them, so that a table's look-up by name costs
// the same at any size. Several indexes may share a name: the index keeps all
// of them and the table that owns it says which one a look-up returns (the
// first of its walk), so the result is the walk's own.
//
// Whoever owns a CNameIndex must Add every named entry it enters and Remove it
// (with the same name) before the name or the entry goes away.
//
// The index keeps its own copy of every name, side by side in one block, its
// entries in one array and its slots in another, open-addressed: entering a
// name costs no allocation of its own, so a table of many thousand entries
// loads in time with its bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

class CNameIndex
{
public:
    void Add(const char* name, int32_t index);
    // Adds each (name, index) in order, as Add one at a time would; a table's
    // whole load goes through here, with room made for all of them at once.
    void AddAll(const std::vector<std::pair<const char*, int32_t>>& names);
    void Remove(const char* name, int32_t index);
    void Clear();

    // The index with the name that comes first by before(a, b) among those for
    // which live(index) holds; -1 when none does.
    template <typename Live, typename Before> int32_t Best(const char* name, Live live, Before before) const
    {
        if (name == nullptr) return -1;
        const Entry* e = Find(name);
        if (e == nullptr) return -1;
        int32_t best = live(e->first) ? e->first : -1;
        if (e->more >= 0)
            for (int32_t i : m_more[static_cast<size_t>(e->more)])
                if (live(i) && (best < 0 || before(i, best))) best = i;
        return best;
    }

    // The lowest index with the name for which live(index) holds; -1 when none.
    template <typename Live> int32_t Lowest(const char* name, Live live) const
    {
        return Best(name, live, [](int32_t a, int32_t b) { return a < b; });
    }

private:
    // One name entered, in m_entries side by side with the others.
    struct Entry
    {
        uint64_t hash; // of the name
        size_t text;   // where the name starts in m_text (it ends with a zero byte)
        size_t length; // bytes of the name
        int32_t first; // the first index entered with the name
        int32_t more;  // the others' list in m_more (in the order entered), -1 for a unique name
    };
    // A slot is 8 bytes, so that the slots of a table of many thousand names stay in the cache.
    struct Slot
    {
        uint32_t tag;   // the high half of the name's hash
        uint32_t entry; // 1 + the entry's place in m_entries, 0 for a free slot
    };
    static constexpr size_t kNone = ~size_t(0);
    static uint64_t HashOf(std::string_view name);
    // The slot of the name's entry, or kNone.
    size_t SlotOf(std::string_view name, uint64_t hash) const;
    const Entry* Find(std::string_view name) const;
    std::string_view NameOf(const Entry& e) const { return {m_text.data() + e.text, e.length}; }
    void Add(std::string_view text, int32_t index, uint64_t hash);
    void Place(uint64_t hash, uint32_t entry);
    void Grow(size_t capacity);
    void Erase(size_t slot);
    void CompactText();

    std::vector<Slot> m_slots;                // power-of-two count, at most half in use; empty
    std::vector<Entry> m_entries;             // the names entered, one each; empty
    std::vector<char> m_text;                 // the names, each with its zero byte; empty
    size_t m_deadText = 0;                    // bytes of m_text whose names left; 0
    std::vector<std::vector<int32_t>> m_more; // lists of repeated names' later indexes; empty
    std::vector<int32_t> m_freeMore;          // lists of m_more no name uses; empty
};
