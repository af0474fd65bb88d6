/*
 * Keeps one background image and draws it from one of two sources. A non-zero pageEntry names an
 * image inside the game file; otherwise texture is a texture of the object's own, built from
 * bitmap or decoded from an encoded image. GetTexture and the draw methods test pageEntry first,
 * so it wins over texture whenever both are set. The Create methods share one order: Empty, then
 * flags and size, then a new bitmap, then CreateTexture. The object owns bitmap and texture, and
 * Empty releases both.
 */
#include "Files/Background/Background_Class.h"

#include "Files/Base/Base_Math.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

CBackground::~CBackground()
{
    Empty();
}

// Returns the object to having no image, and can be called again without harm because bitmap
// becomes null and texture -1. urlLoad is not reset, so code that must cancel a pending download
// clears it itself, as ReplaceFromFile does.
void CBackground::Empty()
{
    delete bitmap;
    bitmap = nullptr;
    width = height = 0;
    transparent = smooth = preload = 0;
    FreeTexture();
    pageEntry = 0;
}

// Reads and checks every field before Empty runs, so a false result leaves the current image in
// place.
bool CBackground::LoadFromChunk(const ByteReader& file, uint32_t entry)
{
    int32_t t = 0, s = 0, p = 0;
    uint32_t page = 0;
    int16_t w = 0, h = 0;
    if (!file.I32(entry + 4, t) || !file.I32(entry + 8, s) || !file.I32(entry + 12, p) ||
        !file.U32(entry + 16, page))
        return false;
    // page is itself a file offset, with 0 meaning no image. The size comes from two signed 16-bit
    // fields at 16 and 18 bytes into that page entry, not from the chunk entry.
    if (page == 0 || !file.Has(page, kTPAGEntrySize) || !file.I16(page + 16, w) || !file.I16(page + 18, h))
        return false;
    Empty();
    width = w;
    height = h;
    transparent = t != 0;
    smooth = s != 0;
    preload = p != 0;
    pageEntry = page;
    return true;
}

bool CBackground::LoadFromFile(const char* path)
{
    if (!path || !File_Exists(path)) return false;
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    if (!bytes) return false;
    bool ok = LoadFromMemory(bytes, size);
    VL_FREE(bytes);
    return ok;
}

// The new texture is made and checked before the old one is freed, which is what lets a failed
// decode keep the old image.
bool CBackground::LoadFromMemory(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0) return false;
    int32_t id = GR_Texture_Create_From_Image(bytes, length);
    // An image that does not decode leaves the background as it was.
    if (!GR_Texture_Exists(id))
    {
        GR_Texture_Free(id);
        return false;
    }
    FreeTexture();
    texture = id;
    // Must be cleared, since drawing prefers pageEntry: left set, the old page image would still
    // be drawn instead of the new texture.
    pageEntry = 0;
    // The size follows the image, as drawing it stretched needs.
    width = GR_Texture_GetWidth(id);
    height = GR_Texture_GetHeight(id);
    return true;
}

// Has to run after each change to the pixels in bitmap, because the texture does not follow them
// by itself. The old texture is released first so that its id is not lost.
void CBackground::CreateTexture()
{
    FreeTexture();
    texture = GR_Texture_Create_From_Bitmap32(bitmap);
    if (preload && texture >= 0) GR_Texture_Preload(texture);
}

void CBackground::CreateFromBitmap(const TBitmap* b, bool transparent_, bool smooth_, bool preload_,
                                   bool keepAlpha)
{
    // Empty comes first because it zeroes the flags and size; called after the assignments below
    // it would wipe them.
    Empty();
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    width = b ? b->width : 0;
    height = b ? b->height : 0;
    bitmap = new CBitmap32(b, transparent_, smooth_, keepAlpha ? 1 : 0);
    CreateTexture();
}

// transparent and smooth stay 0 from Empty; only preload can be chosen, and it must be set before
// CreateTexture reads it.
void CBackground::CreateColor(int32_t w, int32_t h, uint32_t colour, bool preload_)
{
    Empty();
    preload = preload_;
    width = w;
    height = h;
    bitmap = new CBitmap32(w, h, colour);
    CreateTexture();
}

