// The debug side file, read whole before the game file.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Base/ByteReader.h"
#include "Files/Code/Code_Load.h"
#include "Platform/MemoryManager.h"

namespace
{
// Like the player's copy, the side file stays loaded while what was read from it
// is in use: until the next input replaces it.
uint8_t* s_SideFile = nullptr;
} // namespace

VL_FUZZ_TARGET(debugfile)
{
    Fuzz_Setup();
    if (size > UINT32_MAX) return 0;
    uint8_t* previous = s_SideFile;
    s_SideFile = Fuzz_ManagedCopy(data, size);
    try
    {
        ProcessDebugChunks(ByteReader(s_SideFile, static_cast<uint32_t>(size)));
    }
    catch (const ProcessExit&)
    {
    }
    VL_FREE(previous);
    return 0;
}
