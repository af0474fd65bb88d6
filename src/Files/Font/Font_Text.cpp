// Text layout and drawing: the current font and alignment, splitting a UTF-8
// text into lines (by "#" and by width), measuring lines and drawing them
// aligned through the glyph drawers of the font in use.
#include "Files/Base/Base.h"
#include "Files/Base/Base_UTF8.h"
#include "Files/Font/Font.h"

#include <cmath>
#include <memory>

namespace
{
int32_t s_Current = -1; // current font index; -1: the built-in font
int32_t s_Halign = 0;   // 0 left, 1 centre, 2 right
int32_t s_Valign = 0;   // 0 top, 1 middle, 2 bottom
std::unique_ptr<CFontVL> s_Default;

constexpr int32_t kNoWrap = 10000000;
constexpr uint16_t kCR = 13;

// The draw colour as a script colour (its alpha byte is the draw alpha, taken separately).
uint32_t DrawColour()
{
    return GR_Get_Color() & 0xFFFFFFu;
}

// Splits `text` (16-bit, n characters) as the wrapping layout does.
void SplitWrapped(const std::u16string& text, int32_t width, const CFontVL& font,
                  std::vector<std::u16string>* lines)
{
    // Each pass of the loop takes one line from start. With advances of 10 and a width of 35, "ab
    // cd" is measured up to "c" (40), steps back to the space at index 2, gives "ab" and goes on
    // at index 3 with "cd".
    int32_t n = static_cast<int32_t>(text.size()), start = 0;
    auto at = [&](int32_t i) { return i < n ? text[static_cast<size_t>(i)] : u'\0'; };
    while (start < n)
    {
        int32_t i = start;
        while (i < n && at(i) == u' ') ++i; // leading spaces are not measured
        int32_t sum = 0;
        while (i < n && sum < width)
        {
            if (at(i) == kCR) break;
            sum += font.GlyphAdvance(at(i));
            ++i;
        }
        // The last character measured went over the width and is given back. One that ends exactly
        // on the width stays in the line.
        if (sum > width) --i;
        // This test comes before the i == start one, so two breaks in a row give an empty line
        // instead of ending the split.
        if (i < n && at(i) == kCR)
        {
            lines->push_back(text.substr(size_t(start), size_t(i - start)));
            start = i + 1;
            continue;
        }
        if (i == start) return; // not even one character fits: the rest gives no lines
        if (!(i == n || at(i) == u' '))
        {
            // The cut fell inside a word, so it moves back to the nearest space at or after start.
            int32_t j = i;
            while (j > start && at(j) != u' ') --j;
            if (at(j) == u' ')
                i = j;
            else
            {
                // The first word does not fit: it is kept whole, wider than the width.
                i = start;
                while (i < n && at(i) != u' ') ++i;
            }
        }
        while (i > start && at(i - 1) == u' ') --i;
        // Nothing but spaces came before the cut, so no line is added and one space is dropped.
        // For " abcdef" the next pass starts at "a" and keeps the word whole.
        if (i == start)
        {
            start = i + 1;
            continue;
        }
        lines->push_back(text.substr(size_t(start), size_t(i - start)));
        start = i + 1;
    }
}

struct Layout
{
    // Borrowed, not owned: it points at the font in use and is needed only for the length of one
    // measuring or drawing call.
    CFontVL* font;
    std::vector<std::u16string> lines;
    int32_t sep;
};

Layout Prepare(const char* text, int32_t separation, int32_t width)
{
    Layout l{GR_Text_Font(), GR_Text_Split_Lines(text, width), separation};
    // A negative separation asks for the font's own line height; zero is kept and puts all lines
    // on one another.
    if (l.sep < 0) l.sep = l.font->GetMaxHeight();
    return l;
}

int32_t RoundEven(double v)
{
    return static_cast<int32_t>(std::nearbyint(v)); // the default rounding mode: ties to even
}
} // namespace

void GR_Text_Set_Font(int32_t index)
{
    // An unknown index selects the built-in font, which is built at once if it does not exist yet.
    if (Font_Exists(index))
        s_Current = index;
    else
    {
        GR_Text_DefaultFont();
        s_Current = -1;
    }
}

int32_t GR_Text_Get_Font()
{
    return s_Current;
}

