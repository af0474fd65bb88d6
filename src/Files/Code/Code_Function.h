// The table of built-in script functions, the name lookup that also reaches
// scripts and extension functions, and the argument slots of script calls.
#pragma once

#include "Files/Variable/Variable_BuiltIn.h"

#include <cstdint>

struct ScriptValue;
class CInstance;

// The calling form of every script function: result (set to real 0 by the
// caller; a string result becomes owned by it), self, other, argument count, arguments.
using ScriptFunction = void (*)(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                                ScriptValue* args);

struct BuiltinFunctionEntry
{
    char name[64];           // NUL-terminated, at most 63 characters
    ScriptFunction function; // the implementation
    int32_t argCount;        // arguments the compiler requires, 0 to 16, or -1 for any number
};

// Function ids: below 100,000 a built-in function, 100,000 to 499,999 a script,
// 500,000 and above an extension function.
constexpr int32_t kScriptFunctionBase = 100000;
constexpr int32_t kExtensionFunctionBase = 500000;

extern BuiltinFunctionEntry* g_FunctionTable; // entries addressed by id
extern int32_t g_FunctionCount;

void Code_Function_Add(const char* name, ScriptFunction function, int32_t argCount);
// Scripts first, then extension functions, then built-in functions; false with id -1.
bool Code_Function_Find(const char* name, int32_t* id);
// The argument count the compiler checks; -1 any, -100 for an id naming nothing.
int32_t Code_Function_ArgCount(int32_t id);
void Code_Function_Free();

// The extension layer's lookups, which the entry installs at start-up; without
// them no extension function exists (find fails, the count is -100).
using CodeExtensionFind = bool (*)(const char* name, int32_t* id);
using CodeExtensionArgCount = int32_t (*)(int32_t id);
void Code_Function_SetExtensionLookup(CodeExtensionFind find, CodeExtensionArgCount argCount);

// The argument slots through which scripts receive their arguments (slot 16 is spare).
constexpr int32_t kArgumentSlots = 17;
extern ScriptValue Code_Arguments[kArgumentSlots];
// One past the last of slots 0 to 15 that may hold anything but real 0 (an
// upper bound): script calls set aside and restore only the slots below it.
// Code that writes Code_Arguments directly calls Code_Argument_Touch.
extern int32_t Code_ArgumentsInUse;
inline void Code_Argument_Touch(int32_t slot)
{
    if (slot >= Code_ArgumentsInUse && slot < 16) Code_ArgumentsInUse = slot + 1;
}
// 1 while the action now running has its relative flag set.
extern uint8_t Argument_Relative;
void Code_Argument_Set(int32_t slot, int32_t kind, double real, const char* string);
void Code_Argument_Get(int32_t slot, int32_t* kind, double* real, char** string);
void Code_Argument_Free();
// The getter of the variable argument<slot>, and the slot a getter reads (-1 for
// any other), so that the machine can read the slots directly.
BuiltinGetter Code_Argument_Getter(int32_t slot);
int32_t Code_Argument_SlotOfGetter(BuiltinGetter getter);
// Registers argument_relative, argument, argument0 ... argument15 and
// argument_count in the built-in variable table.
void Code_Argument_RegisterVariables();
// Registers error_occurred and error_last, which follow the game-wide rows.
void Code_Error_RegisterVariables();
