/*
 * Computes MD5 and SHA-1 digests of byte runs that may arrive in pieces, and writes them as hex
 * text. A context goes through init, its updates and one finishing call; the updates gather
 * 64-byte blocks and mix each full one into the chaining words, so the way the input is cut does
 * not change the digest. Finishing pads with 0x80, zeros and the message length in bits. MD5
 * handles its words low byte first, SHA-1 high byte first.
 */
#include "Files/Base/Base_Digest.h"

#include <cstring>

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

// n must lie in 1..31, since a shift by 32 would be undefined; the callers here pass 1 to 30.
inline uint32_t RotateLeft(uint32_t v, int n)
{
    return (v << n) | (v >> (32 - n));
}

// ---- MD5 ----------------------------------------------------------------

// floor(|sin(i + 1)| * 2^32)
constexpr uint32_t kMD5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The row is the round, the column the step modulo 4: step 18 is round 1, column 2, so it rotates
// by 14.
constexpr int kMD5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Works on copies of the state and adds them back at the end, so each block's result depends on
// the blocks before it.
void MD5_Transform(uint32_t state[4], const uint8_t block[64])
{
    // Assembled byte by byte, so neither the host's byte order nor the block's alignment matters:
    // 01 02 03 04 gives 0x04030201.
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        const int round = i / 16;
        uint32_t f;
        int g;
        switch (round)
        {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // Each round takes all 16 words in another order: here steps 16, 17 and 18 use
                // words 1, 6 and 11.
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        const uint32_t next = b + RotateLeft(a + f + kMD5Sine[i] + x[g], kMD5Shift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- SHA-1 --------------------------------------------------------------

void SHA1_ProcessBlock(SHA1Context* ctx)
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(ctx->block[4 * t]) << 24 | uint32_t(ctx->block[4 * t + 1]) << 16 |
               uint32_t(ctx->block[4 * t + 2]) << 8 | uint32_t(ctx->block[4 * t + 3]);
    // Stretches the 16 block words to 80: w[16] is w[13] ^ w[8] ^ w[2] ^ w[0], rotated left by
    // one.
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = ctx->intermediate[0], b = ctx->intermediate[1], c = ctx->intermediate[2],
             d = ctx->intermediate[3], e = ctx->intermediate[4];
    for (int t = 0; t < 80; ++t)
    {
        uint32_t f, k;
        if (t < 20)
        {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (t < 40)
        {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (t < 60)
        {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else
        {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    ctx->intermediate[0] += a;
    ctx->intermediate[1] += b;
    ctx->intermediate[2] += c;
    ctx->intermediate[3] += d;
    ctx->intermediate[4] += e;
    // Both the update loop and the padding rely on this reset to fill the next block from its
    // first byte.
    ctx->blockIndex = 0;
}

// Expects blockIndex in 0..63, which leaves room for the 0x80 byte. The length needs the last 8
// bytes: 55 buffered bytes still fit one block, while 56 push the index to 57 and take a second
// block.
void SHA1_PadMessage(SHA1Context* ctx)
{
    ctx->block[ctx->blockIndex++] = 0x80;
    if (ctx->blockIndex > 56)
    {
        std::memset(ctx->block + ctx->blockIndex, 0, 64 - ctx->blockIndex);
        SHA1_ProcessBlock(ctx);
    }
    std::memset(ctx->block + ctx->blockIndex, 0, 56 - ctx->blockIndex);
    for (int i = 0; i < 4; ++i)
    {
        ctx->block[56 + i] = uint8_t(ctx->lengthHigh >> (24 - 8 * i));
        ctx->block[60 + i] = uint8_t(ctx->lengthLow >> (24 - 8 * i));
    }
    SHA1_ProcessBlock(ctx);
}

void WriteHexByte(char* out, uint8_t v)
{
    out[0] = kHexDigits[v >> 4];
    out[1] = kHexDigits[v & 15];
}
} // namespace

void MD5_Init(MD5Context* ctx)
{
    ctx->bits[0] = ctx->bits[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    std::memset(ctx->digest, 0, sizeof ctx->digest);
}

// Tops up a partly filled buffer first, then transforms whole blocks straight from the input and
// keeps the remainder for the next call.
void MD5_Update(MD5Context* ctx, const void* bytes, size_t count)
{
    if (count == 0) return;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    // Must be read before the length advances: a bits[0] of 488 means 61 bytes are waiting in the
    // buffer.
    size_t used = (ctx->bits[0] >> 3) & 63;

    // The length is kept modulo 2^64 bits, as the algorithm defines it.
    const uint64_t total = ((uint64_t(ctx->bits[1]) << 32) | ctx->bits[0]) + (uint64_t(count) << 3);
    ctx->bits[0] = uint32_t(total);
    ctx->bits[1] = uint32_t(total >> 32);

    if (used != 0)
    {
        const size_t take = count < 64 - used ? count : 64 - used;
        std::memcpy(ctx->buffer + used, in, take);
        in += take;
        count -= take;
        used += take;
        if (used < 64) return;
        MD5_Transform(ctx->state, ctx->buffer);
    }
    for (; count >= 64; in += 64, count -= 64) MD5_Transform(ctx->state, in);
    if (count) std::memcpy(ctx->buffer, in, count);
}

void MD5_Final(MD5Context* ctx)
{
    // Saved now because the padding goes through MD5_Update, which would count it into the length.
    uint8_t length[8];
    for (int i = 0; i < 4; ++i)
    {
        length[i] = uint8_t(ctx->bits[0] >> (8 * i));
        length[4 + i] = uint8_t(ctx->bits[1] >> (8 * i));
    }
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = (ctx->bits[0] >> 3) & 63;
    // Pads to 56 modulo 64 with 1 to 64 bytes: 3 buffered bytes take 53, while 60 take 60 and
    // spill into a second block. The 8 length bytes then complete the block, so nothing stays
    // unprocessed.
    MD5_Update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
    MD5_Update(ctx, length, 8);
    for (int i = 0; i < 16; ++i) ctx->digest[i] = uint8_t(ctx->state[i / 4] >> (8 * (i % 4)));
}

void SHA1_Init(SHA1Context* ctx)
{
    ctx->intermediate[0] = 0x67452301;
    ctx->intermediate[1] = 0xEFCDAB89;
    ctx->intermediate[2] = 0x98BADCFE;
    ctx->intermediate[3] = 0x10325476;
    ctx->intermediate[4] = 0xC3D2E1F0;
    ctx->lengthLow = ctx->lengthHigh = 0;
    ctx->blockIndex = 0;
    std::memset(ctx->block, 0, sizeof ctx->block);
    ctx->computed = 0;
    ctx->corrupted = 0;
}

void SHA1_Update(SHA1Context* ctx, const void* bytes, size_t count)
{
    if (count == 0) return;
    if (ctx->computed || ctx->corrupted)
    {
        ctx->corrupted = 1;
        return;
    }
    // The length must stay below 2^64 bits; past that the digest is undefined.
    const uint64_t had = (uint64_t(ctx->lengthHigh) << 32) | ctx->lengthLow;
    // The first test keeps the shift by 3 from losing high bits; the second catches a sum that
    // would wrap.
    if (count > (UINT64_MAX >> 3) || (uint64_t(count) << 3) > UINT64_MAX - had)
    {
        ctx->corrupted = 1;
        return;
    }
    const uint64_t total = had + (uint64_t(count) << 3);
    ctx->lengthLow = uint32_t(total);
    ctx->lengthHigh = uint32_t(total >> 32);

    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    while (count)
    {
        // At least 1, since a full block is processed at once and resets blockIndex, so the loop
        // keeps advancing.
        const size_t room = size_t(64 - ctx->blockIndex);
        const size_t take = count < room ? count : room;
        std::memcpy(ctx->block + ctx->blockIndex, in, take);
        ctx->blockIndex += int32_t(take);
        in += take;
        count -= take;
        if (ctx->blockIndex == 64) SHA1_ProcessBlock(ctx);
    }
}

// The corrupted flag is tested first, so an update after the digest was made turns later results
// into failures, even though the hash words are unchanged.
int SHA1_Result(SHA1Context* ctx)
{
    if (ctx->corrupted) return 0;
    if (!ctx->computed)
    {
        SHA1_PadMessage(ctx);
        // The message may be sensitive: keep none of it once the digest is made.
        std::memset(ctx->block, 0, sizeof ctx->block);
        ctx->lengthLow = ctx->lengthHigh = 0;
        ctx->computed = 1;
    }
    return 1;
}

void MD5_FinalHex(MD5Context* ctx, char out[MD5_HEX_SIZE])
{
    MD5_Final(ctx);
    for (int i = 0; i < 16; ++i) WriteHexByte(out + 2 * i, ctx->digest[i]);
    out[32] = '\0';
}

bool SHA1_ResultHex(SHA1Context* ctx, char out[SHA1_HEX_SIZE])
{
    if (!SHA1_Result(ctx))
    {
        out[0] = '\0';
        return false;
    }
    // High byte of each word first: byte 2 of word 1 lands at characters 12 and 13.
    for (int w = 0; w < 5; ++w)
        for (int i = 0; i < 4; ++i)
            WriteHexByte(out + 8 * w + 2 * i, uint8_t(ctx->intermediate[w] >> (24 - 8 * i)));
    out[40] = '\0';
    return true;
}

void MD5_Hex(const void* bytes, size_t count, char out[MD5_HEX_SIZE])
{
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, bytes, count);
    MD5_FinalHex(&ctx, out);
}

bool SHA1_Hex(const void* bytes, size_t count, char out[SHA1_HEX_SIZE])
{
    SHA1Context ctx;
    SHA1_Init(&ctx);
    SHA1_Update(&ctx, bytes, count);
    return SHA1_ResultHex(&ctx, out);
}
