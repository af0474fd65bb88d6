// UTF-8 routines shared by the text functions: 16-bit code points, at most 3 bytes each.
#pragma once

#include <cstdint>

uint16_t UTF8_DecodeChar(const char** cursor);
void UTF8_EncodeChar(char** cursor, uint16_t codePoint);
int UTF8_Length(const char* text);
