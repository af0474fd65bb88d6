/*
 * Builds a GIF front to back in one byte vector: signature and canvas size, a 128-colour palette,
 * then a control block, a placement block and pixel data per frame, and last the trailer byte. The
 * helpers append to that vector, so the order of calls is the order of bytes. Pixels go out as
 * plain 8-bit LZW codes, one each.
 */
#include "support/GifWriter.h"

#include <cstddef>

namespace
{
// Low byte first, as GIF stores 16-bit fields: 300 (0x012C) becomes 2C 01.
void Put16(std::vector<uint8_t>& out, int32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Image data with 7-bit minimum code size: every code is 8 bits wide as long
// as a clear code comes before the decoder's table reaches 256 entries, so no
// real compression is needed.
void PutImageData(std::vector<uint8_t>& out, const std::vector<uint8_t>& indices)
{
    constexpr uint8_t kClear = 128, kEnd = 129;
    std::vector<uint8_t> codes;
    codes.push_back(kClear);
    int32_t sinceClear = 0;
    for (uint8_t index : indices)
    {
        // The decoder adds an entry for each index after the first, starting at 130, so 100
        // indices take it to 229, short of the 256 where codes would widen to 9 bits.
        if (sinceClear == 100)
        {
            codes.push_back(kClear);
            sinceClear = 0;
        }
        // Masked so that no pixel can turn into the clear or end code.
        codes.push_back(index & 0x7F);
        ++sinceClear;
    }
    codes.push_back(kEnd);
    out.push_back(7);
    // A sub-block's length is one byte, so 304 codes split into 255 and 49; a zero length ends the
    // list.
    for (size_t at = 0; at < codes.size(); at += 255)
    {
        size_t n = codes.size() - at < 255 ? codes.size() - at : 255;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), codes.begin() + static_cast<long>(at),
                   codes.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
}
} // namespace

std::vector<uint8_t> Gif_Encode(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                                const std::vector<GifFrame>& frames)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    out.push_back(0xF6); // global table of 128 entries, 7 bits of colour resolution
    out.push_back(0);    // background index
    out.push_back(0);
    for (int32_t i = 0; i < 128; ++i)
    {
        // A short palette is padded with black, because the header byte promises exactly 128
        // entries.
        uint32_t c = i < static_cast<int32_t>(palette.size()) ? palette[static_cast<size_t>(i)] : 0;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
    for (const GifFrame& f : frames)
    {
        out.push_back(0x21);
        out.push_back(0xF9);
        out.push_back(4);
        out.push_back(static_cast<uint8_t>(((f.disposal & 7) << 2) | (f.transparent >= 0 ? 1 : 0)));
        Put16(out, f.delay);
        out.push_back(static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0));
        out.push_back(0);
        out.push_back(0x2C);
        Put16(out, f.left);
        Put16(out, f.top);
        Put16(out, f.width);
        Put16(out, f.height);
        out.push_back(0);
        PutImageData(out, f.indices);
    }
    out.push_back(0x3B);
    return out;
}
