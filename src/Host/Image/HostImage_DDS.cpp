// DDS surfaces (the texture loader's compressed format): the top level of a
// DXT1, DXT3 or DXT5 block-compressed image, or of an uncompressed RGB one.
#include "Host/Image/HostImage.h"
#include "Host/Image/HostImage_Local.h"

#include <cstring>

namespace
{
// Pixel data starts right after the header; the flags below are bits of the field at byte 80.
constexpr size_t kHeaderSize = 128; // "DDS " and the 124-byte header
constexpr uint32_t kPixelFormatFourCC = 0x4;
constexpr uint32_t kPixelFormatRGB = 0x40;
constexpr uint32_t kPixelFormatAlpha = 0x1;

// Built byte by byte, lowest first, so neither the alignment of p nor the machine's byte order
// matters.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t FourCC(const char* s)
{
    return U32(reinterpret_cast<const uint8_t*>(s));
}

// The top bits are repeated in the low ones so that full strength stays full: 31 gives 248 | 7 =
// 255, and 0 stays 0.
void Expand565(uint32_t c, int32_t rgb[3])
{
    int32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// The four colours of a colour block; the three-colour form (with a transparent
// fourth) only for DXT1.
void ColourBlock(const uint8_t* b, bool dxt1, uint32_t out[16])
{
    uint32_t c0 = b[0] | b[1] << 8, c1 = b[2] | b[3] << 8;
    int32_t p[4][3];
    Expand565(c0, p[0]);
    Expand565(c1, p[1]);
    uint32_t alpha[4] = {255, 255, 255, 255};
    for (int k = 0; k < 3; ++k)
    {
        // The order of the two stored colours picks the form. Red 0xF800 before blue 0x001F gives
        // (170, 0, 85) and (85, 0, 170) between them; swapped or equal in DXT1, the third colour
        // is the average and the fourth is transparent black.
        if (c0 > c1 || !dxt1)
        {
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        }
        else
        {
            p[2][k] = (p[0][k] + p[1][k]) / 2;
            p[3][k] = 0;
            alpha[3] = 0;
        }
    }
    // Two bits per pixel, the first pixel in the lowest bits, row by row from the block's top
    // left.
    uint32_t bits = U32(b + 4);
    for (int i = 0; i < 16; ++i)
    {
        uint32_t s = (bits >> (2 * i)) & 3;
        out[i] = alpha[s] << 24 | uint32_t(p[s][0]) << 16 | uint32_t(p[s][1]) << 8 | uint32_t(p[s][2]);
    }
}

// Replaces only the alpha byte, so it must run after ColourBlock has filled out.
void Dxt5Alpha(const uint8_t* b, uint32_t out[16])
{
    uint32_t a[8] = {b[0], b[1]};
    // 255 and 0 give six steps between them, from 218 down to 36. In the other order, or when
    // equal, there are four steps (0 and 255 give 51 to 204), then fixed 0 and 255.
    if (a[0] > a[1])
        for (uint32_t i = 2; i < 8; ++i) a[i] = ((8 - i) * a[0] + (i - 1) * a[1]) / 7;
    else
    {
        for (uint32_t i = 2; i < 6; ++i) a[i] = ((6 - i) * a[0] + (i - 1) * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // Bytes 2 to 7 form one 48-bit number: sixteen 3-bit indexes, the first pixel lowest.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | a[(bits >> (3 * i)) & 7] << 24;
}

// Scales the masked field to 0-255 by its own largest value: under mask 0x3FF, 512 becomes 512 *
// 255 / 1023 = 127.
uint32_t Channel(uint32_t v, uint32_t mask)
{
    // Must come first: with no bit set, the search below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t top = mask >> shift;
    return top ? ((v & mask) >> shift) * 255 / top : 0;
}
} // namespace

bool HostImage_IsDDS(const uint8_t* bytes, size_t length)
{
    return length >= 4 && std::memcmp(bytes, "DDS ", 4) == 0;
}

// Checks the header, sizes the pixels, then decodes by blocks or by masks. Width and height are
// written only on success, while pixels may already be sized when it returns false.
bool HostImage_DecodeDDS(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height, bool* hasAlpha,
                         std::vector<uint32_t>* pixels)
{
    if (!HostImage_IsDDS(bytes, length) || length < kHeaderSize || U32(bytes + 4) != 124) return false;
    uint32_t h = U32(bytes + 12), w = U32(bytes + 16);
    uint32_t pfFlags = U32(bytes + 80), fourCC = U32(bytes + 84), bitCount = U32(bytes + 88);
    // Checked before anything is allocated: 8192 x 8192 is exactly the limit and passes, 16384 x
    // 8192 does not.
    if (w == 0 || h == 0 || w > 0x8000 || h > 0x8000 || size_t(w) * h > kHostImageMaxBlock / 4) return false;
    const uint8_t* data = bytes + kHeaderSize;
    size_t available = length - kHeaderSize;
    pixels->assign(size_t(w) * h, 0);
    uint32_t* px = pixels->data();
    if (pfFlags & kPixelFormatFourCC)
    {
        int kind = fourCC == FourCC("DXT1")   ? 1
                   : fourCC == FourCC("DXT3") ? 3
                   : fourCC == FourCC("DXT5") ? 5
                                              : 0;
        if (!kind) return false;
        size_t blockBytes = kind == 1 ? 8 : 16;
        // Rounded up, as a partly used block is stored whole: 5 x 5 pixels take 2 x 2 blocks, 32
        // bytes in DXT1. Bytes beyond the top level are ignored.
        size_t bw = (w + 3) / 4, bh = (h + 3) / 4;
        if (available / blockBytes < bw * bh) return false;
        for (size_t by = 0; by < bh; ++by)
            for (size_t bx = 0; bx < bw; ++bx)
            {
                const uint8_t* b = data + (by * bw + bx) * blockBytes;
                uint32_t block[16];
                // In the 16-byte kinds the alpha half comes first and the colours follow at byte
                // 8.
                ColourBlock(kind == 1 ? b : b + 8, kind == 1, block);
                if (kind == 3)
                    for (int i = 0; i < 16; ++i)
                    {
                        // Four bits per pixel, the low half of each byte first; times 17 maps 15
                        // to 255.
                        uint32_t a = (b[i / 2] >> (4 * (i & 1))) & 15;
                        block[i] = (block[i] & 0x00FFFFFFu) | (a * 17) << 24;
                    }
                if (kind == 5) Dxt5Alpha(b, block);
                for (size_t i = 0; i < 16; ++i)
                {
                    size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Drops the part of an edge block that lies outside the picture: at width 5
                    // the second block gives only its first column.
                    if (x < w && y < h) px[y * w + x] = block[i];
                }
            }
        *hasAlpha = true; // DXT1 too: its three-colour blocks carry a transparent colour
    }
    else if ((pfFlags & kPixelFormatRGB) && (bitCount == 32 || bitCount == 24))
    {
        size_t bpp = bitCount / 8;
        // Dividing avoids a product that could overflow. For 10 x 10 at 24 bits, 299 bytes hold 99
        // pixels, so 9 full rows, and are refused. Rows are read with no padding between them.
        if (available / bpp / w < h) return false;
        uint32_t redMask = U32(bytes + 92), greenMask = U32(bytes + 96), blueMask = U32(bytes + 100);
        uint32_t alphaMask = (pfFlags & kPixelFormatAlpha) ? U32(bytes + 104) : 0;
        for (size_t i = 0, n = size_t(w) * h; i < n; ++i)
        {
            const uint8_t* p = data + i * bpp;
            uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | (bpp == 4 ? uint32_t(p[3]) << 24 : 0);
            // Without an alpha mask the pixel is opaque; Channel would answer 0, fully
            // transparent.
            uint32_t a = alphaMask ? Channel(v, alphaMask) : 255;
            px[i] = a << 24 | Channel(v, redMask) << 16 | Channel(v, greenMask) << 8 | Channel(v, blueMask);
        }
        *hasAlpha = alphaMask != 0;
    }
    else
        return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}
