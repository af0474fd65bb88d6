#include "Files/Background/Background_Main.h"

#include "Files/GameFile/GameFile_Table.h"
#include "Files/Support/Support_File.h"
#include "Host/Http/HostHttp.h"

namespace
{
// The background module's state; Background_Reset empties it.
struct BackgroundState
{
    TResourceTable<CBackground> table{"__newbackground"}; // the backgrounds by index, with their names; empty
    int32_t urlLoads = 0;                                 // serials handed to URL downloads; 0
};
BackgroundState s_Background;

// What a URL download fills in when its answer arrives; owned by its request.
struct BackgroundUrlLoad
{
    int32_t index, serial;
};

// As for sprites: the image goes to the background unless it was deleted or
// loaded anew meanwhile, and "status" is 0 only when the image decoded.
int32_t AsyncLoadCallback(HTTP_REQ_CONTEXT* r, void* userData, int32_t* mapIndex)
{
    const auto* load = static_cast<const BackgroundUrlLoad*>(userData);
    CBackground* b = s_Background.table.Data(load->index);
    bool ok = false;
    if (b && b->urlLoad == load->serial && r->received > 0)
    {
        ok = b->LoadFromMemory(r->buffer, r->received);
        b->urlLoad = 0;
    }
    return Http_ImageLoadedMap(r, load->index, ok, mapIndex);
}

void AsyncLoadCleanup(HTTP_REQ_CONTEXT* r)
{
    delete static_cast<BackgroundUrlLoad*>(r->userData);
}

// A web address never fails at the call: the background stays empty until its image arrives.
int32_t AddFromUrl(const char* url)
{
    const int32_t index = s_Background.table.Append();
    auto* load = new BackgroundUrlLoad{index, ++s_Background.urlLoads};
    s_Background.table.Data(index)->urlLoad = load->serial;
    LoadSave_HttpGet(url, nullptr, AsyncLoadCallback, AsyncLoadCleanup, load);
    return index;
}

int32_t AddFromFile(const char* name)
{
    if (Http_IsWebAddress(name)) return AddFromUrl(name);
    char path[kLoadSave_PathSize];
    if (!Resource_ResolveFile(name, path, sizeof path)) return -1;
    int32_t index = s_Background.table.Append();
    if (s_Background.table.Data(index)->LoadFromFile(path)) return index;
    s_Background.table.DropLast();
    return -1;
}

bool ReplaceFromFile(int32_t index, const char* name)
{
    char path[kLoadSave_PathSize];
    if (!s_Background.table.InRange(index) || !Resource_ResolveFile(name, path, sizeof path)) return false;
    return s_Background.table.Reload(index,
                                     [&](CBackground* b)
                                     {
                                         b->urlLoad = 0; // a download still on its way no longer fills it
                                         return b->LoadFromFile(path);
                                     });
}
} // namespace

bool Background_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return s_Background.table.LoadChunk(file, offset, length,
                                        [](CBackground* b, const ByteReader& f, uint32_t entry)
                                        { return b->LoadFromChunk(f, entry); });
}

void Background_Free()
{
    s_Background.table.Free();
}

void Background_Reset()
{
    Background_Free();
    s_Background.urlLoads = 0;
}

void Background_InitTextures()
{
    for (int32_t i = 0; i < s_Background.table.Count(); ++i)
        if (CBackground* b = s_Background.table.Data(i)) b->CreateTexture();
}

void Background_Shutdown()
{
    s_Background.table.ClearNames();
    for (int32_t i = 0; i < s_Background.table.Count(); ++i)
        if (CBackground* b = s_Background.table.Data(i)) b->FreeTexture();
    s_Background.table.Free();
}

int32_t Background_Count()
{
    return s_Background.table.Count();
}

bool Background_Exists(int32_t index)
{
    return s_Background.table.Exists(index);
}

CBackground* Background_Data(int32_t index)
{
    return s_Background.table.Data(index);
}

const char* Background_Name(int32_t index)
{
    return s_Background.table.Name(index);
}

int32_t Background_Find(const char* name)
{
    return s_Background.table.Find(name);
}

int32_t Background_Create()
{
    return s_Background.table.Append();
}

// The remove-back, smooth and preload choices do not reach an image decoded
// straight into a texture.
int32_t Background_Add(const char* name, bool, bool, bool)
{
    return AddFromFile(name);
}

int32_t Background_AddAlpha(const char* name, bool)
{
    return AddFromFile(name);
}

bool Background_Replace(int32_t index, const char* name, bool, bool, bool)
{
    return ReplaceFromFile(index, name);
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool)
{
    return ReplaceFromFile(index, name);
}

bool Background_Delete(int32_t index)
{
    return s_Background.table.Delete(index);
}

int32_t Background_Duplicate(int32_t index)
{
    if (!s_Background.table.Exists(index)) return -1;
    int32_t copy = s_Background.table.Append();
    s_Background.table.Data(copy)->Assign(s_Background.table.Data(index));
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source)
{
    if (!s_Background.table.Exists(source) || !s_Background.table.InRange(destination)) return false;
    if (destination == source) return true; // already a copy of itself
    s_Background.table.Fill(destination)->Assign(s_Background.table.Data(source));
    return true;
}
