// Extension packages: reading the "EXTN" chunk, preparing the packages,
// finding and calling their functions, and their initialisation and
// finalisation calls.
#include "Files/Extension/Extension_Main.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/GameFile/GameFile.h"
#include "Files/GameFile/GameFile_NameIndex.h"
#include "Files/Run/Instance.h"
#include "Files/Script/Script.h"
#include "Files/Support/Support_File.h"
#include "Files/VM/VM.h"
#include "Host/Dll/HostDll.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Extension_Load fills the packages, Extension_Prepare builds the two tables indexed by id, and
// the look-ups are made on demand. The look-ups hold bare pointers to functions the packages own,
// so they must be dropped before any package is deleted.
struct ExtensionState
{
    cARRAY_CLASS<CExtensionPackage> packages; // one slot per chunk entry, null for none or dropped; empty
    int32_t highestId = -1;                   // of the prepared packages; -1
    std::vector<int32_t> definitions;         // external definition index by id, -1 none; empty
    std::vector<uint8_t> scripted;            // the function at the id has script code; empty
    // Look-ups by name and id, made on the first look-up after the packages change.
    bool indexed = false;                         // the three below match the packages; false
    std::vector<const CExtensionFunction*> order; // every function in walk order; empty
    CNameIndex names;                             // names of order's functions with an id; empty
    std::unordered_map<int32_t, const CExtensionFunction*> ids; // the first function of each id; empty
};
ExtensionState s_Extension;

const char kDroppedFolder[] = "KiboGames";

// Fits Extension_CallExternal to the hook, which has no return value: for a refused id, the result
// is left as the caller set it.
void CallFromCode(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result)
{
    Extension_CallExternal(id, argc, args, result);
}
// The machine and the tree interpreter call extension functions through this hook.
[[maybe_unused]] const bool s_HookInstalled = (g_VMExtensionHook = CallFromCode, true);

// ---- Reading ----

// The text a stored offset names, copied; false when it does not lie in the file.
bool CopyText(const ByteReader& file, uint32_t at, char** out)
{
    uint32_t offset = 0;
    if (!file.U32(at, offset)) return false;
    const char* text = Chunk_Text(file, offset);
    if (!text) return false;
    // Freed only once the new text is found, so a failed read keeps the old value. It also
    // releases a default, such as the folder name the package constructor makes.
    VL_FREE(*out);
    *out = VL_STRDUP(text);
    return true;
}

// A table {u32 n, n x u32} at `at` whose entries lie in the file.
bool ReadCount(const ByteReader& file, uint32_t at, uint32_t* n)
{
    if (!file.U32(at, *n)) return false;
    // The position is checked first so that the subtraction cannot wrap below zero. Dividing the
    // space left, instead of multiplying n, avoids overflow for a huge count. With a 100-byte file
    // and at 80, there is room for (100 - 80 - 4) / 4 = 4 entries.
    return file.Has(at + 4, 0) && *n <= (file.size - at - 4) / 4;
}

// The record holds the name offset at 0, id at 4, kind at 8, result type at 12, external name
// offset at 16, argument count at 20 and the types from 24. On failure f may be partly filled; it
// remains the caller's to delete.
bool ReadFunction(const ByteReader& file, uint32_t at, CExtensionFunction* f)
{
    uint32_t id = 0, kind = 0, result = 0, args = 0;
    if (!CopyText(file, at, &f->name) || !file.U32(at + 4, id) || !file.U32(at + 8, kind) ||
        !file.U32(at + 12, result) || !CopyText(file, at + 16, &f->externalName) ||
        !ReadCount(file, at + 20, &args))
        return false;
    f->id = static_cast<int32_t>(id);
    // Ids size the tables: one beyond the limit is passed over like a negative one.
    if (f->id > kExtension_MaxId)
    {
        g_pConsole->Output("Extension function %s has the id %u: it is passed over\n", f->name, id);
        // The record is still kept and the load goes on. With a negative id it gets no table entry
        // and cannot be found by Extension_FindByName.
        f->id = -1;
    }
    f->kind = static_cast<int32_t>(kind);
    f->resultType = static_cast<int32_t>(result);
    // Capped so that a large count does not turn negative and read as -1, which means any number
    // of arguments.
    f->argCount = static_cast<int32_t>(std::min<uint32_t>(args, INT32_MAX));
    for (uint32_t j = 0; j < args && j < kExtension_MaxArgumentTypes; ++j)
    {
        uint32_t type = 0;
        // The result needs no check, because ReadCount has already proved that all the entries lie
        // in the file.
        file.U32(at + 24 + 4 * j, type);
        f->argTypes[j] = static_cast<int32_t>(type);
    }
    return true;
}

