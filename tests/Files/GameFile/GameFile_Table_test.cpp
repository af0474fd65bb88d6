#include "Files/GameFile/GameFile_Table.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;

namespace
{
struct Item
{
    int32_t value = 0;
};

// A table loaded from a chunk whose entries hold just a name; "" leaves the slot empty.
void LoadNames(TResourceTable<Item>* table, const std::vector<std::string>& names,
               std::vector<uint8_t>* bytes)
{
    GameFileBuilder b;
    b.Chunk("TEST",
            [&](ChunkWriter& w)
            {
                std::vector<std::function<void(ChunkWriter&)>> entries;
                for (const std::string& n : names)
                    if (n.empty())
                        entries.push_back(nullptr);
                    else
                        entries.push_back([n](ChunkWriter& e) { e.String(n); });
                w.Table(entries);
            });
    *bytes = b.Build();
    uint32_t offset = 0, length = 0;
    ASSERT_TRUE(GameFileBuilder::FindChunk(*bytes, "TEST", &offset, &length));
    ByteReader f(bytes->data(), static_cast<uint32_t>(bytes->size()));
    ASSERT_TRUE(table->LoadChunk(f, offset, length, [](Item*, const ByteReader&, uint32_t) { return true; }));
}

// What Find answered before it had an index: the first live slot with the
// name (a nameless slot, which Name shows as "", has none; the fixture gives no slot an empty name).
int32_t Walk(const TResourceTable<Item>& t, const char* name)
{
    for (int32_t i = 0; i < t.Count(); ++i)
        if (t.Exists(i) && *t.Name(i) != '\0' && std::string(t.Name(i)) == name) return i;
    return -1;
}

TEST(ResourceTableNames, FindAgreesWithAWalkThroughEveryChange)
{
    TResourceTable<Item> t{"__new"};
    std::vector<uint8_t> bytes;
    LoadNames(&t, {"a", "b", "", "a", "c", "b"}, &bytes);
    const std::vector<std::string> probes = {"a", "b", "c", "d", "__new6", "__new7", ""};
    auto agree = [&](const char* step)
    {
        for (const std::string& p : probes)
            EXPECT_EQ(t.Find(p.c_str()), Walk(t, p.c_str())) << step << ": " << p;
    };
    agree("loaded");
    EXPECT_EQ(t.Find("a"), 0);
    EXPECT_EQ(t.Find(nullptr), -1);

    EXPECT_TRUE(t.Delete(0));
    agree("first a deleted");
    EXPECT_EQ(t.Find("a"), 3) << "the repeated name falls to the next slot";

    delete t.Take(5);
    agree("second b taken");
    t.Replace(1, nullptr); // the slot empties, its name stays
    agree("first b emptied by replace");
    EXPECT_EQ(t.Find("b"), -1);
    t.Fill(1);
    agree("refilled");
    EXPECT_EQ(t.Find("b"), 1) << "the kept name finds the refilled slot";

    EXPECT_EQ(t.Append(), 6);
    EXPECT_EQ(t.Append(), 7);
    agree("two appended");
    EXPECT_EQ(t.Find("__new7"), 7);
    t.DropLast();
    agree("one dropped");
    EXPECT_EQ(t.Find("__new7"), -1);
    EXPECT_EQ(t.Append(), 7);
    EXPECT_EQ(t.Find("__new7"), 7) << "a slot added again after a drop is found";

    t.ClearNames();
    agree("names cleared");
    t.Free();
    EXPECT_EQ(t.Find("c"), -1);
}
} // namespace
