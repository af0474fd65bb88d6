// The ini and registry functions of game code: one ini document open at a
// time, written back when it is closed or replaced, and a registry of named
// texts that lives in memory for the run (names found ignoring ASCII case).
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Services.h"
#include "Files/Support/Support_IniFile.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// One entry of a singly linked list. Both texts are made with VL_STRDUP and belong to the node, so
// they go back through VL_FREE, while the node itself comes from new and goes with delete.
struct RegistryNode
{
    RegistryNode* next; // the entry added after this one
    char* name;         // as first written (managed)
    char* value;        // the value text (managed, never null)
};

// The ini document and the registry live side by side but don't depend on each other: closing or
// discarding the document leaves the registry as it is. registry and tail are either both null or
// both set, and registryCount moves together with them.
struct IniState
{
    IniFile* open = nullptr;          // the open ini document (owned); null
    RegistryNode* registry = nullptr; // the registry, oldest first (owned); null
    RegistryNode* tail = nullptr;     // its last entry; null
    int32_t registryCount = 0;        // its length; 0
};
IniState s_Ini;

// Gives every script function the same signature, so that they can all stand in the table of
// Function_Ini_Register.
#define INI_FN(name)                                                                                         \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
// Has no closing semicolon, because the place of use supplies it.
#define INI_UNUSED                                                                                           \
    (void)self;                                                                                              \
    (void)other

// The write functions report with this text as well as the reading ones; the second text is used
// by the two delete functions.
const char kNoIniRead[] = "Trying to read from undefined INI file";
const char kNoIniChange[] = "Trying to change undefined INI file";

// Compares byte by byte with only A to Z folded, so "Score" matches "sCORE", but bytes outside
// ASCII must be identical. Neither pointer may be null.
bool SameName(const char* a, const char* b)
{
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b)
    {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
        // Reached only when both bytes agree, so a zero here means that both texts end together.
        // "ab" against "abc" has already failed at the third byte, zero against 'c'.
        if (!*a) return true;
    }
}

// Walks the list from the oldest entry, so the cost grows with its length. A null name is looked
// up as the empty name, just as Add stores it.
RegistryNode* RegistryFind(const char* name)
{
    for (RegistryNode* n = s_Ini.registry; n; n = n->next)
        if (SameName(n->name, name ? name : "")) return n;
    return nullptr;
}

// Writes six decimals in plain notation: 2.5 becomes "2.500000", and 0.0000001 becomes "0.000000",
// losing its value.
std::string RealText(double x)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so the text is never cut.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", x);
    return buffer;
}

// Saves the open document and lets it go; a save that fails is told on the console.
void CloseIni()
{
    if (!s_Ini.open) return;
    if (!s_Ini.open->Save())
        g_pConsole->Output("Unable to save ini file %s\n",
                           s_Ini.open->m_pFilename ? s_Ini.open->m_pFilename : "");
    // The document is released whether or not the save worked. The message above needs its file
    // name, so this has to come after it.
    delete s_Ini.open;
    s_Ini.open = nullptr;
}

// The open document; without one the report is made.
bool NeedIni(const char* report)
{
    if (s_Ini.open) return true;
    Code_Error_Report(report, false);
    return false;
}

// ---- Ini ----

INI_FN(F_IniOpen)
{
    INI_UNUSED;
    (void)result;
    // The old document is saved before the new one is made, also when both have the same file
    // name.
    CloseIni();
    const char* name = Function_ArgText(argc, args, 0);
    s_Ini.open = new IniFile(name ? name : "");
}

INI_FN(F_IniClose)
{
    INI_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
    CloseIni();
}

bool ThreeStrings(int32_t argc, ScriptValue* args)
{
    return argc == 3 && Function_ArgIsString(argc, args, 0) && Function_ArgIsString(argc, args, 1) &&
           Function_ArgIsString(argc, args, 2);
}

// Leaves the type of the third argument open: ini_read_real takes a string or a number there,
// while ini_write_real goes on to refuse a string.
bool TwoNames(int32_t argc, ScriptValue* args)
{
    return argc == 3 && Function_ArgIsString(argc, args, 0) && Function_ArgIsString(argc, args, 1);
}

// Turns a null argument text into an empty one, so callers always have a text to pass on.
const char* Text(int32_t argc, ScriptValue* args, int32_t i)
{
    const char* t = Function_ArgText(argc, args, i);
    return t ? t : "";
}

