// The texture table (ids over native textures, freed ids reused), the
// texture-page items of the game file with their handles, and the built-in images.
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics_BuiltinImages.h"
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Console.h"
#include "Files/Platform/cARRAY.h"
#include "Files/GameFile/GameFile.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
// ---- texture table ----
cARRAY_CLASS<TextureEntry> s_Table;

// Size of one image pixel in texture coordinates: a span of 256 gives 0.00390625. A span of 0 or
// less gives 0 instead of a division by zero.
float Texel(int32_t span)
{
    return span > 0 ? 1.0f / static_cast<float>(span) : 0.0f;
}

bool SizeFits(int32_t w, int32_t h)
{
    return w >= 1 && h >= 1 && w <= D3D::kMaxSize && h <= D3D::kMaxSize;
}

// The first free record, else a new one at the end; -1 once every id below the
// handles is taken.
int32_t TakeSlot()
{
    for (int32_t i = 0; i < s_Table.length; ++i)
        if (!s_Table.items[i] || !s_Table.items[i]->valid)
        {
            // A record is reused in place, so a TextureEntry pointer kept from before a free may
            // later describe a different texture.
            if (!s_Table.items[i]) s_Table.items[i] = new TextureEntry();
            *s_Table.items[i] = TextureEntry();
            return i;
        }
    // Texture ids stay below the handle base so that they never share a number with a texture-page
    // handle.
    if (s_Table.length >= kTPAGHandleBase) return -1;
    int32_t id = s_Table.length;
    s_Table.SetLength(id + 1);
    // The length is read back because the slot must exist before it is written.
    if (s_Table.length != id + 1) return -1;
    s_Table.items[id] = new TextureEntry();
    return id;
}

// Fills a slot with a texture made for it; `spanW` × `spanH` is the size its
// texture coordinates 0 to 1 stretch over, in image pixels.
int32_t AddEntry(Texture* native, int32_t w, int32_t h, int32_t spanW, int32_t spanH)
{
    int32_t id = TakeSlot();
    if (id < 0)
    {
        g_pConsole->Output("The texture table is full: no texture made\n");
        // The entry takes over the native texture even when no slot is found, so callers have
        // nothing to release after passing it in.
        Texture_Free(native);
        return -1;
    }
    TextureEntry* e = s_Table.items[id];
    e->texture = native;
    // Sizes are kept in 16 bits, so they have to be within that range before they get here.
    e->width = static_cast<int16_t>(w);
    e->height = static_cast<int16_t>(h);
    // The span can exceed the image. An image 100 wide in a texture 128 wide has a texel width of
    // 1/128, and GR_Texture_Get_Width then gives 100/128, or 0.78125.
    e->texelWidth = Texel(spanW);
    e->texelHeight = Texel(spanH);
    e->valid = 1;
    return id;
}

// The result of Decode on its way to AddEntry, which takes over the native texture. Width and
// height are the image's own size; the spans are what texture coordinates 0 to 1 cover, and may be
// larger.
struct Decoded
{
    Texture* native = nullptr; // null without a device
    int32_t width = 0, height = 0;
    int32_t spanW = 0, spanH = 0;
};

