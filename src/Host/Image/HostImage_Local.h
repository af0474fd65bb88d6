// Decoders of Host/Image that do not go through the image library.
#pragma once

#include <cstdint>
#include <vector>

// PNG through libpng: width, height, has-alpha and width * height pixels. False
// when the bytes do not decode or the picture is larger than the image limit.
bool HostImage_DecodePNG(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height, bool* hasAlpha,
                         std::vector<uint32_t>* pixels);
bool HostImage_IsDDS(const uint8_t* bytes, size_t length);
// DDS: the top level of a DXT1, DXT3, DXT5 or uncompressed 32-bit surface.
bool HostImage_DecodeDDS(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height, bool* hasAlpha,
                         std::vector<uint32_t>* pixels);