INI_FN(F_IniReadString)
{
    INI_UNUSED;
    if (!NeedIni(kNoIniRead)) return;
    // Set before the types are checked, so a call with wrong arguments still leaves a string
    // result behind.
    ScriptValue_SetString(result, nullptr);
    if (!ThreeStrings(argc, args))
    {
        Code_Error_Report("ini_read_string wrong type of arguments", false);
        return;
    }
    const IniKey* k = s_Ini.open->FindKey(Text(argc, args, 0), Text(argc, args, 1));
    ScriptValue_SetString(result, k ? k->m_pValue : Text(argc, args, 2));
}

INI_FN(F_IniReadReal)
{
    INI_UNUSED;
    if (!NeedIni(kNoIniRead)) return;
    if (!TwoNames(argc, args))
    {
        Code_Error_Report("ini_read_real wrong type of arguments", false);
        return;
    }
    const IniKey* k = s_Ini.open->FindKey(Text(argc, args, 0), Text(argc, args, 1));
    // A stored value wins over the default. atof takes the leading number and ignores the rest, so
    // "12abc" gives 12 and "abc" gives 0; a default given as a string is read the same way.
    if (k)
        Function_SetReal(result, std::atof(k->m_pValue));
    else if (Function_ArgIsString(argc, args, 2))
        Function_SetReal(result, std::atof(Text(argc, args, 2)));
    else
        Function_SetReal(result, Function_ArgReal(argc, args, 2));
}

INI_FN(F_IniWriteString)
{
    INI_UNUSED;
    (void)result;
    if (!NeedIni(kNoIniRead)) return;
    if (!ThreeStrings(argc, args))
    {
        Code_Error_Report("Wrong argument types for ini_write_string", false);
        return;
    }
    if (!s_Ini.open->Write(Text(argc, args, 0), Text(argc, args, 1), Text(argc, args, 2)))
        g_pConsole->Output("Unable to save ini file %s\n",
                           s_Ini.open->m_pFilename ? s_Ini.open->m_pFilename : "");
}

INI_FN(F_IniWriteReal)
{
    INI_UNUSED;
    (void)result;
    if (!NeedIni(kNoIniRead)) return;
    if (!TwoNames(argc, args) || Function_ArgIsString(argc, args, 2))
    {
        Code_Error_Report("Wrong argument types for ini_write_real", false);
        return;
    }
    s_Ini.open->Write(Text(argc, args, 0), Text(argc, args, 1),
                      RealText(Function_ArgReal(argc, args, 2)).c_str());
}

INI_FN(F_IniKeyExists)
{
    INI_UNUSED;
    if (!NeedIni(kNoIniRead)) return;
    // Answers 1 or 0 as a real. With no document open, the return above leaves the result
    // untouched, so neither answer is given.
    Function_SetReal(result, s_Ini.open->FindKey(Text(argc, args, 0), Text(argc, args, 1)) ? 1 : 0);
}

INI_FN(F_IniSectionExists)
{
    INI_UNUSED;
    if (!NeedIni(kNoIniRead)) return;
    Function_SetReal(result, s_Ini.open->FindSection(Text(argc, args, 0)) ? 1 : 0);
}

INI_FN(F_IniKeyDelete)
{
    INI_UNUSED;
    (void)result;
    if (!NeedIni(kNoIniChange)) return;
    s_Ini.open->DeleteKey(Text(argc, args, 0), Text(argc, args, 1));
}

INI_FN(F_IniSectionDelete)
{
    INI_UNUSED;
    (void)result;
    if (!NeedIni(kNoIniChange)) return;
    s_Ini.open->DeleteSection(Text(argc, args, 0));
}

// ---- Registry ----

INI_FN(F_RegistryWriteString)
{
    INI_UNUSED;
    (void)result;
    RegistryList::Add(Function_ArgText(argc, args, 0), Function_ArgText(argc, args, 1));
}

INI_FN(F_RegistryWriteReal)
{
    INI_UNUSED;
    (void)result;
    // The temporary text from RealText lives until the call ends, which is enough because Add
    // makes its own copy.
    RegistryList::Add(Function_ArgText(argc, args, 0), RealText(Function_ArgReal(argc, args, 1)).c_str());
}