// An image file or "RAW " block made into a native texture; false when it does
// not decode. A block is read only as far as its own pixels reach, so the bytes
// after it (the rest of a chunk) do not matter, and it is converted in a copy:
// the caller's bytes may be the read-only game file.
bool Decode(const void* bytes, int32_t count, Decoded* out)
{
    *out = Decoded();
    if (!bytes || count <= 0) return false;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    bool device = g_Gfx.device != nullptr;
    // There are three routes: a "RAW " block, an image file without a device, of which just the
    // size is kept, and an image file that the device turns into a texture.
    if (count >= 4 && std::memcmp(b, "RAW ", 4) == 0)
    {
        int32_t w = 0, h = 0, mode = 0;
        if (!Texture_ReadRawHeader(b, count, &w, &h, &mode)) return false;
        // The header takes 16 bytes and a pixel 4 bytes in mode 0, otherwise 2, so 64 by 32 in
        // mode 0 needs 8208 bytes. The sum is done in 64 bits because a product of two large sizes
        // could wrap in 32.
        int64_t need = 16 + int64_t(w) * h * (mode == 0 ? 4 : 2);
        // A block cut short is refused here, before the copy below would read past its end.
        if (need > count) return false;
        out->width = w;
        out->height = h;
        // These spans stand when there is no device. With one, the size of the native texture
        // replaces them at the end.
        out->spanW = Texture_NextPow2(w);
        out->spanH = Texture_NextPow2(h);
        if (!device) return true;
        void* copy = VL_ALLOC(static_cast<size_t>(need), false);
        std::memcpy(copy, b, static_cast<size_t>(need));
        ImageInfo info;
        out->native = Texture_CreateFromImage(copy, static_cast<int32_t>(need), &info, 6);
        VL_FREE(copy);
    }
    else if (!device)
    {
        // The image is decoded just to learn its size and is dropped at once, so ids and size
        // queries work without a device. The span equals the image size on this route.
        HostImage* img = HostImage_Load(bytes, count);
        if (!img) return false;
        out->width = out->spanW = HostImage_Width(img);
        out->height = out->spanH = HostImage_Height(img);
        HostImage_Free(img);
        return SizeFits(out->width, out->height);
    }
    else
    {
        ImageInfo info;
        // Only "RAW " blocks are written to; image files are only read.
        out->native = Texture_CreateFromImage(const_cast<void*>(bytes), count, &info, 6);
        out->width = info.width;
        out->height = info.height;
    }
    // A texture made without a device texture is an image that did not decode.
    if (!out->native || !out->native->texture || !SizeFits(out->width, out->height))
    {
        Texture_Free(out->native);
        out->native = nullptr;
        return false;
    }
    // The texture may be larger than the image it holds, so the spans come from the texture
    // itself.
    out->spanW = out->native->Width();
    out->spanH = out->native->Height();
    return true;
}

// ---- texture-page items ----
struct TPAGState
{
    ByteReader file;                          // the game file the table came from
    cARRAY_STRUCTURE<TPAGEntry> items;        // the table's items in table order; offset 0: none
    cARRAY_STRUCTURE<int32_t> pages;          // each item's page number as the file gives it
    cARRAY_STRUCTURE<uint32_t> sortedOffsets; // item offsets in ascending order
    cARRAY_STRUCTURE<int32_t> sortedIndex;    // item index of each sorted offset
    cARRAY_STRUCTURE<int32_t> pageTextures;   // texture id per page number
};
// Items and pages share one index, the table order; the two sorted arrays share another and leave
// out empty slots. The page textures survive the start of TPAG_Load, so they may be set before or
// after the items are loaded.
TPAGState s_TPAG;

// The whole record is checked against the file once, which is why the results of the single reads
// are not tested. Offset 0 is refused because it marks an empty slot.
bool ReadItem(const ByteReader& file, uint32_t off, TPAGEntry* e, int32_t* page)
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
    // The page number is read unsigned, so a stored page is 0 to 65535 and -1 is left to mean
    // none.
    uint16_t p = 0;
    file.U16(off + 20, p);
    *page = p;
    // The texture stays unknown until MapPages turns the page number into an id.
    e->texture = -1;
    return true;
}

// Every item's texture from its page number: the id made for that page, or -1.
void MapPages()
{
    for (int32_t i = 0; i < s_TPAG.items.length; ++i)
        if (s_TPAG.items[i].offset) s_TPAG.items[i].texture = TPAG_PageTexture(s_TPAG.pages[i]);
}

// Binary search for an exact match. With offsets 100, 140 and 180, a search for 140 stops at
// position 1 and returns the table index stored there; 150 stops at 180, which differs, so the
// result is -1.
int32_t FindItem(uint32_t offset)
{
    if (offset == 0 || s_TPAG.sortedOffsets.length == 0) return -1;
    uint32_t* b = s_TPAG.sortedOffsets.items;
    uint32_t* e = b + s_TPAG.sortedOffsets.length;
    uint32_t* it = std::lower_bound(b, e, offset);
    return (it != e && *it == offset) ? s_TPAG.sortedIndex[static_cast<int32_t>(it - b)] : -1;
}

int32_t IndexOfHandle(int32_t handle)
{
    // The subtraction is done in 64 bits so that a very negative handle cannot overflow.
    int64_t i = int64_t(handle) - kTPAGHandleBase;
    if (i < 0 || i >= s_TPAG.items.length || s_TPAG.items[static_cast<int32_t>(i)].offset == 0) return -1;
    return static_cast<int32_t>(i);
}

