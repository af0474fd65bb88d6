// CFontVL: the glyph table, reading a FONT entry, measuring and the four glyph drawers.
#include "Files/Base/Base_Colour.h"
#include "Files/Font/Font.h"
#include "Files/GameFile/GameFile.h"
#include "Host/D3D/HostD3D.h"

#include <algorithm>
#include <cmath>

// Builds fonts, measures text and draws it glyph by glyph. Each way of making a font fills one
// glyph table, kept ascending by character, which FindGlyph searches for both measuring and
// drawing. Source turns the font's kind (own item, page item or own texture) into a texture and an
// origin, to which the glyph coordinates are added. The plain draw calls pass the font's own scale
// to the transformed ones. There sprite fonts branch off first; for the others one colour goes
// through vertex batches and four colours go through one textured draw per glyph.
CFontVL::CFontVL(const uint8_t* packed, int32_t firstChar, int32_t lastChar, int32_t texture)
{
    Clear();
    faceName = "debug";
    hasFaceName = true;
    size = 10;
    antialias = 3;
    first = firstChar;
    last = lastChar;
    for (int32_t c = firstChar; c <= lastChar; ++c)
    {
        // Four bytes per character, counted from the first: with firstChar 32, character 65 starts
        // at byte (65 - 32) * 4 = 132.
        const uint8_t* p = packed + (c - firstChar) * 4;
        FontGlyph g;
        g.character = static_cast<uint16_t>(c);
        g.x = p[0], g.y = p[1], g.width = p[2], g.height = p[3];
        // The packed form has no advance of its own, so the pen moves by the image width and
        // neighbouring images touch.
        g.shift = static_cast<int16_t>(p[2]);
        glyphs.push_back(g);
        maxHeight = std::max<int32_t>(maxHeight, p[3]);
    }
    ownItem = true;
    item.width = item.height = item.cropWidth = item.cropHeight = item.fullWidth = 256;
    item.height = item.cropHeight = item.fullHeight = 128;
    item.texture = texture;
    areaWidth = 256;
    areaHeight = 128;
}

CFontVL::CFontVL(const char* face, int32_t pointSize, bool isBold, bool isItalic, int32_t firstChar,
                 int32_t lastChar)
{
    Clear();
    if (face) faceName = face, hasFaceName = true;
    size = pointSize;
    bold = isBold;
    italic = isItalic;
    first = std::max(firstChar, 0);
    last = std::min(lastChar, 255);
    antialias = 3;
    // Rasterising a system face is not done: the font has no glyphs and a 0 x 0 area.
    MakeTexture();
}

CFontVL::~CFontVL()
{
    FreeTexture();
}

// The glyphs, the page item and the area size stay as they are, so LoadFromChunk empties the glyph
// table itself. In a constructor ownTexture already holds -1, and FreeTexture then frees nothing.
void CFontVL::Clear()
{
    faceName.clear();
    hasFaceName = false;
    FreeTexture();
    coverage.clear();
    size = 12;
    bold = italic = false;
    first = 32;
    last = 128;
    sprite = -1;
    scaleX = scaleY = 1.0f;
    maxHeight = 0;
}

