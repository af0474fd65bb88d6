/*
 * Tests the depth-ordered linked list against a simple model that finds each place by searching a
 * vector from the front. The same items go through both, and after each step the links are
 * compared with the model's order. Further tests use fixed sequences to cover unlinking at either
 * end and in the middle, membership across two lists, and use of a list after it has forgotten its
 * items.
 */
#include "Files/Room/Room_InstanceList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Stands in for an instance with the fields the list template works on. Depth and tag come first
// because the tests fill them by position. The links are inside the item, so it can be in one list
// at a time.
struct Item
{
    float depth = 0;
    int32_t tag = 0;
    Item* next = nullptr;
    Item* previous = nullptr;
    // Null while the item is in no list; the random test uses this to choose between entering and
    // leaving.
    TInstanceList<Item>* room_list = nullptr;
    float room_list_depth = 0;
};

// The list as it used to be entered: a walk from the front to the first
// greater depth. What the indexed list must reproduce in every case.
struct Reference
{
    std::vector<Item*> items;
    void InsertByDepth(Item* i)
    {
        // The strict comparison puts equal depths behind those already present. A comparison with
        // NaN is false, so a NaN enters at the end and later walks pass over it: 1, NaN, 0, 2
        // gives 0, 1, NaN, 2.
        auto at =
            std::find_if(items.begin(), items.end(), [&](const Item* o) { return o->depth > i->depth; });
        items.insert(at, i);
    }
    void Append(Item* i) { items.push_back(i); }
    // The item must be present, since erasing the end iterator is undefined.
    void Unlink(Item* i) { items.erase(std::find(items.begin(), items.end(), i)); }
};

// Walks the list in both directions and checks that the two walks and the count agree before
// returning the order. It uses EXPECT because a fatal assertion cannot be used in a function that
// returns a value.
std::vector<Item*> Links(const TInstanceList<Item>& l)
{
    std::vector<Item*> out;
    for (Item* n = l.first; n; n = n->next) out.push_back(n);
    std::vector<Item*> back;
    for (Item* n = l.last; n; n = n->previous) back.insert(back.begin(), n);
    EXPECT_EQ(out, back);
    EXPECT_EQ(static_cast<int32_t>(out.size()), l.count);
    return out;
}

