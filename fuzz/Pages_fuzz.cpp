// The texture-page items (TPAG), the texture pages with their images (TXTR)
// and the fonts (FONT) read straight from a game file's chunks, then looked
// up the ways drawing does.
//
// Input: one byte whose low three bits pick the readers (1 TPAG, 2 TXTR,
// 4 FONT), then a game file; each chosen chunk is read where the file has it.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Base/ByteReader.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
void Clear()
{
    Font_DeleteAll();
    TPAG_Clear();
    GR_Texture_Finalise();
}

void LookUp(const ByteReader& file)
{
    const int32_t items = TPAG_Count();
    TPAGEntry e;
    // Every offset near the start, where items lie in small files, and a few past the end.
    for (uint32_t at = 0; at < file.size && at < 4096; ++at) TPAG_Get(at, &e);
    for (uint32_t at : {file.size, file.size + 1, UINT32_MAX}) TPAG_Get(at, &e);
    (void)items;
    Font_InitTextures();
    for (const char* name : {"", "fnt_test", "Face"}) Font_Find(name);
}
} // namespace

VL_FUZZ_TARGET(pages)
{
    Fuzz_Setup();
    if (size < 1 || size > UINT32_MAX) return 0;
    const uint8_t pick = data[0];
    uint8_t* copy = Fuzz_ManagedCopy(data + 1, size - 1);
    ByteReader file(copy, uint32_t(size - 1));
    Clear();
    try
    {
        // The chunks after the FORM frame, in the order they lie.
        uint32_t at = 8;
        for (int32_t chunks = 0; chunks < 64 && at + 8 <= file.size; ++chunks)
        {
            uint32_t length = 0;
            if (!file.U32(at + 4, length) || length > file.size - at - 8) break;
            const uint8_t* name = copy + at;
            const uint32_t body = at + 8;
            if ((pick & 1) && std::memcmp(name, "TPAG", 4) == 0) TPAG_Load(file, body, length);
            if ((pick & 2) && std::memcmp(name, "TXTR", 4) == 0) Texture_Load(file, body, length);
            if ((pick & 4) && std::memcmp(name, "FONT", 4) == 0) Font_Load(file, body, length);
            at = body + length;
        }
        LookUp(file);
    }
    catch (const ProcessExit&)
    {
    }
    Clear();
    VL_FREE(copy);
    return 0;
}