// The finalisation name is stored before the initialisation name, at 4 and 8; the kind follows at
// 12 and the function table at 16.
bool ReadFile(const ByteReader& file, uint32_t at, CExtensionFile* x)
{
    uint32_t kind = 0, n = 0;
    if (!CopyText(file, at, &x->fileName) || !CopyText(file, at + 4, &x->finalName) ||
        !CopyText(file, at + 8, &x->initName) || !file.U32(at + 12, kind) || !ReadCount(file, at + 16, &n))
        return false;
    x->kind = static_cast<int32_t>(kind);
    x->functions.SetLength(static_cast<int32_t>(n));
    // Each slot is null before the first record is read, so a read that stops halfway leaves no
    // stray pointers for the walks or the clean-up.
    for (uint32_t k = 0; k < n; ++k) x->functions.items[k] = nullptr;
    for (uint32_t k = 0; k < n; ++k)
    {
        uint32_t offset = 0;
        file.U32(at + 20 + 4 * k, offset);
        auto* f = new CExtensionFunction();
        // Put in the list before it is read, so that a failed record is owned and freed with the
        // rest.
        x->functions.items[k] = f;
        // A zero offset fails the load here, whereas ReadPackage and Extension_Load take one as an
        // empty slot.
        if (offset == 0 || !ReadFunction(file, offset, f)) return false;
    }
    return true;
}

bool ReadPackage(const ByteReader& file, uint32_t at, CExtensionPackage* p)
{
    uint32_t n = 0;
    if (!CopyText(file, at, &p->folder) || !CopyText(file, at + 4, &p->name) || !ReadCount(file, at + 8, &n))
        return false;
    p->files.SetLength(static_cast<int32_t>(n));
    for (uint32_t k = 0; k < n; ++k) p->files.items[k] = nullptr;
    for (uint32_t k = 0; k < n; ++k)
    {
        uint32_t offset = 0;
        file.U32(at + 12 + 4 * k, offset);
        // The slot stays null, which is why the walks below test each file pointer.
        if (offset == 0) continue;
        auto* x = new CExtensionFile();
        p->files.items[k] = x;
        if (!ReadFile(file, offset, x)) return false;
    }
    return true;
}

// ---- Walking ----

template <typename Visit> void ForEachFunction(Visit visit)
{
    // Visits packages, then files, then functions, each in stored order, passing over null slots.
    // This order decides which function counts as the first of an id.
    for (int32_t i = 0; i < s_Extension.packages.length; ++i)
    {
        CExtensionPackage* p = s_Extension.packages.items[i];
        if (!p) continue;
        for (int32_t k = 0; k < p->files.length; ++k)
        {
            CExtensionFile* x = p->files.items[k];
            if (!x) continue;
            for (int32_t m = 0; m < x->functions.length; ++m)
                if (CExtensionFunction* f = x->functions.items[m]) visit(p, x, f);
        }
    }
}

// The packages changed: the look-ups are made again when next asked.
void Unindex()
{
    s_Extension.indexed = false;
    s_Extension.order.clear();
    s_Extension.names.Clear();
    s_Extension.ids.clear();
}

// So that resolving every function name of a large game costs the same at any
// count of extension functions.
void Index()
{
    if (s_Extension.indexed) return;
    Unindex();
    ForEachFunction(
        [](CExtensionPackage*, CExtensionFile*, CExtensionFunction* f)
        {
            // The position in order is the number stored with the name, so each function is
            // pushed, even one without a usable id that is left out of names.
            const int32_t k = static_cast<int32_t>(s_Extension.order.size());
            s_Extension.order.push_back(f);
            if (f->id >= 0 && f->name) s_Extension.names.Add(f->name, k);
            // try_emplace leaves an existing entry alone, so the first function in walk order
            // keeps the id.
            s_Extension.ids.try_emplace(f->id, f);
        });
    s_Extension.indexed = true;
}

// The pointer is good only until the packages next change.
const CExtensionFunction* FirstWithId(int32_t id)
{
    Index();
    auto at = s_Extension.ids.find(id);
    return at != s_Extension.ids.end() ? at->second : nullptr;
}

// Guards each use of definitions and scripted. If the highest id is 7, the tables have 8 entries
// and ids 0 to 7 pass; with no functions the highest is -1 and none do.
bool InTables(int32_t id)
{
    return id >= 0 && id <= s_Extension.highestId && static_cast<size_t>(id) < s_Extension.definitions.size();
}

// The id must have passed InTables. An id without an external definition hands -1 to
// External_Call.
void CallLibrary(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result)
{
    External_Call(s_Extension.definitions[static_cast<size_t>(id)], argc, args, result);
}

