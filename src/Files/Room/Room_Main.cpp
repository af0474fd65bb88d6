#include "Files/Room/Room_Main.h"

#include "Files/Base/Base.h"
#include "Files/Room/Room_Local.h"
#include "Files/GameFile/GameFile_Table.h"
#include "Files/GameFile/GameFile.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace
{
TResourceTable<CRoom> s_Table("__newroom");
cARRAY_CLASS<RoomDefinition> s_Definitions; // every definition made, freed with the rooms

int32_t OrderPosition(int32_t room)
{
    for (int32_t i = 0; i < Room_Order.length; ++i)
        if (Room_Order[i] == room) return i;
    return -1;
}

// The rooms and their definitions; the order belongs to the header and stays.
void FreeRooms()
{
    s_Table.Free();
    s_Definitions.Clear();
}
} // namespace

RoomDefinition* Room_NewDefinition()
{
    int32_t n = s_Definitions.length;
    s_Definitions.SetLength(n + 1);
    s_Definitions.items[n] = new RoomDefinition();
    return s_Definitions.items[n];
}

void Room_Init()
{
    FreeRooms();
}

bool Room_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    FreeRooms();
    return s_Table.LoadChunk(file, offset, length,
                             [](CRoom* r, const ByteReader& f, uint32_t entry)
                             { return r->LoadFromChunk(f, entry); });
}

void Room_Free()
{
    FreeRooms();
    Room_Order.Clear();
}

int32_t Room_Count()
{
    return s_Table.Count();
}

bool Room_Exists(int32_t index)
{
    return s_Table.Exists(index);
}

CRoom* Room_Data(int32_t index)
{
    return s_Table.Data(index);
}

const char* Room_Name(int32_t index)
{
    return s_Table.Name(index);
}

int32_t Room_Find(const char* name)
{
    return s_Table.Find(name);
}

int32_t Room_Add()
{
    int32_t index = s_Table.Append();
    CRoom* room = s_Table.Data(index);
    room->SetNewDefaults();
    room->SetName(s_Table.Name(index));
    return index;
}

int32_t Room_Duplicate(int32_t index)
{
    if (!s_Table.Exists(index)) return -1;
    int32_t copy = s_Table.Append();
    CRoom* room = s_Table.Data(copy);
    room->Assign(s_Table.Data(index), false);
    room->SetName(s_Table.Name(copy));
    return copy;
}

// The copy takes the source's placed instances as a definition: a table room
// holds no live instances, which would otherwise run events from outside the
// running room. They are made when the room starts.
bool Room_Assign(int32_t index, int32_t source)
{
    if (!s_Table.Exists(index) || !s_Table.Exists(source)) return false;
    if (index == source) return true;
    CRoom* room = new CRoom();
    room->Assign(s_Table.Data(source), false);
    room->SetName(s_Table.Name(index));
    s_Table.Replace(index, room);
    return true;
}

int32_t Room_First()
{
    return Room_Order.length > 0 ? Room_Order[0] : -1;
}

int32_t Room_Last()
{
    return Room_Order.length > 0 ? Room_Order[Room_Order.length - 1] : -1;
}

int32_t Room_Previous(int32_t room)
{
    if (Room_Order.length < 2) return -1;
    int32_t at = OrderPosition(room);
    return at > 0 ? Room_Order[at - 1] : -1;
}

int32_t Room_Next(int32_t room)
{
    if (Room_Order.length < 2) return -1;
    int32_t at = OrderPosition(room);
    return at >= 0 && at + 1 < Room_Order.length ? Room_Order[at + 1] : -1;
}