// The fields are checked before they are stored, but the glyphs are read straight into the table.
// A false result can therefore leave a half-filled font, which the caller must discard.
bool CFontVL::LoadFromChunk(const ByteReader& file, uint32_t entry)
{
    Clear();
    glyphs.clear();
    uint32_t faceOff = 0, item = 0, packedFirst = 0;
    int32_t pointSize = 0, isBold = 0, isItalic = 0, lastChar = 0, count = 0;
    float sx = 1, sy = 1;
    if (!file.U32(entry + 4, faceOff) || !file.I32(entry + 8, pointSize) || !file.I32(entry + 12, isBold) ||
        !file.I32(entry + 16, isItalic) || !file.U32(entry + 20, packedFirst) ||
        !file.I32(entry + 24, lastChar) || !file.U32(entry + 28, item) || !file.F32(entry + 32, sx) ||
        !file.F32(entry + 36, sy) || !file.I32(entry + 40, count))
        return false;
    // The glyph image is a texture-page item; the TPAG table may come later, so
    // only its place in the file is checked here and its size taken.
    int16_t w = 0, h = 0;
    if (item == 0 || !file.Has(item, kTPAGEntrySize) || !file.I16(item + 4, w) || !file.I16(item + 6, h))
        return false;
    // The offsets must lie in the file (counted wide: four times a large count wraps in 32 bits).
    if (count < 0 || uint64_t(count) * 4u > file.size ||
        !file.Has(entry + 44, static_cast<uint32_t>(count) * 4u))
        return false;
    // Offset 0 means no face name and is not an error; any other offset must lead to readable
    // text.
    if (faceOff != 0)
    {
        const char* face = Chunk_Text(file, faceOff);
        if (!face) return false;
        faceName = face;
        hasFaceName = true;
    }
    pageItem = item;
    size = pointSize;
    bold = isBold != 0;
    italic = isItalic != 0;
    // Three values share this word: the low 16 bits are the first character, the next 8 the
    // charset, the top 8 the antialias level plus one. 0x02010020 gives first 32, charset 1 and
    // antialias 1. A zero byte leaves its field untouched.
    first = static_cast<int32_t>(packedFirst & 0xFFFF);
    if (packedFirst >> 16 & 0xFF) charset = static_cast<int32_t>(packedFirst >> 16 & 0xFF);
    if (packedFirst >> 24) antialias = static_cast<int32_t>(packedFirst >> 24) - 1;
    last = lastChar;
    areaWidth = w;
    areaHeight = h;
    scaleX = sx;
    scaleY = sy;
    glyphs.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t off = 0;
        // The result needs no test, because the whole offset list was checked against the file
        // above. The glyph reads below rely in the same way on the Has check for the record.
        file.U32(entry + 44 + static_cast<uint32_t>(i) * 4u, off);
        FontGlyph& g = glyphs[static_cast<size_t>(i)];
        if (off == 0 || !file.Has(off, kFontGlyphSize)) return false;
        file.U16(off, g.character);
        file.U16(off + 2, g.x);
        file.U16(off + 4, g.y);
        file.U16(off + 6, g.width);
        file.U16(off + 8, g.height);
        file.I16(off + 10, g.shift);
        file.I16(off + 12, g.offset);
        // The lookup is a binary search: the records must rise strictly.
        if (i > 0 && g.character <= glyphs[static_cast<size_t>(i) - 1].character) return false;
        maxHeight = std::max<int32_t>(maxHeight, g.height);
    }
    return true;
}

// Only a font with a face name and coverage of exactly width times height bytes gets a texture.
// Fonts that draw from a sprite, a page item or their own item return early. The old texture is
// freed first, so repeated calls do not leak.
void CFontVL::MakeTexture()
{
    FreeTexture();
    if (sprite >= 0 || !hasFaceName || pageItem != 0 || ownItem) return;
    if (areaWidth <= 0 || areaHeight <= 0 ||
        coverage.size() != static_cast<size_t>(areaWidth) * static_cast<size_t>(areaHeight))
        return;
    ownTexture = GR_Texture_Create_From_Alpha(areaWidth, areaHeight, coverage.data());
}

void CFontVL::FreeTexture()
{
    // The id is reset to -1 afterwards, so a second call, such as the destructor's, does not free
    // the same texture twice.
    if (ownTexture >= 0) GR_Texture_Free(ownTexture);
    ownTexture = -1;
}

const FontGlyph* CFontVL::FindGlyph(uint32_t character) const
{
    auto it = std::lower_bound(glyphs.begin(), glyphs.end(), character,
                               [](const FontGlyph& g, uint32_t c) { return g.character < c; });
    // lower_bound stops at the first glyph not below the character, which need not be a match.
    // With glyphs 32, 65 and 97, a search for 66 lands on 97 and gives null. The pointer goes into
    // the vector and is lost when the table changes.
    return it != glyphs.end() && it->character == character ? &*it : nullptr;
}

