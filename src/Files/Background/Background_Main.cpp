#include "Files/Background/Background_Main.h"

#include "Files/GameFile/GameFile_Table.h"
#include "Files/Support/Support_File.h"

namespace
{
TResourceTable<CBackground> s_Table("__newbackground");

int32_t AddFromFile(const char* name)
{
    char path[kLoadSave_PathSize];
    if (!Resource_ResolveFile(name, path, sizeof path)) return -1;
    int32_t index = s_Table.Append();
    if (s_Table.Data(index)->LoadFromFile(path)) return index;
    s_Table.DropLast();
    return -1;
}

bool ReplaceFromFile(int32_t index, const char* name)
{
    char path[kLoadSave_PathSize];
    if (!s_Table.InRange(index) || !Resource_ResolveFile(name, path, sizeof path)) return false;
    return s_Table.Reload(index, [&](CBackground* b) { return b->LoadFromFile(path); });
}
} // namespace

bool Background_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return s_Table.LoadChunk(file, offset, length,
                             [](CBackground* b, const ByteReader& f, uint32_t entry)
                             { return b->LoadFromChunk(f, entry); });
}

void Background_Free()
{
    s_Table.Free();
}

void Background_InitTextures()
{
    for (int32_t i = 0; i < s_Table.Count(); ++i)
        if (CBackground* b = s_Table.Data(i)) b->CreateTexture();
}

void Background_Shutdown()
{
    s_Table.names.Clear();
    for (int32_t i = 0; i < s_Table.Count(); ++i)
        if (CBackground* b = s_Table.Data(i)) b->FreeTexture();
    s_Table.Free();
}

int32_t Background_Count()
{
    return s_Table.Count();
}

bool Background_Exists(int32_t index)
{
    return s_Table.Exists(index);
}

CBackground* Background_Data(int32_t index)
{
    return s_Table.Data(index);
}

const char* Background_Name(int32_t index)
{
    return s_Table.Name(index);
}

int32_t Background_Find(const char* name)
{
    return s_Table.Find(name);
}

int32_t Background_Create()
{
    return s_Table.Append();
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
    return s_Table.Delete(index);
}

int32_t Background_Duplicate(int32_t index)
{
    if (!s_Table.Exists(index)) return -1;
    int32_t copy = s_Table.Append();
    s_Table.Data(copy)->Assign(s_Table.Data(index));
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source)
{
    if (!s_Table.Exists(source) || !s_Table.InRange(destination)) return false;
    if (destination == source) return true; // already a copy of itself
    s_Table.Fill(destination)->Assign(s_Table.Data(source));
    return true;
}
