/*
 * Reads a game file in two walks over its chunks. ReadHeaderChunks picks out the header, code,
 * string and variable chunks by name; ProcessChunks empties the resource lists, then finds a
 * reader for each non-empty chunk in kSecondPass. Both register the file with GameFile_Use and
 * check its framing before they walk it. Readers run in the order the chunks have in the file, and
 * state such as g_GameOptions carries over from one to the next, so that order can change the
 * outcome.
 */
#include "Files/Trundor/Trundor_GameFile.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Load.h"
#include "Files/DataFile/DataFile.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Sound/Sound.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_Pending.h"

namespace
{
// The bits are tested from the highest down, so the highest one set wins: flags 0xA00 holds 0x800
// and 0x200 and gives 3. With none of the three set the current mode stays.
int32_t SplashModeFromFlags(uint32_t flags, int32_t current)
{
    if (flags & 0x800) return 3;
    if (flags & 0x400) return 2;
    if (flags & 0x200) return 1;
    return current;
}

// Takes only the flags from the header. The full set of fields is read in the second pass by
// General_Load.
bool ReadHeaderFirstPass(const ByteReader& file, uint32_t off, uint32_t len)
{
    uint32_t flags = 0;
    if (!GameHeader_LoadFirst(file, off, len, &flags)) return false;
    SplashMode = SplashModeFromFlags(flags, SplashMode);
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

// Tests the same option as ReadSoundChunk, so the sounds and their wave data reach the same layer
// as long as the option does not change between the two chunks.
bool ReadAudioChunk(const ByteReader& file, uint32_t offset, uint32_t length)
{
    return g_GameOptions.newAudio ? Audio_WAVs(file, offset, length) : Wave_Init(file, offset, length);
}

// Serves both GEN7 and GENL. The level is set before the fields are read; a GEN8 chunk goes
// straight to General_Load and leaves g_FormatLevel as it was.
bool ReadHeader700(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_FormatLevel = 700;
    return General_Load(file, offset, length);
}

// Accepts a chunk without reading it. STRG and VARI were already read in the first pass; their
// rows here keep them from counting as unknown.
bool PassOver(const ByteReader&, uint32_t, uint32_t)
{
    return true;
}

// The second pass, by chunk name. A known chunk whose reader has not been
// built yet has no reader and is walked over.
struct SecondPassRow
{
    // Four letters and the closing zero.
    char name[5];
    ChunkReader reader;
};
// The row order has no effect: rows are found by name, and the file decides which chunk comes
// first.
const SecondPassRow kSecondPass[] = {
    {"GEN7", ReadHeader700},   {"GENL", ReadHeader700},  {"GEN8", General_Load},   {"OPTN", Option_Load},
    {"EXTN", Extension_Load},  {"SOND", ReadSoundChunk}, {"AUDO", ReadAudioChunk}, {"SPRT", Sprite_Load},
    {"BGND", Background_Load}, {"PATH", Path_Load},      {"SCPT", Script_Load},    {"FONT", Font_Load},
    {"TMLN", TimeLine_Load},   {"OBJT", Object_Load},    {"ROOM", Room_Load},      {"DAFL", DataFile_Load},
    {"TPAG", TPAG_Load},       {"CODE", Chunk_LoadCode}, {"FUNC", Function_Load},  {"TXTR", Texture_Load},
    {"STRG", PassOver},        {"VARI", PassOver},       {"HELP", PassOver},
};
} // namespace

// ---- header ----
bool General_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    // Must come first, since the last ids and the version used below are taken from g_GameHeader.
    if (!GameHeader_LoadFields(file, offset, length)) return false;
    Instance_SetLastIds(g_GameHeader.lastInstanceId, g_GameHeader.lastTileId);
    return Room_LoadOrder(file, offset, length, g_GameHeader.version);
}

