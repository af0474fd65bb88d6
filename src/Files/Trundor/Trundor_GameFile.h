// The game file: its framing, the two passes over its chunks, the header
// chunk, the room order and the texture chunk.
//
// The file is read whole into one buffer that stays loaded for the run. Nothing
// writes pointers into it: readers get the whole file as a ByteReader plus the
// offset and length of their chunk's body, and keep offsets.
//
// Joining the second pass: a module's chunk reader has the form ChunkReader
// and takes its row in the second-pass table in Trundor_GameFile.cpp (the row
// of its chunk name is already there with no reader; put the function in).
// A reader returns false when its chunk's data are bad: the load then fails.
// Most readers begin with Chunk_RelocateTable, which checks the chunk's
// leading table of entry offsets.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>

using ChunkReader = bool (*)(const ByteReader& file, uint32_t offset, uint32_t length);

// ---- The loaded file ----
// Takes ownership of a managed block holding the whole file (the previous one is freed).
void GameFile_Set(uint8_t* data, uint32_t size);
const ByteReader& GameFile_Reader(); // empty before a file is loaded
void GameFile_Free();

// ---- Helpers for chunk readers ----
// A chunk's leading table {u32 count, count x u32 file offsets of entries}.
struct ChunkTable
{
    uint32_t count = 0;   // entries
    uint32_t entries = 0; // file offset of the first entry offset
};
// Checks that the table lies inside the chunk and that every non-zero entry
// offset lies inside the file; false (with out cleared) otherwise.
bool Chunk_RelocateTable(const ByteReader& file, uint32_t offset, uint32_t length, ChunkTable* out);
// Entry i's file offset, 0 for an empty entry or an index outside the table.
uint32_t ChunkTable_Entry(const ByteReader& file, const ChunkTable& table, uint32_t i);
// A stored offset that must name a place inside the file.
bool Chunk_Relocate(const ByteReader& file, uint32_t offset);
// The zero-terminated text a stored offset names; null when the offset is
// outside the file or the text does not end inside it.
const char* Chunk_Text(const ByteReader& file, uint32_t offset);

// ---- The header ----
struct GameHeader
{
    bool present = false;           // a header chunk was read; false
    uint32_t chunkOffset = 0;       // file offset of the header chunk's body; 0
    uint32_t chunkLength = 0;       // its length in bytes; 0
    uint8_t flags = 0;              // bit 0: built without debugging; 0
    uint8_t version = 0;            // format version (8 for "GEN8"); 0
    uint32_t nameOffset = 0;        // file offset of the game's name; 0
    uint32_t configOffset = 0;      // file offset of the configuration name; 0
    int32_t lastInstanceId = 0;     // run-time instance ids continue after it; 0
    int32_t lastTileId = 0;         // run-time tile ids continue after it; 0
    int32_t gameId = 0;             // "game_id" and saved games; 0
    uint8_t kept[16] = {};          // bytes 24 to 39, copied and not read
    char* saveFolderName = nullptr; // copy of the per-user save folder's name (memory manager); null
    int32_t windowWidth = 640;      // pixels; 640
    int32_t windowHeight = 480;     // pixels; 480
    uint32_t windowFlags = 0x2;     // window flags; 0x2
};
extern GameHeader g_GameHeader;
extern int32_t g_FormatLevel;        // 700 or 800, read by the registrars; 800
void GameHeader_Reset();             // the state before any header is read
const char* General_GetGameName();   // "" without a header
const char* General_GetConfigName(); // "" without a header

// ---- The room order ----
extern cARRAY_STRUCTURE<int32_t> Room_Order; // room indices in visiting order; empty
void Room_OrderRelease();                    // static exit action
bool Room_LoadOrder(const ByteReader& file, uint32_t headerOffset, uint32_t headerLength, uint8_t version);

// ---- The passes ----
// Checks the framing (magic aside): the length field equals the size - 8 and
// every chunk lies inside the file. Writes the fault's console line.
bool GameFile_CheckFraming(const ByteReader& file);
// First pass: the header and the code chunks. False when the file cannot be walked or a chunk is bad.
bool ReadHeaderChunks(const ByteReader& file);
// Second pass: every chunk to its reader. False on an unknown chunk or a bad one.
bool ProcessChunks(const ByteReader& file);
bool General_Load(const ByteReader& file, uint32_t offset, uint32_t length);
bool Texture_Load(const ByteReader& file, uint32_t offset, uint32_t length);
