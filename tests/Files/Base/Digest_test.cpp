/*
 * Checks the MD5 and SHA-1 digests and the Base64 coder against published results and at the
 * limits of their counters and buffers. Both digests work on a context the caller owns, which is
 * initialised, updated any number of times and then finished; the one-call hex forms give the
 * reference for the piecewise test. The Encode and Decode helpers add their own checks of size and
 * terminator, so the Base64 tests that go through them cover more than the text they compare.
 */
#include "Files/Base/Base_Base64.h"
#include "Files/Base/Base_Digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string Md5Of(const std::string& s)
{
    char hex[MD5_HEX_SIZE];
    MD5_Hex(s.data(), s.size(), hex);
    return hex;
}

std::string Sha1Of(const std::string& s)
{
    char hex[SHA1_HEX_SIZE];
    // A fatal ASSERT cannot be used here, since it returns without a value and this function
    // returns a string.
    EXPECT_TRUE(SHA1_Hex(s.data(), s.size(), hex));
    return hex;
}

struct DigestCase
{
    std::string message;
    const char* md5;
    const char* sha1;
};

// RFC 1321's test suite, then the FIPS 180 messages; each with both digests. The 448-bit
// message leaves no room for the length, so its padding takes a second block.
const std::vector<DigestCase>& Cases()
{
    // Built once and returned by reference, as one message is a million characters long.
    static const std::vector<DigestCase> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
         "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
         "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    return cases;
}

TEST(Digest, PublishedVectors)
{
    for (const DigestCase& c : Cases())
    {
        // Cut to 40 characters so that a failure does not print the million-character message.
        SCOPED_TRACE(c.message.substr(0, 40));
        EXPECT_EQ(Md5Of(c.message), c.md5);
        EXPECT_EQ(Sha1Of(c.message), c.sha1);
    }
}

TEST(Digest, RawDigestMatchesItsHexForm)
{
    MD5Context md5;
    MD5_Init(&md5);
    MD5_Update(&md5, "abc", 3);
    MD5_Final(&md5);
    const uint8_t expectMd5[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                   0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(md5.digest, expectMd5, 16), 0);

    SHA1Context sha;
    SHA1_Init(&sha);
    SHA1_Update(&sha, "abc", 3);
    ASSERT_EQ(SHA1_Result(&sha), 1);
    // The SHA-1 result is held as five 32-bit words and compared by value, so the machine's byte
    // order does not matter; the MD5 digest above is compared as bytes.
    const uint32_t expectSha[5] = {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sha.intermediate[i], expectSha[i]) << i;
}

TEST(Digest, OddSizedPiecesGiveTheDigestOfOnePiece)
{
    std::string message(20011, '\0');
    uint32_t x = 12345;
    // Unsigned arithmetic wraps by definition, so the message is the same on each run. The top
    // byte is taken because the low bits of such a generator repeat after short periods.
    for (char& ch : message) ch = char((x = x * 1103515245u + 12345u) >> 24);
    // Piece sizes that straddle block boundaries in every way, zero-length pieces included.
    const size_t sizes[] = {1, 0, 63, 2, 64, 65, 3, 127, 5, 128, 7, 0, 191, 11, 56, 55, 57};

    MD5Context md5;
    SHA1Context sha;
    MD5_Init(&md5);
    SHA1_Init(&sha);
    size_t at = 0;
    for (int i = 0; at < message.size(); ++i)
    {
        size_t n = sizes[i % (sizeof sizes / sizeof sizes[0])];
        // The last piece is clipped to what remains. As 20011 is 312 * 64 + 43, the message also
        // ends in a partly filled block.
        if (n > message.size() - at) n = message.size() - at;
        MD5_Update(&md5, message.data() + at, n);
        SHA1_Update(&sha, message.data() + at, n);
        at += n;
    }
    char md5Hex[MD5_HEX_SIZE], shaHex[SHA1_HEX_SIZE];
    MD5_FinalHex(&md5, md5Hex);
    ASSERT_TRUE(SHA1_ResultHex(&sha, shaHex));
    EXPECT_EQ(md5Hex, Md5Of(message));
    EXPECT_EQ(shaHex, Sha1Of(message));
}

