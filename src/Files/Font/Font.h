// Fonts and text: the font list (the FONT chunk and fonts made at run time),
// CFontVL with its glyph table and glyph drawing, the built-in font used when
// no valid font is selected, and the text layout that splits, measures, aligns
// and draws strings through the quad drawers and the batcher.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Graphics/Graphics.h"

#include <cstdint>
#include <string>
#include <vector>

// One glyph: a rectangle of the font's texture area, its pen advance and x offset.
struct FontGlyph
{
    uint16_t character = 0; // code point
    uint16_t x = 0;         // left of the image, from the page item's x (or on the own texture)
    uint16_t y = 0;         // top of the image
    uint16_t width = 0;     // image width, pixels
    uint16_t height = 0;    // image height, pixels
    int16_t shift = 0;      // pen advance after the glyph, pixels
    int16_t offset = 0;     // x offset of the image from the pen, pixels
};
constexpr uint32_t kFontGlyphSize = 14; // bytes of a glyph record in the game file

class CFontVL
{
public:
    CFontVL() { Clear(); }
    // The built-in font: 4 bytes (x, y, width, height) per character first..last on `texture`.
    CFontVL(const uint8_t* packed, int32_t first, int32_t last, int32_t texture);
    // A font of a system face; its glyphs are never rasterised, so it has none.
    CFontVL(const char* faceName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    // A sprite font: frame i of the sprite draws the i-th character of the UTF-8 map
    // (at most one per frame, a space added when the map has none). A sprite that
    // does not exist gives a cleared font without glyphs.
    CFontVL(int32_t spriteIndex, const char* map, bool proportional, int32_t separation);
    virtual ~CFontVL();
    CFontVL(const CFontVL&) = delete;
    CFontVL& operator=(const CFontVL&) = delete;

    std::string faceName;          // face name; empty when none
    bool hasFaceName = false;      // a face name was given; false
    int32_t size = 12;             // point size; 12
    bool bold = false;             // false
    bool italic = false;           // false
    int32_t charset = 0;           // character set of the system font; 0
    int32_t antialias = 0;         // antialiasing level of the system font; 0
    int32_t first = 32;            // first character code; 32
    int32_t last = 128;            // last character code; 128
    int32_t sprite = -1;           // sprite of a sprite font; -1
    int32_t areaWidth = 0;         // width of the glyph area, pixels; 0
    int32_t areaHeight = 0;        // height of the glyph area, pixels; 0
    int32_t maxHeight = 0;         // tallest glyph, pixels; 0
    std::vector<uint8_t> coverage; // 8-bit coverage of the glyph area; empty
    int32_t ownTexture = -1;       // texture id made from the coverage; -1
    uint32_t pageItem = 0;         // file offset of the texture-page item holding the glyphs; 0
    bool ownItem = false;          // `item` is the font's own (the built-in font); false
    TPAGEntry item;                // the font's own page item when ownItem
    std::vector<FontGlyph> glyphs; // ascending by character
    float scaleX = 1.0f;           // 1
    float scaleY = 1.0f;           // 1

    void Clear();
    // Reads one FONT entry; false when any of its offsets, counts or glyphs is bad.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry);
    void MakeTexture();
    void FreeTexture();
    int32_t GetMaxHeight() const { return maxHeight; }

    const FontGlyph* FindGlyph(uint32_t character) const; // null when absent
    int32_t GlyphAdvance(uint32_t character) const;       // first glyph's shift when absent; 0 without glyphs
    int32_t TextWidth(const uint16_t* text) const;        // unscaled; 0 for null

    void DrawText(double x, double y, const uint16_t* text, uint32_t colour, double alpha) const;
    void DrawTextTransformed(double x, double y, const uint16_t* text, double xs, double ys, double angle,
                             uint32_t colour, double alpha) const;
    // Colours: top-left, top-right, bottom-right, bottom-left, spread over the string's width.
    void DrawTextColor(double x, double y, const uint16_t* text, uint32_t c1, uint32_t c2, uint32_t c3,
                       uint32_t c4, double alpha) const;
    void DrawTextTransformedColor(double x, double y, const uint16_t* text, double xs, double ys,
                                  double angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                  double alpha) const;

private:
    // Sprite fonts draw each glyph as its frame through the sprite hooks.
    void DrawSpriteGlyphs(double x, double y, const uint16_t* text, double xs, double ys, double angle,
                          const uint32_t (&colours)[4], bool general, double alpha) const;
    // The texture id the glyphs are on and the item's x, y on it; false when there is none.
    bool Source(int32_t* texture, int32_t* itemX, int32_t* itemY) const;
};

// ---- Font list ----
// Fonts of the FONT chunk fill indices 0..n-1; fonts made at run time are appended.
// Font_DeleteAll, Font_Load, Font_InitTextures, Font_Find, Font_Count and
// Font_Finalise are declared in Graphics.h for the entry's passes.
bool Font_Exists(int32_t index);
const char* Font_Name(int32_t index); // "<undefined>" for an invalid or empty index
CFontVL* Font_Data(int32_t index);    // null when out of range or empty
int32_t Font_Add(const char* faceName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
bool Font_Replace(int32_t index, const char* faceName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
bool Font_Delete(int32_t index);
// Sprite fonts: frame i is character table entry first + i (Font_AddSprite), the
// i-th character of the map (the Ext forms), or code point first + i (Font_ReplaceSprite).
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional,
                           int32_t separation);

// What sprite fonts need of the sprites, which live above this layer; the game
// world installs them at start-up. Without them a sprite font is empty and draws nothing.
struct FontSpriteHooks
{
    // Frame count, frame width and height; false when the sprite does not exist.
    bool (*info)(int32_t sprite, int32_t* frames, int32_t* width, int32_t* height) = nullptr;
    // The left and right of the frame's drawn rectangle.
    void (*frameSpan)(int32_t sprite, int32_t frame, int32_t* left, int32_t* right) = nullptr;
    void (*drawExt)(int32_t sprite, int32_t frame, double x, double y, double xs, double ys, double angle,
                    uint32_t colour, double alpha) = nullptr;
    // The whole frame with corner colours top-left, top-right, bottom-right, bottom-left.
    void (*drawGeneral)(int32_t sprite, int32_t frame, double x, double y, double xs, double ys, double angle,
                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha) = nullptr;
};
void Font_SetSpriteHooks(const FontSpriteHooks& hooks);
const uint16_t* Font_CharacterTable(); // the FONT chunk's 256 character codes; null without one

// ---- Text layout and drawing ----
// "#" breaks a line and "\#" is a literal "#"; a negative width does not wrap;
// a negative separation is the font's tallest glyph.
void GR_Text_Set_Font(int32_t index);
int32_t GR_Text_Get_Font();
void GR_Text_Set_Halign(int32_t value); // 0 left, 1 centre, 2 right
void GR_Text_Set_Valign(int32_t value); // 0 top, 1 middle, 2 bottom
int32_t GR_Text_Get_Halign();
int32_t GR_Text_Get_Valign();
CFontVL* GR_Text_DefaultFont(); // the built-in font, made on first use
CFontVL* GR_Text_Font();        // the font in use: the current one, else the built-in one
// The lines of `text` laid out for the font in use at `width`.
std::vector<std::u16string> GR_Text_Split_Lines(const char* text, int32_t width);
int32_t GR_Text_Width(const char* text, int32_t width);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);
void GR_Text_Draw(double x, double y, const char* text, int32_t separation, int32_t width);
void GR_Text_Draw_Transformed(double x, double y, const char* text, int32_t separation, int32_t width,
                              double xs, double ys, double angle);
void GR_Text_Draw_Color(double x, double y, const char* text, int32_t separation, int32_t width, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, double alpha);
void GR_Text_Draw_Transformed_Color(double x, double y, const char* text, int32_t separation, int32_t width,
                                    double xs, double ys, double angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                    uint32_t c4, double alpha);
