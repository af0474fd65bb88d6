// Functions of the game's own shared libraries, defined by library, name and
// signature and then called by the index the definition gave. Arguments and
// results are reals (doubles) and strings (pointers to UTF-8 text): up to 16
// arguments, strings only among the first four. On x86_64 both calling
// conventions are the same call.
//
// The back end is chosen at run time: the dynamic loader, or a null one while
// calls are switched off ("-ext"), which loads nothing, accepts every
// definition and calls nothing.
#pragma once

#include "Files/Support/Support_Value.h"

#include <cstdint>

constexpr int32_t kExternal_MaxArguments = 16;
constexpr int32_t kExternal_MaxStringArguments = 4; // more arguments than this: reals only

enum : int32_t
{
    EXTERNAL_REAL = 0,
    EXTERNAL_STRING = 1,
};
enum : int32_t
{
    EXTERNAL_CDECL = 0,
    EXTERNAL_STDCALL = 1, // the callee removes the arguments on the games' platform
};

struct ExternalDefinition
{
    char* path = nullptr;                       // library path after mapping (memory manager)
    void* module = nullptr;                     // the loaded library; null once freed
    char* name = nullptr;                       // function name as given (memory manager)
    void* procedure = nullptr;                  // the function's address
    int32_t convention = EXTERNAL_CDECL;        // EXTERNAL_STDCALL or any other value (cdecl)
    int32_t argCount = 0;                       // 0 to 16
    int32_t kinds[kExternal_MaxArguments] = {}; // EXTERNAL_REAL or EXTERNAL_STRING per argument
    int32_t resultKind = EXTERNAL_REAL;         // EXTERNAL_REAL or EXTERNAL_STRING
    bool loaded = false;                        // the module came from the dynamic loader (not "-ext"); false
};

// The library path is looked for in the save area, then in the game's folder,
// else used as given; a name ending in ".dll" that is in neither is looked for
// as ".so" too. Returns the new definition's index, or -1 (too many arguments,
// a string beyond the fourth, a library that does not load, a function it does
// not export under its name or its decorated name "_name@bytes").
int32_t External_Define(const char* path, const char* name, int32_t convention, int32_t argCount,
                        const int32_t* kinds, int32_t resultKind);
// result := real 0, then, for a defined index called with its own argument count
// while its library is loaded, the function's result. String arguments are
// passed as copies; a value that is not a string passes an empty text.
void External_Call(int32_t index, int32_t argc, const ScriptValue* args, ScriptValue* result);
// Frees the library of every definition whose stored path equals path; their
// calls then do nothing, and defining from the path again loads it anew.
void External_Free(const char* path);
void External_FreeAll();
// 8 per real and 4 per string: the byte count of the decorated name.
int32_t External_ArgBytes(int32_t argCount, const int32_t* kinds);
int32_t External_Count();                              // definitions made
const ExternalDefinition* External_Get(int32_t index); // null outside the table

// "-ext": switches to the null back end. Definitions made before keep theirs.
void External_SetCallsOff(bool off);
bool External_CallsOff();
// Program start: every definition dropped and its library freed, calls on.
void External_Reset();