TEST(Digest, MD5LengthCarriesIntoTheHighWord)
{
    MD5Context ctx;
    MD5_Init(&ctx);
    // Setting the counter directly avoids hashing half a gigabyte. One more byte adds 8 bits,
    // which wraps the low word to 0 and must carry 1 into the high word. Only the counters are
    // checked, since the digest would not match any real message.
    ctx.bits[0] = 0xFFFFFFF8u; // one byte short of 2^32 bits, block 63 bytes full
    MD5_Update(&ctx, "x", 1);
    EXPECT_EQ(ctx.bits[0], 0u);
    EXPECT_EQ(ctx.bits[1], 1u);
}

TEST(Digest, SHA1ResultIsFinalAndLaterUpdatesCorrupt)
{
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, "abc", 3);
    ASSERT_EQ(SHA1_Result(&ctx), 1);
    uint32_t first[5];
    std::memcpy(first, ctx.intermediate, sizeof first);

    EXPECT_EQ(SHA1_Result(&ctx), 1) << "a second result finds the context computed";
    EXPECT_EQ(std::memcmp(first, ctx.intermediate, sizeof first), 0);

    SHA1_Update(&ctx, "d", 0);
    EXPECT_EQ(ctx.corrupted, 0) << "a count of 0 does nothing";

    // Adding data after the result marks the context corrupted but leaves the finished words
    // alone; from then on the result call reports 0.
    SHA1_Update(&ctx, "d", 1);
    EXPECT_EQ(ctx.corrupted, 1);
    EXPECT_EQ(std::memcmp(first, ctx.intermediate, sizeof first), 0);
    EXPECT_EQ(SHA1_Result(&ctx), 0);
    // The old text shows that a failed call empties the buffer instead of leaving stale characters
    // for a caller that ignores the return value.
    char hex[SHA1_HEX_SIZE] = "unchanged";
    EXPECT_FALSE(SHA1_ResultHex(&ctx, hex));
    EXPECT_STREQ(hex, "");
}

TEST(Digest, SHA1LengthPastTwoToTheSixtyFourBitsCorrupts)
{
    // With the high word at its maximum, one more byte takes 0xFFFFFFF0 to 0xFFFFFFF8, which still
    // fits, but takes 0xFFFFFFF8 past 64 bits.
    struct
    {
        uint32_t low;
        bool corrupts;
    } cases[] = {{0xFFFFFFF0u, false}, {0xFFFFFFF8u, true}};
    for (const auto& c : cases)
    {
        SHA1Context ctx;
        SHA1_Init(&ctx);
        ctx.lengthHigh = 0xFFFFFFFFu;
        ctx.lengthLow = c.low;
        SHA1_Update(&ctx, "x", 1);
        EXPECT_EQ(ctx.corrupted, c.corrupts ? 1 : 0) << std::hex << c.low;
        EXPECT_EQ(SHA1_Result(&ctx), c.corrupts ? 0 : 1);
    }
}

// ---- Base64 ----

std::string Encode(const std::string& s)
{
    // The size helper counts the terminator, so 3 bytes need 4 + 1 = 5. The 8 extra bytes leave
    // room to notice output that is longer than promised.
    std::vector<char> out(size_t(Base64_EncodedSize(int32_t(s.size()))) + 8, 'X');
    Base64_Encode(s.data(), int32_t(s.size()), out.data());
    const size_t len = std::strlen(out.data());
    EXPECT_EQ(int64_t(len) + 1, Base64_EncodedSize(int32_t(s.size()))) << "the size helper is exact";
    return std::string(out.data(), len);
}

