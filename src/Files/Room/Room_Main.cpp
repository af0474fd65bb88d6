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
// The room module's state; Room_Reset empties it.
struct RoomState
{
    TResourceTable<CRoom> table{"__newroom"}; // the rooms by index, with their names; empty
    cARRAY_CLASS<RoomDefinition> definitions; // every definition made, freed with the rooms; empty
    cARRAY_STRUCTURE<CCode*> retiredCode;     // creation code of replaced rooms, freed with the rooms; empty
};
RoomState s_Room;

int32_t OrderPosition(int32_t room)
{
    for (int32_t i = 0; i < Room_Order.length; ++i)
        if (Room_Order[i] == room) return i;
    return -1;
}

// The rooms and their definitions; the order belongs to the header and stays.
void FreeRooms()
{
    s_Room.table.Free();
    s_Room.definitions.Clear();
    for (int32_t i = 0; i < s_Room.retiredCode.length; ++i) Room_DeleteCode(s_Room.retiredCode[i]);
    s_Room.retiredCode.Clear();
}
} // namespace

RoomDefinition* Room_NewDefinition()
{
    int32_t n = s_Room.definitions.length;
    s_Room.definitions.SetLength(n + 1);
    s_Room.definitions.items[n] = new RoomDefinition();
    return s_Room.definitions.items[n];
}

void Room_Init()
{
    FreeRooms();
}

bool Room_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    FreeRooms();
    return s_Room.table.LoadChunk(file, offset, length,
                                  [](CRoom* r, const ByteReader& f, uint32_t entry)
                                  { return r->LoadFromChunk(f, entry); });
}

void Room_Free()
{
    FreeRooms();
    Room_Order.Clear();
}

void Room_Reset()
{
    Room_Free();
}

int32_t Room_Count()
{
    return s_Room.table.Count();
}

bool Room_Exists(int32_t index)
{
    return s_Room.table.Exists(index);
}

CRoom* Room_Data(int32_t index)
{
    return s_Room.table.Data(index);
}

const char* Room_Name(int32_t index)
{
    return s_Room.table.Name(index);
}

int32_t Room_Find(const char* name)
{
    return s_Room.table.Find(name);
}

int32_t Room_Add()
{
    int32_t index = s_Room.table.Append();
    CRoom* room = s_Room.table.Data(index);
    room->SetNewDefaults();
    room->SetName(s_Room.table.Name(index));
    return index;
}

int32_t Room_Duplicate(int32_t index)
{
    if (!s_Room.table.Exists(index)) return -1;
    int32_t copy = s_Room.table.Append();
    CRoom* room = s_Room.table.Data(copy);
    room->Assign(s_Room.table.Data(index), false);
    room->SetName(s_Room.table.Name(copy));
    return copy;
}

// The copy takes the source's placed instances as a definition: a table room
// holds no live instances, which would otherwise run events from outside the
// running room. They are made when the room starts.
bool Room_Assign(int32_t index, int32_t source)
{
    if (!s_Room.table.Exists(index) || !s_Room.table.Exists(source)) return false;
    if (index == source) return true;
    CRoom* room = new CRoom();
    room->Assign(s_Room.table.Data(source), false);
    room->SetName(s_Room.table.Name(index));
    // Copies of the replaced room share its creation code, and the code may be
    // running now: it lives on until the rooms are freed.
    CRoom* old = s_Room.table.Data(index);
    if (old->owns_code && old->code)
    {
        int32_t n = s_Room.retiredCode.length;
        s_Room.retiredCode.SetLength(n + 1);
        s_Room.retiredCode[n] = old->code;
        old->owns_code = false;
    }
    s_Room.table.Replace(index, room);
    return true;
}

namespace
{
template <typename T> void CopyRecords(cARRAY_STRUCTURE<T>& to, const cARRAY_STRUCTURE<T>& from)
{
    to.SetLength(from.length);
    for (int32_t i = 0; i < to.length; ++i) to[i] = from[i];
}
} // namespace

RoomDefinition* Room_EditDefinition(int32_t index)
{
    CRoom* room = s_Room.table.Exists(index) ? s_Room.table.Data(index) : nullptr;
    if (!room) return nullptr;
    RoomDefinition* def = room->definition;
    if (!def) return room->definition = Room_NewDefinition();
    bool shared = false;
    for (int32_t r = 0; r < s_Room.table.Count() && !shared; ++r)
        shared = r != index && s_Room.table.Exists(r) && s_Room.table.Data(r)->definition == def;
    if (!shared) return def;
    RoomDefinition* own = Room_NewDefinition();
    CopyRecords(own->instances, def->instances);
    CopyRecords(own->tiles, def->tiles);
    own->ownsCode = false; // the creation code stays the shared definition's
    return room->definition = own;
}

void Room_ClearDefinedInstances(int32_t index)
{
    RoomDefinition* def = Room_EditDefinition(index);
    if (!def || def->instances.length == 0) return;
    // Instances made from these records may still refer to their creation
    // code: a definition of the module's keeps it until the rooms are freed.
    if (def->ownsCode) CopyRecords(Room_NewDefinition()->instances, def->instances);
    def->instances.Clear();
}

void Room_ClearDefinedTiles(int32_t index)
{
    if (RoomDefinition* def = Room_EditDefinition(index)) def->tiles.Clear();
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
