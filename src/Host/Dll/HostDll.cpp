// The table of external definitions: defining (library mapped through the
// file areas, loaded once per path), calling by index, and freeing by path.
#include "Host/Dll/HostDll.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_File.h"
#include "Host/Dll/HostDll_Local.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace
{
// An index handed to the caller is a position in definitions, so freeing a library clears the
// module but leaves the entry in place.
struct DllState
{
    std::vector<ExternalDefinition*> definitions;   // by index; never shrinks while the game runs
    const DllBackend* backend = &Dll_LoaderBackend; // the null one while calls are off
};
DllState s_Dll;

// Where a name is found: the save area (for writing), the game's folder, or nowhere ("").
std::string FindInAreas(const char* name)
{
    char path[kLoadSave_PathSize] = {};
    // The save area is asked first, so a library there is used ahead of one of the same name in
    // the game's folder. The buffer starts zeroed, so finding neither returns an empty string.
    if (LoadSave_SaveAreaFileExists(name))
        LoadSave_ResolveWritePath(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_ResolveReadPath(path, sizeof path, name);
    return path;
}

std::string MapPath(const char* name)
{
    // Games name their libraries for their own platform; ours sit beside them as .so.
    std::string candidates[2] = {name};
    const size_t n = std::strlen(name);
    // "foo.dll" has 7 characters, so its first 3 are kept and the second candidate is "foo.so".
    // The test ignores case, and a bare ".dll" gets no second candidate.
    if (n > 4 && strcasecmp(name + n - 4, ".dll") == 0) candidates[1] = std::string(name, n - 4) + ".so";
    for (const std::string& c : candidates)
    {
        const std::string found = c.empty() ? std::string() : FindInAreas(c.c_str());
        if (!found.empty()) return found;
    }
    // Outside both areas the given name wins if that file exists; the .so is taken only when it
    // exists and the other does not. Otherwise the name goes through unchanged for the back end to
    // resolve.
    if (!candidates[1].empty() && !File_Exists(name) && File_Exists(candidates[1].c_str()))
        return candidates[1];
    return name;
}

// Releases the entry but not its library, which must be closed beforehand.
void FreeDefinition(ExternalDefinition* d)
{
    VL_FREE(d->path);
    VL_FREE(d->name);
    delete d;
}

void CloseModule(const ExternalDefinition& d)
{
    (d.loaded ? Dll_LoaderBackend : Dll_NullBackend).close(d.module);
}
} // namespace

int32_t External_ArgBytes(int32_t argCount, const int32_t* kinds)
{
    int32_t bytes = 0;
    // Two reals and a string make 8 + 8 + 4 = 20, so a function f is also looked for as "_f@20".
    for (int32_t j = 0; j < argCount; ++j) bytes += kinds[j] == EXTERNAL_STRING ? 4 : 8;
    return bytes;
}

int32_t External_Define(const char* path, const char* name, int32_t convention, int32_t argCount,
                        const int32_t* kinds, int32_t resultKind)
{
    if (!path || !name || argCount < 0 || argCount > kExternal_MaxArguments) return -1;
    // With more than four arguments a single string anywhere refuses the definition, even among
    // the first four.
    if (argCount > kExternal_MaxStringArguments)
        for (int32_t j = 0; j < argCount; ++j)
            if (kinds[j] != EXTERNAL_REAL) return -1;
    const std::string mapped = MapPath(path);

    // A library already loaded for this path serves again (the last definition's handle).
    const bool loader = s_Dll.backend->calls;
    void* module = nullptr;
    // Compares mapped paths, and also which back end opened the module, so a handle from the null
    // back end is not reused for real calls. Freed entries have a null module and do not match.
    for (const ExternalDefinition* d : s_Dll.definitions)
        if (d->module && d->loaded == loader && mapped == d->path) module = d->module;
    bool opened = false;
    if (!module)
    {
        module = s_Dll.backend->open(mapped.c_str());
        if (!module) return -1;
        opened = true;
    }
    void* procedure = s_Dll.backend->symbol(module, name);
    if (!procedure)
    {
        char decorated[600];
        std::snprintf(decorated, sizeof decorated, "_%s@%d", name, External_ArgBytes(argCount, kinds));
        procedure = s_Dll.backend->symbol(module, decorated);
    }
    if (!procedure)
    {
        // A module found in the table is still in use by other definitions, so only one opened by
        // this call is closed.
        if (opened) s_Dll.backend->close(module);
        return -1;
    }
    auto* d = new ExternalDefinition();
    d->path = VL_STRDUP(mapped.c_str());
    d->module = module;
    d->name = VL_STRDUP(name);
    d->procedure = procedure;
    d->convention = convention;
    d->argCount = argCount;
    // Any kind other than EXTERNAL_STRING is stored as a real, and so is the result kind below.
    for (int32_t j = 0; j < argCount; ++j)
        d->kinds[j] = kinds[j] == EXTERNAL_STRING ? EXTERNAL_STRING : EXTERNAL_REAL;
    d->resultKind = resultKind == EXTERNAL_STRING ? EXTERNAL_STRING : EXTERNAL_REAL;
    d->loaded = loader;
    s_Dll.definitions.push_back(d);
    return static_cast<int32_t>(s_Dll.definitions.size()) - 1;
}

void External_Call(int32_t index, int32_t argc, const ScriptValue* args, ScriptValue* result)
{
    // The old result is released first, so result must hold a valid value on entry and must not be
    // one of args, which are read later.
    ScriptValue_FreeString(result);
    *result = ScriptValue{VALUE_REAL, nullptr, 0};
    const ExternalDefinition* d = External_Get(index);
    // Any mismatch leaves the result at real 0. While calls are off this also stops definitions
    // whose library was really loaded.
    if (!d || argc != d->argCount || !d->module || !d->loaded || !s_Dll.backend->calls) return;

    double reals[kExternal_MaxArguments + 1] = {};
    char* strings[kExternal_MaxArguments + 1] = {};
    // Sized in full up front: growing it later could move the strings and break the pointers
    // already stored.
    std::vector<std::string> copies(static_cast<size_t>(argc));
    for (int32_t j = 0; j < argc; ++j)
    {
        const ScriptValue& v = args[j];
        reals[j] = v.real;
        // The library gets its own copy, and never a null pointer for a string.
        if (v.kind == VALUE_STRING && v.string) copies[static_cast<size_t>(j)] = v.string;
        strings[j] = copies[static_cast<size_t>(j)].data();
    }
    if (d->resultKind == EXTERNAL_STRING)
    {
        const char* text = External_InvokeString(*d, reals, strings);
        result->kind = VALUE_STRING;
        // Duplicated while the argument copies are still alive, since the library may return a
        // pointer into one of them.
        result->string = text ? VL_STRDUP(text) : nullptr;
        return;
    }
    result->real = External_InvokeReal(*d, reals, strings);
}

void External_Free(const char* path)
{
    if (!path) return;
    void* freed = nullptr;
    for (ExternalDefinition* d : s_Dll.definitions)
    {
        // The match is on the mapped path stored by External_Define, which can differ from the
        // name the caller first gave.
        if (!d->module || std::strcmp(d->path, path) != 0) continue;
        // Definitions can share a module, so the handle just closed is remembered and the entries
        // after it that hold the same one are only cleared.
        if (d->module != freed)
        {
            CloseModule(*d);
            freed = d->module;
        }
        d->module = nullptr;
    }
}

void External_FreeAll()
{
    for (ExternalDefinition* d : s_Dll.definitions)
        if (d->module)
        {
            // Freeing by path also clears later entries with the same path, so the loop then
            // passes over them.
            const std::string path = d->path;
            External_Free(path.c_str());
        }
}

int32_t External_Count()
{
    return static_cast<int32_t>(s_Dll.definitions.size());
}

const ExternalDefinition* External_Get(int32_t index)
{
    if (index < 0 || index >= External_Count()) return nullptr;
    return s_Dll.definitions[static_cast<size_t>(index)];
}

void External_SetCallsOff(bool off)
{
    // Affects later definitions and calls. Modules already open are still closed by the back end
    // that opened them, as CloseModule goes by the definition's own flag.
    s_Dll.backend = off ? &Dll_NullBackend : &Dll_LoaderBackend;
}

bool External_CallsOff()
{
    return !s_Dll.backend->calls;
}

void External_Reset()
{
    // Libraries are closed first because that step reads the paths the next line frees. The fresh
    // state then empties the table, so earlier indices are no longer valid, and selects the loader
    // again.
    External_FreeAll();
    for (ExternalDefinition* d : s_Dll.definitions) FreeDefinition(d);
    s_Dll = DllState();
}
