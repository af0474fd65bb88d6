// Decoding encoded images (PNG, JPEG, BMP, GIF with its frames, DDS...) into
// 32-bit pixels: alpha in bits 24-31, then red, green, blue; rows from the top.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostImage;

// The largest pixel block any decoder may take (64 million pixels): a damaged or
// hostile header that declares a bigger picture fails to decode.
constexpr size_t kHostImageMaxBlock = size_t(256) << 20;

HostImage* HostImage_Load(const void* bytes, int32_t length); // null when it cannot be decoded
HostImage* HostImage_LoadFile(const char* path);
void HostImage_Free(HostImage* image);
bool HostImage_IsAnimated(const HostImage* image); // frames of its own (an animated GIF)
int32_t HostImage_FrameCount(const HostImage* image);
int32_t HostImage_Width(const HostImage* image);
int32_t HostImage_Height(const HostImage* image);
bool HostImage_HasAlpha(const HostImage* image);
// Frame i's pixels (width * height), owned by the image; null outside. Animated
// frames are whole pictures: each is composed over the one before by its disposal.
const uint32_t* HostImage_Frame(const HostImage* image, int32_t i);
uint32_t* HostImage_FramePixels(HostImage* image, int32_t i);
// A new one-frame image holding a copy of frame i; null outside.
HostImage* HostImage_CopyFrame(const HostImage* image, int32_t i);
