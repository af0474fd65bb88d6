// The table of script-variable names: a name's id is 100,000 plus its index.
#pragma once

#include <cstdint>

constexpr int32_t kScriptVariableBase = 100000;

int32_t Code_Variable_Add(const char* name);
// A built-in variable's slot, else the script variable's id (added when new).
int32_t Code_Variable_Find(const char* name);
const char* Code_Variable_Name(int32_t id);
const char* Code_Variable_GetName(int32_t id);
int32_t Code_Variable_Count();
void Code_Variable_FreeNames();
