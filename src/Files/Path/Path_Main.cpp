#include "Files/Path/Path_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/GameFile/GameFile_Table.h"

namespace
{
TResourceTable<CPath> s_Table("__newpath");
} // namespace

void Path_Init()
{
    s_Table.Free();
}

void Path_Free()
{
    s_Table.Free();
}

bool Path_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return s_Table.LoadChunk(file, offset, length,
                             [](CPath* p, const ByteReader& f, uint32_t entry)
                             { return p->LoadFromChunk(f, entry); });
}

int32_t Path_Count()
{
    return s_Table.Count();
}

bool Path_Exists(int32_t index)
{
    return s_Table.Exists(index);
}

CPath* Path_Data(int32_t index)
{
    return s_Table.Data(index);
}

const char* Path_Name(int32_t index)
{
    return s_Table.Name(index);
}

int32_t Path_Find(const char* name)
{
    return s_Table.Find(name);
}

int32_t Path_Add()
{
    return s_Table.Append();
}

bool Path_Delete(int32_t index)
{
    return s_Table.Delete(index);
}

int32_t Path_Duplicate(int32_t index)
{
    if (!s_Table.Exists(index)) return -1;
    int32_t copy = s_Table.Append();
    s_Table.Data(copy)->Assign(s_Table.Data(index));
    return copy;
}

bool Path_Assign(int32_t destination, int32_t source)
{
    if (!s_Table.Exists(source) || !s_Table.InRange(destination)) return false;
    if (destination == source)
    {
        Code_Error_Report("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    s_Table.Fill(destination)->Assign(s_Table.Data(source));
    return true;
}
