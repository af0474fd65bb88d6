#include "Files/Trundor/Trundor_Pending.h"

#include "Files/Trundor/Trundor_Window.h"
#include "Files/VM/VM.h"

void Code_Parser_Free() {}
bool Extension_Prepare()
{
    return true;
}

void Motion_GridFreeAll() {}

bool Extension_FindByName(const char*, int32_t* id)
{
    *id = -1;
    return false;
}
int32_t Extension_ArgCount(int32_t)
{
    return -100;
}
namespace
{
void Extension_CallExternal(int32_t, int32_t, ScriptValue*, ScriptValue*) {}
// The machine and the tree interpreter call extension functions through this hook.
[[maybe_unused]] const bool s_ExtensionHookInstalled = (g_VMExtensionHook = Extension_CallExternal, true);
} // namespace
