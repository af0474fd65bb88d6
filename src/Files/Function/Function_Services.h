// Services of the script-function library that the rest of the program uses:
// the data-structure handle tables, the scripts' file slots, the extension
// layer's platform hooks, the registry name list and the platform constants.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

// Handles of one container kind: a handle is a slot index, an empty slot null.
template <typename T> struct DSHandleTable
{
    int32_t capacity = 0; // slots allocated; 0
    T** items = nullptr;  // slot array (memory manager); null
    int32_t count = 0;    // slots in use, empty ones included; 0

    T* Get(int32_t handle) const { return (handle >= 0 && handle < count) ? items[handle] : nullptr; }
    // The first empty slot, else a new one at the end (the array grows by 16).
    int32_t NewIndex()
    {
        for (int32_t i = 0; i < count; ++i)
            if (!items[i]) return i;
        if (count >= capacity)
        {
            items = static_cast<T**>(MemoryManager::ReAlloc(
                items, static_cast<size_t>(capacity + 16) * sizeof(T*), __FILE__, __LINE__));
            capacity += 16;
        }
        items[count] = nullptr;
        return count++;
    }
    void Release()
    {
        MemoryManager::Free(items);
        items = nullptr;
        capacity = count = 0;
    }
};

extern DSHandleTable<CDS_Stack> g_DSStacks;
extern DSHandleTable<CDS_Queue> g_DSQueues;
extern DSHandleTable<CDS_List> g_DSLists;
extern DSHandleTable<CDS_Map> g_DSMaps;
extern DSHandleTable<CDS_Priority> g_DSPriorities;
extern DSHandleTable<CDS_Grid> g_DSGrids;

int32_t DS_Map_NewIndex();

// Program start for the function library: every container freed, every script
// file closed, no registry names, no pause pending.
void Function_Reset();

// The scripts' binary files (32 slots) and text files.
constexpr int32_t kFileBinSlots = 32;
constexpr int32_t kFileTextSlots = 32;
void FileSlots_Clear();
void FileBin_CloseAll();
int32_t FileSlots_OpenCount(); // binary and text files open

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
