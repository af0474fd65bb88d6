/*
 * Checks that the chunks of a game file fill it exactly, reads offset tables and text out of it,
 * and fills g_GameHeader and Room_Order from the header chunk. GameFile_Set takes over the buffer
 * and puts a reader on it in s_File. GameHeader_LoadFirst and GameHeader_LoadFields each fill a
 * part of the header, and the name getters look up its stored offsets through s_File. Those
 * offsets count from the start of the file, so s_File must still cover the file the header came
 * from.
 */
#include "Files/GameFile/GameFile.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <cstring>

GameHeader g_GameHeader;
int32_t g_FormatLevel = 800;
cARRAY_STRUCTURE<int32_t> Room_Order;

namespace
{
uint8_t* s_Data = nullptr; // the loaded file (memory manager)
// Only a view: it covers s_Data, or after GameFile_Use a file whose memory is not held here.
ByteReader s_File;

constexpr uint32_t kHeaderMinimum = 44;   // through the save-folder name at byte 40
constexpr uint32_t kHeaderWindowEnd = 72; // through the window flags at byte 68
} // namespace

// ---- the loaded file ----
void GameFile_Set(uint8_t* data, uint32_t size)
{
    // Frees the buffer held so far, so data must not be that same buffer. From here on the new one
    // belongs to this module.
    GameFile_Free();
    s_Data = data;
    s_File = ByteReader(data, data ? size : 0);
}

const ByteReader& GameFile_Reader()
{
    return s_File;
}

void GameFile_Free()
{
    VL_FREE(s_Data);
    s_Data = nullptr;
    // Reset together with the buffer, so the reader does not point into freed memory.
    s_File = ByteReader();
}

// Changes the view and leaves s_Data alone. The caller must keep the memory behind file alive
// while it is in use.
void GameFile_Use(const ByteReader& file)
{
    s_File = file;
}

// ---- framing ----
ChunkName Chunk_NameAt(const ByteReader& file, uint32_t pos)
{
    // Zeroed first, so a position with fewer than four bytes left gives an empty name.
    ChunkName n = {};
    if (const uint8_t* p = file.At(pos, 4)) std::memcpy(n.text, p, 4);
    return n;
}

bool GameFile_CheckFraming(const ByteReader& file)
{
    uint32_t declared = 0;
    if (file.size < 8 || !file.U32(4, declared))
    {
        g_pConsole->Output("Bad game file: %u bytes is too short for a game file\n", file.size);
        return false;
    }
    // The length field leaves out the 8 bytes of the outer frame: a file of 108 bytes must declare
    // 100.
    if (declared != file.size - 8)
    {
        g_pConsole->Output("Bad game file: length field %u does not match the file size %u\n", declared,
                           file.size);
        return false;
    }
    uint32_t pos = 8;
    while (pos < file.size)
    {
        uint32_t length = 0;
        if (file.size - pos < 8 || !file.U32(pos + 4, length))
        {
            g_pConsole->Output("Bad game file: truncated chunk header at %u\n", pos);
            return false;
        }
        // Compared by subtraction, since pos + 8 + length could wrap around in 32 bits. The test
        // above made sure that the 8 bytes are there.
        if (length > file.size - pos - 8)
        {
            g_pConsole->Output("Bad game file: chunk %s at %u runs past the end of the file\n",
                               Chunk_NameAt(file, pos).text, pos);
            return false;
        }
        // The checked length cannot carry pos past the end, and an empty chunk still moves it by
        // 8, so the loop ends exactly at the file size.
        pos += 8 + length;
    }
    return true;
}

// ---- helpers ----
bool Chunk_RelocateTable(const ByteReader& file, uint32_t offset, uint32_t length, ChunkTable* out)
{
    *out = ChunkTable();
    uint32_t count = 0;
    // The count takes 4 bytes and each entry 4 more, so a length of 20 allows at most 4 entries.
    // Dividing the length keeps a huge count from overflowing.
    if (length < 4 || !file.Has(offset, length) || !file.U32(offset, count) || count > (length - 4) / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t e = 0;
        file.U32(offset + 4 + i * 4, e);
        // Zero is allowed as an empty entry; other entries must lie inside the file. The table is
        // filled in only after the loop, so a refused one stays empty.
        if (e != 0 && e >= file.size) return false;
    }
    out->count = count;
    out->entries = offset + 4;
    return true;
}

// Zero stands both for an empty entry and for an index or offset out of range.
uint32_t ChunkTable_Entry(const ByteReader& file, const ChunkTable& table, uint32_t i)
{
    uint32_t e = 0;
    if (i >= table.count || !file.U32(table.entries + i * 4, e)) return 0;
    return e;
}

bool Chunk_Relocate(const ByteReader& file, uint32_t offset)
{
    // Offsets are used as they stand in the file, so there is nothing to convert, only a bound to
    // test.
    return offset < file.size;
}

const char* Chunk_Text(const ByteReader& file, uint32_t offset)
{
    return file.CString(offset);
}