// ---- built-in images ----
const uint8_t* s_BuiltinTable = nullptr;
uint32_t s_BuiltinSize = 0;
} // namespace

// ---- built-in images ----
const uint8_t* BuiltinImages_Table(uint32_t* size)
{
    *size = kBuiltinImageTableSize;
    return kBuiltinImageTable;
}

// The table is kept by pointer and not copied, so it must stay in memory as long as images are
// read from it.
void BuiltinImages_Set(const uint8_t* table, uint32_t size)
{
    s_BuiltinTable = table;
    s_BuiltinSize = table ? size : 0;
}

// The table starts with a 32-bit count, followed by 8-byte records of length and offset, the
// offset counted from the start of the table. The returned pointer leads into that table, so the
// caller must neither change nor free the bytes.
const uint8_t* BuiltinImages_Get(int32_t image, uint32_t* size)
{
    if (size) *size = 0;
    ByteReader r(s_BuiltinTable, s_BuiltinSize);
    uint32_t count = 0, len = 0, off = 0;
    // The sign is tested before the cast, which would turn a negative number into a huge index.
    if (image < 0 || !r.U32(0, count) || static_cast<uint32_t>(image) >= count) return nullptr;
    // Image 2 has its record at 4 + 2 * 8 = 20, with the length at 20 and the offset at 24.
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

// The texture is not entered in the texture table: it has no id, and GR_Texture_Finalise does not
// reach it, so it belongs to the caller.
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
int32_t GR_Texture_Create_Target(int32_t width, int32_t height, bool renderTarget)
{
    if (!g_Gfx.device)
    {
        // Without a device an entry with a size and no native texture is still made. A render
        // target spans exactly its own size, while other textures get the rounded-up span.
        if (!SizeFits(width, height)) return -1;
        return AddEntry(nullptr, width, height, renderTarget ? width : Texture_NextPow2(width),
                        renderTarget ? height : Texture_NextPow2(height));
    }
    Texture* t = Texture_Create(width, height, 1, renderTarget ? 1 : 0, 6);
    if (!t) return -1;
    return AddEntry(t, width, height, t->Width(), t->Height());
}

int32_t GR_Texture_Create_From_Image(const void* bytes, int32_t count)
{
    Decoded d;
    if (!Decode(bytes, count, &d)) return -1;
    return AddEntry(d.native, d.width, d.height, d.spanW, d.spanH);
}

int32_t GR_Texture_Create_From_Memory(const void* bytes, int32_t count)
{
    return GR_Texture_Create_From_Image(bytes, count);
}

int32_t GR_Texture_Create_From_Native(Texture* native, int32_t width, int32_t height)
{
    if (!native || !SizeFits(width, height)) return -1;
    // The given size also serves as the span, so coordinates 0 to 1 cover the whole image.
    return AddEntry(native, width, height, width, height);
}

int32_t GR_Texture_Create_From_Pixels(int32_t width, int32_t height, const void* bytes, int32_t count)
{
    if (!bytes || !SizeFits(width, height)) return -1;
    // The byte count alone decides how the bytes are read. For 16 by 16, exactly 1024 bytes are
    // taken as plain 32-bit pixels; another count is decoded as an image.
    if (int64_t(count) == int64_t(width) * height * 4)
    {
        if (!g_Gfx.device)
            return AddEntry(nullptr, width, height, Texture_NextPow2(width), Texture_NextPow2(height));
        ImageInfo info;
        Texture* t = Texture_CreateFromPixels(static_cast<const uint32_t*>(bytes), width, height, &info);
        if (!t) return -1;
        return AddEntry(t, width, height, t->Width(), t->Height());
    }
    Decoded d;
    if (!Decode(bytes, count, &d)) return -1;
    // The entry keeps the size the caller gave, while the spans come from the decoded image.
    return AddEntry(d.native, width, height, d.spanW, d.spanH);
}

int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap)
{
    if (!bitmap || !bitmap->valid || !bitmap->pixels) return -1;
    // Passing exactly four bytes per pixel selects the plain pixel route in
    // GR_Texture_Create_From_Pixels.
    return GR_Texture_Create_From_Pixels(bitmap->width, bitmap->height, bitmap->pixels,
                                         static_cast<int32_t>(int64_t(bitmap->width) * bitmap->height * 4));
}

