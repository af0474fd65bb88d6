// The game file: its FORM framing, the helpers chunk readers share, the
// header chunk and the room order.
//
// The file is read whole into one buffer that stays loaded for the run. Nothing
// writes pointers into it: readers get the whole file as a ByteReader plus the
// offset and length of their chunk's body, and keep offsets.
//
// A module's chunk reader has the form ChunkReader. A reader returns false when
// its chunk's data are bad: the load then fails. Most readers begin with
// Chunk_RelocateTable, which checks the chunk's leading table of entry offsets.
// The passes that hand every chunk to its reader belong to the entry.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>
#include <cstring>

using ChunkReader = bool (*)(const ByteReader& file, uint32_t offset, uint32_t length);

// ---- The loaded file ----
// Takes ownership of a managed block holding the whole file (the previous one is freed).
void GameFile_Set(uint8_t* data, uint32_t size);
const ByteReader& GameFile_Reader(); // empty before a file is loaded
void GameFile_Free();
// Makes the file being walked the one GameFile_Reader answers (the header's
// texts and readers that look across chunks read from it); owns nothing.
void GameFile_Use(const ByteReader& file);

// ---- Framing ----
struct ChunkName
{
    char text[5]; // the four letters and a terminator, for the console
};
ChunkName Chunk_NameAt(const ByteReader& file, uint32_t pos); // blank when outside the file
inline bool ChunkName_Is(const ChunkName& n, const char* four)
{
    return std::memcmp(n.text, four, 4) == 0;
}
// Checks the framing (magic aside): the length field equals the size - 8 and
// every chunk lies inside the file. Writes the fault's console line.
bool GameFile_CheckFraming(const ByteReader& file);
// Walks the chunks from byte 8 of a file whose framing was checked;
// visit(name, body offset, length) returns false to stop the walk.
template <typename Visit> bool GameFile_WalkChunks(const ByteReader& file, Visit visit)
{
    uint32_t pos = 8;
    while (pos < file.size)
    {
        uint32_t length = 0;
        if (!file.U32(pos + 4, length)) return false;
        if (!visit(Chunk_NameAt(file, pos), pos + 8, length)) return false;
        pos += 8 + length; // framing was checked: this stays inside the file
    }
    return true;
}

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
// The first pass's reading: names, save folder and window. False when the
// chunk is too short or its texts lie outside the file. *flags gets the
// window flags in force (the chunk's when it has them), for the splash mode.
bool GameHeader_LoadFirst(const ByteReader& file, uint32_t offset, uint32_t length, uint32_t* flags);
// The second pass's reading of the fixed fields (ids, window); the room order
// follows with Room_LoadOrder. False when the chunk is too short.
bool GameHeader_LoadFields(const ByteReader& file, uint32_t offset, uint32_t length);

// ---- The room order ----
extern cARRAY_STRUCTURE<int32_t> Room_Order; // room indices in visiting order; empty
void Room_OrderRelease();                    // static exit action
bool Room_LoadOrder(const ByteReader& file, uint32_t headerOffset, uint32_t headerLength, uint8_t version);