// Decodes into a buffer of three quarters of the text's length plus 4, with that buffer's size
// as the capacity; a capacity of the text's length alone must give the same bytes.
std::string Decode(const std::string& text)
{
    // The filler is non-zero, so a zero found after the output must have been written by the
    // decoder.
    std::vector<uint8_t> out(text.size() * 3 / 4 + 4, 0xEE);
    const int32_t n = Base64_Decode(text.c_str(), int32_t(out.size()), out.data());
    EXPECT_EQ(out[size_t(n)], 0) << "terminated after the output";
    std::string decoded(reinterpret_cast<const char*>(out.data()), size_t(n));
    // Empty text is left out because its length as a capacity would be 0, with no room even for
    // the terminator.
    if (!text.empty())
    {
        std::vector<uint8_t> tight(out.size(), 0xEE);
        const int32_t m = Base64_Decode(text.c_str(), int32_t(text.size()), tight.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(tight.data()), size_t(m)), decoded) << text;
    }
    return decoded;
}

TEST(Base64, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors)
    {
        EXPECT_EQ(Encode(plain), coded) << plain;
        EXPECT_EQ(Decode(coded), plain) << coded;
    }
}

TEST(Base64, EmptyInputGivesATerminatedEmptyText)
{
    char out[4] = {'X', 'X', 'X', 'X'};
    Base64_Encode(nullptr, 0, out);
    EXPECT_EQ(out[0], '\0');
    // The untouched X shows that only the terminator was written.
    EXPECT_EQ(out[1], 'X');

    uint8_t bytes[2] = {0xEE, 0xEE};
    EXPECT_EQ(Base64_Decode("", 4, bytes), 0);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(Base64_Decode(nullptr, 4, bytes), 0);
}

TEST(Base64, DecodeStopsAtPaddingOrAForeignCharacter)
{
    // Leftover bits that do not fill a byte are dropped: a lone "Y" holds 6 bits and gives
    // nothing, while "YW" before the space holds 12 and gives one byte. Text after the first
    // padding or foreign character is ignored, even if it is valid.
    const std::pair<const char*, const char*> cases[] = {
        {"YWJj", "abc"}, {"YWI=", "ab"}, {"YWI", "ab"},     {"YQ==", "a"},         {"YQ", "a"},
        {"Y", ""},       {"YW Jj", "a"}, {"Zg==Zm8=", "f"}, {"YWJj\nYWJj", "abc"}, {"=YWJj", ""},
    };
    for (const auto& [coded, plain] : cases) EXPECT_EQ(Decode(coded), plain) << coded;
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::string all;
    // The loop counter is an int because a byte-sized one could never reach 256. The zero byte is
    // included, so lengths must be carried explicitly.
    for (int i = 0; i < 256; ++i) all += char(i);
    const std::string coded = Encode(all);
    EXPECT_NE(coded.find('+'), std::string::npos);
    EXPECT_NE(coded.find('/'), std::string::npos);
    EXPECT_EQ(Decode(coded), all);
    // The bits 111110 111111 1111(00) give the indexes 62, 63 and 60, which are '+', '/' and '8'.
    EXPECT_EQ(Encode("\xFB\xFF"), "+/8=");
}

TEST(Base64, DecodeNeverWritesPastItsCapacity)
{
    struct
    {
        // Capacity includes the terminator, so 4 leaves room for "foo". At 6 the second group is
        // cut after two of its three bytes. A null expectation marks capacity 0, where nothing at
        // all may be written.
        int32_t capacity;
        const char* expect;
    } cases[] = {{0, nullptr}, {1, ""}, {2, "f"}, {4, "foo"}, {6, "fooba"}, {7, "foobar"}, {100, "foobar"}};
    for (const auto& c : cases)
    {
        uint8_t out[16];
        std::memset(out, 0xEE, sizeof out);
        const int32_t n = Base64_Decode("Zm9vYmFy", c.capacity, out);
        const int32_t used = c.expect ? int32_t(std::strlen(c.expect)) : 0;
        EXPECT_EQ(n, used) << c.capacity;
        if (c.expect)
        {
            EXPECT_EQ(std::memcmp(out, c.expect, size_t(used) + 1), 0) << c.capacity;
            EXPECT_LT(used, c.capacity);
        }
        // Everything after the terminator, or the whole buffer at capacity 0, must still hold the
        // filler.
        for (int32_t i = c.expect ? used + 1 : 0; i < 16; ++i)
            ASSERT_EQ(out[i], 0xEE) << c.capacity << " at " << i;
    }
}
} // namespace
