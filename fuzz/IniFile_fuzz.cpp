// The ini document: parsing a text from outside (options.ini, a game's ini files),
// then looking up, rewriting and measuring what was parsed.
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Support/Support_IniFile.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

namespace
{
[[noreturn]] void Broken()
{
    __builtin_trap();
}
} // namespace

VL_FUZZ_TARGET(inifile)
{
    Fuzz_Setup();
    if (size > 0x7FFFFFFF) return 0;
    try
    {
        // A document without a file, handed the text as Load would hand it over.
        IniFile ini(nullptr);
        ini.m_pText = Fuzz_ManagedCopy(data, size);
        ini.m_Size = static_cast<int32_t>(size);
        if (!ini.Parse()) Broken(); // it had its text
        if (ini.m_pText || ini.m_Size) Broken();

        int32_t sections = 0;
        for (IniSection* s = ini.m_pSections; s; s = s->m_pNext, ++sections)
        {
            if (!s->m_pName) Broken();
            for (IniKey* k = s->m_pKeys; k; k = k->m_pNext)
            {
                if (!k->m_pKey || !k->m_pValue) Broken();
                // Lookups go to the first section of a name; its keys are all found.
                bool first = ini.FindSection(s->m_pName) == s;
                if (first && !ini.FindKey(s->m_pName, k->m_pKey)) Broken();
                ini.ReadInt(s->m_pName, k->m_pKey, 0);
                ini.ReadReal(s->m_pName, k->m_pKey, 0);
                if (first && !ini.ReadString(s->m_pName, k->m_pKey, nullptr)) Broken();
            }
        }
        int32_t saveSize = ini.GetSaveSize();
        if (saveSize < 0) Broken();

        // Edits of what was read: a new key, a changed one, deletions.
        IniSection* first = ini.m_pSections;
        if (first &&
            std::strcmp(first->m_pName, "SYSTEM_COMMAND") != 0) // that name is a command, not a section
        {
            ini.Write(first->m_pName, "vl_fuzz_key", "1");
            if (ini.ReadInt(first->m_pName, "vl_fuzz_key", 0) != 1) Broken();
            if (first->m_pKeys) ini.DeleteKey(first->m_pName, first->m_pKeys->m_pKey);
        }
        while (ini.m_pSections && --sections >= 0)
        {
            std::string name = ini.m_pSections->m_pName; // the deletion frees the document's copy
            if (!ini.DeleteSection(name.c_str())) Broken();
        }
        if (ini.m_pSections) Broken();
        ini.m_Dirty = false; // nothing goes to disk
    }
    catch (const ProcessExit&)
    {
    }
    return 0;
}
