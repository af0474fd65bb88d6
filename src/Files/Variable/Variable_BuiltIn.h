// The built-in variable table: names of the script language that read and write
// engine state. A variable's id is its slot (below 10,000).
#pragma once

#include <cstdint>

struct ScriptValue;
class CInstance;

using BuiltinGetter = bool (*)(CInstance* instance, int32_t index, ScriptValue* out);
using BuiltinSetter = bool (*)(CInstance* instance, int32_t index, const ScriptValue* value);

struct BuiltinVariableEntry
{
    char* name;           // owned copy, or null
    BuiltinGetter getter; // null for an empty slot
    BuiltinSetter setter; // null when the variable cannot be written
    uint8_t writable;     // 0 for a read-only variable
    // A row whose getter and setter only read and store one float of the
    // instance (as single precision): that member, which the machine may read
    // and write itself; null for every other row and whenever the row changes.
    float CInstance::*field;
    // x and y: the other coordinate; a changed field or a NaN here marks the
    // instance's box, as the position's store does. Null otherwise.
    float CInstance::*partner;
};

constexpr int32_t kBuiltinSlots = 500;
constexpr int32_t kBuiltinIdLimit = 10000; // ids below this are built-in slots

extern BuiltinVariableEntry g_BuiltinVariables[kBuiltinSlots];
extern int32_t g_BuiltinVariableCount;
// Changes whenever a row of the table is added, changed or emptied (never 0):
// a reader that checked a row may trust it while the figure stays the same.
extern uint32_t Variable_BuiltIn_Generation;

void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool writable);
int32_t Variable_BuiltIn_Find(const char* name);
// Marks slot as a plain float row (see field) while its getter is still getter.
void Variable_BuiltIn_SetField(int32_t slot, BuiltinGetter getter, float CInstance::*field,
                               float CInstance::*partner);
const char* Variable_BuiltIn_Name(int32_t slot);

// The one entry of both executors for a variable of an instance.
bool Variable_GetValue(CInstance* instance, int32_t id, int32_t index, ScriptValue* out);
bool Variable_SetValue(CInstance* instance, int32_t id, int32_t index, const ScriptValue* value);

// The registrars, in slot order: the variables of an instance, then the
// game-wide ones (the argument slots and the error variables among them).
void Variable_RegisterInstance();
void Variable_RegisterGame();

// The working directory (the game file's folder without a trailing separator),
// set once when the game file is chosen; null before.
void Variable_SetWorkingDirectory(const char* folder);
const char* Variable_GetWorkingDirectory();
void Variable_ResetWorkingDirectory(); // forgets it (tests that start over)

// Empties the table and registers every built-in variable.
void Variable_Init();
// Frees every slot's name, then the global variables.
void Variable_Free();
// Program start: no built-in variables, no globals, no index error.
void Variable_Reset();
