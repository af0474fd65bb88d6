// The back ends of the external-library layer, behind one table, and the calls
// with a signature built from the argument and result kinds.
#pragma once

#include "Host/Dll/HostDll.h"

struct DllBackend
{
    void* (*open)(const char* path);                 // null when the library does not load
    void* (*symbol)(void* module, const char* name); // null when not exported
    void (*close)(void* module);
    bool calls; // false: definitions work, calls do nothing
};

extern const DllBackend Dll_LoaderBackend;
extern const DllBackend Dll_NullBackend;

// Calls procedure with the definition's signature; strings[j] and reals[j]
// hold argument j of its kind.
double External_InvokeReal(const ExternalDefinition& d, const double* reals, char* const* strings);
const char* External_InvokeString(const ExternalDefinition& d, const double* reals, char* const* strings);
