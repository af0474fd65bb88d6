/*
 * Prepares the process for the fuzz targets and copies their inputs to the heap; the set-up is
 * called per input, but makes its folders only once.
 */
#include "FuzzTarget.h"
#include "QuietConsole.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
QuietConsole s_Quiet;
std::string s_Scratch;

void RemoveScratch()
{
    // An exception leaving an exit handler would terminate the process, so failures land in ec and
    // are ignored.
    std::error_code ec;
    std::filesystem::remove_all(s_Scratch, ec);
}

void UsePrivateFolders()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vl_fuzz_XXXXXX";
    std::string folder = pattern;
    if (!mkdtemp(folder.data())) return; // the folders stay as they are; loads only read
    s_Scratch = folder;
    std::atexit(RemoveScratch);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("TEMP", folder.c_str(), 1);
    setenv("TMP", folder.c_str(), 1);
}
} // namespace

void Fuzz_Setup()
{
    static bool s_Done = false;
    // Placed before the s_Done check so each input restores both, even after a target installed
    // another console.
    Process_SetExitCatching(true);
    g_pConsole = &s_Quiet;
    if (s_Done) return;
    s_Done = true;
    UsePrivateFolders();
}

uint8_t* Fuzz_ManagedCopy(const uint8_t* data, size_t size)
{
    auto* copy = static_cast<uint8_t*>(VL_ALLOC(size ? size : 1, false));
    // An empty input may have null data, which memcpy must not receive.
    if (copy && size) std::memcpy(copy, data, size);
    return copy;
}
