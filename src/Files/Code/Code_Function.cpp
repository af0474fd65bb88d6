/*
 * Keeps the table that turns built-in function names into ids and argument counts, and the
 * argument slots that scripts read as variables. A lookup gives one id number space shared by
 * scripts, extension functions and built-ins, and the range an id falls in later tells which of
 * them it names. Functions are added one by one, and an entry's position is its id, so the order
 * of the additions fixes the ids. The script-visible getters and setters work on the same global
 * slots as the direct calls, and writes to a slot also raise the in-use bound.
 */
#include "Files/Code/Code_Function.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Script/Script.h"
#include "Files/VM/VM.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

BuiltinFunctionEntry* g_FunctionTable = nullptr;
int32_t g_FunctionCount = 0;
ScriptValue Code_Arguments[kArgumentSlots];
int32_t Code_ArgumentsInUse = 0;
uint8_t Argument_Relative = 0;

namespace
{
// The table grows by this many entries whenever it is full: capacity 500, then 1000. Growing may
// move the block, so a pointer to an entry is good only until the next addition.
constexpr int32_t kTableStep = 500;
int32_t g_FunctionCapacity = 0;
CodeExtensionFind s_ExtensionFind = nullptr;         // the entry's; null until start-up
CodeExtensionArgCount s_ExtensionArgCount = nullptr; // the entry's; null until start-up
// The entries' names (as stored) to their ids: Code_Function_Add enters each, the table's release empties it.
CNameIndex s_FunctionIndex;
} // namespace

// Appends without looking for an earlier entry of the same name. A lookup takes the lowest id
// under a name, so the first one added wins.
void Code_Function_Add(const char* name, ScriptFunction function, int32_t argCount)
{
    if (g_FunctionCount == g_FunctionCapacity)
    {
        g_FunctionCapacity += kTableStep;
        g_FunctionTable = static_cast<BuiltinFunctionEntry*>(
            VL_REALLOC(g_FunctionTable, sizeof(BuiltinFunctionEntry) * g_FunctionCapacity));
    }
    BuiltinFunctionEntry& e = g_FunctionTable[g_FunctionCount++];
    // A longer name is cut to the entry rather than overrunning it.
    String_CopyBounded(e.name, sizeof(e.name), name != nullptr ? name : "");
    // The index gets the stored name, not the one passed in, so a name cut to 63 characters is
    // found under its cut form.
    s_FunctionIndex.Add(e.name, g_FunctionCount - 1);
    e.function = function;
    e.argCount = argCount;
}

bool Code_Function_Find(const char* name, int32_t* id)
{
    *id = -1;
    if (name == nullptr || name[0] == '\0') return false;
    // A script hides an extension function or built-in of the same name. Script 7 comes back as id
    // 100007.
    int32_t script = Script_Find(name);
    if (script >= 0)
    {
        *id = kScriptFunctionBase + script;
        return true;
    }
    int32_t ext = -1;
    // The lookup's own number is shifted into the extension range: 3 becomes 500003.
    if (s_ExtensionFind != nullptr && s_ExtensionFind(name, &ext))
    {
        *id = kExtensionFunctionBase + ext;
        return true;
    }
    *id = s_FunctionIndex.Lowest(name, [](int32_t i) { return i < g_FunctionCount; });
    return *id >= 0;
}

int32_t Code_Function_ArgCount(int32_t id)
{
    // The ranges are tested from the highest down, because an extension id would also pass the
    // script test below.
    if (id >= kExtensionFunctionBase)
        return s_ExtensionArgCount != nullptr ? s_ExtensionArgCount(id - kExtensionFunctionBase) : -100;
    if (id >= kScriptFunctionBase) return -1;
    if (id >= 0 && id < g_FunctionCount) return g_FunctionTable[id].argCount;
    return -100;
}

void Code_Function_SetExtensionLookup(CodeExtensionFind find, CodeExtensionArgCount argCount)
{
    s_ExtensionFind = find;
    s_ExtensionArgCount = argCount;
}

void Code_Function_Free()
{
    VL_FREE(g_FunctionTable);
    g_FunctionTable = nullptr;
    g_FunctionCount = g_FunctionCapacity = 0;
    // The index must go with the table, or it would still give ids of released entries. With
    // capacity back at 0, the next addition allocates afresh.
    s_FunctionIndex.Clear();
}

// ---- Argument slots ----

void Code_Argument_Set(int32_t slot, int32_t kind, double real, const char* string)
{
    if (slot < 0 || slot >= kArgumentSlots) return;
    // Raises the in-use bound before the write: with 2 in use, writing slot 4 makes it 5. Slot 16
    // leaves it alone.
    Code_Argument_Touch(slot);
    ScriptValue& a = Code_Arguments[slot];
    a.kind = kind;
    a.real = real;
    VL_STRASSIGN(&a.string, string);
}

void Code_Argument_Get(int32_t slot, int32_t* kind, double* real, char** string)
{
    if (slot < 0 || slot >= kArgumentSlots) return;
    const ScriptValue& a = Code_Arguments[slot];
    *kind = a.kind;
    *real = a.real;
    VL_STRASSIGN(string, a.string);
}

void Code_Argument_Free()
{
    for (ScriptValue& a : Code_Arguments)
    {
        VL_FREE(a.string);
        // Leaves real 0 in each slot, which is what a bound of 0 promises, and no pointer to the
        // string just freed.
        a = ScriptValue{VALUE_REAL, nullptr, 0};
    }
    Code_ArgumentsInUse = 0;
}

