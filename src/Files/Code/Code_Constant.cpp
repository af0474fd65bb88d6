/*
 * Keeps a growing table of named script values and answers, while code is compiled, what a bare
 * name stands for. A lookup tries the game's resources first and the table second, so a resource
 * hides a constant of the same name. Constants come from the built-in set or from name and text
 * pairs of the game options, whose text is compiled and run as an expression. Init empties the
 * table, fills it and installs the compiler's lookup; Free releases the entries and takes the
 * lookup out again.
 */
#include "Files/Code/Code_Constant.h"
#include "Files/Function/Function_Services.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option.h"
#include "Files/Code/Code_Phase2.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/Sound/Sound.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

void Code_Constant_AddBuiltIns(); // Code_Constant_BuiltIn.cpp

namespace
{
// Parallel arrays grown by exactly one entry per addition; searched from the
// newest entry so that later constants hide earlier ones.
char** s_Names = nullptr;
// Each entry owns its name and its string block. Both arrays may move when they grow, so a pointer
// to a value holds only until the next addition or Free.
ScriptValue* s_Values = nullptr;
int32_t s_Count = 0;
// Free leaves this count alone, so the numbers keep rising across a new Init.
int32_t s_Evaluated = 0; // names the temporary code of each evaluation
// Every name of s_Names to its entries: Code_Constant_Add enters each, Code_Constant_Free empties it.
CNameIndex s_Index;

// Of several entries with one name the highest index wins: entries 3 and 7 give 7. The result is
// negative when there is none.
int32_t FindIndex(const char* name)
{
    return s_Index.Best(
        name, [](int32_t) { return true; }, [](int32_t a, int32_t b) { return a > b; });
}

// Folds only A to Z, so bytes above 127 must match exactly. A shorter text ends the loop by
// itself, because its zero byte differs from the other text's byte.
bool SameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// The index of a resource of that name, in the order that decides which kind
// wins when names clash; -1 when no resource has it.
int32_t FindResource(const char* name)
{
    using Finder = int32_t (*)(const char*);
    static const Finder kFinders[] = {Object_Find, Sprite_Find,   Sound_Find,  Background_Find, Path_Find,
                                      Font_Find,   TimeLine_Find, Script_Find, Room_Find};
    for (Finder find : kFinders)
    {
        // An object and a sprite of one name give the object's index, since the first finder that
        // answers ends the search. Index 0 is a valid hit.
        const int32_t index = find(name);
        if (index >= 0) return index;
    }
    return -1;
}

// The classifier copies the string itself, so it gets the table's value.
bool ClassifierLookup(const char* name, ScriptValue* out)
{
    const int32_t index = FindResource(name);
    if (index >= 0)
    {
        *out = {VALUE_REAL, nullptr, double(index)};
        return true;
    }
    const int32_t c = FindIndex(name);
    if (c < 0) return false;
    *out = s_Values[c];
    return true;
}
} // namespace

void Code_Constant_Add(const char* name, const ScriptValue* value)
{
    const size_t n = static_cast<size_t>(s_Count) + 1;
    s_Names = static_cast<char**>(VL_REALLOC(s_Names, n * sizeof(char*)));
    s_Values = static_cast<ScriptValue*>(VL_REALLOC(s_Values, n * sizeof(ScriptValue)));
    s_Names[s_Count] = VL_STRDUP(name ? name : "");
    // Grown memory holds no valid value yet, so the slot becomes a real without a string before
    // anything is copied over it. With a null value it simply stays 0.
    s_Values[s_Count] = {VALUE_REAL, nullptr, 0.0};
    if (value) ScriptValue_Copy(&s_Values[s_Count], value);
    // The stored copy of the name is entered, not the caller's text, which need not outlive this
    // call.
    s_Index.Add(s_Names[s_Count], s_Count);
    ++s_Count;
}

void Code_Constant_AddReal(const char* name, double value)
{
    const ScriptValue v = {VALUE_REAL, nullptr, value};
    Code_Constant_Add(name, &v);
}

bool Code_Constant_Find(const char* name, ScriptValue* out)
{
    if (name == nullptr || out == nullptr) return false;
    const int32_t index = FindResource(name);
    if (index >= 0)
    {
        // out must hold a valid value on entry, because its old string is released before the
        // fields are overwritten.
        ScriptValue_FreeString(out);
        *out = {VALUE_REAL, nullptr, double(index)};
        return true;
    }
    const int32_t c = FindIndex(name);
    if (c < 0)
    {
        out->kind = VALUE_REAL;
        return false;
    }
    const ScriptValue& v = s_Values[c];
    out->kind = v.kind;
    out->real = v.real;
    if (v.kind == VALUE_STRING && v.string)
    {
        const size_t need = std::strlen(v.string) + 1;
        // A block that is large enough is kept: a string of five bytes needs 6, so a block of 8 is
        // reused and one of 4 is replaced. The block must belong to out and come from the memory
        // manager.
        if (out->string == nullptr || size_t(MemoryManager::GetSize(out->string)) < need)
        {
            VL_FREE(out->string);
            out->string = static_cast<char*>(VL_ALLOC(need, false));
        }
        std::memcpy(out->string, v.string, need);
    }
    else
    {
        VL_FREE(out->string);
        out->string = nullptr;
    }
    return true;
}

