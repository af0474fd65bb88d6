/*
 * Keeps the program's sprites in one indexed table and offers the calls that load, add, replace,
 * copy and delete them by index. Additions and replacements from a name end in two helpers that
 * resolve a file and hand the path to the sprite, while a web address given to Sprite_Add yields
 * an index at once and is filled by a callback later. A serial number held by both the sprite and
 * its request decides whether a late answer still applies. Font code reaches the same table
 * through the hooks installed at the end.
 */
#include "Files/Sprite/Sprite_Main.h"

#include "Files/Font/Font.h"
#include "Files/GameFile/GameFile_Table.h"
#include "Files/Support/Support_File.h"
#include "Host/Http/HostHttp.h"

namespace
{
// The sprite module's state; Sprite_Reset empties it.
struct SpriteState
{
    TResourceTable<CSprite> table{"__newsprite"}; // the sprites by index, with their names; empty
    int32_t urlLoads = 0;                         // serials handed to URL downloads; 0
};
SpriteState s_Sprite;

// What a URL download fills in when its answer arrives; owned by its request.
struct SpriteUrlLoad
{
    // AddFromUrl fills this structure by position, so the order of the fields must match its
    // initialiser.
    int32_t index, serial, frames, xo, yo;
    uint8_t flags; // bit 0 precise, 1 transparent, 2 smooth, 3 preload
};

// The image arrived (or the request failed): the sprite takes it unless it was
// deleted or loaded anew meanwhile. "status" is 0 only when the image decoded.
int32_t AsyncLoadCallback(HTTP_REQ_CONTEXT* r, void* userData, int32_t* mapIndex)
{
    // The request carries an index rather than a sprite pointer, and the sprite is looked up again
    // here because its slot may have been emptied or refilled while the download ran.
    const auto* load = static_cast<const SpriteUrlLoad*>(userData);
    CSprite* s = s_Sprite.table.Data(load->index);
    bool ok = false;
    if (s && s->urlLoad == load->serial && r->received > 0)
    {
        ok = s->LoadFromMemory(r->buffer, r->received, load->frames, load->flags & 1, load->flags & 4,
                               load->xo, load->yo, true);
        // Cleared even when decoding failed, so one serial is accepted only once.
        s->urlLoad = 0;
    }
    return Http_ImageLoadedMap(r, load->index, ok, mapIndex);
}

void AsyncLoadCleanup(HTTP_REQ_CONTEXT* r)
{
    // The cast back to the real type is needed because the request holds the structure as a plain
    // void pointer. The callback only reads it and must not delete it.
    delete static_cast<SpriteUrlLoad*>(r->userData);
}

int32_t AddFromUrl(const char* url, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xo, int32_t yo)
{
    const int32_t index = s_Sprite.table.Append();
    // The serial is incremented before use, so the first download gets 1 and 0 stays free to mean
    // none. The flags pack into one byte: precise and smooth alone give 1 | 4 = 5.
    auto* load = new SpriteUrlLoad{
        index,  ++s_Sprite.urlLoads,
        frames, xo,
        yo,     static_cast<uint8_t>(precise | transparent << 1 | smooth << 2 | preload << 3)};
    // The serial must be in the sprite before the request starts, or the callback would find no
    // match and drop the image.
    s_Sprite.table.Data(index)->urlLoad = load->serial;
    LoadSave_HttpGet(url, nullptr, AsyncLoadCallback, AsyncLoadCleanup, load);
    return index;
}

int32_t AddFromFile(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xo, int32_t yo)
{
    // The slot is taken before the name is resolved, so either failure has to give it back.
    // DropLast fits because nothing else is appended in between.
    int32_t index = s_Sprite.table.Append();
    char path[kLoadSave_PathSize];
    if (!Resource_ResolveFile(name, path, sizeof path) ||
        !s_Sprite.table.Data(index)->LoadFromFile(path, frames, precise, transparent, smooth, preload, xo, yo,
                                                  true))
    {
        s_Sprite.table.DropLast();
        return -1;
    }
    return index;
}

bool ReplaceFromFile(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                     bool smooth, bool preload, int32_t xo, int32_t yo, bool keepAlpha)
{
    char path[kLoadSave_PathSize];
    // A bad index or an unresolved name returns before Reload is called, so a pending download
    // also keeps its claim on the sprite.
    if (!s_Sprite.table.InRange(index) || !Resource_ResolveFile(name, path, sizeof path)) return false;
    return s_Sprite.table.Reload(index,
                                 [&](CSprite* s)
                                 {
                                     s->urlLoad = 0; // a download still on its way no longer fills it
                                     return s->LoadFromFile(path, frames, precise, transparent, smooth,
                                                            preload, xo, yo, keepAlpha);
                                 });
}
} // namespace

bool Sprite_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return s_Sprite.table.LoadChunk(file, offset, length,
                                    [](CSprite* s, const ByteReader& f, uint32_t entry)
                                    { return s->LoadFromChunk(f, entry); });
}

void Sprite_Free()
{
    s_Sprite.table.Free();
}

void Sprite_Reset()
{
    Sprite_Free();
    s_Sprite.urlLoads = 0;
}

