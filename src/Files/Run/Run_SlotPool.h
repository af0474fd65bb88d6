// Blocks of equal slots for things the world makes and deletes by the
// thousand (instances, their variable lists, the nodes of object lists); the
// blocks stay for the run. A slot is always taken from the first block (in the
// order blocks were made) that has one free, the lowest in it: things made
// after many were deleted (a room ended) stand side by side again, in the
// order they are made, instead of wherever the last deletions left holes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A slot given back stays poisoned until it is taken again, so the address
// checker still catches a use after delete of anything pooled.
#define VL_SLOT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VL_SLOT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VL_SLOT_POISON(p, n) ((void)(p), (void)(n))
#define VL_SLOT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

template <size_t SlotSize, size_t Align, size_t PerBlock = 256> class TSlotPool
{
public:
    static_assert(PerBlock % 64 == 0, "whole words of free bits");
    static_assert(SlotSize % Align == 0, "slots stay aligned side by side");

    TSlotPool() = default;
    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;
    // Only a pool whose slots are all given back may go.
    ~TSlotPool()
    {
        for (Block& b : m_Blocks)
        {
            VL_SLOT_UNPOISON(b.base, PerBlock * SlotSize);
            ::operator delete (b.base, std::align_val_t{Align});
        }
    }

    void* Take()
    {
        while (m_First < m_Blocks.size() && m_Blocks[m_First].freeCount == 0) ++m_First;
        if (m_First == m_Blocks.size()) AddBlock();
        Block& b = m_Blocks[m_First];
        size_t word = 0;
        while (b.free[word] == 0) ++word;
        const size_t slot = word * 64 + static_cast<size_t>(__builtin_ctzll(b.free[word]));
        b.free[word] &= b.free[word] - 1;
        --b.freeCount;
        VL_SLOT_UNPOISON(b.base + slot * SlotSize, SlotSize);
        return b.base + slot * SlotSize;
    }
    // p came from Take; its live bit goes too. An address that is no slot
    // is left alone.
    void Give(void* p)
    {
        size_t index = 0, slot = 0;
        if (!Locate(p, &index, &slot)) return;
        Block& b = m_Blocks[index];
        b.free[slot / 64] |= uint64_t(1) << (slot % 64);
        b.live[slot / 64] &= ~(uint64_t(1) << (slot % 64));
        ++b.freeCount;
        VL_SLOT_POISON(static_cast<char*>(p), SlotSize);
        if (index < m_First) m_First = index;
    }
    // Whether p is a slot of a block; if so, its live bit is set to live.
    bool SetLive(const void* p, bool live)
    {
        size_t index = 0, slot = 0;
        if (!Locate(p, &index, &slot)) return false;
        uint64_t& word = m_Blocks[index].live[slot / 64];
        const uint64_t bit = uint64_t(1) << (slot % 64);
        word = live ? (word | bit) : (word & ~bit);
        return true;
    }
    // Whether p is a slot of a block; if so, its live bit is read into live.
    bool IsLive(const void* p, bool* live) const
    {
        size_t index = 0, slot = 0;
        if (!Locate(p, &index, &slot)) return false;
        *live = (m_Blocks[index].live[slot / 64] >> (slot % 64) & 1) != 0;
        return true;
    }
    // Every slot whose live bit is set, block by block.
    template <typename Visit> void ForEachLive(Visit visit)
    {
        for (Block& b : m_Blocks)
            for (size_t w = 0; w < PerBlock / 64; ++w)
                for (uint64_t bits = b.live[w]; bits != 0; bits &= bits - 1)
                    visit(static_cast<void*>(b.base + (w * 64 + static_cast<size_t>(__builtin_ctzll(bits))) *
                                                          SlotSize));
    }

private:
    struct Block
    {
        char* base;                   // PerBlock slots
        uint64_t free[PerBlock / 64]; // a bit per free slot
        uint64_t live[PerBlock / 64]; // a bit per slot its user marked live
        size_t freeCount;             // bits set in free
    };
    // The block and slot of the address; false when it is the start of no slot.
    bool Locate(const void* p, size_t* index, size_t* slot) const
    {
        const char* at = static_cast<const char*>(p);
        const uintptr_t address = reinterpret_cast<uintptr_t>(at);
        uintptr_t offset = address - m_LastBase;
        // Most calls come in runs over one block (a room deleting its
        // instances in order): the block found last is asked first.
        if (m_LastBase == 0 || address < m_LastBase || offset >= PerBlock * SlotSize)
        {
            // The block whose base is the last at or below the address.
            auto it = std::upper_bound(m_ByAddress.begin(), m_ByAddress.end(), at,
                                       [](const char* a, const std::pair<char*, size_t>& e)
                                       { return a < e.first; });
            if (it == m_ByAddress.begin()) return false;
            --it;
            offset = address - reinterpret_cast<uintptr_t>(it->first);
            if (offset >= PerBlock * SlotSize) return false;
            m_LastBase = reinterpret_cast<uintptr_t>(it->first);
            m_LastIndex = it->second;
        }
        if (offset % SlotSize != 0) return false;
        *index = m_LastIndex;
        *slot = static_cast<size_t>(offset / SlotSize);
        return true;
    }
    void AddBlock()
    {
        auto* base = static_cast<char*>(::operator new (PerBlock* SlotSize, std::align_val_t{Align}));
        VL_SLOT_POISON(base, PerBlock * SlotSize);
        Block b{base, {}, {}, PerBlock};
        for (uint64_t& w : b.free) w = ~uint64_t(0);
        m_Blocks.push_back(b);
        const std::pair<char*, size_t> entry{base, m_Blocks.size() - 1};
        m_ByAddress.insert(std::upper_bound(m_ByAddress.begin(), m_ByAddress.end(), entry), entry);
    }
    std::vector<Block> m_Blocks;                       // in the order made
    std::vector<std::pair<char*, size_t>> m_ByAddress; // block bases ascending, with their index
    size_t m_First = 0;                                // no block before it has a free slot
    mutable uintptr_t m_LastBase = 0;                  // base of the block Locate found last; 0
    mutable size_t m_LastIndex = 0;                    // its index in m_Blocks
};
