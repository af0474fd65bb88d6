/*
 * Gives each distinct name a fixed id, counted up from kScriptVariableBase, and turns ids back
 * into names. An array owns the text, and a hash map whose keys point into that text finds a
 * name's position. Code_Variable_Find tries the built-in variables first and adds a name it does
 * not know. Ids hold until Code_Variable_FreeNames, after which numbering starts again.
 */
#include "Files/Code/Code_Variable.h"

#include "Files/Base/Base.h"
#include "Files/Platform/cARRAY.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace
{
char** g_Names = nullptr;
int32_t g_Count = 0;
int32_t g_Capacity = 0;
// Linking looks up every variable name of a game; the map keeps that linear.
std::unordered_map<std::string_view, int32_t> g_Index;
} // namespace

int32_t Code_Variable_Add(const char* name)
{
    if (name == nullptr) name = "";
    auto it = g_Index.find(std::string_view(name));
    if (it != g_Index.end()) return kScriptVariableBase + it->second;
    if (g_Count == g_Capacity)
    {
        g_Capacity = g_Capacity == 0 ? 64 : g_Capacity * 2;
        // Growing moves the pointers but not the characters, so the map's keys stay valid.
        g_Names = static_cast<char**>(VL_REALLOC(g_Names, sizeof(char*) * g_Capacity));
    }
    g_Names[g_Count] = VL_STRDUP(name);
    g_Index.emplace(std::string_view(g_Names[g_Count]), g_Count);
    return kScriptVariableBase + g_Count++;
}

int32_t Code_Variable_Find(const char* name)
{
    int32_t slot = Variable_BuiltIn_Find(name);
    return slot >= 0 ? slot : Code_Variable_Add(name);
}

const char* Code_Variable_Name(int32_t id)
{
    // 64 bits keep the subtraction from overflowing for a very low id.
    int64_t n = static_cast<int64_t>(id) - kScriptVariableBase;
    if (n < 0 || n >= g_Count) return "<unknown variable>";
    return g_Names[n];
}

const char* Code_Variable_GetName(int32_t id)
{
    return id < kScriptVariableBase ? Variable_BuiltIn_Name(id) : Code_Variable_Name(id);
}

int32_t Code_Variable_Count()
{
    return g_Count;
}

void Code_Variable_FreeNames()
{
    // The keys view the names, so the map is emptied before they are freed.
    g_Index.clear();
    for (int32_t i = 0; i < g_Count; ++i) VL_FREE(g_Names[i]);
    VL_FREE(g_Names);
    g_Names = nullptr;
    g_Count = g_Capacity = 0;
}