// ---- texture chunk ----
// Each page becomes a texture from the bytes left for it: up to the chunk's end
// when its image lies in the chunk, else up to the file's. A page that does not
// decode stays blank (-1): the items on it draw nothing and the game goes on.
bool Texture_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    int32_t n = static_cast<int32_t>(t.count);
    cARRAY_STRUCTURE<int32_t> ids;
    ids.SetLength(n);
    uint32_t chunkEnd = offset + length;
    for (int32_t i = 0; i < n; ++i)
    {
        // Set before anything can skip the page, so a zero table entry also leaves a blank page,
        // though without a console line.
        ids[i] = -1;
        uint32_t entry = ChunkTable_Entry(file, t, static_cast<uint32_t>(i));
        if (entry == 0) continue;
        uint32_t image = 0;
        if (!file.U32(entry + 4, image)) return false;
        if (image != 0 && image < file.size)
        {
            // With a chunk at 1000 of length 500 in a file of 5000 bytes, an image at 1200 gets
            // 300 bytes and one at 2000 gets 3000. The length is an upper bound, not the image's
            // exact size.
            uint32_t end = (image >= offset && image < chunkEnd) ? chunkEnd : file.size;
            ids[i] =
                GR_Texture_Create_From_Memory(file.At(image, end - image), static_cast<int32_t>(end - image));
        }
        if (ids[i] < 0) g_pConsole->Output("Texture page %d could not be made: it stays blank\n", i);
    }
    // Blank pages keep their slot in ids, so a page's index here equals its index in the chunk's
    // table.
    TPAG_SetPageTextures(ids.items, n);
    return true;
}

// ---- passes ----
bool ReadHeaderChunks(const ByteReader& file)
{
    GameFile_Use(file); // the header's texts are read from the file being walked
    if (!GameFile_CheckFraming(file)) return false;
    return GameFile_WalkChunks(file,
                               [&](const ChunkName& n, uint32_t off, uint32_t len)
                               {
                                   // An empty chunk is accepted before its name is looked at.
                                   if (len == 0) return true;
                                   bool ok = true;
                                   if (ChunkName_Is(n, "GEN7") || ChunkName_Is(n, "GEN8") ||
                                       ChunkName_Is(n, "GENL"))
                                   {
                                       g_pConsole->Output("Get Header Information\n");
                                       ok = ReadHeaderFirstPass(file, off, len);
                                   }
                                   else if (ChunkName_Is(n, "CODE"))
                                   {
                                       g_pConsole->Output("Code_Load()\n");
                                       ok = Code_Load(file, off, len);
                                   }
                                   else if (ChunkName_Is(n, "STRG"))
                                   {
                                       g_pConsole->Output("ID_STRG\n");
                                       ok = String_Load(file, off, len);
                                   }
                                   else if (ChunkName_Is(n, "VARI"))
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
    // Everything from an earlier load is dropped before the walk, so that the readers start from
    // empty lists. Option_Init also has to run before it, or it would undo what an OPTN chunk
    // sets.
    Sound_ClearList();
    Sprite_Free();
    Background_Free();
    Path_Free();
    Script_Free();
    Font_DeleteAll();
    TimeLine_Free();
    Object_Free();
    Room_Free();
    DataFile_Clear();
    Option_Init();

    GameFile_Use(file); // kept for the readers that look across chunks (rooms)
    if (!GameFile_CheckFraming(file)) return false;
    bool unknown = false;
    bool walked = GameFile_WalkChunks(file,
                                      [&](const ChunkName& n, uint32_t off, uint32_t len)
                                      {
                                          g_pConsole->Output("Process Chunk: %s   %d\n", n.text,
                                                             static_cast<int32_t>(len));
                                          if (len == 0) return true;
                                          for (const SecondPassRow& row : kSecondPass)
                                              if (ChunkName_Is(n, row.name))
                                              {
                                                  // A row without a reader counts as read.
                                                  if (!row.reader || row.reader(file, off, len)) return true;
                                                  ReportBadChunk(n);
                                                  return false;
                                              }
                                          int32_t asNumber = 0;
                                          // The four bytes that start 8 before the chunk's data
                                          // are logged as a number beside the name.
                                          file.I32(off - 8, asNumber);
                                          g_pConsole->Output("unknown Chunk %s:%d\n", n.text, asNumber);
                                          // The walk goes on after an unknown chunk, so one run
                                          // logs them all; the pass still returns false at the
                                          // end. An unknown chunk of length 0 has already been
                                          // accepted above.
                                          unknown = true;
                                          return true;
                                      });
    if (g_LoadForm) g_LoadForm->percent = 0; // the load form's content

    return walked && !unknown;
}
