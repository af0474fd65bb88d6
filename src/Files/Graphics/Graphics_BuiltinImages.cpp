/*
 * Holds constant byte tables for built-in images and glyphs, with no functions.
 */
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
alignas(4) const uint8_t kBuiltinImageTable[4 + 17 * 8] = {17};
const uint32_t kBuiltinImageTableSize = sizeof kBuiltinImageTable;
const uint8_t kBuiltinGlyphTable[(136 - 32 + 1) * 4] = {};
