// The whole game-file load: the framing, the first pass (header, code, strings,
// variables) and the second pass, which hands every chunk to its module's
// reader. A reader that joins the second pass is fuzzed here with no change.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Sound/Sound.h"
#include "Files/Support/Support_CRC32.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace
{
// The module start-up that the load relies on (the window and devices aside).
void StartModules()
{
    static bool s_Started = false;
    if (s_Started) return;
    s_Started = true;
    CRC32_InitTable();
    Variable_Init();
    Path_Init();
}

// Back to the state before any game file was read, so every input starts alike
// and nothing a load registers piles up from one input to the next.
void ResetLoad()
{
    Trundor_Reset(); // the file, the header, the option flags
    CGameOptions& o = g_GameOptions;
    o.newAudio = 0;
    o.createEventFirst = 0;
    o.loadingImage = 0;
    o.versionMajor = 0;
    o.versionMinor = 0;
    Option_Init();
    Room_Order.Clear();
    // The resource lists are emptied by the second pass itself, as it begins.
    Audio_ClearSounds();
    TPAG_Clear();
    GR_Texture_Finalise();
    Code_LoadFree();
    Code_Function_Free(); // the header's registration adds every function again
    Code_Variable_FreeNames();
    Code_Error_Reset();
    VM_Reset();
}
} // namespace

VL_FUZZ_TARGET(gamefile)
{
    Fuzz_Setup();
    StartModules();
    if (size > UINT32_MAX) return 0;
    ResetLoad();
    GameFile_Set(Fuzz_ManagedCopy(data, size), static_cast<uint32_t>(size));
    try
    {
        // As the start-up runs them: the second pass only after a good first one.
        if (ReadHeaderChunks(GameFile_Reader())) LoadGameData();
    }
    catch (const ProcessExit&)
    {
        // A load that ends the process is a clean refusal here.
    }
    ResetLoad();
    return 0;
}