INI_FN(F_RegistryReadString)
{
    INI_UNUSED;
    ScriptValue_SetString(result, nullptr);
    if (const RegistryNode* n = RegistryFind(Function_ArgText(argc, args, 0)))
        ScriptValue_SetString(result, n->value);
}

INI_FN(F_RegistryReadReal)
{
    INI_UNUSED;
    // An unknown name leaves the result as the caller set it, whereas registry_read_string sets
    // its result before searching.
    if (const RegistryNode* n = RegistryFind(Function_ArgText(argc, args, 0)))
        Function_SetReal(result, std::atof(n->value));
}

INI_FN(F_RegistryExists)
{
    INI_UNUSED;
    Function_SetReal(result, RegistryFind(Function_ArgText(argc, args, 0)) ? 1 : 0);
}

// The system's registry is not reached: the _ext forms answer nothing.
INI_FN(F_RegistryEmptyString)
{
    INI_UNUSED;
    (void)argc;
    (void)args;
    ScriptValue_SetString(result, nullptr);
}

INI_FN(F_RegistryNothing)
{
    INI_UNUSED;
    (void)result;
    (void)argc;
    (void)args;
}
} // namespace

namespace RegistryList
{
// Adds or replaces. Writing "Score" and then "score" leaves one entry, still spelled "Score" and
// in its old place, with the second value. This keeps names unique under SameName, so RegistryFind
// can stop at its first match.
void Add(const char* name, const char* value)
{
    RegistryNode* n = RegistryFind(name);
    if (!n)
    {
        // The value stays null only until the end of this function. With an empty list the node
        // becomes the head; otherwise it is linked behind the old tail, which keeps the oldest
        // entry first.
        n = new RegistryNode{nullptr, VL_STRDUP(name ? name : ""), nullptr};
        (s_Ini.tail ? s_Ini.tail->next : s_Ini.registry) = n;
        s_Ini.tail = n;
        ++s_Ini.registryCount;
    }
    // Copied before the old value is freed, because the caller's text may be that very value.
    char* copy = VL_STRDUP(value ? value : "");
    VL_FREE(n->value);
    n->value = copy;
}

int32_t Count()
{
    return s_Ini.registryCount;
}

void Clear()
{
    while (RegistryNode* n = s_Ini.registry)
    {
        // The head moves on before the node is freed, since next can't be read afterwards.
        s_Ini.registry = n->next;
        VL_FREE(n->name);
        VL_FREE(n->value);
        delete n;
    }
    // Without this reset, the next Add would link its node through a freed tail, and the head
    // would stay null.
    s_Ini.tail = nullptr;
    s_Ini.registryCount = 0;
}
} // namespace RegistryList

// Drops the document without saving, unlike CloseIni, so changes not yet written are lost. With
// nothing open it does nothing, as deleting null is harmless.
void Ini_Discard()
{
    delete s_Ini.open;
    s_Ini.open = nullptr;
}

void Function_Ini_Register()
{
    // F_RegistryNothing stands behind five names, as it touches neither arguments nor result.
    // registry_read_string_ext has its own function because it sets a string result.
    static const FunctionEntry kIni[] = {
        {"registry_write_string", F_RegistryWriteString, 2},
        {"registry_write_real", F_RegistryWriteReal, 2},
        {"registry_read_string", F_RegistryReadString, 1},
        {"registry_read_real", F_RegistryReadReal, 1},
        {"registry_exists", F_RegistryExists, 1},
        {"registry_write_string_ext", F_RegistryNothing, 3},
        {"registry_write_real_ext", F_RegistryNothing, 3},
        {"registry_read_string_ext", F_RegistryEmptyString, 2},
        {"registry_read_real_ext", F_RegistryNothing, 2},
        {"registry_exists_ext", F_RegistryNothing, 2},
        {"registry_set_root", F_RegistryNothing, 1},
        {"ini_open", F_IniOpen, 1},
        {"ini_close", F_IniClose, 0},
        {"ini_read_string", F_IniReadString, 3},
        {"ini_read_real", F_IniReadReal, 3},
        {"ini_write_string", F_IniWriteString, 3},
        {"ini_write_real", F_IniWriteReal, 3},
        {"ini_key_exists", F_IniKeyExists, 2},
        {"ini_section_exists", F_IniSectionExists, 1},
        {"ini_key_delete", F_IniKeyDelete, 2},
        {"ini_section_delete", F_IniSectionDelete, 1},
    };
    Function_AddAll(kIni);
}
