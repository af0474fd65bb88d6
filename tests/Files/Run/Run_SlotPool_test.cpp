#include "Files/Run/Run_SlotPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
// Small blocks, so that a few dozen slots span several of them.
using Pool = TSlotPool<48, 16, 64>;

std::vector<void*> TakeMany(Pool& pool, size_t n)
{
    std::vector<void*> out;
    for (size_t k = 0; k < n; ++k) out.push_back(pool.Take());
    return out;
}

TEST(SlotPool, SlotsAreDistinctAlignedAndAscendWithinABlock)
{
    Pool pool;
    std::vector<void*> slots = TakeMany(pool, 200);
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());
    for (size_t k = 0; k < slots.size(); ++k)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(slots[k]) % 16, 0u);
        if (k % 64 != 0)
        {
            EXPECT_EQ(static_cast<char*>(slots[k]) - static_cast<char*>(slots[k - 1]), 48);
        }
    }
    for (void* p : slots) pool.Give(p);
}

TEST(SlotPool, FreedSlotsAreRetakenEarliestBlockLowestFirst)
{
    Pool pool;
    std::vector<void*> slots = TakeMany(pool, 200);
    // Freed in a scattered order, they come back in the order first taken:
    // what is made after a room ended stands side by side again.
    std::vector<size_t> freed = {150, 3, 70, 64, 199, 0, 5, 128};
    for (size_t k : freed) pool.Give(slots[k]);
    std::sort(freed.begin(), freed.end());
    for (size_t k : freed) EXPECT_EQ(pool.Take(), slots[k]) << "slot " << k;
    // Full again: the next slot is a fresh one.
    void* fresh = pool.Take();
    EXPECT_EQ(std::count(slots.begin(), slots.end(), fresh), 0);
    pool.Give(fresh);
    for (void* p : slots) pool.Give(p);
}

TEST(SlotPool, LiveBitsAnswerOnlyForSlotsOfTheBlocks)
{
    Pool pool;
    std::vector<void*> slots = TakeMany(pool, 100);
    bool live = true;
    ASSERT_TRUE(pool.IsLive(slots[70], &live));
    EXPECT_FALSE(live); // taken but never marked
    ASSERT_TRUE(pool.SetLive(slots[70], true));
    ASSERT_TRUE(pool.SetLive(slots[2], true));
    ASSERT_TRUE(pool.IsLive(slots[70], &live));
    EXPECT_TRUE(live);

    // Addresses that start no slot: outside every block, or inside a slot.
    int onStack = 0;
    EXPECT_FALSE(pool.IsLive(&onStack, &live));
    EXPECT_FALSE(pool.SetLive(&onStack, true));
    EXPECT_FALSE(pool.IsLive(static_cast<char*>(slots[10]) + 8, &live));

    std::vector<void*> seen;
    pool.ForEachLive([&](void* p) { seen.push_back(p); });
    std::sort(seen.begin(), seen.end());
    std::vector<void*> expected = {slots[2], slots[70]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);

    // A slot given back is no longer live, and is not live when retaken.
    pool.Give(slots[70]);
    ASSERT_TRUE(pool.IsLive(slots[70], &live));
    EXPECT_FALSE(live);
    EXPECT_EQ(pool.Take(), slots[70]);
    ASSERT_TRUE(pool.IsLive(slots[70], &live));
    EXPECT_FALSE(live);
    for (void* p : slots) pool.Give(p);
}
#if defined(__SANITIZE_ADDRESS__)
// Pooled things are never handed back to the allocator, so only the pool's
// poisoning lets the address checker see a use after delete.
TEST(SlotPoolDeathTest, ASlotGivenBackIsPoisonedUntilTakenAgain)
{
    Pool pool;
    auto* slot = static_cast<volatile char*>(pool.Take());
    slot[47] = 1;
    pool.Give(const_cast<char*>(slot));
    EXPECT_DEATH(slot[0] = 2, "use-after-poison");
    void* again = pool.Take();
    EXPECT_EQ(again, const_cast<char*>(slot));
    static_cast<char*>(again)[47] = 3; // taken again: writable
    pool.Give(again);
}
#endif
} // namespace