// One file's initialisation or finalisation: a script of that name, else the
// package's function of that name; false after the fatal error.
bool CallNamed(CExtensionPackage* p, const char* name, const char* missing)
{
    // Serves as both self and other for the script, since no instance of the game is involved in
    // these calls.
    CInstance scratch(0, 0, 0, 0, false);
    ScriptValue value{VALUE_REAL, nullptr, 0};
    bool ok = true;
    const int32_t script = Script_Find(name);
    if (script >= 0)
    {
        if (!Script_Execute(script, &scratch, &scratch, 0, &value, nullptr))
        {
            Code_Error_Raise(Code_Error_Last ? Code_Error_Last : "", true);
            ok = false;
        }
    }
    else
    {
        const CExtensionFunction* found = nullptr;
        // Only this package's files are searched, so a function of the same name in another
        // package is not used. The first match ends all the loops.
        for (int32_t k = 0; k < p->files.length && !found; ++k)
            if (const CExtensionFile* x = p->files.items[k])
                for (int32_t m = 0; m < x->functions.length && !found; ++m)
                    if (const CExtensionFunction* f = x->functions.items[m])
                        if (f->name && std::strcmp(f->name, name) == 0) found = f;
        if (!found)
        {
            char message[600];
            // The text in missing is used as the format and must contain exactly one %s. A long
            // name is cut to fit the buffer.
            std::snprintf(message, sizeof message, missing, name);
            Code_Error_Raise(message, true);
            ok = false;
        }
        else if (InTables(found->id) && !s_Extension.scripted[static_cast<size_t>(found->id)])
            CallLibrary(found->id, 0, nullptr, &value);
    }
    // Reached on success and failure alike, because a script or library may have left a string in
    // the value.
    ScriptValue_FreeString(&value);
    return ok;
}

// Stops at the first failure, so later files are not called. Finalisation runs in the same order
// as initialisation, not in reverse.
bool CallAll(bool init)
{
    for (int32_t i = 0; i < s_Extension.packages.length; ++i)
    {
        CExtensionPackage* p = s_Extension.packages.items[i];
        if (!p) continue;
        for (int32_t k = 0; k < p->files.length; ++k)
        {
            const CExtensionFile* x = p->files.items[k];
            const char* name = x ? (init ? x->initName : x->finalName) : nullptr;
            // Both a null name and an empty one mean that the file has no such function.
            if (!name || !*name) continue;
            if (!CallNamed(p, name,
                           init ? "Could not locate initialization function %s"
                                : "Could not locate finalization function %s"))
                return false;
        }
    }
    return true;
}
} // namespace

bool Extension_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    ChunkTable t;
    // A bad table returns before anything is cleared, so the packages already loaded stay as they
    // were.
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    // Comes before Clear, while the functions that the look-ups point to still exist.
    Unindex();
    s_Extension.packages.Clear();
    const int32_t n = static_cast<int32_t>(t.count);
    s_Extension.packages.SetLength(n);
    for (int32_t i = 0; i < n; ++i) s_Extension.packages.items[i] = nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        const uint32_t entry = ChunkTable_Entry(file, t, static_cast<uint32_t>(i));
        if (entry == 0) continue;
        auto* p = new CExtensionPackage();
        s_Extension.packages.items[i] = p;
        if (!ReadPackage(file, entry, p))
        {
            // The packages read so far, including the incomplete one, stay in the list, and the
            // slots after it are null.
            g_pConsole->Output("Extension package %d does not fit the game file\n", i);
            return false;
        }
    }
    return true;
}

