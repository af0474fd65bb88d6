/*
 * Checks the allocator behind VL_ALLOC, VL_REALLOC and VL_FREE: its block header, its running
 * totals, and how it tells its own blocks from foreign ones. The totals are globals shared by the
 * whole process, so tests compare them with a snapshot taken at their start instead of with fixed
 * numbers. A test that leaves a block behind or counts it twice shows up as a difference from that
 * snapshot.
 */
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
struct Totals
{
    // Signed 32-bit like the globals they copy, so the byte total can wrap.
    int32_t bytes, blocks;
    static Totals Now() { return {MemoryManager::g_BytesInUse, MemoryManager::g_LiveBlocks}; }
};

TEST(MemoryManager, HeaderCarriesSizeAndMagicWords)
{
    auto* p = static_cast<uint8_t*>(VL_ALLOC(24, false));
    ASSERT_NE(p, nullptr);
    int32_t size;
    uint32_t m1, m2, z;
    // The header fills the 16 bytes in front of the returned pointer: size at -16, two marker
    // words at -12 and -8, and a zero word at -4. Code that relies on this layout breaks if a
    // field moves.
    std::memcpy(&size, p - 16, 4);
    std::memcpy(&m1, p - 12, 4);
    std::memcpy(&m2, p - 8, 4);
    std::memcpy(&z, p - 4, 4);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(m1, 0xDEADC0DEu);
    EXPECT_EQ(m2, 0xBAADB00Bu);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(MemoryManager::GetSize(p), 24);
    EXPECT_TRUE(MemoryManager::IsManaged(p));
    VL_FREE(p);
}

TEST(MemoryManager, TotalsFollowAllocAndFree)
{
    Totals before = Totals::Now();
    void* a = VL_ALLOC(100, true);
    void* b = VL_ALLOC(28, false);
    // 100 + 28: the totals count the bytes asked for, not the headers.
    EXPECT_EQ(MemoryManager::g_BytesInUse, before.bytes + 128);
    EXPECT_EQ(MemoryManager::g_BytesInUse2, MemoryManager::g_BytesInUse);
    EXPECT_EQ(MemoryManager::g_BytesInUse3, MemoryManager::g_BytesInUse);
    EXPECT_EQ(MemoryManager::g_LiveBlocks, before.blocks + 2);
    VL_FREE(a);
    VL_FREE(b);
    EXPECT_EQ(Totals::Now().bytes, before.bytes);
    EXPECT_EQ(Totals::Now().blocks, before.blocks);
}

TEST(MemoryManager, TotalsPastTwoGigabytesWrapAndComeBack)
{
    Totals before = Totals::Now();
    // Neither block is touched, so only address space is taken.
    void* a = VL_ALLOC(size_t(1) << 30, false);
    // Together 1 GB + 1.5 GB = 5 << 29 = 2684354560 bytes, beyond the largest int32_t, 2147483647.
    // The check below therefore compares as uint32_t, where the sum stays exact modulo 2^32.
    void* b = VL_ALLOC((size_t(1) << 30) + (size_t(1) << 29), false);
    if (!a || !b)
    {
        // One of the two may be null here, which VL_FREE accepts.
        VL_FREE(a);
        VL_FREE(b);
        GTEST_SKIP() << "no room for 2.5 GB of address space";
    }
    EXPECT_EQ(uint32_t(MemoryManager::g_BytesInUse), uint32_t(before.bytes) + (5u << 29));
    VL_FREE(a);
    VL_FREE(b);
    EXPECT_EQ(Totals::Now().bytes, before.bytes);
    EXPECT_EQ(Totals::Now().blocks, before.blocks);
}

TEST(MemoryManager, ZeroSizeAndNull)
{
    Totals before = Totals::Now();
    // A request for nothing yields null and counts as no block, so the totals stay put.
    EXPECT_EQ(VL_ALLOC(0, true), nullptr);
    EXPECT_EQ(MemoryManager::GetSize(nullptr), 0);
    EXPECT_EQ(VL_REALLOC(nullptr, 0), nullptr);
    VL_FREE(nullptr);
    EXPECT_EQ(Totals::Now().bytes, before.bytes);
    EXPECT_EQ(Totals::Now().blocks, before.blocks);
}

TEST(MemoryManager, ZeroFillFlag)
{
    auto* p = static_cast<uint8_t*>(VL_ALLOC(64, true));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << i;
    VL_FREE(p);
}

TEST(MemoryManager, ReAllocRules)
{
    auto* p = static_cast<uint8_t*>(VL_ALLOC(8, false));
    std::memset(p, 0xAB, 8);
    EXPECT_EQ(VL_REALLOC(p, 8), p); // same size: unchanged
    // After this p is released and must not be used; the first 8 bytes have moved to q.
    auto* q = static_cast<uint8_t*>(VL_REALLOC(p, 32));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p); // never grown in place
    for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], 0xAB);
    for (int i = 8; i < 32; ++i) EXPECT_EQ(q[i], 0) << "growth must be zero-filled";
    auto* r = static_cast<uint8_t*>(VL_REALLOC(q, 4));
    EXPECT_EQ(MemoryManager::GetSize(r), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], 0xAB);
    int32_t blocks = MemoryManager::g_LiveBlocks;
    // Resizing to 0 is a release: the result is null and one block leaves the count.
    EXPECT_EQ(VL_REALLOC(r, 0), nullptr);
    EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks - 1);
    auto* fresh = static_cast<uint8_t*>(VL_REALLOC(nullptr, 16));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fresh[i], 0);
    VL_FREE(fresh);
}

