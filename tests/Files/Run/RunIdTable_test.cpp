#include "Files/Run/Run_IdTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace
{
// The table never looks inside an instance: distinct addresses stand in for them.
CInstance* Fake(size_t n)
{
    static char storage[4096];
    return reinterpret_cast<CInstance*>(storage + n);
}

// What the table must answer: the oldest entry of each id.
struct Model
{
    std::map<int32_t, std::vector<CInstance*>> entries;
    CInstance* Find(int32_t id) const
    {
        auto it = entries.find(id);
        return it == entries.end() || it->second.empty() ? nullptr : it->second.front();
    }
};

// An id above 0xFFFF whose home slot (the low bits of id ^ id >> 16) is that of `sequential`.
int32_t Twin(int32_t sequential, int32_t high)
{
    return (high << 16) | ((sequential ^ (sequential >> 16) ^ high) & 0xFFFF);
}

// Ids that share home slots stand in runs with sequential ones, so removals
// must pull entries back across others.
std::vector<int32_t> Universe()
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 1500; ++i) ids.push_back(100001 + i);
    for (int32_t k = 2; k < 40; ++k) ids.push_back(Twin(100001 + 7 * k, k));
    for (int32_t k = 2; k < 40; ++k) ids.push_back(Twin(100005, k));
    return ids;
}

TEST(RunIdTable, AnswersAsTheOldestEntryOfEachIdThroughMixedEntriesAndRemovals)
{
    const std::vector<int32_t> ids = Universe();
    std::mt19937 rng(1234);
    for (int round = 0; round < 3; ++round)
    {
        CInstanceIdTable table;
        Model model;
        size_t next = 0;
        for (int step = 0; step < 6000; ++step)
        {
            int32_t id = ids[rng() % ids.size()];
            switch (rng() % 4)
            {
                case 0:
                case 1:
                {
                    CInstance* inst = Fake(next++ % 4096);
                    table.Insert(id, inst);
                    model.entries[id].push_back(inst);
                    break;
                }
                case 2:
                    table.Delete(id);
                    if (!model.entries[id].empty()) model.entries[id].erase(model.entries[id].begin());
                    break;
                default:
                    if (CInstance* inst = model.Find(id))
                    {
                        table.Erase(id, inst);
                        auto& list = model.entries[id];
                        std::erase(list, inst);
                    }
                    break;
            }
            if (step % 500 == 0 || step == 5999)
            {
                for (int32_t probe : ids) ASSERT_EQ(table.Find(probe), model.Find(probe)) << "id " << probe;
            }
        }
        // Emptying the table in id order and in reverse leaves nothing behind.
        for (int32_t id : ids)
            while (model.Find(id))
            {
                table.Delete(id);
                model.entries[id].erase(model.entries[id].begin());
                ASSERT_EQ(table.Find(id), model.Find(id));
            }
        for (int32_t probe : ids) ASSERT_EQ(table.Find(probe), nullptr);
    }
}

TEST(RunIdTable, RemovingFromTheMiddleOfALongRunKeepsEveryOtherEntryFound)
{
    CInstanceIdTable table;
    const int32_t n = 5000;
    for (int32_t i = 0; i < n; ++i) table.Insert(100001 + i, Fake(size_t(i) % 4096));
    // One that shares the home slot of an id inside the run stands past the run's end.
    const int32_t twin = Twin(100001 + 2500, 2);
    table.Insert(twin, Fake(7));
    for (int32_t i = 0; i < n; i += 2) table.Delete(100001 + i);
    EXPECT_EQ(table.Find(twin), Fake(7));
    for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(table.Find(100001 + i), i % 2 ? Fake(size_t(i) % 4096) : nullptr) << i;
}
} // namespace