// Must run after Extension_Load and before any call by id, as it sizes and fills the tables.
// Dropped packages go first, so their constants are not defined and their ids do not enlarge the
// tables.
bool Extension_Prepare()
{
    Unindex();
    for (int32_t i = 0; i < s_Extension.packages.length; ++i)
    {
        CExtensionPackage* p = s_Extension.packages.items[i];
        if (!p) continue;
        if (p->folder && std::strcmp(p->folder, kDroppedFolder) == 0)
        {
            delete p;
            // The slot is emptied rather than removed, so the other packages keep their indices.
            s_Extension.packages.items[i] = nullptr;
            continue;
        }
        for (int32_t k = 0; k < p->files.length; ++k)
            if (const CExtensionFile* x = p->files.items[k])
                for (int32_t c = 0; c < x->constants.length; ++c)
                    if (const CExtensionConstant* k2 = x->constants.items[c])
                        Code_Constant_Define(k2->name ? k2->name : "", k2->value ? k2->value : "");
    }
    s_Extension.highestId = -1;
    ForEachFunction([](CExtensionPackage*, CExtensionFile*, CExtensionFunction* f)
                    { s_Extension.highestId = std::max(s_Extension.highestId, f->id); });
    // One entry for each id from 0 to the highest, so a highest id of 7 gives 8. With no usable id
    // this is -1 + 1 = 0 and both tables are empty.
    const size_t size = static_cast<size_t>(s_Extension.highestId + 1);
    s_Extension.definitions.assign(size, -1);
    s_Extension.scripted.assign(size, 0);

    const std::string folder = LoadSave_GameDirectory();
    ForEachFunction(
        [&](CExtensionPackage*, CExtensionFile* x, CExtensionFunction* f)
        {
            if (f->id < 0) return;
            const size_t id = static_cast<size_t>(f->id);
            if (x->kind == EXTENSION_FILE_DLL)
            {
                // An argCount of -1 becomes 0. A count over the limit becomes the limit plus one,
                // not the limit, so it does not pass for a permitted count; kinds has room for
                // that extra entry.
                const int32_t count = std::max(0, std::min(f->argCount, kExternal_MaxArguments + 1));
                int32_t kinds[kExternal_MaxArguments + 1] = {};
                for (int32_t j = 0; j < count && j < kExtension_MaxArgumentTypes; ++j)
                    kinds[j] = f->argTypes[j] == EXTENSION_TYPE_STRING ? EXTERNAL_STRING : EXTERNAL_REAL;
                // The two parts are joined as they are, with no separator added between them.
                const std::string path = folder + (x->fileName ? x->fileName : "");
                s_Extension.definitions[id] = External_Define(
                    path.c_str(), f->externalName ? f->externalName : "",
                    f->kind == EXTENSION_KIND_CDECL ? EXTERNAL_CDECL : EXTERNAL_STDCALL, count, kinds,
                    f->resultType == EXTENSION_TYPE_STRING ? EXTERNAL_STRING : EXTERNAL_REAL);
            }
            else if (x->kind == EXTENSION_FILE_SCRIPTS)
                s_Extension.scripted[id] = f->script != nullptr;
        });
    return true;
}

bool Extension_FindByName(const char* name, int32_t* id)
{
    *id = -1;
    if (!name) return false;
    Index();
    // The candidate's full name is compared as well, so an entry that merely shares a place in the
    // index is not accepted.
    const int32_t k =
        s_Extension.names.Lowest(name,
                                 [name](int32_t i)
                                 {
                                     const CExtensionFunction* f = s_Extension.order[size_t(i)];
                                     return f->id >= 0 && f->name && std::strcmp(f->name, name) == 0;
                                 });
    if (k >= 0) *id = s_Extension.order[static_cast<size_t>(k)]->id;
    return *id >= 0;
}

int32_t Extension_ArgCount(int32_t id)
{
    const CExtensionFunction* f = FirstWithId(id);
    // An unknown id gives -100, because -1 already means any number of arguments.
    return f ? f->argCount : -100;
}

// True says that the id is in the tables, not that a library ran: a function with script code
// returns true and leaves the result untouched.
bool Extension_Call(int32_t id, CInstance*, CInstance*, int32_t argc, ScriptValue* args, ScriptValue* result)
{
    if (!InTables(id)) return false;
    // Functions with script code come only from packages of script files, which
    // the game file does not carry; they run nothing.
    if (s_Extension.scripted[static_cast<size_t>(id)]) return true;
    CallLibrary(id, argc, args, result);
    return true;
}

// Unlike Extension_Call, it returns false for a function with script code, so true means the call
// was passed to External_Call.
bool Extension_CallExternal(int32_t id, int32_t argc, ScriptValue* args, ScriptValue* result)
{
    if (!InTables(id) || s_Extension.scripted[static_cast<size_t>(id)]) return false;
    CallLibrary(id, argc, args, result);
    return true;
}

bool Extension_CallInit()
{
    return CallAll(true);
}

bool Extension_CallFinal()
{
    return CallAll(false);
}

int32_t Extension_PackageCount()
{
    // Counts slots, including null ones, so a caller walking the packages must test each pointer
    // from Extension_Package.
    return s_Extension.packages.length;
}

CExtensionPackage* Extension_Package(int32_t i)
{
    return s_Extension.packages.Get(i);
}

void Extension_Reset()
{
    // The look-ups go before the packages they point into. The highest id is reset along with the
    // tables, so InTables refuses every id until the next Extension_Prepare.
    Unindex();
    s_Extension.packages.Clear();
    s_Extension.highestId = -1;
    s_Extension.definitions.clear();
    s_Extension.scripted.clear();
}