int32_t CFontVL::GlyphAdvance(uint32_t character) const
{
    if (const FontGlyph* g = FindGlyph(character)) return g->shift;
    // A font without glyphs has nothing to fall back on: it measures 0.
    return glyphs.empty() ? 0 : glyphs.front().shift;
}

int32_t CFontVL::TextWidth(const uint16_t* text) const
{
    int32_t w = 0;
    if (text)
        for (; *text; ++text) w += GlyphAdvance(*text);
    return w;
}

bool CFontVL::Source(int32_t* texture, int32_t* itemX, int32_t* itemY) const
{
    *itemX = *itemY = 0;
    if (ownItem)
        *texture = item.texture;
    else if (pageItem != 0)
    {
        // The page item is looked up at each draw and not when the font loads, since the item
        // table may be read after the fonts.
        TPAGEntry e;
        if (!TPAG_Get(pageItem, &e)) return false;
        *texture = e.texture, *itemX = e.x, *itemY = e.y;
    }
    else
        *texture = ownTexture;
    // A font on its own texture keeps the origin 0, 0: its glyph coordinates already count from
    // the texture's corner.
    if (ownItem) *itemX = item.x, *itemY = item.y;
    return GR_Texture_Exists(*texture);
}

namespace
{
// Writes six vertices, so v needs room for them. The corners arrive already rotated, while the
// texture rectangle stays upright; the two triangles share the diagonal from corner 0 to corner 2.
void Quad(VertexTexColour* v, const float (&x)[4], const float (&y)[4], float u0, float v0, float u1,
          float v1, uint32_t argb, float z)
{
    // Corners top-left, top-right, bottom-right, bottom-left as two triangles.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 6; ++i)
    {
        int k = order[i];
        v[i] = VertexTexColour{x[k], y[k], z, argb, us[k], vs[k]};
    }
}

int32_t Length16(const uint16_t* text)
{
    int32_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}
} // namespace

void CFontVL::DrawText(double x, double y, const uint16_t* text, uint32_t colour, double alpha) const
{
    // The transformed call takes its scales as given and does not multiply in scaleX and scaleY,
    // so they have to be passed here.
    DrawTextTransformed(x, y, text, scaleX, scaleY, 0, colour, alpha);
}

