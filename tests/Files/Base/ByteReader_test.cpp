/*
 * Checks that reads by offset succeed only when the whole value, or a text with its terminator,
 * lies inside the size given to the reader.
 */
#include "Files/Base/ByteReader.h"

#include <gtest/gtest.h>

namespace
{
TEST(ByteReader, ReadsOnlyInsideTheBuffer)
{
    const uint8_t bytes[] = {1, 0, 0, 0, 'a', 'b', 0, 'c'};
    ByteReader r(bytes, sizeof bytes);
    uint32_t v = 0;
    EXPECT_TRUE(r.U32(0, v));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(r.U32(4, v));
    // Four bytes from offset 5 would need index 8 of an 8-byte array.
    EXPECT_FALSE(r.U32(5, v));
    EXPECT_FALSE(r.U32(0xFFFFFFFEu, v)); // offset + size must not wrap
    EXPECT_STREQ(r.CString(4), "ab");
    EXPECT_EQ(r.CString(7), nullptr) << "text without its terminator inside the buffer";
    EXPECT_EQ(r.CString(8), nullptr);
    EXPECT_TRUE(r.Has(8, 0));
    EXPECT_FALSE(r.Has(9, 0));
    ByteReader s = r.Sub(4, 3);
    EXPECT_EQ(s.size, 3u);
    EXPECT_STREQ(s.CString(0), "ab");
    // 6 + 5 passes the end at 8, so the result is empty, not shortened.
    EXPECT_EQ(r.Sub(6, 5).size, 0u);
    EXPECT_EQ(r.Sub(6, 5).data, nullptr);
}
} // namespace
