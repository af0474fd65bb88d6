#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/Script/Script.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<CScript*> g_Scripts;
} // namespace

CScript::CScript(const char* scriptName) : name(scriptName != nullptr ? scriptName : "") {}

CScript::~CScript()
{
    delete code;
    VL_FREE(text);
    VL_FREE(ownedName);
}

bool Script_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    Script_Free();
    ChunkTable table;
    if (!Chunk_RelocateTable(file, offset, length, &table)) return false;
    g_Scripts.assign(table.count, nullptr);
    for (uint32_t i = 0; i < table.count; ++i)
    {
        uint32_t entry = ChunkTable_Entry(file, table, i);
        if (entry == 0) continue;
        uint32_t nameOffset = 0, second = 0;
        if (!file.U32(entry, nameOffset) || !file.U32(entry + 4, second)) return false;
        const char* name = Chunk_Text(file, nameOffset);
        if (name == nullptr) return false;
        auto* s = new CScript(name);
        g_Scripts[i] = s;
        if (Code_HasCompiledCode())
            s->codeEntry = int32_t(second);
        else
        {
            const char* text = Chunk_Text(file, second);
            if (text == nullptr) return false;
            s->text = VL_STRDUP(text);
        }
    }
    return true;
}

int32_t Script_Add(const char* name, CCode* code)
{
    auto* s = new CScript("");
    s->ownedName = VL_STRDUP(name != nullptr ? name : "");
    s->name = s->ownedName;
    s->code = code;
    g_Scripts.push_back(s);
    return int32_t(g_Scripts.size()) - 1;
}

bool Script_Prepare()
{
    for (CScript* s : g_Scripts)
    {
        if (s == nullptr || s->code != nullptr) continue;
        if (s->codeEntry >= 0) s->code = CCode::CCodeIndexed(s->codeEntry, false);
        // Scripts from source text wait for the compiler.
    }
    return true;
}

void Script_Free()
{
    for (CScript* s : g_Scripts) delete s;
    g_Scripts.clear();
}

void Script_Shutdown()
{
    Script_Free();
}

bool Script_Exists(int32_t index)
{
    return index >= 0 && index < int32_t(g_Scripts.size()) && g_Scripts[index] != nullptr;
}

const char* Script_Name(int32_t index)
{
    return Script_Exists(index) ? g_Scripts[index]->name : "<undefined>";
}

int32_t Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_Scripts.size(); ++i)
        if (g_Scripts[i] != nullptr && std::strcmp(g_Scripts[i]->name, name) == 0) return int32_t(i);
    return -1;
}

CScript* Script_Data(int32_t index)
{
    return index >= 0 && index < int32_t(g_Scripts.size()) ? g_Scripts[index] : nullptr;
}

int32_t Script_Count()
{
    return int32_t(g_Scripts.size());
}
