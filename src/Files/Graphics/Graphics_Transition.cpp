// The stored room-transition settings: the number of steps, the kinds that
// scripts define, and the test for the built-in kinds. A room change draws no
// transition; these are only kept and read back.
#include "Files/Graphics/Graphics.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
struct Transitions
{
    int32_t steps = 80;
    int32_t capacity = 0;
    int32_t* functions = nullptr; // script-function index by kind; -1 unset
    char** names = nullptr;       // owned copies; null unset
    int32_t (*find)(const char*) = nullptr;
};
Transitions s_Trans;

void Grow(int32_t kind)
{
    int32_t cap = kind + 1000;
    auto* f = static_cast<int32_t*>(VL_ALLOC(sizeof(int32_t) * size_t(cap), false));
    auto* n = static_cast<char**>(VL_ALLOC(sizeof(char*) * size_t(cap), true));
    for (int32_t i = 0; i < cap; ++i) f[i] = i < s_Trans.capacity ? s_Trans.functions[i] : -1;
    if (s_Trans.capacity) std::memcpy(n, s_Trans.names, sizeof(char*) * size_t(s_Trans.capacity));
    VL_FREE(s_Trans.functions);
    VL_FREE(s_Trans.names);
    s_Trans.functions = f;
    s_Trans.names = n;
    s_Trans.capacity = cap;
}
} // namespace

int32_t GR_Transition_GetSteps()
{
    return s_Trans.steps;
}

void GR_Transition_SetSteps(int32_t steps)
{
    s_Trans.steps = steps < 1 ? 1 : steps;
}

void GR_Transition_SetFindHook(int32_t (*find)(const char* name))
{
    s_Trans.find = find;
}

bool GR_Transition_Define(int32_t kind, const char* name)
{
    int32_t index = (name && s_Trans.find) ? s_Trans.find(name) : -1;
    if (index < 0) return false;
    if (kind < 1 || kind > 999999) return true; // found, but no slot to keep it in
    if (kind >= s_Trans.capacity) Grow(kind);
    s_Trans.functions[kind] = index;
    char*& slot = s_Trans.names[kind];
    size_t n = std::strlen(name) + 1;
    if (!slot || MemoryManager::GetSize(slot) < int64_t(n))
    {
        VL_FREE(slot);
        slot = static_cast<char*>(VL_ALLOC(n, false));
    }
    std::memcpy(slot, name, n);
    return true;
}

int32_t GR_Transition_GetFunction(int32_t kind)
{
    return (kind >= 0 && kind < s_Trans.capacity) ? s_Trans.functions[kind] : -1;
}

const char* GR_Transition_GetName(int32_t kind)
{
    return (kind >= 0 && kind < s_Trans.capacity) ? s_Trans.names[kind] : nullptr;
}

bool GR_Transition_Exists(int32_t kind)
{
    if (kind >= 1 && kind <= 21) return true;
    g_pConsole->Output("TransFunctionExists()\n");
    return false;
}

void GR_Transition_Finalise()
{
    for (int32_t i = 0; i < s_Trans.capacity; ++i) VL_FREE(s_Trans.names[i]);
    VL_FREE(s_Trans.functions);
    VL_FREE(s_Trans.names);
    auto find = s_Trans.find;
    s_Trans = Transitions();
    s_Trans.find = find;
}