const ScriptValue* Code_Constant_FindNoCase(const char* name)
{
    if (name == nullptr) return nullptr;
    for (int32_t i = s_Count - 1; i >= 0; --i)
        if (SameNoCase(s_Names[i], name)) return &s_Values[i];
    return nullptr;
}

const ScriptValue* Code_Constant_FindExact(const char* name)
{
    const int32_t c = name ? FindIndex(name) : -1;
    return c < 0 ? nullptr : &s_Values[c];
}

bool Code_IsIdentifier(const char* text)
{
    if (text == nullptr || *text == 0) return false;
    auto letter = [](unsigned char c)
    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    // The first byte is tested apart because digits are allowed only after it: x1 passes, 1x does
    // not.
    if (!letter(static_cast<unsigned char>(*text))) return false;
    for (const char* p = text + 1; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

bool Code_Constant_Evaluate(const char* text, ScriptValue* out)
{
    auto* code = new CCode(text ? text : "", true);
    // Entered in no list: it only gives the expression a self and an other.
    auto* self = new CInstance(0, 0, 0, 0, false);
    char name[32];
    std::snprintf(name, sizeof name, "Constant.%d", s_Evaluated++);
    // When compiling fails, execution is skipped and out keeps what the caller put there. The code
    // and the instance are deleted either way.
    bool ok = code->Compile(name);
    if (ok) ok = Code_Execute_Value(self, self, code, out);
    delete self;
    delete code;
    return ok;
}

int32_t Code_Constant_EvaluatedCount()
{
    return s_Evaluated;
}

bool Code_Constant_Define(const char* name, const char* valueText)
{
    // Bytes 0 to 32 around the name are blanks.
    const char* begin = name ? name : "";
    while (*begin > 0 && static_cast<unsigned char>(*begin) <= 32) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && static_cast<unsigned char>(end[-1]) <= 32) --end;
    const std::string trimmed(begin, end);
    // The trimmed copy is tested, so blanks around x1 do no harm, while a blank inside a name is
    // refused.
    if (!Code_IsIdentifier(trimmed.c_str()))
    {
        ShowMessage(("Constant name " + trimmed + "  is not valid.").c_str());
        return false;
    }
    ScriptValue value = {VALUE_REAL, nullptr, 0};
    if (!Code_Constant_Evaluate(valueText, &value))
    {
        // The evaluation may have stored a string before it failed, so the value is released on
        // this path too.
        ScriptValue_FreeString(&value);
        ShowMessage(("Value for constant " + trimmed + "  is not valid.").c_str());
        return false;
    }
    // The table makes its own copy, which leaves the local string to be released here.
    Code_Constant_Add(trimmed.c_str(), &value);
    ScriptValue_FreeString(&value);
    return true;
}

bool Code_Constant_Prepare()
{
    const int32_t n = Option_PairCount();
    for (int32_t i = 0; i < n; ++i)
    {
        const char* name = g_GameOptions.pairNames.Get(i);
        const char* value = g_GameOptions.pairValues.Get(i);
        // Constants defined before the failing pair stay in the table.
        if (!Code_Constant_Define(name ? name : "", value ? value : "")) return false;
    }
    return true;
}

int32_t Code_Constant_Count()
{
    return s_Count;
}

void Code_Constant_Init()
{
    // Emptying first keeps a second Init from adding the built-ins twice. It also removes the
    // compiler's lookup, so the lookup has to be installed after this call.
    Code_Constant_Free();
    Code_Constant_AddBuiltIns();
    OS_InitConstants();
    Code_Phase2_SetConstantLookup(ClassifierLookup);
}

void Code_Constant_Free()
{
    // Names and strings go before the arrays that point to them. The null pointers and zero count
    // set afterwards let the next addition start from an empty table.
    for (int32_t i = 0; i < s_Count; ++i)
    {
        VL_FREE(s_Names[i]);
        ScriptValue_FreeString(&s_Values[i]);
    }
    VL_FREE(s_Names);
    VL_FREE(s_Values);
    s_Names = nullptr;
    s_Values = nullptr;
    s_Count = 0;
    s_Index.Clear();
    Code_Phase2_SetConstantLookup(nullptr);
}