int32_t GR_Texture_Create_From_Alpha(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (!alpha) return -1;
    int32_t id = GR_Texture_Create_Target(width, height, false);
    TextureEntry* e = Graphics_TextureEntry(id);
    // This covers two cases: creation failed and the id is -1, or there is no device and the id
    // stands for a size without pixels.
    if (!e || !e->texture) return id;
    size_t n = size_t(width) * size_t(height);
    auto* px = static_cast<uint32_t*>(VL_ALLOC(n * 4, false));
    // Each pixel is white with its coverage in the top byte: an alpha of 0x80 gives 0x80FFFFFF.
    for (size_t i = 0; i < n; ++i) px[i] = 0x00FFFFFFu | uint32_t(alpha[i]) << 24;
    bool ok = Texture_Upload(e->texture, 0, width, height, px);
    VL_FREE(px);
    if (ok) return id;
    // A failed upload gives the slot back, so no id is left with undefined pixels.
    GR_Texture_Free(id);
    return -1;
}

// The lookups by id go through here, so a freed id counts as unknown even though its record still
// exists. Records are allocated singly, so growth of the table does not move them.
TextureEntry* Graphics_TextureEntry(int32_t id)
{
    TextureEntry* e = s_Table.Get(id);
    return e && e->valid ? e : nullptr;
}

bool GR_Texture_Exists(int32_t id)
{
    return Graphics_TextureEntry(id) != nullptr;
}

void GR_Texture_Free(int32_t id)
{
    TextureEntry* e = Graphics_TextureEntry(id);
    if (!e) return;
    Texture_Free(e->texture);
    e->texture = nullptr;
    // The record stays for TakeSlot to reuse, and a second free of the same id finds nothing to
    // do.
    e->valid = 0;
}

// The part of the texture's width that the image fills, not a pixel count; GR_Texture_GetWidth
// gives pixels. An unknown id gives 1.0, as if the image filled it.
double GR_Texture_Get_Width(int32_t id)
{
    TextureEntry* e = Graphics_TextureEntry(id);
    return e ? static_cast<double>(static_cast<float>(e->width) * e->texelWidth) : 1.0;
}

double GR_Texture_Get_Height(int32_t id)
{
    TextureEntry* e = Graphics_TextureEntry(id);
    return e ? static_cast<double>(static_cast<float>(e->height) * e->texelHeight) : 1.0;
}

int32_t GR_Texture_GetWidth(int32_t id)
{
    TextureEntry* e = Graphics_TextureEntry(id);
    return e ? e->width : 0;
}

int32_t GR_Texture_GetHeight(int32_t id)
{
    TextureEntry* e = Graphics_TextureEntry(id);
    return e ? e->height : 0;
}

// Freed slots are included, so this is a bound for walking the ids and not the number of live
// textures.
int32_t GR_Texture_Count()
{
    return s_Table.length;
}

// Null can mean an unknown id or an entry made without a device; GR_Texture_Exists tells the two
// apart.
TNativeTexture* GR_Texture_Get_Native(int32_t id)
{
    TextureEntry* e = Graphics_TextureEntry(id);
    return e ? e->texture : nullptr;
}

const TextureEntry* GR_Texture_Get_Entry(int32_t id)
{
    return Graphics_TextureEntry(id);
}

void GR_Texture_Preload(int32_t id)
{
    if (TextureEntry* e = Graphics_TextureEntry(id)) Texture_PreLoad(e->texture);
}

void GR_Texture_Set_Priority(int32_t id, uint32_t priority)
{
    if (TextureEntry* e = Graphics_TextureEntry(id)) Texture_SetPriority(e->texture, priority);
}

void GR_Texture_FreeAll()
{
    s_Table.Clear();
}

void GR_Texture_Finalise()
{
    for (int32_t i = 0; i < s_Table.length; ++i) GR_Texture_Free(i);
    s_Table.Clear();
}

