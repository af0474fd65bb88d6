/*
 * Checks the pointer arrays, the hash table and the lists, chiefly for who releases an element and
 * how often. Ownership is measured in two ways: Counted tallies destructor runs, and
 * MemoryManager::g_LiveBlocks must return to the value noted before a container was used. Several
 * tests put the container in an inner scope so that its destructor has run before the final count.
 * The links and buckets are also read directly, since a wrong back link would not show in a
 * forward walk.
 */
#include "Files/Platform/TStringList.h"
#include "Files/Platform/cARRAY.h"
#include "Platform/Hash.h"
#include "Platform/SLinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Counted
{
    // Shared by all tests in this file, so a test that reads it sets it to 0 first.
    static int deleted;
    int id;
    explicit Counted(int i) : id(i) {}
    ~Counted() { ++deleted; }
};
int Counted::deleted = 0;

TEST(Arrays, ClassArrayDeletesEachElementOnce)
{
    Counted::deleted = 0;
    cARRAY_CLASS<Counted> a;
    a.SetLength(0);
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(a.items, nullptr);
    a.SetLength(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.Get(i), nullptr) << "new slots start empty";
    a.Set(0, new Counted(0));
    a.Set(2, new Counted(2));
    // Indices just past either end give null instead of reading outside the array.
    EXPECT_EQ(a.Get(4), nullptr);
    EXPECT_EQ(a.Get(-1), nullptr);
    a.Clear();
    // Four slots but two objects: the empty slots add nothing to the count.
    EXPECT_EQ(Counted::deleted, 2);
    EXPECT_EQ(a.items, nullptr);
    a.Clear();
    EXPECT_EQ(Counted::deleted, 2);
}

TEST(Arrays, ShrinkingKeepsFrontAndDeletesTheRest)
{
    Counted::deleted = 0;
    Counted* kept[3] = {new Counted(0), new Counted(1), new Counted(2)};
    {
        cARRAY_CLASS<Counted> a;
        a.SetLength(3);
        for (int i = 0; i < 3; ++i) a.Set(i, kept[i]);
        a.SetLength(1);
        EXPECT_EQ(Counted::deleted, 2) << "the two cut-off items are deleted";
        EXPECT_EQ(a.Get(0), kept[0]);
        a.SetLength(3);
        EXPECT_EQ(a.Get(1), nullptr) << "regrown slots start empty";
        EXPECT_EQ(a.Get(2), nullptr);
    }
    // Two went when the array shrank and the last with the array's destructor.
    EXPECT_EQ(Counted::deleted, 3) << "each item deleted exactly once";
}

TEST(Arrays, NoDeleteArrayOwnsNothing)
{
    Counted::deleted = 0;
    // Lives on the stack, so an array that deleted its items would destroy it wrongly. Its own
    // destructor runs after the final check and does not disturb the count.
    Counted c(1);
    {
        cARRAY_CLASS_NO_DELETE<Counted> a;
        a.SetLength(2);
        a.Set(1, &c);
        a.Clear();
        EXPECT_EQ(a.length, 0);
    }
    EXPECT_EQ(Counted::deleted, 0);
}

TEST(Arrays, MemoryArrayReleasesBlocks)
{
    int32_t blocks = MemoryManager::g_LiveBlocks;
    {
        cARRAY_MEMORY<char> a;
        a.SetLength(3);
        for (int i = 0; i < 3; ++i) a.Set(i, static_cast<char*>(VL_ALLOC(8, true)));
        char* first = a.Get(0);
        a.SetLength(1); // shrinking keeps slot 0 and releases the two cut off
        EXPECT_EQ(a.Get(0), first);
        EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks + 2); // one block + slot array
        // The slot is emptied as well as released, so it can be filled again; the new block is
        // left for the array's destructor.
        a.FreeSlot(0);
        EXPECT_EQ(a.Get(0), nullptr);
        a.Set(0, static_cast<char*>(VL_ALLOC(8, true)));
    }
    EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks);
}

TEST(Arrays, StructureArrayGrowsZeroed)
{
    cARRAY_STRUCTURE<int32_t> a;
    a.SetLength(2);
    a[0] = 5;
    a[1] = 6;
    a.SetLength(5);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[1], 6);
    EXPECT_EQ(a[4], 0);
    a.SetLength(0);
    EXPECT_EQ(a.items, nullptr);
}

// Lists the keys of one bucket from head to tail, exposing the order that Find searches in.
std::vector<int> Chain(const Hash<int>& h, int bucket)
{
    std::vector<int> keys;
    for (auto* n = h.buckets[bucket].head; n; n = n->next) keys.push_back(n->key);
    return keys;
}

