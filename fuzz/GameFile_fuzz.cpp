// The whole game-file load: the framing, the first pass (header, code, strings,
// variables) and the second pass, which hands every chunk to its module's
// reader. A reader that joins the second pass is fuzzed here with no change.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Sound/Sound.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"

namespace
{
// Back to the state before any game file was read (what a fresh start has).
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
    TPAG_Clear();
    GR_Texture_Finalise();
    Font_DeleteAll();
    Sound_ClearList();
    Audio_ClearSounds();
}
} // namespace

VL_FUZZ_TARGET(gamefile)
{
    Fuzz_Setup();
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
