// The dynamic loader's back end, and the null one used while calls are off.
#include "Host/Dll/HostDll_Local.h"

#include <dlfcn.h>

namespace
{
void* LoaderOpen(const char* path)
{
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
void* LoaderSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}
void LoaderClose(void* module)
{
    dlclose(module);
}

// Nothing is loaded: every library counts as present and every function as found.
char s_NullModule;
void* NullOpen(const char*)
{
    return &s_NullModule;
}
void* NullSymbol(void*, const char*)
{
    return &s_NullModule;
}
void NullClose(void*) {}
} // namespace

const DllBackend Dll_LoaderBackend = {LoaderOpen, LoaderSymbol, LoaderClose, true};
const DllBackend Dll_NullBackend = {NullOpen, NullSymbol, NullClose, false};
