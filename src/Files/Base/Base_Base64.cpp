#include "Files/Base/Base_Base64.h"

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of an alphabet character, or -1.
int SextetOf(char ch)
{
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}
} // namespace

void Base64_Encode(const void* bytes, int32_t count, char* out)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    int32_t i = 0;
    for (; count - i >= 3; i += 3)
    {
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const int32_t rest = count - i;
    if (rest > 0)
    {
        const uint32_t group = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    // Terminated even when empty, so callers always get a text back.
    *out = '\0';
}

int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out)
{
    if (capacity < 1) return 0;
    const int32_t limit = capacity - 1; // one byte always kept for the terminator
    int32_t written = 0;
    auto put = [&](uint32_t byte)
    {
        if (written < limit) out[written++] = uint8_t(byte);
    };

    uint32_t group = 0;
    int filled = 0;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        const int v = SextetOf(*p);
        if (v < 0) break; // "=" or anything outside the alphabet ends the text
        group = group << 6 | uint32_t(v);
        if (++filled == 4)
        {
            put(group >> 16);
            put((group >> 8) & 0xFF);
            put(group & 0xFF);
            group = 0;
            filled = 0;
        }
    }
    // A final group of k characters carries k - 1 bytes.
    if (filled == 2) put(group >> 4);
    if (filled == 3)
    {
        put(group >> 10);
        put((group >> 2) & 0xFF);
    }
    out[written] = 0;
    return written;
}
