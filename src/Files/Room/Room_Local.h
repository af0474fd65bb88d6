// Internals of the room module shared by its files.
#pragma once

#include "Files/Base/ByteReader.h"

#include <cstdint>

class CCode;
class CRoom;
struct RoomDefinition;
struct RoomTile;

// A new empty definition, held by the module until Room_Free.
RoomDefinition* Room_NewDefinition();
// Appends a tile as it is (its id kept); the new index, -1 when no memory.
int32_t Room_AppendTile(CRoom* room, const RoomTile& tile);

// Creation code as a room or instance record stores it: with precompiled code
// the index of a code entry (-1 none), otherwise the offset of a source text.
// False when the field names nothing valid.
bool Room_ReadCreationCode(const ByteReader& file, int32_t field, const char** text, CCode** code);
void Room_DeleteCode(CCode* code);
void Room_DeleteDefinitionCode(RoomDefinition* def);

// The instance parts of CRoom::Assign.
void Room_CreateDefinedInstances(CRoom* room);
void Room_CopyInstances(CRoom* room, const CRoom* source);
