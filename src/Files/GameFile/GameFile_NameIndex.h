// Names to the indexes that hold them, so that a table's look-up by name costs
// the same at any size. Several indexes may share a name: the index keeps all
// of them and the table that owns it says which one a look-up returns (the
// first of its walk), so the result is the walk's own.
//
// Whoever owns a CNameIndex must Add every named entry it enters and Remove it
// (with the same name) before the name or the entry goes away.
//
// The index keeps its own copy of every name (a short one in its entry, a
// longer one in a block beside them), its entries in one array and its slots
// in another, open-addressed: entering a name costs no allocation of its own,
// so a table of many thousand entries loads in time with its bytes.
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
    // Names of up to this many bytes are kept in their entry, so that comparing one reads no other line.
    static constexpr uint32_t kInline = 16;
    // One name entered, in m_entries side by side with the others (32 bytes).
    struct Entry
    {
        uint32_t hash;   // of the name
        uint32_t length; // bytes of the name
        int32_t first;   // the first index entered with the name
        int32_t more;    // the others' list in m_more (in the order entered), -1 for a unique name
        union
        {
            char bytes[kInline]; // the name itself when it is at most kInline bytes
            size_t text;         // otherwise where it starts in m_text (it ends with a zero byte)
        };
    };
    // A slot is 4 bytes, so that the slots of a table of many thousand names stay in few lines: its
    // bits under m_entryMask hold 1 + the entry's place in m_entries (0 for a free slot), which is
    // below half the slot count; the bits above them are the hash's own, those its home leaves out.
    using Slot = uint32_t;
    static constexpr size_t kNone = ~size_t(0);
    // A hash of the whole name, mixed so that low and high bits both depend on every byte.
    static uint32_t HashOf(std::string_view name)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(name.data());
        size_t n = name.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        auto mix = [&h](uint64_t w)
        {
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 29;
        };
        for (; n >= 8; p += 8, n -= 8)
        {
            uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        if (n >= 4)
        {
            uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            mix((uint64_t(a) << 32) | b);
        }
        else if (n > 0)
            mix((uint64_t(p[0]) << 16) | (uint64_t(p[n / 2]) << 8) | p[n - 1]);
        h *= 0x94D049BB133111EBull;
        return uint32_t(h ^ (h >> 32));
    }
    uint32_t EntryOf(Slot s) const { return s & m_entryMask; }
    uint32_t TagOf(uint32_t hash) const { return hash & ~m_entryMask; }
    // The slot of the name's entry; else kNone, with *free the empty slot where its search stopped.
    size_t SlotOf(std::string_view name, uint32_t hash, size_t* free = nullptr) const;
    const Entry* Find(std::string_view name) const;
    std::string_view NameOf(const Entry& e) const
    {
        return {e.length <= kInline ? e.bytes : m_text.data() + e.text, e.length};
    }
    void Add(std::string_view text, int32_t index, uint32_t hash);
    void Place(uint32_t hash, uint32_t entry);
    void Grow(size_t capacity);
    void Erase(size_t slot);
    void CompactText();

    std::vector<Slot> m_slots;                // power-of-two count, at most half in use; empty
    uint32_t m_entryMask = 0;                 // the slots' entry bits: m_slots.size() - 1; 0
    std::vector<Entry> m_entries;             // the names entered, one each; empty
    std::vector<char> m_text;                 // the names longer than kInline, each with its zero byte; empty
    size_t m_deadText = 0;                    // bytes of m_text whose names left; 0
    std::vector<std::vector<int32_t>> m_more; // lists of repeated names' later indexes; empty
    std::vector<int32_t> m_freeMore;          // lists of m_more no name uses; empty
};