// ---- header ----
void GameHeader_Reset()
{
    // Freed before the header is overwritten, which would otherwise lose the only pointer to the
    // name.
    VL_FREE(g_GameHeader.saveFolderName);
    g_GameHeader = GameHeader();
    g_FormatLevel = 800;
}

const char* General_GetGameName()
{
    const char* s = g_GameHeader.present ? Chunk_Text(s_File, g_GameHeader.nameOffset) : nullptr;
    return s ? s : "";
}

const char* General_GetConfigName()
{
    const char* s = g_GameHeader.present ? Chunk_Text(s_File, g_GameHeader.configOffset) : nullptr;
    return s ? s : "";
}

bool GameHeader_LoadFirst(const ByteReader& file, uint32_t off, uint32_t len, uint32_t* flags)
{
    uint8_t version = 0;
    uint32_t nameOff = 0, configOff = 0, folderOff = 0;
    if (len < kHeaderMinimum || !file.U8(off + 1, version) || !file.U32(off + 4, nameOff) ||
        !file.U32(off + 8, configOff) || !file.U32(off + 40, folderOff))
        return false;
    // Older headers keep their room order at byte 36 (count) and 40 on: when it holds
    // rooms, byte 40 is the first room's index and names no folder.
    int32_t oldRoomCount = 0;
    bool folderIsRoomOrder = version < 8 && file.I32(off + 36, oldRoomCount) && oldRoomCount > 0;
    const char* folder = folderIsRoomOrder ? nullptr : Chunk_Text(file, folderOff);
    if (!Chunk_Text(file, nameOff) || !Chunk_Text(file, configOff) || (!folder && !folderIsRoomOrder))
        return false;
    // The last test before g_GameHeader is touched, so a refused header leaves the earlier values
    // whole.
    if (version >= 8 && len < kHeaderWindowEnd) return false;

    GameHeader& h = g_GameHeader;
    h.present = true;
    h.chunkOffset = off;
    h.chunkLength = len;
    h.version = version;
    file.U8(off, h.flags);
    h.nameOffset = nameOff;
    h.configOffset = configOff;
    if (folder)
        VL_STRASSIGN(&h.saveFolderName, folder);
    else
    {
        // A name from an earlier load must not stay behind when this header has none.
        VL_FREE(h.saveFolderName);
        h.saveFolderName = nullptr;
    }
    *flags = h.windowFlags;
    // An older header that is long enough still gives its flags to the caller, but only version 8
    // and up stores them in g_GameHeader.
    if (len >= kHeaderWindowEnd) file.U32(off + 68, *flags);
    if (version >= 8)
    {
        file.I32(off + 60, h.windowWidth);
        file.I32(off + 64, h.windowHeight);
        h.windowFlags = *flags;
    }
    g_FormatLevel = 800;
    return true;
}

// Leaves the name offsets and the save folder name alone; those come from GameHeader_LoadFirst.
bool GameHeader_LoadFields(const ByteReader& file, uint32_t offset, uint32_t length)
{
    GameHeader& h = g_GameHeader;
    uint8_t version = 0;
    if (length < kHeaderMinimum || !file.Has(offset, length) || !file.U8(offset + 1, version)) return false;
    if (version >= 8 && length < kHeaderWindowEnd) return false;
    h.present = true;
    h.chunkOffset = offset;
    h.chunkLength = length;
    h.version = version;
    file.U8(offset, h.flags);
    file.I32(offset + 20, h.gameId);
    // The Has test above covers these 16 bytes, as the chunk is at least 44 long, so At has them
    // to give.
    std::memcpy(h.kept, file.At(offset + 24, 16), 16);
    file.I32(offset + 12, h.lastInstanceId);
    file.I32(offset + 16, h.lastTileId);
    if (version >= 8)
    {
        file.I32(offset + 60, h.windowWidth);
        file.I32(offset + 64, h.windowHeight);
        file.U32(offset + 68, h.windowFlags);
    }
    return true;
}

// ---- room order ----
void Room_OrderRelease()
{
    Room_Order.Clear();
}

bool Room_LoadOrder(const ByteReader& file, uint32_t headerOffset, uint32_t headerLength, uint8_t version)
{
    // The indices follow right after the count. In a version 8 header of 116 bytes there is room
    // for (116 - 100 - 4) / 4 = 3 of them.
    uint32_t countAt = version < 8 ? 36 : 100;
    int32_t count = 0;
    if (headerLength < countAt + 4 || !file.I32(headerOffset + countAt, count)) return false;
    // The indices must lie inside the header chunk.
    if (count < 0 || static_cast<uint32_t>(count) > (headerLength - countAt - 4) / 4) return false;
    // The old order goes only once the new count has passed, so a refused header keeps it.
    Room_Order.Clear();
    Room_Order.SetLength(count);
    for (int32_t i = 0; i < count; ++i)
        file.I32(headerOffset + countAt + 4 + static_cast<uint32_t>(i) * 4, Room_Order[i]);
    return true;
}