// A small repeatable generator: the state wraps at 32 bits and 15 of its upper bits are returned,
// 0 to 32767. Seed 1 gives 41 first, so the random test begins with item 41 % 40 = 1.
uint32_t Next(uint32_t* state)
{
    *state = *state * 214013u + 2531011u;
    return (*state >> 16) & 0x7FFF;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct InsertOrder
{
    const char* name;
    std::vector<float> depths; // entered in this order
};

// Every order of entering gives the list the old walk gave, with equal
// depths in the order they came.
TEST(RoomInstanceList, EntersInTheOrderTheWalkFromTheFrontGave)
{
    const std::vector<InsertOrder> orders = {
        {"all equal", {0, 0, 0, 0, 0, 0}},
        {"ascending", {-3, -2, -1, 0, 1, 2, 3}},
        {"descending", {3, 2, 1, 0, -1, -2, -3}},
        {"alternating", {0, 10, 0, 10, 5, 0, 5, 10}},
        {"runs entered twice", {1, 1, 2, 2, 1, 1, 2, 2, 0, 3}},
        {"signed zero is one depth", {0.0f, -0.0f, 0.0f, 1, -0.0f}},
        {"infinities", {kInf, 0, -kInf, kInf, -kInf, 0}},
        {"a depth of NaN is passed by every walk", {1, kNaN, 0, 2, kNaN, 1.5f, -1, kNaN}},
        {"NaN first", {kNaN, 1, 0, kNaN, 1}},
    };
    for (const InsertOrder& o : orders)
    {
        SCOPED_TRACE(o.name);
        std::deque<Item> store;
        TInstanceList<Item> list;
        Reference ref;
        for (float d : o.depths)
        {
            // The list keeps pointers to the items, and a deque does not move its elements when it
            // grows at the end.
            store.push_back(Item{d, static_cast<int32_t>(store.size())});
            list.InsertByDepth(&store.back());
            ref.InsertByDepth(&store.back());
            ASSERT_EQ(Links(list), ref.items);
        }
    }
}

// Entering, leaving, appending and depths changed where they stand, mixed at
// random: the list always holds what the old walk would have made of it, and
// goes back to its index once it is in order again.
TEST(RoomInstanceList, MixedOperationsMatchTheWalkFromTheFront)
{
    for (uint32_t seed : {1u, 7u, 42u, 1234u})
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        uint32_t r = seed;
        std::deque<Item> store(40);
        TInstanceList<Item> list;
        Reference ref;
        bool sawUnordered = false, sawReindexed = false;
        for (int32_t step = 0; step < 4000; ++step)
        {
            Item* it = &store[Next(&r) % store.size()];
            const uint32_t op = Next(&r) % 100;
            if (it->room_list == nullptr)
            {
                // The remainder is made signed before 4 is taken away, or small values would wrap.
                // Nine depths, -4 to 4, over 40 items make ties common.
                it->depth = static_cast<float>(static_cast<int32_t>(Next(&r) % 9) - 4);
                // These values of op also fall under the next test, so here a NaN enters by
                // Append.
                if (op < 2) it->depth = kNaN;
                if (op < 5)
                {
                    list.Append(it);
                    ref.Append(it);
                }
                else
                {
                    list.InsertByDepth(it);
                    ref.InsertByDepth(it);
                }
            }
            else if (op < 8)
            {
                // An object change: a new depth, the same place.
                const float d = static_cast<float>(static_cast<int32_t>(Next(&r) % 9) - 4);
                // The list is told the new depth while the item still carries the old one. The
                // model needs no call, as it reads depths from the same items.
                list.DepthChangedInPlace(it, d);
                it->depth = d;
            }
            else if (op < 60)
            {
                // A depth set by game code: out and in again.
                list.Unlink(it);
                ref.Unlink(it);
                // The depth changes only while the item is in neither list.
                it->depth = static_cast<float>(static_cast<int32_t>(Next(&r) % 9) - 4);
                list.InsertByDepth(it);
                ref.InsertByDepth(it);
            }
            else
            {
                ASSERT_TRUE(list.Contains(it));
                list.Unlink(it);
                ref.Unlink(it);
                ASSERT_FALSE(list.Contains(it));
            }
            if (!list.InDepthOrder()) sawUnordered = true;
            // Becomes true only if order returns after having been lost. The check after the loop
            // thus proves that each seed went through both states.
            if (list.InDepthOrder() && sawUnordered) sawReindexed = true;
            ASSERT_EQ(Links(list), ref.items) << "step " << step;
        }
        EXPECT_TRUE(sawReindexed);
    }
}

TEST(RoomInstanceList, InsertsByDepthAfterEqualDepthsAndUnlinksAnywhere)
{
    Item a{0}, b{-10}, c{0}, d{5}, e{-20};
    TInstanceList<Item> l;
    l.InsertByDepth(&a);
    l.InsertByDepth(&b);
    l.InsertByDepth(&c);
    EXPECT_EQ(Links(l), (std::vector<Item*>{&b, &a, &c}));
    l.InsertByDepth(&d);
    l.InsertByDepth(&e);
    EXPECT_EQ(Links(l), (std::vector<Item*>{&e, &b, &a, &c, &d}));
    // The three removals take the first item, then one from the middle, then the last.
    l.Unlink(&e);
    l.Unlink(&a);
    l.Unlink(&d);
    EXPECT_EQ(Links(l), (std::vector<Item*>{&b, &c}));
    EXPECT_FALSE(l.Contains(&a));
    l.Append(&a);
    EXPECT_EQ(Links(l), (std::vector<Item*>{&b, &c, &a}));
    l.Unlink(&b);
    l.Unlink(&c);
    l.Unlink(&a);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(l.count, 0);
}

TEST(RoomInstanceList, ContainsOnlyWhatItLinksAndForgetsEverything)
{
    Item a{1}, b{2}, c{0};
    TInstanceList<Item> one, other;
    one.InsertByDepth(&a);
    one.InsertByDepth(&b);
    other.Append(&c);
    EXPECT_TRUE(one.Contains(&a));
    // c is linked, but in the other list, so being linked somewhere is not enough.
    EXPECT_FALSE(one.Contains(&c));
    EXPECT_TRUE(other.Contains(&c));
    one.Forget();
    EXPECT_FALSE(one.Contains(&a));
    EXPECT_FALSE(one.Contains(&b));
    EXPECT_EQ(one.first, nullptr);
    EXPECT_EQ(one.count, 0);
    // Both items are given clean links by hand before they enter the emptied list again.
    a.next = a.previous = b.next = b.previous = nullptr;
    one.InsertByDepth(&b);
    one.InsertByDepth(&a);
    EXPECT_EQ(Links(one), (std::vector<Item*>{&a, &b}));
}
} // namespace