void GR_Text_Set_Halign(int32_t value)
{
    s_Halign = (value == 1 || value == 2) ? value : 0;
}

void GR_Text_Set_Valign(int32_t value)
{
    s_Valign = (value == 1 || value == 2) ? value : 0;
}

int32_t GR_Text_Get_Halign()
{
    return s_Halign;
}

int32_t GR_Text_Get_Valign()
{
    return s_Valign;
}

CFontVL* GR_Text_DefaultFont()
{
    // The font is built on first use and kept until GR_Text_Finalise. The texture test below runs
    // on each call, so the glyph sheet is added later if no device existed at first.
    if (!s_Default) s_Default = std::make_unique<CFontVL>(kBuiltinGlyphTable, 32, 128, -1);
    // The glyph sheet needs a device: until one exists the font measures but draws nothing.
    if (!GR_Texture_Exists(s_Default->item.texture) && Graphics_GetDevice())
        if (Texture* native = BuiltinImages_CreateTexture(15))
        {
            int32_t id = GR_Texture_Create_From_Native(native, 256, 128);
            // When registering fails the native texture is freed here, and the negative id lets a
            // later call try again.
            if (id < 0) Texture_Free(native);
            s_Default->item.texture = id;
        }
    return s_Default.get();
}

CFontVL* GR_Text_Font()
{
    // The index is tested again on each call, because the font may have been deleted since it was
    // set. In that case s_Current keeps its value and only the lookup falls back.
    if (Font_Exists(s_Current)) return Font_Data(s_Current);
    return GR_Text_DefaultFont();
}

void GR_Text_Finalise()
{
    // The texture id is stored in the font, so it has to be freed before the font is reset. A
    // later call to GR_Text_DefaultFont builds a new one.
    if (s_Default && s_Default->item.texture >= 0) GR_Texture_Free(s_Default->item.texture);
    s_Default.reset();
}

std::vector<std::u16string> GR_Text_Split_Lines(const char* text, int32_t width)
{
    std::vector<std::u16string> lines;
    if (!text) return lines;
    if (width < 0) width = kNoWrap;
    // A copy is converted, so the caller's text stays as it was.
    std::string copy(text);
    int32_t n = Text_HashToNewline(copy.data());
    std::u16string chars;
    chars.reserve(static_cast<size_t>(n));
    const char* cursor = copy.c_str();
    // n limits the loop, and the terminator ends it sooner when characters take several bytes; n
    // is then set to the number of characters.
    for (int32_t i = 0; i < n && *cursor; ++i) chars.push_back(UTF8_DecodeChar(&cursor));
    n = static_cast<int32_t>(chars.size());
    if (width >= kNoWrap)
    {
        // Without wrapping, lines end only at character 13 or 10. A break at the very end adds no
        // empty line after it, while two equal breaks in the middle leave one between them.
        int32_t start = 0;
        while (start < n)
        {
            int32_t i = start;
            while (i < n && chars[size_t(i)] != kCR && chars[size_t(i)] != 10) ++i;
            lines.push_back(chars.substr(size_t(start), size_t(i - start)));
            start = i + 1;
        }
        return lines;
    }
    SplitWrapped(chars, width, *GR_Text_Font(), &lines);
    return lines;
}

int32_t GR_Text_Width(const char* text, int32_t width)
{
    CFontVL* font = GR_Text_Font();
    // The width is at least 1, even when the text gives no lines.
    int32_t w = 1;
    for (const std::u16string& line : GR_Text_Split_Lines(text, width))
        w = std::max(w, font->TextWidth(reinterpret_cast<const uint16_t*>(line.c_str())));
    return w;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width)
{
    Layout l = Prepare(text, separation, width);
    if (l.lines.empty()) return 1;
    // Only the gaps between lines use the separation: height 16, separation 20 and three lines
    // give 16 + 40 = 56.
    return l.font->GetMaxHeight() + l.sep * (static_cast<int32_t>(l.lines.size()) - 1);
}

