#include "Files/Support/Support_CRC32.h"

namespace
{
uint32_t s_Table[256];
bool s_Built = false;

inline uint32_t Update(uint32_t crc, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ s_Table[(crc ^ p[i]) & 0xFF];
    return crc;
}

// Map keys may be hashed by code that runs before the start-up sequence (tests,
// static set-up), so the table is also built on first use.
inline void EnsureTable()
{
    if (!s_Built) CRC32_InitTable();
}
} // namespace

void CRC32_InitTable()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        s_Table[i] = c;
    }
    s_Built = true;
}

uint32_t CRC32_String(const char* text)
{
    EnsureTable();
    uint32_t crc = 0xFFFFFFFFu;
    if (!text) return crc;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
        crc = (crc >> 8) ^ s_Table[(crc ^ *p) & 0xFF];
    return crc;
}

uint32_t CRC32_Buffer(const void* bytes, size_t n)
{
    EnsureTable();
    return bytes ? Update(0xFFFFFFFFu, static_cast<const uint8_t*>(bytes), n) : 0xFFFFFFFFu;
}
