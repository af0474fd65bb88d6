// Decoding encoded images (PNG, JPEG, BMP, GIF with its frames...) into 32-bit
// pixels: alpha in bits 24-31, then red, green, blue; rows from the top.
#pragma once

#include <cstdint>

struct HostImage;

HostImage* HostImage_Load(const void* bytes, int32_t length); // null when it cannot be decoded
HostImage* HostImage_LoadFile(const char* path);
void HostImage_Free(HostImage* image);
bool HostImage_IsAnimated(const HostImage* image); // frames of its own (an animated GIF)
int32_t HostImage_FrameCount(const HostImage* image);
int32_t HostImage_Width(const HostImage* image);
int32_t HostImage_Height(const HostImage* image);
bool HostImage_HasAlpha(const HostImage* image);
// Frame i's pixels (width * height), owned by the image; null outside.
const uint32_t* HostImage_Frame(const HostImage* image, int32_t i);