namespace
{
const uint16_t* Chars(const std::u16string& s)
{
    return reinterpret_cast<const uint16_t*>(s.c_str());
}

template <typename Draw> void DrawLines(double x, double y, const Layout& l, Draw draw)
{
    int32_t c = static_cast<int32_t>(l.lines.size());
    // The block counts as line count times separation, in whole pixels: three lines of 15 move up
    // by 22 when centred.
    if (s_Valign == 1) y -= (l.sep * c) / 2;
    if (s_Valign == 2) y -= l.sep * c;
    for (const std::u16string& line : l.lines)
    {
        if (!line.empty())
        {
            int32_t w = l.font->TextWidth(Chars(line));
            // Dividing by -2 rounds towards zero, so a width of 15 shifts the line by -7. Empty
            // lines skip the drawing but still take their place.
            int32_t d = s_Halign == 1 ? w / -2 : (s_Halign == 2 ? -w : 0);
            draw(x + d, y, Chars(line));
        }
        y += l.sep;
    }
}

template <typename Draw>
void DrawLinesTransformed(double x, double y, const Layout& l, double xs, double ys, double angle, Draw draw)
{
    double r = angle * 3.1415927 / 180, s = std::sin(r), k = std::cos(r);
    // The step to the next line is at right angles to the baseline: (0, ys * sep) at 0 degrees,
    // and ys * sep to the right at 90.
    double stepX = s * ys * l.sep, stepY = k * ys * l.sep;
    double c = static_cast<double>(l.lines.size());
    // The block is moved back along that same step, rounded to whole pixels on each axis: a shift
    // of 22.5 becomes 22 and one of 23.5 becomes 24.
    if (s_Valign == 1) x -= RoundEven(c * stepX / 2), y -= RoundEven(c * stepY / 2);
    if (s_Valign == 2) x -= RoundEven(c * stepX), y -= RoundEven(c * stepY);
    for (const std::u16string& line : l.lines)
    {
        if (!line.empty())
        {
            int32_t w = l.font->TextWidth(Chars(line));
            double d = s_Halign == 1 ? std::trunc(w * xs * -0.5) : (s_Halign == 2 ? -std::trunc(w * xs) : 0);
            // The alignment offset runs along the rotated baseline, so it has to be split over
            // both axes.
            draw(x + d * k, y - d * s, Chars(line));
        }
        x += stepX;
        y += stepY;
    }
}
} // namespace

void GR_Text_Draw(double x, double y, const char* text, int32_t separation, int32_t width)
{
    Profiler_Begin(0xFFFF00, "Text");
    Layout l = Prepare(text, separation, width);
    // Colour and alpha are read once, so all lines of the text share them. Profiler_Begin and
    // Profiler_End have to stay paired around the work.
    uint32_t colour = DrawColour();
    double alpha = GR_Get_Alpha();
    DrawLines(x, y, l,
              [&](double px, double py, const uint16_t* s) { l.font->DrawText(px, py, s, colour, alpha); });
    Profiler_End();
}

void GR_Text_Draw_Transformed(double x, double y, const char* text, int32_t separation, int32_t width,
                              double xs, double ys, double angle)
{
    Profiler_Begin(0xFFFF00, "Text");
    Layout l = Prepare(text, separation, width);
    uint32_t colour = DrawColour();
    double alpha = GR_Get_Alpha();
    DrawLinesTransformed(x, y, l, xs, ys, angle,
                         [&](double px, double py, const uint16_t* s)
                         { l.font->DrawTextTransformed(px, py, s, xs, ys, angle, colour, alpha); });
    Profiler_End();
}

void GR_Text_Draw_Color(double x, double y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
{
    // The colours and the alpha come from the caller here; the draw colour and draw alpha are not
    // read.
    Layout l = Prepare(text, separation, width);
    DrawLines(x, y, l,
              [&](double px, double py, const uint16_t* s)
              { l.font->DrawTextColor(px, py, s, c1, c2, c3, c4, alpha); });
}

void GR_Text_Draw_Transformed_Color(double x, double y, const char* text, int32_t separation, int32_t width,
                                    double xs, double ys, double angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                    uint32_t c4, double alpha)
{
    Layout l = Prepare(text, separation, width);
    DrawLinesTransformed(
        x, y, l, xs, ys, angle,
        [&](double px, double py, const uint16_t* s)
        { l.font->DrawTextTransformedColor(px, py, s, xs, ys, angle, c1, c2, c3, c4, alpha); });
}