void CBackground::CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload_)
{
    Empty();
    preload = preload_;
    width = w;
    height = h;
    bitmap = new CBitmap32(w, h, colour1, colour2, kind);
    CreateTexture();
}

void CBackground::Assign(const CBackground* other)
{
    // Assigning to itself has to stop here, as Empty would destroy the very image about to be
    // copied.
    if (!other || other == this) return;
    Empty();
    width = other->width;
    height = other->height;
    transparent = other->transparent;
    smooth = other->smooth;
    preload = other->preload;
    pageEntry = other->pageEntry;
    // The pixels are copied into a new object because each background deletes its own bitmap.
    // pageEntry is only a file offset, so both can hold the same one.
    if (other->bitmap) bitmap = new CBitmap32(*other->bitmap);
    CreateTexture();
}

void CBackground::SetAlphaFromBackground(const CBackground* other)
{
    // Alpha is taken from pixels held in memory, so both sides need a bitmap; a background loaded
    // from the chunk has none.
    if (!bitmap || !other || !other->bitmap)
    {
        g_pConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    bitmap->SetAlphaFromBitmap(other->bitmap);
    CreateTexture();
}

int32_t CBackground::GetTexture() const
{
    return pageEntry ? TPAG_Handle(pageEntry) : texture;
}

TBitmap* CBackground::GetBitmap() const
{
    return bitmap ? bitmap->ToTBitmap24() : nullptr;
}

// Ids from 0 up are real textures. Resetting to -1 keeps a second call, such as the destructor's,
// from freeing the same id twice.
void CBackground::FreeTexture()
{
    if (texture >= 0) GR_Texture_Free(texture);
    texture = -1;
}

void CBackground::Draw(float x, float y) const
{
    if (pageEntry)
        GR_TPAG_Draw(pageEntry, x, y);
    else
        GR_Texture_Draw(texture, x, y);
}

void CBackground::DrawExt(float x, float y, float xs, float ys, float angle, uint32_t colour,
                          float alpha) const
{
    // Callers give degrees, while the graphics calls take the converted angle.
    float a = Math_DegreesToRadians(angle);
    if (pageEntry)
        GR_TPAG_Draw_Ext(pageEntry, 0, 0, x, y, xs, ys, a, colour, alpha);
    else
        GR_Texture_Draw_Ext(texture, 0, 0, x, y, xs, ys, a, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) const
{
    // Also guards the divisions below: an empty background has size 0.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    // w and h are the wanted size on screen, turned into scales: a 50 pixel wide image drawn 200
    // wide gets xs = 4.
    double xs = static_cast<double>(w) / width, ys = static_cast<double>(h) / height;
    if (pageEntry)
        GR_TPAG_Draw_Ext(pageEntry, 0, 0, x, y, xs, ys, 0, colour, alpha);
    else
        GR_Texture_Draw_Ext(texture, 0, 0, x, y, xs, ys, 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xs, float ys,
                           uint32_t colour, float alpha) const
{
    if (pageEntry)
        GR_TPAG_Draw_Part(pageEntry, left, top, w, h, x, y, xs, ys, colour, alpha);
    else
        GR_Texture_Draw_Part(texture, left, top, w, h, x, y, xs, ys, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xs, float ys,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                              float alpha) const
{
    float a = Math_DegreesToRadians(angle);
    if (pageEntry)
        GR_TPAG_Draw_General(pageEntry, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
    else
        GR_Texture_Draw_General(texture, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

// Only the choice of image source is made here; the repeating itself, with both flags and the
// area, is left to the graphics call.
void CBackground::DrawTiled(float x, float y, float xs, float ys, bool htiled, bool vtiled, float left,
                            float top, float w, float h, uint32_t colour, float alpha) const
{
    if (pageEntry)
        GR_TPAG_Draw_Tiled(pageEntry, 0, 0, x, y, xs, ys, htiled, vtiled, left, top, w, h, colour, alpha);
    else
        GR_Texture_Draw_Tiled(texture, 0, 0, x, y, xs, ys, htiled, vtiled, left, top, w, h, colour, alpha);
}