// ---- texture-page items ----
bool TPAG_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    // The old items go first, so a failed load leaves no table behind. The page textures are kept
    // for the MapPages call at the end.
    s_TPAG.items.Clear();
    s_TPAG.pages.Clear();
    s_TPAG.sortedOffsets.Clear();
    s_TPAG.sortedIndex.Clear();
    s_TPAG.file = ByteReader();
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    int32_t n = static_cast<int32_t>(t.count);
    s_TPAG.items.SetLength(n);
    s_TPAG.pages.SetLength(n);
    for (int32_t i = 0; i < n; ++i)
    {
        uint32_t off = ChunkTable_Entry(file, t, static_cast<uint32_t>(i));
        TPAGEntry e;
        int32_t page = -1;
        // One unreadable item fails the whole load, and TPAG_Clear then drops the page textures as
        // well.
        if (off != 0 && !ReadItem(file, off, &e, &page))
        {
            TPAG_Clear();
            return false;
        }
        s_TPAG.items[i] = e; // offset 0: an empty slot
        s_TPAG.pages[i] = page;
    }
    // Sorted offsets find an item named by its offset; empty slots are left out.
    s_TPAG.sortedOffsets.SetLength(n);
    s_TPAG.sortedIndex.SetLength(n);
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i)
        if (s_TPAG.items[i].offset) s_TPAG.sortedIndex[m++] = i;
    // Indexes are sorted by the offsets they lead to. Offsets 300, 0 and 100 give the indexes 0
    // and 2, sorted to 2 and 0, and the sorted offsets become 100 and 300.
    std::sort(s_TPAG.sortedIndex.items, s_TPAG.sortedIndex.items + m,
              [](int32_t a, int32_t b) { return s_TPAG.items[a].offset < s_TPAG.items[b].offset; });
    s_TPAG.sortedOffsets.SetLength(m);
    s_TPAG.sortedIndex.SetLength(m);
    for (int32_t i = 0; i < m; ++i) s_TPAG.sortedOffsets[i] = s_TPAG.items[s_TPAG.sortedIndex[i]].offset;
    s_TPAG.file = file;
    // Page textures set before this load are applied now; those set later are applied by
    // TPAG_SetPageTextures.
    MapPages();
    return true;
}

void TPAG_Clear()
{
    s_TPAG.items.Clear();
    s_TPAG.pages.Clear();
    s_TPAG.sortedOffsets.Clear();
    s_TPAG.sortedIndex.Clear();
    s_TPAG.pageTextures.Clear();
    s_TPAG.file = ByteReader();
}

// Empty slots are counted too, since handles follow the table order.
int32_t TPAG_Count()
{
    return s_TPAG.items.length;
}

void TPAG_SetPageTextures(const int32_t* ids, int32_t count)
{
    // A null list or a negative count empties the map, which sets the texture of every item to -1.
    if (!ids || count < 0) count = 0;
    s_TPAG.pageTextures.SetLength(count);
    for (int32_t i = 0; i < count; ++i) s_TPAG.pageTextures[i] = ids[i];
    MapPages();
}

int32_t TPAG_PageTexture(int32_t page)
{
    return (page >= 0 && page < s_TPAG.pageTextures.length) ? s_TPAG.pageTextures[page] : -1;
}

// The pointer leads to the stored item, so changes through it affect later lookups. It holds until
// the table is loaded again or cleared.
TPAGEntry* Graphics_TPAGItem(uint32_t offset)
{
    int32_t i = FindItem(offset);
    return i >= 0 ? &s_TPAG.items[i] : nullptr;
}

bool TPAG_Get(uint32_t entryOffset, TPAGEntry* out)
{
    TPAGEntry* e = Graphics_TPAGItem(entryOffset);
    if (!e) return false;
    *out = *e;
    return true;
}

// The handle is the base plus the table index, not the sorted position, so the item at index 3
// gets the base plus 3.
int32_t TPAG_Handle(uint32_t entryOffset)
{
    int32_t i = FindItem(entryOffset);
    return i >= 0 ? kTPAGHandleBase + i : -1;
}

// Offset 0 can serve as the failure value because no stored item has it.
uint32_t TPAG_FromHandle(int32_t handle)
{
    int32_t i = IndexOfHandle(handle);
    return i >= 0 ? s_TPAG.items[i].offset : 0;
}

bool TPAG_GetByHandle(int32_t handle, TPAGEntry* out)
{
    int32_t i = IndexOfHandle(handle);
    if (i < 0) return false;
    *out = s_TPAG.items[i];
    return true;
}