TEST(MemoryManager, SetLengthStoresBack)
{
    void* holder = nullptr;
    // Takes the address of the caller's pointer, because a resize moves the block and the holder
    // has to follow. From null it allocates, and length 0 releases the block and stores null.
    void* got = MemoryManager::SetLength(&holder, 10, __FILE__, __LINE__);
    EXPECT_EQ(got, holder);
    EXPECT_EQ(MemoryManager::GetSize(holder), 10);
    MemoryManager::SetLength(&holder, 0, __FILE__, __LINE__);
    EXPECT_EQ(holder, nullptr);
}

TEST(MemoryManager, ForeignPointersGoToTheCRuntime)
{
    // A malloc'd block must be recognised as foreign without reading in front of it
    // (AddressSanitizer would report that), and released through free().
    Totals before = Totals::Now();
    void* raw = std::malloc(3);
    ASSERT_NE(raw, nullptr);
    std::memset(raw, 0, 3);
    EXPECT_FALSE(MemoryManager::IsManaged(raw));
    // For a foreign block the size is reported as 0, not as what malloc was asked for.
    EXPECT_EQ(MemoryManager::GetSize(raw), 0);
    MemoryManager::Free(raw);
    EXPECT_EQ(Totals::Now().blocks, before.blocks);
}

TEST(MemoryManager, ManyBlocksAreKnownExactlyWhileTheyLive)
{
    // Blocks made and freed in a mixed order, many to a page: each live block
    // is known with its size, and no pointer inside one (on the same 16-byte
    // grid as block starts) is taken for a block of its own.
    Totals before = Totals::Now();
    std::vector<std::pair<uint8_t*, int32_t>> live;
    // A fixed seed gives the same sequence of sizes and frees on each run, so a failure can be
    // repeated.
    uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    // For a block of 40 bytes this probes offsets 16 and 32, the places inside it where another
    // block could start.
    auto check = [&]
    {
        for (const auto& [p, size] : live)
        {
            ASSERT_TRUE(MemoryManager::IsManaged(p));
            ASSERT_EQ(MemoryManager::GetSize(p), size);
            for (int32_t at = 16; at < size; at += 16) ASSERT_FALSE(MemoryManager::IsManaged(p + at));
        }
    };
    for (int round = 0; round < 20000; ++round)
    {
        // About two rounds in three allocate and one frees, so the list grows by roughly a third
        // of the rounds, to some 6,700 live blocks.
        if (live.empty() || next() % 3 != 0)
        {
            int32_t size = 1 + int32_t(next() % 200);
            live.emplace_back(static_cast<uint8_t*>(VL_ALLOC(size_t(size), false)), size);
        }
        else
        {
            size_t k = next() % live.size();
            VL_FREE(live[k].first);
            // Filling the gap with the last entry avoids shifting the list and mixes its order
            // further.
            live[k] = live.back();
            live.pop_back();
        }
        // The full check visits every live block, so it runs in just four of the 20000 rounds.
        if (round % 5000 == 0) check();
    }
    check();
    EXPECT_EQ(Totals::Now().blocks, before.blocks + int32_t(live.size()));
    // Freed from the oldest: every page's blocks leave, and the rest stay known as they go.
    for (size_t k = 0; k < live.size(); ++k)
    {
        VL_FREE(live[k].first);
        // Rechecking all remaining blocks after each release would take quadratic time, so it is
        // done at every 997th.
        if (k % 997 != 0) continue;
        for (size_t j = k + 1; j < live.size(); ++j) ASSERT_TRUE(MemoryManager::IsManaged(live[j].first));
    }
    EXPECT_EQ(Totals::Now().blocks, before.blocks);
    EXPECT_EQ(Totals::Now().bytes, before.bytes);
}

// The hook below captures nothing, so it passes the pointer it was given out through this static.
static void* s_ForeignSeen = nullptr;
TEST(MemoryManager, ResizingForeignPointerStops)
{
    auto saved = MemoryManager::g_OnForeignResize;
    // Replaces the process-wide handler for this test; the saved one is put back at the end so
    // that later tests get the normal behaviour.
    MemoryManager::g_OnForeignResize = [](void* p) { s_ForeignSeen = p; };
    void* raw = std::malloc(8);
    MemoryManager::ReAlloc(raw, 16, __FILE__, __LINE__);
    EXPECT_EQ(s_ForeignSeen, raw);
    // The refused resize left the block alone, so it still belongs to the test and goes back to
    // the C runtime.
    std::free(raw);
    MemoryManager::g_OnForeignResize = saved;
}

TEST(MemoryManager, AlignedBlocks)
{
    Totals before = Totals::Now();
    for (size_t align : {16u, 64u, 256u, 4096u})
    {
        auto* p = static_cast<uint8_t*>(MemoryManager::AllocAligned(100, align, __FILE__, __LINE__, true));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
        // A lower bound, as the size known for an aligned block may exceed the 100 bytes asked
        // for.
        EXPECT_GE(MemoryManager::GetSize(p), 100);
        MemoryManager::Free(p); // must not hand the inner pointer to free()
    }
    EXPECT_EQ(MemoryManager::AllocAligned(0, 16, __FILE__, __LINE__, true), nullptr);
    EXPECT_EQ(Totals::Now().bytes, before.bytes);
    EXPECT_EQ(Totals::Now().blocks, before.blocks);
}

TEST(MemoryManager, FrameCounter)
{
    int32_t f = MemoryManager::g_Frames;
    MemoryManager::OnFrame();
    MemoryManager::OnMainLoop();
    // Two calls but one step: a frame and a pass of the main loop together advance the counter
    // once.
    EXPECT_EQ(MemoryManager::g_Frames, f + 1);
}
} // namespace
