// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) message digests, fed incrementally,
// plus the lowercase hex forms the script functions hand back to game code.
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5Context
{
    uint32_t bits[2];   // message length in bits: [0] low word, [1] high word; 0 after init
    uint32_t state[4];  // chaining words A, B, C, D; the standard initial values after init
    uint8_t buffer[64]; // bytes of the block being filled (bits / 8 mod 64 of them are valid)
    uint8_t digest[16]; // the digest, valid once MD5_Final has run
};

struct SHA1Context
{
    uint32_t intermediate[5]; // hash words H0..H4; the digest once the context is computed
    uint32_t lengthLow;       // message length in bits, low word; 0 after init
    uint32_t lengthHigh;      // message length in bits, high word; 0 after init
    int32_t blockIndex;       // bytes filled in block, 0..63; 0 after init
    uint8_t block[64];        // the block being filled
    int32_t computed;         // 1 once SHA1_Result has padded the message; 0 after init
    int32_t corrupted;        // 1 after a length overflow or an update of a computed context; 0 after init
};

void MD5_Init(MD5Context* ctx);
void MD5_Update(MD5Context* ctx, const void* bytes, size_t count);
void MD5_Final(MD5Context* ctx);

void SHA1_Init(SHA1Context* ctx);
// A count of 0 does nothing; on a computed or corrupted context only the corrupted flag is set.
void SHA1_Update(SHA1Context* ctx, const void* bytes, size_t count);
// 0 for a corrupted context; else pads once (later calls change nothing) and returns 1.
int SHA1_Result(SHA1Context* ctx);

// Hex forms: 32 digits ("%02x" per digest byte) and 40 digits ("%08x" per hash word), terminated.
constexpr int MD5_HEX_SIZE = 33;  // buffer bytes for the MD5 hex text, terminator included
constexpr int SHA1_HEX_SIZE = 41; // buffer bytes for the SHA-1 hex text, terminator included

// Finishes the context and writes its digest in hex.
void MD5_FinalHex(MD5Context* ctx, char out[MD5_HEX_SIZE]);
// Finishes the context and writes its digest in hex; a corrupted context gives "" and false.
bool SHA1_ResultHex(SHA1Context* ctx, char out[SHA1_HEX_SIZE]);
// One-shot digests of a byte run, in hex.
void MD5_Hex(const void* bytes, size_t count, char out[MD5_HEX_SIZE]);
bool SHA1_Hex(const void* bytes, size_t count, char out[SHA1_HEX_SIZE]);
