/*
 * Holds the paths in one table and gives the rest of the program access to them by index. Loading
 * passes the chunk to the table, which calls back into CPath::LoadFromChunk for an entry, while
 * both kinds of copy go through CPath::Assign.
 */
#include "Files/Path/Path_Main.h"

#include "Files/Code/Code_Error.h"
#include "Files/GameFile/GameFile_Table.h"

namespace
{
// The path module's state; Path_Reset empties it.
struct PathState
{
    TResourceTable<CPath> table{"__newpath"}; // the paths by index, with their names; empty
};
PathState s_Path;
} // namespace

void Path_Init()
{
    s_Path.table.Free();
}

void Path_Free()
{
    s_Path.table.Free();
}

void Path_Reset()
{
    Path_Free();
}

bool Path_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return s_Path.table.LoadChunk(file, offset, length,
                                  [](CPath* p, const ByteReader& f, uint32_t entry)
                                  { return p->LoadFromChunk(f, entry); });
}

int32_t Path_Count()
{
    return s_Path.table.Count();
}

bool Path_Exists(int32_t index)
{
    return s_Path.table.Exists(index);
}

CPath* Path_Data(int32_t index)
{
    return s_Path.table.Data(index);
}

const char* Path_Name(int32_t index)
{
    return s_Path.table.Name(index);
}

int32_t Path_Find(const char* name)
{
    return s_Path.table.Find(name);
}

int32_t Path_Add()
{
    return s_Path.table.Append();
}

bool Path_Delete(int32_t index)
{
    return s_Path.table.Delete(index);
}

int32_t Path_Duplicate(int32_t index)
{
    if (!s_Path.table.Exists(index)) return -1;
    int32_t copy = s_Path.table.Append();
    // The source is looked up after Append, so no pointer to it is held while the table changes.
    s_Path.table.Data(copy)->Assign(s_Path.table.Data(index));
    return copy;
}

bool Path_Assign(int32_t destination, int32_t source)
{
    // The source must hold a path, but the destination only has to be in range. An empty index
    // given as both returns false here, before the self-assignment report.
    if (!s_Path.table.Exists(source) || !s_Path.table.InRange(destination)) return false;
    if (destination == source)
    {
        Code_Error_Report("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    s_Path.table.Fill(destination)->Assign(s_Path.table.Data(source));
    return true;
}
