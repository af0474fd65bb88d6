// The program's table of built-in images, drawn by tools/vl_builtin_images and
// committed as Graphics_BuiltinImages.cpp.
#pragma once

#include <cstdint>

extern const uint8_t kBuiltinImageTable[];
extern const uint32_t kBuiltinImageTableSize;
