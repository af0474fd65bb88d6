/*
 * Converts between UTF-8 bytes and 16-bit code points and counts characters. Decoding and encoding
 * move the caller's cursor past the bytes handled, so repeated calls walk a text. The decoder and
 * the counter take the same step from a lead byte, so their counts agree.
 */
#include "Files/Base/Base_UTF8.h"

uint16_t UTF8_DecodeChar(const char** cursor)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
    unsigned c = p[0];
    // The terminator decodes to 0 and is stepped over too, so a loop must stop on 0.
    if (c < 0x80)
    {
        *cursor += 1;
        return static_cast<uint16_t>(c);
    }
    // A continuation byte that is the terminator ends the text early; never step past it.
    if ((c & 0xA0) == 0xA0)
    {
        if (p[1] == 0)
        {
            *cursor += 1;
            return static_cast<uint16_t>((c & 0x0F) << 12);
        }
        if (p[2] == 0)
        {
            *cursor += 2;
            return static_cast<uint16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6));
        }
        *cursor += 3;
        // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is 0x20AC.
        return static_cast<uint16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    }
    if (p[1] == 0)
    {
        *cursor += 1;
        return static_cast<uint16_t>((c & 0x1F) << 6);
    }
    *cursor += 2;
    return static_cast<uint16_t>(((c & 0x1F) << 6) | (p[1] & 0x3F));
}

// Writes no terminator; the caller needs room for up to 3 bytes and ends the text itself.
void UTF8_EncodeChar(char** cursor, uint16_t cp)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(*cursor);
    if (cp < 0x80)
    {
        p[0] = static_cast<unsigned char>(cp);
        *cursor += 1;
    }
    else if (cp < 0x800)
    {
        p[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        *cursor += 2;
    }
    else
    {
        p[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        *cursor += 3;
    }
}

int UTF8_Length(const char* text)
{
    if (!text) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int n = 0;
    while (*p)
    {
        unsigned step = *p < 0x80 ? 1 : ((*p & 0x20) == 0 ? 2 : 3);
        // A character cut short by the terminator still counts once.
        for (unsigned i = 0; i < step && *p; ++i) ++p;
        ++n;
    }
    return n;
}
