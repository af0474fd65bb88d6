// Services of the script-function library that the rest of the program uses:
// the scripts' file slots, the extension layer's platform hooks, the registry
// name list and the platform constants. The data-structure handle tables are in
// Files/Support/Support_DS.h.
#pragma once

#include "Files/Support/Support_DS.h"

#include <cstdint>

// The scripts' binary files (32 slots) and text files.
constexpr int32_t kFileBinSlots = 32;
constexpr int32_t kFileTextSlots = 32;
void FileSlots_Clear();
void FileBin_CloseAll();
int32_t FileSlots_OpenCount(); // binary and text files open

// Program start for the function library: every script file closed, no
// registry names, no pause pending.
void Function_Reset();

// The action layer's particle state, reset before its functions are registered.
void Function_Action_ResetParticles();

// Extension-layer hooks.
void Kibo_FrameUpdate();
void Kibo_SetAllowedOrientations(bool landscape, bool portrait);
void Kibo_Shutdown();
bool Kibo_IsPaused(); // what "os_is_paused" reads
void OS_RaisePauseEvent();
void OS_InitConstants();
void OS_InitVariables();
struct OSConstant
{
    const char* name;
    double value;
};
const OSConstant* OS_ConstantTable(int32_t* count); // the 27 platform constants

// Names kept by the registry functions.
namespace RegistryList
{
void Add(const char* name, const char* value);
int32_t Count();
void Clear();
} // namespace RegistryList
