// Base64 with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <cstdint>

// Bytes an encoding of count bytes needs, the terminator included.
constexpr int64_t Base64_EncodedSize(int32_t count)
{
    return count > 0 ? (int64_t(count) + 2) / 3 * 4 + 1 : 1;
}

// Writes the text of count bytes and a terminating 0 into out (Base64_EncodedSize(count) bytes).
// An empty input gives the empty text.
void Base64_Encode(const void* bytes, int32_t count, char* out);

// Decodes text up to its first "=" or first character outside the alphabet into out, whose size
// in bytes is capacity: at most capacity - 1 bytes, then a terminating 0; nothing at all is
// written when capacity is below 1. Three quarters of the text's length plus 4 always suffices.
// Returns the number of decoded bytes written (the terminator not counted).
int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out);
