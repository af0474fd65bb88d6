/*
 * Checks the CRC-32 of texts and raw buffers, which starts from all ones and is returned without
 * the usual final inversion. The table has to be built before the first hash.
 */
#include "Files/Support/Support_CRC32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST(CRC32, HasNoFinalInversion)
{
    CRC32_InitTable();
    struct
    {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0xFFFFFFFFu},
        {"123456789", 0x340BC6D9u}, // the complement of the usual check value 0xCBF43926
        {"a", 0x174841BCu},
        {"The quick brown fox jumps over the lazy dog", ~0x414FA339u},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CRC32_String(c.text), c.crc) << c.text;
        // The terminator is not hashed, so both functions agree on a text.
        EXPECT_EQ(CRC32_Buffer(c.text, std::strlen(c.text)), c.crc) << c.text;
    }
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
}

TEST(CRC32, BufferHashesEmbeddedZeros)
{
    const uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0x80}; // the real -0
    // The buffers differ only in a byte that follows seven zeros, so stopping at the first zero
    // would make them equal.
    EXPECT_NE(CRC32_Buffer(bytes, 8), CRC32_Buffer(bytes, 7));
    EXPECT_NE(CRC32_Buffer(bytes, 8), 0xFFFFFFFFu);
}
} // namespace
