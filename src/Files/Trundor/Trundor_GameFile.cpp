#include "Files/Trundor/Trundor_GameFile.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Load.h"
#include "Files/Script/Script.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Sound/Sound.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Platform/MemoryManager.h"

#include <cstring>

GameHeader g_GameHeader;
int32_t g_FormatLevel = 800;
cARRAY_STRUCTURE<int32_t> Room_Order;

namespace
{
uint8_t* s_Data = nullptr; // the loaded file (memory manager)
ByteReader s_File;

struct ChunkName
{
    char text[5]; // the four letters and a terminator, for the console
};

ChunkName NameAt(const ByteReader& file, uint32_t pos)
{
    ChunkName n = {};
    if (const uint8_t* p = file.At(pos, 4)) std::memcpy(n.text, p, 4);
    return n;
}

bool Is(const ChunkName& n, const char* four)
{
    return std::memcmp(n.text, four, 4) == 0;
}

// Walks the chunks from byte 8; visit(name, body offset, length) returns false to stop the walk.
template <typename Visit> bool WalkChunks(const ByteReader& file, Visit visit)
{
    uint32_t pos = 8;
    while (pos < file.size)
    {
        uint32_t length = 0;
        if (!file.U32(pos + 4, length)) return false;
        if (!visit(NameAt(file, pos), pos + 8, length)) return false;
        pos += 8 + length; // framing was checked: this stays inside the file
    }
    return true;
}

constexpr uint32_t kHeaderMinimum = 44;   // through the save-folder name at byte 40
constexpr uint32_t kHeaderWindowEnd = 72; // through the window flags at byte 68

int32_t SplashModeFromFlags(uint32_t flags, int32_t current)
{
    if (flags & 0x800) return 3;
    if (flags & 0x400) return 2;
    if (flags & 0x200) return 1;
    return current;
}

bool ReadHeaderFirstPass(const ByteReader& file, uint32_t off, uint32_t len)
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
        VL_FREE(h.saveFolderName);
        h.saveFolderName = nullptr;
    }
    uint32_t flags = h.windowFlags;
    if (len >= kHeaderWindowEnd) file.U32(off + 68, flags);
    SplashMode = SplashModeFromFlags(flags, SplashMode);
    if (version >= 8)
    {
        file.I32(off + 60, h.windowWidth);
        file.I32(off + 64, h.windowHeight);
        h.windowFlags = flags;
    }
    g_FormatLevel = 800;
    g_pConsole->Output("InitKSLFunctions\n");
    InitKSLFunctions();
    return true;
}

void ReportBadChunk(const ChunkName& n)
{
    g_pConsole->Output("Bad game file: the %s chunk is damaged\n", n.text);
}

bool ReadSoundChunk(const ByteReader& file, uint32_t offset, uint32_t length)
{
    // The audio option in force when the chunk is read decides which layer takes it.
    return g_GameOptions.newAudio ? Audio_Load(file, offset, length) : Sound_Init(file, offset, length);
}

bool ReadAudioChunk(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return g_GameOptions.newAudio ? Audio_WAVs(file, offset, length) : Wave_Init(file, offset, length);
}

bool ReadHeader700(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_FormatLevel = 700;
    return General_Load(file, offset, length);
}

bool PassOver(const ByteReader&, uint32_t, uint32_t)
{
    return true;
}

// The second pass, by chunk name. A known chunk whose reader has not been
// built yet has no reader and is walked over.
struct SecondPassRow
{
    char name[5];
    ChunkReader reader;
};
const SecondPassRow kSecondPass[] = {
    {"GEN7", ReadHeader700},   {"GENL", ReadHeader700},  {"GEN8", General_Load},   {"OPTN", Option_Load},
    {"EXTN", nullptr},         {"SOND", ReadSoundChunk}, {"AUDO", ReadAudioChunk}, {"SPRT", Sprite_Load},
    {"BGND", Background_Load}, {"PATH", Path_Load},      {"SCPT", Script_Load},    {"FONT", Font_Load},
    {"TMLN", TimeLine_Load},   {"OBJT", Object_Load},    {"ROOM", Room_Load},      {"DAFL", nullptr},
    {"TPAG", TPAG_Load},       {"CODE", Chunk_LoadCode}, {"FUNC", Function_Load},  {"TXTR", Texture_Load},
    {"STRG", PassOver},        {"VARI", PassOver},       {"HELP", PassOver},
};
} // namespace

// ---- the loaded file ----
void GameFile_Set(uint8_t* data, uint32_t size)
{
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
    s_File = ByteReader();
}

// ---- helpers ----
bool Chunk_RelocateTable(const ByteReader& file, uint32_t offset, uint32_t length, ChunkTable* out)
{
    *out = ChunkTable();
    uint32_t count = 0;
    if (length < 4 || !file.Has(offset, length) || !file.U32(offset, count) || count > (length - 4) / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t e = 0;
        file.U32(offset + 4 + i * 4, e);
        if (e != 0 && e >= file.size) return false;
    }
    out->count = count;
    out->entries = offset + 4;
    return true;
}

uint32_t ChunkTable_Entry(const ByteReader& file, const ChunkTable& table, uint32_t i)
{
    uint32_t e = 0;
    if (i >= table.count || !file.U32(table.entries + i * 4, e)) return 0;
    return e;
}

bool Chunk_Relocate(const ByteReader& file, uint32_t offset)
{
    return offset < file.size;
}

const char* Chunk_Text(const ByteReader& file, uint32_t offset)
{
    return file.CString(offset);
}

