// The texture table, texture-page entries, built-in images and image decoding.
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"

#include "Files/Platform/cARRAY.h"
#include "Files/GameFile/GameFile.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
struct TextureEntry
{
    bool valid = false;         // decoded and usable
    int32_t width = 0;          // pixels
    int32_t height = 0;         // pixels
    float invWidth = 0;         // 1 / width
    float invHeight = 0;        // 1 / height
    CBitmap32* image = nullptr; // the pixels the device uploads (owned)
    Texture* native = nullptr;  // the device's copy; null without a device
};

cARRAY_CLASS<TextureEntry> s_Textures;

int32_t AddTexture(CBitmap32* image)
{
    auto* e = new TextureEntry();
    if (image && image->valid)
    {
        e->valid = true;
        e->width = image->width;
        e->height = image->height;
        e->invWidth = 1.0f / static_cast<float>(image->width);
        e->invHeight = 1.0f / static_cast<float>(image->height);
        e->image = image;
        e->native = Texture_CreateFromPixels(image->pixels, image->width, image->height, nullptr);
    }
    else
        delete image;
    // Reuse a freed slot before growing the table.
    for (int32_t i = 0; i < s_Textures.length; ++i)
        if (!s_Textures.items[i])
        {
            s_Textures.items[i] = e;
            return i;
        }
    int32_t id = s_Textures.length;
    s_Textures.SetLength(id + 1);
    s_Textures.items[id] = e;
    return id;
}

CBitmap32* DecodeToBitmap(const void* bytes, int32_t length)
{
    HostImage* img = HostImage_Load(bytes, length);
    if (!img) return nullptr;
    TBitmap decoded(img);
    return new CBitmap32(&decoded, false, false, 1);
}

// ---- texture-page entries ----
struct TPAGState
{
    bool loaded = false;                      // a table was read
    ByteReader file;                          // the game file the table came from
    cARRAY_STRUCTURE<TPAGEntry> entries;      // the table's entries, in table order
    cARRAY_STRUCTURE<uint32_t> sortedOffsets; // entry offsets in ascending order
    cARRAY_STRUCTURE<int32_t> sortedIndex;    // entry index of each sorted offset
    cARRAY_STRUCTURE<int32_t> pageTextures;   // texture id per page number
};
TPAGState s_TPAG;

bool ReadEntry(const ByteReader& file, uint32_t off, TPAGEntry* e)
{
    if (off == 0 || !file.Has(off, kTPAGEntrySize)) return false;
    e->offset = off;
    file.I16(off + 0, e->x);
    file.I16(off + 2, e->y);
    file.I16(off + 4, e->width);
    file.I16(off + 6, e->height);
    file.I16(off + 8, e->xOffset);
    file.I16(off + 10, e->yOffset);
    file.I16(off + 12, e->cropWidth);
    file.I16(off + 14, e->cropHeight);
    file.I16(off + 16, e->fullWidth);
    file.I16(off + 18, e->fullHeight);
    file.U16(off + 20, e->texture);
    return true;
}

// ---- built-in images ----
const uint8_t* s_BuiltinTable = nullptr;
uint32_t s_BuiltinSize = 0;
} // namespace

const uint8_t* BuiltinImages_Table(uint32_t* size)
{
    *size = kBuiltinImageTableSize;
    return kBuiltinImageTable;
}

void BuiltinImages_Set(const uint8_t* table, uint32_t size)
{
    s_BuiltinTable = table;
    s_BuiltinSize = table ? size : 0;
}

const uint8_t* BuiltinImages_Get(int32_t image, uint32_t* size)
{
    if (size) *size = 0;
    ByteReader r(s_BuiltinTable, s_BuiltinSize);
    uint32_t count = 0, len = 0, off = 0;
    if (image < 0 || !r.U32(0, count) || static_cast<uint32_t>(image) >= count) return nullptr;
    uint32_t rec = 4 + static_cast<uint32_t>(image) * 8;
    if (!r.U32(rec, len) || !r.U32(rec + 4, off) || len == 0 || !r.Has(off, len)) return nullptr;
    if (size) *size = len;
    return r.At(off, len);
}

uint32_t BuiltinImages_Size(int32_t image)
{
    uint32_t size = 0;
    BuiltinImages_Get(image, &size);
    return size;
}

TNativeTexture* BuiltinImages_CreateTexture(int32_t image)
{
    uint32_t size = 0;
    const uint8_t* bytes = BuiltinImages_Get(image, &size);
    if (!bytes) return nullptr;
    // A "RAW " block is converted in place, so the device gets a copy.
    void* copy = VL_ALLOC(size, false);
    std::memcpy(copy, bytes, size);
    ImageInfo info;
    Texture* t = Texture_CreateFromImage(copy, static_cast<int32_t>(size), &info, 6);
    VL_FREE(copy);
    return t;
}

// ---- texture table ----
int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap)
{
    if (!bitmap) return -1;
    return AddTexture(new CBitmap32(*bitmap));
}

int32_t GR_Texture_Create_From_Image(const void* bytes, int32_t length)
{
    return AddTexture(DecodeToBitmap(bytes, length));
}

int32_t GR_Texture_Create_From_Memory(const void* bytes, int32_t length, int32_t)
{
    return AddTexture(DecodeToBitmap(bytes, length));
}

void GR_Texture_Free(int32_t id)
{
    if (id < 0 || id >= s_Textures.length || !s_Textures.items[id]) return;
    delete s_Textures.items[id]->image;
    Texture_Free(s_Textures.items[id]->native);
    delete s_Textures.items[id];
    s_Textures.items[id] = nullptr;
}

