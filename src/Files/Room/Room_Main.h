// The room table: one definition room per room of the game with its name,
// read from the ROOM chunk and added, copied and replaced by scripts, and the
// room order of the game's header.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Room/Room_Class.h"

#include <cstdint>

void Room_Init();
bool Room_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "ROOM"
// Compiles the creation code of the rooms and their placed instances.
bool Room_Prepare();
void Room_Free();
// Program start: no rooms, no definitions, no room order.
void Room_Reset();
int32_t Room_Count();
bool Room_Exists(int32_t index);
CRoom* Room_Data(int32_t index);      // null out of range
const char* Room_Name(int32_t index); // "<undefined>" for a room that does not exist
int32_t Room_Find(const char* name);  // first existing room of that exact name; -1
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index); // -1 when the room does not exist
bool Room_Assign(int32_t index, int32_t source);
// The definition that edits of a table room go to, null when the room does not
// exist: the room's own, made first when it has none and copied first when
// another table room shares it, so rooms copied from one another change apart.
RoomDefinition* Room_EditDefinition(int32_t index);
// Empties the placed instances or tiles of a table room's definition.
void Room_ClearDefinedInstances(int32_t index);
void Room_ClearDefinedTiles(int32_t index);
// The room order; -1 when it is empty.
int32_t Room_First();
int32_t Room_Last();
// Neighbours in the order; -1 at its ends, for a room not in it, or with fewer than two rooms.
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

// ---- Drawing ----
// The room area that the view being drawn shows (sprite drawing culls against it).
struct RoomRect
{
    int32_t left, top, right, bottom; // room pixels
};
extern RoomRect RoomDrawRect; // {0, 0, 0, 0}

// The current room through every visible view (or whole without views), then
// the draw-GUI pass and the cursor sprite.
void Room_Draw();
// Views follow their targets and are passed to the graphics services.
void Room_UpdateViews();
// Clear, background layers, instances, tiles and particles by depth, foreground layers.
void Room_DrawView(const RoomRect& rect);
// The draw-GUI event of every visible instance.
void Room_DrawGUI(const RoomRect& rect);
// Sizes the game window to the room's views or to the room.
void Room_AdjustWindow();
