// Sprite fonts: glyphs that are frames of a sprite, built from a character map
// and drawn frame by frame through the hooks the game world installs.
#include "Files/Base/Base_Colour.h"
#include "Files/Base/Base_UTF8.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Local.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
FontSpriteHooks s_SpriteHooks; // installed by the game world; none at first

bool SpriteInfo(int32_t sprite, int32_t* frames, int32_t* width, int32_t* height)
{
    // A missing hook and a hook that reports failure both give false, so callers treat the two
    // alike.
    return s_SpriteHooks.info && s_SpriteHooks.info(sprite, frames, width, height);
}
} // namespace

void Font_SetSpriteHooks(const FontSpriteHooks& hooks)
{
    s_SpriteHooks = hooks;
}

CFontVL::CFontVL(int32_t spriteIndex, const char* map, bool proportional, int32_t separation)
{
    Clear();
    int32_t frames = 0, width = 0, height = 0;
    if (!SpriteInfo(spriteIndex, &frames, &width, &height)) return;
    sprite = spriteIndex;
    std::vector<uint16_t> chars;
    bool space = false;
    // Pairs the nth character of the map with frame n. Characters beyond the frame count are
    // ignored, and a null map counts as empty.
    for (const char* p = map ? map : ""; *p && static_cast<int32_t>(chars.size()) < frames;)
    {
        uint16_t c = UTF8_DecodeChar(&p);
        space = space || c == 32;
        chars.push_back(c);
    }
    // The added space means glyphs is not empty when front() is read below. It takes the next
    // index: for "AB" on five frames that is frame 2 and its span, but on two frames it lies past
    // the end, so the frame test must come before the span hook.
    if (!space) chars.push_back(32);
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const int32_t frame = static_cast<int32_t>(i);
        int32_t left = 0, right = width;
        if (proportional && frame < frames && s_SpriteHooks.frameSpan)
            s_SpriteHooks.frameSpan(spriteIndex, frame, &left, &right);
        FontGlyph g;
        g.character = chars[i];
        // width holds the frame number, not a size; DrawSpriteGlyphs hands it to the hooks as the
        // frame to draw.
        g.width = static_cast<uint16_t>(frame);
        g.height = static_cast<uint16_t>(height);
        g.offset = static_cast<int16_t>(-left);
        // With a span from 3 to 11 and a separation of 2 the offset is -3 and the shift 10, so the
        // span starts at the pen and leaves a gap of 2 behind it.
        g.shift = static_cast<int16_t>(separation + right - left);
        glyphs.push_back(g);
    }
    // A character given twice keeps its first frame, so the lookup finds one glyph.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    // unique drops only neighbours, so the sort has to come first. The map "ABA" keeps frames 0
    // and 1.
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                             [](const FontGlyph& a, const FontGlyph& b)
                             { return a.character == b.character; }),
                 glyphs.end());
    maxHeight = height;
    first = glyphs.front().character;
    last = first + static_cast<int32_t>(glyphs.size());
}

void CFontVL::DrawSpriteGlyphs(double x, double y, const uint16_t* text, double xs, double ys, double angle,
                               const uint32_t (&colours)[4], bool general, double alpha) const
{
    int32_t frames = 0, width = 0, height = 0;
    if (!text || !SpriteInfo(sprite, &frames, &width, &height)) return;
    double r = angle * 0.017453292, c = std::cos(r), s = std::sin(r);
    double total = TextWidth(text), m = 0;
    auto blend = [](uint32_t a, uint32_t b, double t)
    { return static_cast<uint32_t>(Colour_Merge(int32_t(a), int32_t(b), float(t))); };
    for (; *text; ++text)
    {
        const FontGlyph* g = FindGlyph(*text);
        // A character without a glyph is skipped and does not move the pen.
        if (!g) continue;
        double d = g->offset * xs;
        double gx = x + d * c, gy = y - d * s;
        // A space moves the pen but is not drawn, since its frame may lie past the sprite's last
        // one.
        if (g->character != 32)
        {
            if (!general)
            {
                if (s_SpriteHooks.drawExt)
                    s_SpriteHooks.drawExt(sprite, g->width, gx, gy, xs, ys, angle, colours[0], alpha);
            }
            else if (s_SpriteHooks.drawGeneral)
            {
                // The four colours span the whole text, and m is the sum of the shifts so far. A
                // glyph of shift 10 at m = 20 in a total of 40 blends from 0.5 to 0.75.
                double t0 = total != 0 ? m / total : 0, t1 = total != 0 ? (m + g->shift) / total : 0;
                s_SpriteHooks.drawGeneral(
                    sprite, g->width, gx, gy, xs, ys, angle, blend(colours[0], colours[1], t0),
                    blend(colours[0], colours[1], t1), blend(colours[3], colours[2], t1),
                    blend(colours[3], colours[2], t0), alpha);
            }
        }
        m += g->shift;
        // The pen follows the rotated baseline: at 90 degrees the cosine is 0 and the sine 1, so
        // it moves towards smaller y.
        x += g->shift * xs * c;
        y -= g->shift * xs * s;
    }
}

namespace
{
// The UTF-8 map of a sprite's frames from consecutive codes: character table
// entries first + i when there is a table (entries past its end are left
// out), else the code points first + i.
std::string ConsecutiveMap(int32_t sprite, int32_t first, bool fromTable)
{
    int32_t frames = 0, width = 0, height = 0;
    std::string map;
    if (!SpriteInfo(sprite, &frames, &width, &height)) return map;
    const uint16_t* table = fromTable ? Font_CharacterTable() : nullptr;
    for (int32_t i = 0; i < frames; ++i)
    {
        // 64 bits keep first + i from overflowing near the 32-bit limit. The table may start at
        // entry 0, but code point 0 would end the map string, hence the lower limit of 1.
        int64_t at = int64_t(first) + i;
        if (table && (at < 0 || at > 255)) break;
        if (!table && (at < 1 || at > 0xFFFF)) break;
        char bytes[4] = {};
        char* cursor = bytes;
        UTF8_EncodeChar(&cursor, table ? table[at] : static_cast<uint16_t>(at));
        map.append(bytes, cursor);
    }
    return map;
}
} // namespace

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // The temporary map string lives until the whole expression ends, so c_str() stays valid while
    // the constructor reads it.
    return Font_Append(
        new CFontVL(sprite, ConsecutiveMap(sprite, first, true).c_str(), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    return Font_Append(new CFontVL(sprite, map, proportional, separation));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // The index is tested first, so a bad one builds no font. The map here comes from code points,
    // not from the character table as in Font_AddSprite.
    if (!Font_InRange(index)) return false;
    return Font_Put(
        index, new CFontVL(sprite, ConsecutiveMap(sprite, first, false).c_str(), proportional, separation));
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional,
                           int32_t separation)
{
    if (!Font_InRange(index)) return false;
    return Font_Put(index, new CFontVL(sprite, map, proportional, separation));
}