bool GR_Texture_Exists(int32_t id)
{
    TextureEntry* e = s_Textures.Get(id);
    return e && e->valid;
}

int32_t GR_Texture_GetWidth(int32_t id)
{
    TextureEntry* e = s_Textures.Get(id);
    return e && e->valid ? e->width : 0;
}

int32_t GR_Texture_GetHeight(int32_t id)
{
    TextureEntry* e = s_Textures.Get(id);
    return e && e->valid ? e->height : 0;
}

int32_t GR_Texture_Count()
{
    return s_Textures.length;
}
TNativeTexture* GR_Texture_Get_Native(int32_t id)
{
    TextureEntry* e = s_Textures.Get(id);
    return e ? e->native : nullptr;
}
void GR_Texture_Preload(int32_t) {}

void GR_Texture_Finalise()
{
    for (int32_t i = 0; i < s_Textures.length; ++i) GR_Texture_Free(i);
    s_Textures.Clear();
}

bool GR_Surface_Exists(int32_t)
{
    return false;
}
int32_t GR_Surface_Get_Texture(int32_t)
{
    return -1;
}

void GR_Texture_Draw(int32_t, double, double) {}
void GR_Texture_Draw_Ext(int32_t, double, double, double, double, double, double, double, uint32_t, double) {}
void GR_Texture_Draw_General(int32_t, double, double, double, double, double, double, double, double, double,
                             uint32_t, uint32_t, uint32_t, uint32_t, double)
{
}
void GR_Texture_Draw_Part(int32_t, double, double, double, double, double, double, double, double, uint32_t,
                          double)
{
}
void GR_Texture_Draw_Tiled(int32_t, double, double, double, double, double, double, bool, bool, double,
                           double, double, double, uint32_t, double)
{
}

// ---- texture-page entries ----
bool TPAG_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    TPAG_Clear();
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    uint32_t count = t.count;
    s_TPAG.entries.SetLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t off = ChunkTable_Entry(file, t, i);
        TPAGEntry e;
        if (off != 0 && !ReadEntry(file, off, &e))
        {
            TPAG_Clear();
            return false;
        }
        s_TPAG.entries[static_cast<int32_t>(i)] = e; // offset 0: an empty slot
    }
    // Sorted offsets find an entry named by its offset.
    s_TPAG.sortedOffsets.SetLength(static_cast<int32_t>(count));
    s_TPAG.sortedIndex.SetLength(static_cast<int32_t>(count));
    int32_t n = static_cast<int32_t>(count);
    for (int32_t i = 0; i < n; ++i) s_TPAG.sortedIndex[i] = i;
    if (n > 0)
        std::sort(s_TPAG.sortedIndex.items, s_TPAG.sortedIndex.items + n,
                  [](int32_t a, int32_t b) { return s_TPAG.entries[a].offset < s_TPAG.entries[b].offset; });
    for (int32_t i = 0; i < n; ++i) s_TPAG.sortedOffsets[i] = s_TPAG.entries[s_TPAG.sortedIndex[i]].offset;
    s_TPAG.file = file;
    s_TPAG.loaded = true;
    return true;
}

void TPAG_Clear()
{
    s_TPAG.entries.Clear();
    s_TPAG.sortedOffsets.Clear();
    s_TPAG.sortedIndex.Clear();
    s_TPAG.file = ByteReader();
    s_TPAG.loaded = false;
}

int32_t TPAG_Count()
{
    return s_TPAG.entries.length;
}

void TPAG_SetPageTextures(const int32_t* ids, int32_t count)
{
    s_TPAG.pageTextures.SetLength(count);
    for (int32_t i = 0; i < count; ++i) s_TPAG.pageTextures[i] = ids[i];
    // The table's entries now name the textures made for their pages.
    for (int32_t i = 0; i < s_TPAG.entries.length; ++i)
    {
        TPAGEntry& e = s_TPAG.entries[i];
        if (e.offset && e.texture < count) e.texture = static_cast<uint16_t>(ids[e.texture] & 0xFFFF);
    }
}

int32_t TPAG_PageTexture(int32_t page)
{
    return (page >= 0 && page < s_TPAG.pageTextures.length) ? s_TPAG.pageTextures[page] : -1;
}

bool TPAG_Get(uint32_t entryOffset, TPAGEntry* out)
{
    if (entryOffset == 0 || !s_TPAG.loaded) return false;
    uint32_t* b = s_TPAG.sortedOffsets.items;
    uint32_t* e = b + s_TPAG.sortedOffsets.length;
    uint32_t* it = b ? std::lower_bound(b, e, entryOffset) : e;
    if (it != e && *it == entryOffset)
    {
        *out = s_TPAG.entries[s_TPAG.sortedIndex[static_cast<int32_t>(it - b)]];
        return true;
    }
    // Not in the table: read the record where it stands, its page number as it is.
    return ReadEntry(s_TPAG.file, entryOffset, out);
}

void GR_TPAG_Draw(uint32_t, double, double) {}
void GR_TPAG_Draw_Ext(uint32_t, double, double, double, double, double, double, double, uint32_t, double) {}
void GR_TPAG_Draw_General(uint32_t, double, double, double, double, double, double, double, double, double,
                          uint32_t, uint32_t, uint32_t, uint32_t, double)
{
}
void GR_TPAG_Draw_Part(uint32_t, double, double, double, double, double, double, double, double, uint32_t,
                       double)
{
}
void GR_TPAG_Draw_Tiled(uint32_t, double, double, double, double, double, double, bool, bool, double, double,
                        double, double, uint32_t, double)
{
}
void GR_TPAG_Draw_Quad(uint32_t, double, double, double, double, double, double, double, double, double) {}
