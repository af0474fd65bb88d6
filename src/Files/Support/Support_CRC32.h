// CRC-32 over the reflected polynomial 0xEDB88320, started from all ones and
// never inverted at the end: the hash of data-structure map keys.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the lookup table (done once at start-up).
void CRC32_InitTable();
// CRC of the bytes before the terminator; null counts as the empty text.
uint32_t CRC32_String(const char* text);
// CRC of n bytes.
uint32_t CRC32_Buffer(const void* bytes, size_t n);