// ---- header ----
void GameHeader_Reset()
{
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

bool General_Load(const ByteReader& file, uint32_t offset, uint32_t length)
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
    std::memcpy(h.kept, file.At(offset + 24, 16), 16);
    file.I32(offset + 12, h.lastInstanceId);
    file.I32(offset + 16, h.lastTileId);
    Instance_SetLastIds(h.lastInstanceId, h.lastTileId);
    if (version >= 8)
    {
        file.I32(offset + 60, h.windowWidth);
        file.I32(offset + 64, h.windowHeight);
        file.U32(offset + 68, h.windowFlags);
    }
    return Room_LoadOrder(file, offset, length, version);
}

// ---- room order ----
void Room_OrderRelease()
{
    Room_Order.Clear();
}

bool Room_LoadOrder(const ByteReader& file, uint32_t headerOffset, uint32_t headerLength, uint8_t version)
{
    uint32_t countAt = version < 8 ? 36 : 100;
    int32_t count = 0;
    if (headerLength < countAt + 4 || !file.I32(headerOffset + countAt, count)) return false;
    // The indices must lie inside the header chunk.
    if (count < 0 || static_cast<uint32_t>(count) > (headerLength - countAt - 4) / 4) return false;
    Room_Order.Clear();
    Room_Order.SetLength(count);
    for (int32_t i = 0; i < count; ++i)
        file.I32(headerOffset + countAt + 4 + static_cast<uint32_t>(i) * 4, Room_Order[i]);
    return true;
}

// ---- texture chunk ----
bool Texture_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    int32_t n = static_cast<int32_t>(t.count);
    cARRAY_STRUCTURE<int32_t> ids;
    ids.SetLength(n);
    for (int32_t i = 0; i < n; ++i)
    {
        ids[i] = -1;
        uint32_t entry = ChunkTable_Entry(file, t, static_cast<uint32_t>(i));
        if (entry == 0) continue;
        uint32_t image = 0;
        if (!file.U32(entry + 4, image) || image >= file.size) return false;
        // The decoder reads the image up to the chunk's end, never past the file's.
        uint32_t chunkEnd = offset + length;
        uint32_t end = (image >= offset && image < chunkEnd) ? chunkEnd : file.size;
        ids[i] =
            GR_Texture_Create_From_Memory(file.At(image, end - image), static_cast<int32_t>(end - image), 0);
    }
    TPAG_SetPageTextures(ids.items, n);
    return true;
}

// ---- passes ----
bool GameFile_CheckFraming(const ByteReader& file)
{
    uint32_t declared = 0;
    if (file.size < 8 || !file.U32(4, declared))
    {
        g_pConsole->Output("Bad game file: %u bytes is too short for a game file\n", file.size);
        return false;
    }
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
        if (length > file.size - pos - 8)
        {
            g_pConsole->Output("Bad game file: chunk %s at %u runs past the end of the file\n",
                               NameAt(file, pos).text, pos);
            return false;
        }
        pos += 8 + length;
    }
    return true;
}

bool ReadHeaderChunks(const ByteReader& file)
{
    s_File = file; // the header's texts are read from the file being walked
    if (!GameFile_CheckFraming(file)) return false;
    return WalkChunks(file,
                      [&](const ChunkName& n, uint32_t off, uint32_t len)
                      {
                          if (len == 0) return true;
                          bool ok = true;
                          if (Is(n, "GEN7") || Is(n, "GEN8") || Is(n, "GENL"))
                          {
                              g_pConsole->Output("Get Header Information\n");
                              ok = ReadHeaderFirstPass(file, off, len);
                          }
                          else if (Is(n, "CODE"))
                          {
                              g_pConsole->Output("Code_Load()\n");
                              ok = Code_Load(file, off, len);
                          }
                          else if (Is(n, "STRG"))
                          {
                              g_pConsole->Output("ID_STRG\n");
                              ok = String_Load(file, off, len);
                          }
                          else if (Is(n, "VARI"))
                          {
                              g_pConsole->Output("VARI_Load()\n");
                              ok = VARI_Load(file, off, len);
                          }
                          if (!ok) ReportBadChunk(n);
                          return ok;
                      });
}

bool ProcessChunks(const ByteReader& file)
{
    g_pConsole->Output("initialise everything!\n");
    Sound_ClearList();
    Sprite_Free();
    Background_Free();
    Path_Free();
    Script_Free();
    Font_DeleteAll();
    TimeLine_Free();
    Object_Free();
    Room_Free();
    Option_Init();

    s_File = file; // kept for the readers that look across chunks (rooms)
    if (!GameFile_CheckFraming(file)) return false;
    bool unknown = false;
    bool walked =
        WalkChunks(file,
                   [&](const ChunkName& n, uint32_t off, uint32_t len)
                   {
                       g_pConsole->Output("Process Chunk: %s   %d\n", n.text, static_cast<int32_t>(len));
                       if (len == 0) return true;
                       for (const SecondPassRow& row : kSecondPass)
                           if (Is(n, row.name))
                           {
                               if (!row.reader || row.reader(file, off, len)) return true;
                               ReportBadChunk(n);
                               return false;
                           }
                       int32_t asNumber = 0;
                       file.I32(off - 8, asNumber);
                       g_pConsole->Output("unknown Chunk %s:%d\n", n.text, asNumber);
                       unknown = true;
                       return true;
                   });
    if (g_LoadForm) g_LoadForm->percent = 0; // the load form's content

    return walked && !unknown;
}