TEST(HashTable, SharedBucketsKeepInsertionOrder)
{
    // With four buckets, 1, 5 and 9 all leave remainder 1 and share a chain. Deleting 5 from its
    // middle must join 1 and 9 in both directions, hence the check through tail->prev.
    Hash<int> h(4);
    int v1 = 1, v5 = 5, v9 = 9;
    h.Insert(1, &v1);
    h.Insert(5, &v5);
    h.Insert(9, &v9);
    EXPECT_EQ(Chain(h, 1), (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(h.Find(5), &v5);
    // HASH_KEEP leaves the value alone, which is needed here because the values are local
    // variables.
    EXPECT_TRUE(h.Delete(5, HASH_KEEP));
    EXPECT_EQ(Chain(h, 1), (std::vector<int>{1, 9}));
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(h.buckets[1].tail->key, 9);
    EXPECT_EQ(h.buckets[1].tail->prev->key, 1);
    EXPECT_FALSE(h.Delete(5, HASH_KEEP));
    EXPECT_EQ(h.Find(3), nullptr);
}

TEST(HashTable, DuplicateKeysFindOldestFirst)
{
    Hash<int> h(8);
    int a = 1, b = 2;
    h.Insert(7, &a);
    h.Insert(7, &b);
    EXPECT_EQ(h.Find(7), &a);
    // Removes one entry, the oldest, and thereby uncovers the later one with the same key.
    h.Delete(7, HASH_KEEP);
    EXPECT_EQ(h.Find(7), &b);
}

TEST(HashTable, NegativeKeysUseTwosComplementBits)
{
    Hash<int> h(4);
    int v = 0;
    h.Insert(-1, &v);
    // As unsigned bits -1 is 0xFFFFFFFF, which leaves remainder 3 by 4. A signed remainder would
    // be -1, outside the table.
    EXPECT_EQ(Chain(h, 3), (std::vector<int>{-1}));
    EXPECT_EQ(h.Find(-1), &v);
}

TEST(HashTable, DeleteModesAndClear)
{
    Counted::deleted = 0;
    Hash<Counted> h(2);
    h.Insert(1, new Counted(1));
    h.Insert(2, new Counted(2));
    h.Insert(3, new Counted(3));
    EXPECT_TRUE(h.Delete(2, HASH_DELETE));
    EXPECT_EQ(Counted::deleted, 1);
    h.Clear(HASH_DELETE);
    EXPECT_EQ(Counted::deleted, 3);
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.buckets[0].head, nullptr);

    // Noted before the table exists, so its own managed storage must be gone too, not just the
    // value that HASH_FREE releases.
    int32_t blocks = MemoryManager::g_LiveBlocks;
    Hash<void> raw(4);
    raw.Insert(1, VL_ALLOC(16, false));
    raw.Clear(HASH_FREE);
    raw.Release(HASH_KEEP);
    EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks);
}

TEST(HashTable, IteratorWalksBucketOrderThenInsertionOrder)
{
    Hash<int> h(4);
    int v[6] = {0, 1, 2, 3, 4, 5};
    // By remainder, bucket 1 gets 1, 5, 9, bucket 2 gets 6, 2 and bucket 3 gets 3; the walk yields
    // them in that order.
    for (int k : {6, 1, 2, 5, 9, 3}) h.Insert(k, &v[k % 6]);
    HashIterator<int> it(&h);
    std::vector<int> keys;
    for (it.First(); it.node; it.Next()) keys.push_back(it.Key());
    EXPECT_EQ(keys, (std::vector<int>{1, 5, 9, 6, 2, 3}));
    // Running off the end resets the bucket to -1 along with the null node, the same state an
    // empty table gives.
    EXPECT_EQ(it.bucket, -1);
    Hash<int> empty(4);
    HashIterator<int> e(&empty);
    EXPECT_EQ(e.First(), nullptr);
    EXPECT_EQ(e.bucket, -1);
}

TEST(Lists, LinkedListAddRemove)
{
    SLinkedList<int> l;
    int a = 1, b = 2, c = 3, missing = 4;
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    EXPECT_FALSE(l.Remove(&missing));
    EXPECT_EQ(l.count, 3);
    // The removals take a middle node, then the last, then the sole one left, since each repairs
    // different links.
    EXPECT_TRUE(l.Remove(&b));
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.first->item, &a);
    EXPECT_EQ(l.first->next->item, &c);
    EXPECT_EQ(l.last->prev->item, &a);
    EXPECT_TRUE(l.Remove(&c));
    EXPECT_EQ(l.last->item, &a);
    EXPECT_TRUE(l.Remove(&a));
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
}

TEST(Lists, StringListClearReleasesTextToo)
{
    int32_t blocks = MemoryManager::g_LiveBlocks;
    TStringList s;
    s.Add(1);
    s.Add(2);
    // The text is a block of its own, which Clear must release besides the nodes.
    s.text = static_cast<char*>(VL_ALLOC(10, true));
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.first->next->value, 2);
    s.Clear();
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(MemoryManager::g_LiveBlocks, blocks);
}
} // namespace
