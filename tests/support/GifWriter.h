// A small GIF writer for image tests: a global palette, frames placed on the
// canvas with their own disposal and optional transparent index.
#pragma once

#include <cstdint>
#include <vector>

struct GifFrame
{
    int32_t left = 0, top = 0;     // place on the canvas, pixels
    int32_t width = 0, height = 0; // size of the frame, pixels
    std::vector<uint8_t> indices;  // width * height palette indices, rows from the top
    int32_t disposal = 1;          // 0 none, 1 keep, 2 restore background, 3 restore previous
    int32_t transparent = -1;      // palette index shown as transparent, -1 none
    int32_t delay = 10;            // hundredths of a second
};

// Palette entries are 0x00RRGGBB; at most 128 of them.
std::vector<uint8_t> Gif_Encode(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                                const std::vector<GifFrame>& frames);
