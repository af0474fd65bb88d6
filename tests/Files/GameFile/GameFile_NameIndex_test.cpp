#include "Files/GameFile/GameFile_NameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// The index against the plainest model of it: each name's indexes in the order entered,
// a removal taking the first that matches.
TEST(NameIndex, AnswersAsAListPerNameThroughGrowthAndChurn)
{
    CNameIndex index;
    std::map<std::string, std::vector<int32_t>> model;
    std::mt19937 random(7);
    // Empty names, short ones and some longer than an entry holds (lengths across the limit).
    auto nameOf = [](uint32_t k)
    {
        if (k % 7 == 0) return std::string();
        if (k % 5 == 0) return "n" + std::string(k % 11 + 10, 'x') + std::to_string(k);
        return "name_" + std::to_string(k);
    };
    auto check = [&](const std::string& name, const char* step)
    {
        auto it = model.find(name);
        int32_t lowest = -1, highest = -1, oddLowest = -1;
        if (it != model.end())
            for (int32_t i : it->second)
            {
                if (lowest < 0 || i < lowest) lowest = i;
                highest = std::max(highest, i);
                if (i % 2 == 1 && (oddLowest < 0 || i < oddLowest)) oddLowest = i;
            }
        ASSERT_EQ(index.Lowest(name.c_str(), [](int32_t) { return true; }), lowest) << step << " " << name;
        ASSERT_EQ(index.Best(
                      name.c_str(), [](int32_t) { return true; }, [](int32_t a, int32_t b) { return a > b; }),
                  highest)
            << step << " " << name;
        ASSERT_EQ(index.Lowest(name.c_str(), [](int32_t i) { return i % 2 == 1; }), oddLowest)
            << step << " " << name;
    };
    // Enough names to grow the slots many times, repeated names among them, and removals
    // that empty names, promote a later index and miss.
    for (int32_t step = 0; step < 40000; ++step)
    {
        uint32_t k = random() % 3000;
        std::string name = nameOf(k);
        if (random() % 3 != 0)
        {
            int32_t i = int32_t(random() % 50);
            index.Add(name.c_str(), i);
            model[name].push_back(i);
        }
        else
        {
            int32_t i = int32_t(random() % 50);
            index.Remove(name.c_str(), i);
            auto it = model.find(name);
            if (it != model.end())
            {
                auto at = std::find(it->second.begin(), it->second.end(), i);
                if (at != it->second.end()) it->second.erase(at);
                if (it->second.empty()) model.erase(it);
            }
        }
        if (step % 97 == 0)
            for (uint32_t probe = 0; probe < 3000; probe += 37) check(nameOf(probe), "churn");
    }
    for (uint32_t probe = 0; probe < 3000; ++probe) check(nameOf(probe), "end");
    check("never entered", "end");
    EXPECT_EQ(index.Lowest(nullptr, [](int32_t) { return true; }), -1);

    // Every name out again (the text block compacts on the way), then the index is as new.
    for (auto& [name, indexes] : model)
        for (int32_t i : indexes) index.Remove(name.c_str(), i);
    model.clear();
    for (uint32_t probe = 0; probe < 3000; ++probe) check(nameOf(probe), "emptied");
    index.Add("again", 3);
    EXPECT_EQ(index.Lowest("again", [](int32_t) { return true; }), 3);
    index.Clear();
    EXPECT_EQ(index.Lowest("again", [](int32_t) { return true; }), -1);
}

// A whole list entered at once answers as the same names entered one by one: nulls skipped,
// repeats kept in order, into an index that already holds some of them.
TEST(NameIndex, EnteringAListAnswersAsEnteringEachName)
{
    std::vector<std::string> texts;
    for (int32_t k = 0; k < 300; ++k)
        texts.push_back(k % 4 == 0 ? "a_name_long_enough_to_live_apart_" + std::to_string(k % 40)
                                   : "n" + std::to_string(k % 90));
    std::vector<std::pair<const char*, int32_t>> list;
    for (int32_t k = 0; k < 300; ++k) list.emplace_back(k % 13 == 5 ? nullptr : texts[size_t(k)].c_str(), k);
    CNameIndex one, all;
    for (CNameIndex* index : {&one, &all})
    {
        index->Add("n7", 1000);
        index->Add("before", 1001);
    }
    for (const auto& [name, i] : list) one.Add(name, i);
    all.AddAll(list);
    all.AddAll({});
    auto highest = [](int32_t a, int32_t b) { return a > b; };
    auto any = [](int32_t) { return true; };
    for (const std::string& name : texts)
    {
        ASSERT_EQ(all.Lowest(name.c_str(), any), one.Lowest(name.c_str(), any)) << name;
        ASSERT_EQ(all.Best(name.c_str(), any, highest), one.Best(name.c_str(), any, highest)) << name;
    }
    EXPECT_EQ(all.Best("n7", any, highest), 1000);
    EXPECT_EQ(all.Lowest("before", any), 1001);
    EXPECT_EQ(all.Lowest("n5", any), 95) << "index 5 entered no name";
    EXPECT_EQ(all.Lowest("n7", any), 7);
    EXPECT_EQ(all.Best(
                  "n7", [](int32_t i) { return i < 1000; }, highest),
              277)
        << "187 entered no name";
}

TEST(NameIndex, KeepsItsOwnCopyOfEachName)
{
    CNameIndex index;
    std::string name = "sprite";
    index.Add(name.c_str(), 4);
    name = "xxxxxx"; // the caller's buffer changes under it
    EXPECT_EQ(index.Lowest("sprite", [](int32_t) { return true; }), 4);
    EXPECT_EQ(index.Lowest("xxxxxx", [](int32_t) { return true; }), -1);
    EXPECT_EQ(index.Lowest("sprit", [](int32_t) { return true; }), -1) << "a prefix is another name";
}
} // namespace
