/*
 * Checks that a chunk's offset table is accepted when the given length has room for it and refused
 * when it has not, and that lookups give 0 for an empty or outside slot.
 */
#include "Files/GameFile/GameFile.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;

namespace
{
TEST(GameFileHelpers, ChunkTableHelperChecksEveryEntry)
{
    GameFileBuilder b;
    b.Chunk("SPRT", [](ChunkWriter& w) { w.Table({[](ChunkWriter& e) { e.U32(7); }, nullptr}); });
    std::vector<uint8_t> bytes = b.Build();
    ByteReader f(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ChunkTable t;
    // The length covers the count, two offsets and one value, so entry 0 starts 12 bytes in.
    ASSERT_TRUE(Chunk_RelocateTable(f, 16, 4 + 8 + 4, &t));
    EXPECT_EQ(t.count, 2u);
    EXPECT_EQ(ChunkTable_Entry(f, t, 0), 16u + 12u);
    EXPECT_EQ(ChunkTable_Entry(f, t, 1), 0u);
    EXPECT_EQ(ChunkTable_Entry(f, t, 2), 0u) << "outside the table";
    EXPECT_FALSE(Chunk_RelocateTable(f, 16, 8, &t)) << "two entries do not fit in 8 bytes";
    EXPECT_EQ(t.count, 0u);
    EXPECT_FALSE(Chunk_RelocateTable(f, 16, 3, &t));
}
} // namespace
