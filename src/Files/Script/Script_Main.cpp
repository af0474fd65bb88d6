#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Script/Script.h"
#include "Files/GameFile/GameFile.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The script module's state; Script_Reset empties it. A script enters the
// name index where it enters scripts (Script_Load, Script_Add); Script_Free
// empties both.
struct ScriptState
{
    std::vector<CScript*> scripts; // the scripts by index (owned), null for an empty slot; empty
    CNameIndex names;              // the scripts' names to their indexes; empty
    // The loaded table's scripts in one block (one allocation for the whole chunk): scripts[i] for
    // i below loaded points into it, later ones (Script_Add) are allocated one by one.
    std::unique_ptr<CScript[]> block; // null before a load
    size_t loaded = 0;                // the table's length; 0
};
ScriptState s_Script;

void ScriptsChanged()
{
    if (++Script_Generation == 0) Script_Generation = 1;
}
} // namespace

uint32_t Script_Generation = 1;

CScript::CScript(const char* scriptName) : name(scriptName != nullptr ? scriptName : "") {}

CScript::~CScript()
{
    delete code;
    VL_FREE(ownedName);
}

bool CScript::Compile()
{
    ScriptsChanged();
    delete code;
    if (codeEntry >= 0)
    {
        code = CCode::CCodeIndexed(codeEntry, false);
        return true;
    }
    code = new CCode(GetText(), false);
    char codeName[256];
    std::snprintf(codeName, sizeof codeName, "Script.%s", name);
    return code->Compile(codeName);
}

bool Script_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    Script_Free();
    ChunkTable table;
    if (!Chunk_RelocateTable(file, offset, length, &table)) return false;
    s_Script.scripts.assign(table.count, nullptr);
    s_Script.block.reset(new CScript[table.count]);
    s_Script.loaded = table.count;
    const bool compiled = Code_HasCompiledCode();
    // The names enter the index together once the scripts are read.
    std::vector<std::pair<const char*, int32_t>> names;
    // A table that fails part way keeps the scripts read so far, found by name.
    auto fail = [&names]
    {
        s_Script.names.AddAll(names);
        return false;
    };
    for (uint32_t i = 0; i < table.count; ++i)
    {
        uint32_t entry = ChunkTable_Entry(file, table, i);
        if (entry == 0) continue;
        uint32_t nameOffset = 0, second = 0;
        if (!file.U32(entry, nameOffset) || !file.U32(entry + 4, second)) return fail();
        const char* name = Chunk_Text(file, nameOffset);
        if (name == nullptr) return fail();
        CScript* s = &s_Script.block[i];
        s->name = name;
        s_Script.scripts[i] = s;
        names.emplace_back(s->name, int32_t(i));
        if (compiled)
            s->codeEntry = int32_t(second);
        else
        {
            const char* text = Chunk_Text(file, second);
            if (text == nullptr) return fail();
            s->text = text;
        }
    }
    s_Script.names.AddAll(names);
    return true;
}

int32_t Script_Add(const char* name, CCode* code)
{
    auto* s = new CScript("");
    s->ownedName = VL_STRDUP(name != nullptr ? name : "");
    s->name = s->ownedName;
    s->code = code;
    s_Script.scripts.push_back(s);
    s_Script.names.Add(s->name, int32_t(s_Script.scripts.size()) - 1);
    ScriptsChanged();
    return int32_t(s_Script.scripts.size()) - 1;
}

bool Script_Prepare()
{
    for (CScript* s : s_Script.scripts)
    {
        // Scripts added with their code (tools, tests) are ready.
        if (s == nullptr || s->code != nullptr) continue;
        if (!s->Compile())
        {
            char text[1024];
            std::snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", s->name,
                          Code_Error_CompileText != nullptr ? Code_Error_CompileText : "");
            Code_Error_Raise(text, true);
            return false;
        }
    }
    return true;
}

bool Script_Execute(int32_t index, CInstance* self, CInstance* other, int32_t argc, ScriptValue* out,
                    const ScriptValue* args)
{
    CScript* s = Script_Data(index);
    if (s == nullptr || s->code == nullptr) return false;
    if (argc < 0) argc = 0;
    if (argc > 16) argc = 16;
    // The caller's slots are set aside whole: a script called from a script
    // must give its caller back the arguments it was called with.
    ScriptValue saved[16];
    for (int32_t k = 0; k < 16; ++k) ScriptValue_Copy(&saved[k], &Code_Arguments[k]);
    const int32_t savedInUse = Code_ArgumentsInUse;
    for (int32_t k = 0; k < 16; ++k)
    {
        ScriptValue_FreeString(&Code_Arguments[k]);
        Code_Arguments[k] = {VALUE_REAL, nullptr, 0};
        if (k < argc) ScriptValue_Copy(&Code_Arguments[k], &args[k]);
    }
    Code_ArgumentsInUse = 16;
    const bool ok = Code_Execute_Value(self, other, s->code, out);
    if (!ok)
    {
        char text[1024];
        std::snprintf(text, sizeof text, "In script %s:\n%s", Script_Name(index),
                      Code_Error_CompileText != nullptr ? Code_Error_CompileText : "");
        VL_STRASSIGN(&Code_Error_CompileText, text);
    }
    for (int32_t k = 0; k < 16; ++k)
    {
        ScriptValue_FreeString(&Code_Arguments[k]);
        Code_Arguments[k] = saved[k];
    }
    Code_ArgumentsInUse = savedInUse;
    return ok;
}

void Script_Free()
{
    for (size_t i = s_Script.loaded; i < s_Script.scripts.size(); ++i) delete s_Script.scripts[i];
    s_Script.scripts.clear();
    s_Script.block.reset();
    s_Script.loaded = 0;
    s_Script.names.Clear();
    ScriptsChanged();
}

void Script_Reset()
{
    // The generation moves on rather than back, so no cached look-up survives.
    Script_Free();
}

void Script_Shutdown()
{
    Script_Free();
}

bool Script_Exists(int32_t index)
{
    return index >= 0 && index < int32_t(s_Script.scripts.size()) && s_Script.scripts[index] != nullptr;
}

const char* Script_Name(int32_t index)
{
    return Script_Exists(index) ? s_Script.scripts[index]->name : "<undefined>";
}

int32_t Script_Find(const char* name)
{
    // The lowest index with the name: what a walk from 0 finds. A script's name stays while it is
    // in the table, and the index holds exactly the table's scripts, so no script is read here.
    return s_Script.names.Lowest(name, [](int32_t i) { return size_t(i) < s_Script.scripts.size(); });
}

CScript* Script_Data(int32_t index)
{
    return index >= 0 && index < int32_t(s_Script.scripts.size()) ? s_Script.scripts[index] : nullptr;
}

int32_t Script_Count()
{
    return int32_t(s_Script.scripts.size());
}
