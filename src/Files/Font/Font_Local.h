// Internals of the font module shared by its files.
#pragma once

#include <cstdint>

class CFontVL;

bool Font_InRange(int32_t index);
// Appends a font (owned from now on) named "__newfont" and its index; the index.
int32_t Font_Append(CFontVL* font);
// Puts a font (owned from now on) at an index in range, deleting the old one; the name stays.
bool Font_Put(int32_t index, CFontVL* font);
