/*
 * Keeps the table of built-in variables and routes each read or store of an instance's variable by
 * its id. Registrars fill the table through Variable_BuiltIn_Add, and the slot a name receives is
 * its id. Variable_GetValue and Variable_SetValue send ids from 0 to 9,999 to the slot's getter or
 * setter and other ids to the instance's own variable list. Changes to rows renew the generation
 * number, so code that remembers a checked row knows when to look again.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Base/Base.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Run/Instance.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/MemoryManager.h"

#include <cstring>

BuiltinVariableEntry g_BuiltinVariables[kBuiltinSlots];
int32_t g_BuiltinVariableCount = 0;
uint32_t Variable_BuiltIn_Generation = 1;

namespace
{
// The slots' names to the slots: Variable_BuiltIn_Add enters each name, every
// emptying of the table empties it too.
CNameIndex s_Index;

void TableChanged()
{
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped to 1 to keep the promise that it
    // is never 0.
    if (++Variable_BuiltIn_Generation == 0) Variable_BuiltIn_Generation = 1;
}
} // namespace

void Variable_BuiltIn_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool writable)
{
    if (g_BuiltinVariableCount >= kBuiltinSlots)
    {
        ShowMessage("INTERNAL ERROR: Adding too many variables");
        return;
    }
    TableChanged();
    BuiltinVariableEntry& e = g_BuiltinVariables[g_BuiltinVariableCount++];
    VL_FREE(e.name);
    e.name = VL_STRDUP(name);
    // The count has already gone up, so the new slot is count - 1: the first name gets slot 0.
    s_Index.Add(e.name, g_BuiltinVariableCount - 1);
    e.getter = getter;
    e.setter = setter;
    e.writable = writable ? 1 : 0;
    e.field = nullptr;
    e.partner = nullptr;
}

void Variable_BuiltIn_SetField(int32_t slot, BuiltinGetter getter, float CInstance::*field,
                               float CInstance::*partner)
{
    if (slot < 0 || slot >= g_BuiltinVariableCount) return;
    BuiltinVariableEntry& e = g_BuiltinVariables[slot];
    // A row with another getter, or one that refuses writes, must not be bypassed by direct access
    // to the float, so the request is ignored.
    if (e.getter != getter || e.setter == nullptr || !e.writable) return;
    TableChanged();
    e.field = field;
    e.partner = partner;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    return s_Index.Lowest(name,
                          [name](int32_t i)
                          {
                              return i < g_BuiltinVariableCount && g_BuiltinVariables[i].name != nullptr &&
                                     std::strcmp(g_BuiltinVariables[i].name, name) == 0;
                          });
}

const char* Variable_BuiltIn_Name(int32_t slot)
{
    if (slot < 0 || slot >= g_BuiltinVariableCount || g_BuiltinVariables[slot].name == nullptr)
        return "<unknown built-in variable>";
    return g_BuiltinVariables[slot].name;
}

bool Variable_GetValue(CInstance* instance, int32_t id, int32_t index, ScriptValue* out)
{
    if (id >= 0 && id < kBuiltinIdLimit)
    {
        // An id between the filled slots and 10,000 names no variable: a failed read.
        if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].getter == nullptr) return false;
        // The instance is passed on unchecked, so a getter that uses it has to cope with null.
        return g_BuiltinVariables[id].getter(instance, index, out);
    }
    if (instance == nullptr || instance->variables == nullptr) return false;
    return instance->variables->Get(id, index, out);
}

bool Variable_SetValue(CInstance* instance, int32_t id, int32_t index, const ScriptValue* value)
{
    if (id >= 0 && id < kBuiltinIdLimit)
    {
        if (id >= g_BuiltinVariableCount) return false;
        const BuiltinVariableEntry& e = g_BuiltinVariables[id];
        if (!e.writable || e.setter == nullptr) return false;
        return e.setter(instance, index, value);
    }
    if (instance == nullptr || instance->variables == nullptr) return false;
    // The result of Set is not passed on; a bad index shows only in Variable_IndexError, which
    // VM_PopVariable tests.
    instance->variables->Set(id, index, value);
    return true;
}

void Variable_Init()
{
    for (auto& e : g_BuiltinVariables)
    {
        VL_FREE(e.name);
        e = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    s_Index.Clear();
    TableChanged();
    // Slots are given in order of registration, so swapping these two calls would change the ids
    // of the variables.
    Variable_RegisterInstance();
    Variable_RegisterGame();
}

void Variable_Free()
{
    for (auto& e : g_BuiltinVariables)
    {
        VL_FREE(e.name);
        e = BuiltinVariableEntry{};
    }
    g_BuiltinVariableCount = 0;
    s_Index.Clear();
    TableChanged();
    Variable_FreeGlobals();
}

void Variable_Reset()
{
    // The node pool and the list epochs live for the whole run: epochs only grow,
    // so no cached look-up can mistake a new list for an old one.
    Variable_Free();
    Variable_IndexError = 0;
    Variable_AsyncLoad = -1;
}
