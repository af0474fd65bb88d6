// One fuzz target: VL_FUZZ_TARGET(name) { ... } with `data` and `size` in scope.
//
// Built for libFuzzer (VL_LIBFUZZER defined) the body becomes the fuzzer's entry;
// built into the replay test it registers itself by name, so the test can feed
// it the committed corpus through the very same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

#ifdef VL_LIBFUZZER
#define VL_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
inline std::vector<std::pair<std::string, FuzzEntry>>& Fuzz_Targets()
{
    static std::vector<std::pair<std::string, FuzzEntry>> s_Targets;
    return s_Targets;
}
inline FuzzEntry Fuzz_FindTarget(const std::string& name)
{
    for (const auto& t : Fuzz_Targets())
        if (t.first == name) return t.second;
    return nullptr;
}
struct FuzzRegistration
{
    FuzzRegistration(const char* name, FuzzEntry entry) { Fuzz_Targets().emplace_back(name, entry); }
};
#define VL_FUZZ_TARGET(name)                                                                                 \
    static int FuzzTarget_##name(const uint8_t* data, size_t size);                                          \
    static const FuzzRegistration s_FuzzRegistration_##name(#name, FuzzTarget_##name);                       \
    static int FuzzTarget_##name(const uint8_t* data, size_t size)
#endif

// The quiet set-up every target runs once: exits become ProcessExit, the console
// formats its messages but prints nothing, and the per-user and temporary folders
// point into a private scratch folder, so no input can write into the real ones.
void Fuzz_Setup();
// A managed copy of the input (at least one byte, so an empty input still has a block).
uint8_t* Fuzz_ManagedCopy(const uint8_t* data, size_t size);