void CFontVL::DrawTextTransformed(double x, double y, const uint16_t* text, double xs, double ys,
                                  double angle, uint32_t colour, double alpha) const
{
    int32_t n = Length16(text);
    int32_t texture, ix, iy;
    if (n > 0 && sprite >= 0)
        return DrawSpriteGlyphs(x, y, text, xs, ys, angle, {colour, 0, 0, 0}, false, alpha);
    // Length 0 covers both null and empty text.
    if (n == 0 || !Source(&texture, &ix, &iy)) return;
    const TextureEntry* page = GR_Texture_Get_Entry(texture);
    if (!page || !page->texture) return;
    uint32_t argb = GR_ColourAlpha_To_ARGB(colour, alpha);
    float z = GR_3D_GetDepth();
    // Degrees to radians. Screen y grows downwards, so the sine is subtracted from y and positive
    // angles turn the text anticlockwise.
    double r = angle * 0.017453292, c = std::cos(r), s = std::sin(r);
    // Batches hold a bounded number of vertices: long strings go in runs.
    const int32_t kRun = kBatchMaxVertices / 6 / 2;
    // If kRun were 1000, a string of 2500 characters would go out as runs of 1000, 1000 and 500.
    // The pen position carries over from run to run.
    for (int32_t at = 0; at < n; at += kRun)
    {
        int32_t m = std::min(kRun, n - at), used = 0;
        auto* v = static_cast<VertexTexColour*>(
            Batch_Alloc(D3D::PT_TRIANGLELIST, page->texture, sizeof(VertexTexColour), m * 6));
        // A failed allocation ends the drawing; runs already written stay in the batch.
        if (!v) return;
        for (int32_t i = 0; i < m; ++i)
        {
            const FontGlyph* g = FindGlyph(text[at + i]);
            // A character without a glyph writes no quad and leaves the pen where it is.
            if (!g) continue;
            double d = g->offset * xs;
            float qx[4], qy[4];
            // Width runs along (c, -s) and height along (s, c). At 90 degrees and scale 1, an 8 x
            // 10 glyph without offset at (100, 50) has its corners at (100, 50), (100, 42), (110,
            // 42) and (110, 50).
            qx[0] = float(x + d * c), qy[0] = float(y - d * s);
            qx[1] = float(qx[0] + g->width * xs * c), qy[1] = float(qy[0] - g->width * xs * s);
            qx[2] = float(qx[1] + g->height * ys * s), qy[2] = float(qy[1] + g->height * ys * c);
            qx[3] = float(qx[0] + g->height * ys * s), qy[3] = float(qy[0] + g->height * ys * c);
            // Item origin plus glyph position, in texels: item x 100, glyph x 20 and width 8 cover
            // columns 120 to 128, which texelWidth scales to texture coordinates.
            float u0 = (ix + g->x) * page->texelWidth, u1 = (ix + g->x + g->width) * page->texelWidth;
            float v0 = (iy + g->y) * page->texelHeight, v1 = (iy + g->y + g->height) * page->texelHeight;
            // Indexing by used and not by i keeps the quads packed, so the spare vertices all lie
            // at the end, where Batch_Release can take them back.
            Quad(v + used * 6, qx, qy, u0, v0, u1, v1, argb, z);
            ++used;
            x += g->shift * xs * c;
            y -= g->shift * xs * s;
        }
        // Characters without a glyph give their vertices back.
        if (used < m) Batch_Release((m - used) * 6);
    }
}

void CFontVL::DrawTextColor(double x, double y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, double alpha) const
{
    DrawTextTransformedColor(x, y, text, scaleX, scaleY, 0, c1, c2, c3, c4, alpha);
}

void CFontVL::DrawTextTransformedColor(double x, double y, const uint16_t* text, double xs, double ys,
                                       double angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                       double alpha) const
{
    int32_t texture, ix, iy;
    if (Length16(text) > 0 && sprite >= 0)
        return DrawSpriteGlyphs(x, y, text, xs, ys, angle, {c1, c2, c3, c4}, true, alpha);
    if (Length16(text) == 0 || !Source(&texture, &ix, &iy)) return;
    // Both the width and the running sum m are unscaled, so their ratio is the same at any scale.
    double width = TextWidth(text), m = 0;
    double r = angle * 0.017453292, c = std::cos(r), s = std::sin(r);
    auto blend = [](uint32_t a, uint32_t b, double t)
    { return static_cast<uint32_t>(Colour_Merge(int32_t(a), int32_t(b), float(t))); };
    for (; *text; ++text)
    {
        const FontGlyph* g = FindGlyph(*text);
        if (!g) continue;
        // Start and end of the glyph's advance as fractions of the string: width 40, m 10 and
        // shift 10 give 0.25 and 0.5. The top edge blends c1 to c2 and the bottom edge c4 to c3 at
        // these points. A zero width would divide by zero, hence the test.
        double t0 = width != 0 ? m / width : 0, t1 = width != 0 ? (m + g->shift) / width : 0;
        m += g->shift;
        double d = g->offset * xs;
        // A glyph without an image, such as a blank, is not drawn, but the pen still moves past it
        // below.
        if (g->width > 0 && g->height > 0)
            GR_Texture_Draw_General(texture, ix + g->x, iy + g->y, g->width, g->height, x + d * c, y - d * s,
                                    xs, ys, r, blend(c1, c2, t0), blend(c1, c2, t1), blend(c4, c3, t1),
                                    blend(c4, c3, t0), alpha);
        x += g->shift * xs * c;
        y -= g->shift * xs * s;
    }
}