void Sprite_InitTextures()
{
    // Data can return null for an index below the count, so each slot is tested.
    for (int32_t i = 0; i < s_Sprite.table.Count(); ++i)
        if (CSprite* s = s_Sprite.table.Data(i)) s->InitTextures();
}

void Sprite_Shutdown()
{
    s_Sprite.table.ClearNames();
    // Textures are released while the sprites still exist; after Free there would be no objects
    // left to ask.
    for (int32_t i = 0; i < s_Sprite.table.Count(); ++i)
        if (CSprite* s = s_Sprite.table.Data(i)) s->FreeTextures();
    s_Sprite.table.Free();
}

int32_t Sprite_Count()
{
    return s_Sprite.table.Count();
}

bool Sprite_Exists(int32_t index)
{
    return s_Sprite.table.Exists(index);
}

CSprite* Sprite_Data(int32_t index)
{
    return s_Sprite.table.Data(index);
}

const char* Sprite_Name(int32_t index)
{
    return s_Sprite.table.Name(index);
}

int32_t Sprite_Find(const char* name)
{
    return s_Sprite.table.Find(name);
}

int32_t Sprite_Create()
{
    return s_Sprite.table.Append();
}

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin)
{
    // Only this entry point recognises web addresses; the replace and alpha calls treat the name
    // as a file.
    if (Http_IsWebAddress(name))
        return AddFromUrl(name, frames, precise, transparent, smooth, preload, xOrigin, yOrigin);
    return AddFromFile(name, frames, precise, transparent, smooth, preload, xOrigin, yOrigin);
}

bool Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin)
{
    return ReplaceFromFile(index, name, frames, precise, transparent, smooth, preload, xOrigin, yOrigin,
                           false);
}

int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin)
{
    // Transparency is fixed on and smoothing off. AddFromFile keeps the alpha channel for
    // Sprite_Add as well, so these two flags are what sets this call apart.
    return AddFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin);
}

bool Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xOrigin, int32_t yOrigin)
{
    return ReplaceFromFile(index, name, frames, precise, true, false, preload, xOrigin, yOrigin, true);
}

bool Sprite_Delete(int32_t index)
{
    return s_Sprite.table.Delete(index);
}

int32_t Sprite_Duplicate(int32_t index)
{
    // Checked first so that a missing source appends nothing. The source is then looked up after
    // Append, so no sprite pointer is held while the table grows.
    if (!s_Sprite.table.Exists(index)) return -1;
    int32_t copy = s_Sprite.table.Append();
    s_Sprite.table.Data(copy)->Assign(s_Sprite.table.Data(index));
    return copy;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    // The source must exist, but the destination need only be in range, so an emptied slot can be
    // filled again.
    if (!s_Sprite.table.Exists(source) || !s_Sprite.table.InRange(destination)) return false;
    // Leaving here also keeps Fill from touching the slot that would be read as the source.
    if (destination == source) return true; // already a copy of itself
    s_Sprite.table.Fill(destination)->Assign(s_Sprite.table.Data(source));
    return true;
}

void Sprite_InstallFontHooks()
{
    FontSpriteHooks h;
    h.info = [](int32_t sprite, int32_t* frames, int32_t* width, int32_t* height)
    {
        const CSprite* s = Sprite_Data(sprite);
        // The outputs are left unwritten when there is no such sprite; the caller has to check the
        // result.
        if (!s) return false;
        *frames = s->frameCount;
        *width = s->width;
        *height = s->height;
        return true;
    };
    h.frameSpan = [](int32_t sprite, int32_t frame, int32_t* left, int32_t* right)
    {
        if (const CSprite* s = Sprite_Data(sprite))
        {
            // For a frame bitmap, a box from 2 to 5 becomes 2 and 6, a span of 4 columns. An empty
            // box, with right below left, becomes a span of 0 instead of a negative one. Frames on
            // texture pages pass through unchanged.
            SpriteRect r = s->GetFrameRect(frame);
            // A frame bitmap's box is inclusive; the glyph wants the column after it.
            if (!s->fromPages) r.right = r.right >= r.left ? r.right + 1 : r.left;
            *left = r.left;
            *right = r.right;
        }
    };
    h.drawExt = [](int32_t sprite, int32_t frame, double x, double y, double xs, double ys, double angle,
                   uint32_t colour, double alpha)
    {
        if (const CSprite* s = Sprite_Data(sprite))
            s->DrawExt(frame, float(x), float(y), float(xs), float(ys), float(angle), colour, float(alpha));
    };
    h.drawGeneral = [](int32_t sprite, int32_t frame, double x, double y, double xs, double ys, double angle,
                       uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha)
    {
        // The part drawn is the whole frame, from 0, 0 to the full width and height, with the four
        // colours passed on in order.
        if (const CSprite* s = Sprite_Data(sprite))
            s->DrawGeneral(frame, 0, 0, float(s->width), float(s->height), float(x), float(y), float(xs),
                           float(ys), float(angle), c1, c2, c3, c4, float(alpha));
    };
    Font_SetSpriteHooks(h);
}