namespace
{
// Does not check the slot; its callers pass 0 to 15. The string held by the result is released
// first, since the copy replaces it.
bool GetSlot(int32_t slot, ScriptValue* out)
{
    ScriptValue_FreeString(out);
    ScriptValue_Copy(out, &Code_Arguments[slot]);
    return true;
}

bool SetSlot(int32_t slot, const ScriptValue* value)
{
    Code_Argument_Touch(slot);
    ScriptValue& a = Code_Arguments[slot];
    a.kind = value->kind;
    a.real = value->real;
    // The value's string is read only when its kind says it is one.
    VL_STRASSIGN(&a.string, value->kind == VALUE_STRING ? value->string : nullptr);
    return true;
}

// A getter is not told which variable it serves, so each numbered argument needs a function of its
// own with the slot built in.
template <int N> bool GetArgumentN(CInstance*, int32_t, ScriptValue* out)
{
    return GetSlot(N, out);
}
template <int N> bool SetArgumentN(CInstance*, int32_t, const ScriptValue* value)
{
    return SetSlot(N, value);
}
// The comma fold runs left to right, so argument0 is registered first and argument15 last.
template <int... N> void RegisterNumbered(std::integer_sequence<int, N...>)
{
    (Variable_BuiltIn_Add((std::string("argument") + std::to_string(N)).c_str(), &GetArgumentN<N>,
                          &SetArgumentN<N>, true),
     ...);
}

int32_t ArraySlot(int32_t index)
{
    // An index outside 0 to 15 falls back to slot 0: argument[20] reads and writes argument0.
    return index >= 0 && index <= 15 ? index : 0;
}

bool GetArgument(CInstance*, int32_t index, ScriptValue* out)
{
    return GetSlot(ArraySlot(index), out);
}
bool SetArgument(CInstance*, int32_t index, const ScriptValue* value)
{
    return SetSlot(ArraySlot(index), value);
}

bool SetReal(ScriptValue* out, double r)
{
    ScriptValue_FreeString(out);
    *out = ScriptValue{VALUE_REAL, nullptr, r};
    return true;
}

bool GetArgumentCount(CInstance*, int32_t, ScriptValue* out)
{
    return SetReal(out, VM_ArgumentCount);
}
bool GetArgumentRelative(CInstance*, int32_t, ScriptValue* out)
{
    return SetReal(out, Argument_Relative ? 1 : 0);
}
bool GetErrorOccurred(CInstance*, int32_t, ScriptValue* out)
{
    return SetReal(out, Code_Error_Occurred ? 1 : 0);
}
bool SetErrorOccurred(CInstance*, int32_t, const ScriptValue* value)
{
    // Only the real part counts, with 0.5 as the threshold: 0.4 clears the flag, 0.5 sets it.
    Code_Error_Occurred = value->real >= 0.5 ? 1 : 0;
    return true;
}
bool GetErrorLast(CInstance*, int32_t, ScriptValue* out)
{
    ScriptValue_FreeString(out);
    out->kind = VALUE_STRING;
    out->real = 0;
    // The result gets its own duplicate, so a later change of the message does not reach it. With
    // no message yet it is an empty string, never null.
    out->string = VL_STRDUP(Code_Error_Last != nullptr ? Code_Error_Last : "");
    return true;
}
bool SetErrorLast(CInstance*, int32_t, const ScriptValue* value)
{
    VL_STRASSIGN(&Code_Error_Last, value->kind == VALUE_STRING ? value->string : nullptr);
    return true;
}
} // namespace

namespace
{
template <int... N>
constexpr std::array<BuiltinGetter, sizeof...(N)> Getters(std::integer_sequence<int, N...>)
{
    return {&GetArgumentN<N>...};
}
// Element k is the getter of slot k, which lets the two functions below translate in both
// directions.
constexpr auto kArgumentGetters = Getters(std::make_integer_sequence<int, 16>{});
} // namespace

BuiltinGetter Code_Argument_Getter(int32_t slot)
{
    return slot >= 0 && slot < 16 ? kArgumentGetters[size_t(slot)] : nullptr;
}

// Compares function addresses. The getter of the indexed variable argument is not in the list and
// gives -1, as its slot depends on the index.
int32_t Code_Argument_SlotOfGetter(BuiltinGetter getter)
{
    for (int32_t k = 0; k < 16; ++k)
        if (kArgumentGetters[size_t(k)] == getter) return k;
    return -1;
}

void Code_Argument_RegisterVariables()
{
    // Slot order is fixed by the program: argument_relative, argument[],
    // argument0 ... argument15, argument_count.
    Variable_BuiltIn_Add("argument_relative", &GetArgumentRelative, nullptr, false);
    Variable_BuiltIn_Add("argument", &GetArgument, &SetArgument, true);
    RegisterNumbered(std::make_integer_sequence<int, 16>{});
    // Marked writable without a setter: a write is refused.
    Variable_BuiltIn_Add("argument_count", &GetArgumentCount, nullptr, true);
}

void Code_Error_RegisterVariables()
{
    Variable_BuiltIn_Add("error_occurred", &GetErrorOccurred, &SetErrorOccurred, true);
    Variable_BuiltIn_Add("error_last", &GetErrorLast, &SetErrorLast, true);
}
