// The miscellaneous functions of game code: performing events from code,
// external library functions (Host/Dll), running code given as text or read from a file,
// debug output and variables by name. The registrar also enters the platform
// functions (Linux/Function_MiscM.cpp) and the date functions.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Support/Support_File.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Dll/HostDll.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <string>

namespace
{
// The two counters run separately, so each kind of executed code is numbered from 0 on its own.
struct MiscState
{
    int32_t executeStringCount = 0; // names the code of execute_string: "Execute.%d"; never reset
    int32_t executeFileCount = 0;   // names the code of execute_file: "ExecuteFile.%d"; never reset
};
MiscState s_Misc;

// Sizes the array of kinds in external_define. The error text there spells out 16, so the two have
// to change together.
constexpr int32_t kMaxDllArguments = 16;
constexpr int32_t kLineCut = 5120; // characters of one line read by execute_file

#define MISC_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// ---- Events ----

MISC_FN(F_EventInherited)
{
    (void)result;
    (void)argc;
    (void)args;
    // The object whose event runs now, which may be an ancestor of self's object.
    const int32_t object = CurrentEvent.object;
    // Code that runs outside an object's event may leave no valid object here; the call then does
    // nothing and reports nothing.
    if (!Object_Exists(object)) return;
    const CObjectClass* o = Object_Lookup(object);
    if (!o || !Object_Exists(o->parent_index)) return;
    // Type and subtype are those of the running event; only the object moves up one step. If C
    // descends from B and B from A, code in B's event goes on to A. Starting from self's object C
    // would pick B again.
    Event_Perform(self, other, o->parent_index, CurrentEvent.type, CurrentEvent.subtype);
}

MISC_FN(F_EventPerform)
{
    (void)result;
    Event_PerformSelf(self, other, Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1));
}

MISC_FN(F_EventUser)
{
    (void)result;
    // User events sit 10 places into the subtypes of EVENT_OTHER: event_user(0) performs subtype
    // 10 and event_user(3) subtype 13.
    Event_PerformSelf(self, other, EVENT_OTHER, Function_ArgInt(argc, args, 0) + 10);
}

MISC_FN(F_EventPerformObject)
{
    (void)result;
    // The object comes first, then type and subtype. The named object's event runs with the
    // caller's self and other, and the object does not have to be self's own.
    Event_Perform(self, other, Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                  Function_ArgInt(argc, args, 2));
}

// ---- External library functions ----

void Define(ScriptValue* result, const char* dll, const char* function, int32_t convention, int32_t n,
            const int32_t* kinds, bool resultIsString)
{
    // Missing texts become empty strings, so a non-text argument reaches External_Define as an
    // empty name and not as a null pointer.
    const int32_t id = External_Define(dll ? dll : "", function ? function : "", convention, n, kinds,
                                       resultIsString ? EXTERNAL_STRING : EXTERNAL_REAL);
    if (id < 0) Code_Error_Report("Error defining an external function.", false);
    // The id is answered even when it is negative, so game code can see the failure for itself
    // after the report.
    Function_SetReal(result, id);
}

MISC_FN(F_ExternalDefine)
{
    (void)self;
    (void)other;
    // The arguments are library, function, convention, result kind and n, followed by n kinds: a
    // function with two arguments needs argc 7. The first test makes sure that n is really there
    // before it is read, and together the two tests also rule out a negative n.
    if (argc <= 4 || argc != 5 + Function_ArgInt(argc, args, 4))
    {
        Code_Error_Report("Wrong number of arguments to external_define()", false);
        return;
    }
    const int32_t n = argc - 5;
    // This has to come before the loop, which would otherwise write past the end of kinds.
    if (n > kMaxDllArguments)
    {
        Code_Error_Report("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t kinds[kMaxDllArguments] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t kind = Function_ArgInt(argc, args, 5 + i);
        // Past four arguments each kind must be 0; any other number ends the call before anything
        // is defined, and result stays unwritten.
        if (n > 4 && kind != 0)
        {
            Code_Error_Report("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
        // Only 1 means a string; every other number counts as real. The result kind below is read
        // the same way.
        kinds[i] = kind == 1 ? EXTERNAL_STRING : EXTERNAL_REAL;
    }
    Define(result, Function_ArgText(argc, args, 0), Function_ArgText(argc, args, 1),
           Function_ArgInt(argc, args, 2), n, kinds, Function_ArgInt(argc, args, 3) == 1);
}

// external_define0 to 8: N arguments; up to 4 their kinds come before the result kind.
template <int32_t N> MISC_FN(F_ExternalDefineN)
{
    (void)self;
    (void)other;
    // N may be 0, and C++ has no arrays of length zero, so there is at least one element.
    int32_t kinds[N > 0 ? N : 1] = {};
    // With more than four arguments no kinds are passed, and the result kind follows the two names
    // directly. For N = 2 the kinds are at 2 and 3 and the result kind at 4, five arguments in
    // all; for N = 5 there are three. The counts in the table of Function_Misc_Init must match
    // this.
    const int32_t given = N <= 4 ? N : 0;
    for (int32_t i = 0; i < given; ++i)
        kinds[i] = Function_ArgInt(argc, args, 2 + i) == 1 ? EXTERNAL_STRING : EXTERNAL_REAL;
    Define(result, Function_ArgText(argc, args, 0), Function_ArgText(argc, args, 1), EXTERNAL_CDECL, N, kinds,
           Function_ArgInt(argc, args, 2 + given) == 1);
}

// A call of an id that names no definition, or with another argument count,
// answers real 0 without a report.
MISC_FN(F_ExternalCall)
{
    (void)self;
    (void)other;
    if (argc < 1) return;
    // The id is taken off the front, so the library function's own arguments start at args + 1 and
    // number argc - 1.
    External_Call(Function_ArgInt(argc, args, 0), argc - 1, args + 1, result);
}

MISC_FN(F_ExternalFree)
{
    (void)result;
    (void)self;
    (void)other;
    const char* dll = Function_ArgText(argc, args, 0);
    // A library name without text is ignored without a report.
    if (dll) External_Free(dll);
}

// ---- Running code ----

// Runs text as a program named name.<counter>: the further arguments become
// argument0 onward for the run, and the caller's slots come back afterwards.
void RunText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, const ScriptValue* args,
             const char* text, const char* name, int32_t* counter, const char* compileError)
{
    // The count includes the code or file name in args[0], so at most 15 further arguments reach
    // the program, as argument0 to argument14.
    if (argc > 16) argc = 16;
    ScriptValue saved[16];
    // A plain copy of each value, string pointer included: saved now holds the caller's strings,
    // and the slots may be overwritten without freeing them. From here on every path has to reach
    // the restore loop at the end, so an early return must not be added in between.
    for (int32_t k = 0; k < 16; ++k) saved[k] = Code_Arguments[k];
    const int32_t savedInUse = Code_ArgumentsInUse;
    for (int32_t k = 0; k < 16; ++k)
    {
        Code_Arguments[k] = ScriptValue{VALUE_REAL, nullptr, 0};
        // Argument k + 1 of the call goes into slot k. The slots beyond the passed arguments keep
        // the real 0 set just above.
        if (k + 1 < argc) ScriptValue_Copy(&Code_Arguments[k], &args[k + 1]);
    }
    Code_ArgumentsInUse = 16;

    char codeName[64];
    // The counter moves on before the code runs, so an execute_string inside the executed text
    // gets a name of its own. A text that fails to compile uses up a number too.
    std::snprintf(codeName, sizeof codeName, "%s.%d", name, (*counter)++);
    CCode* code = new CCode(text ? text : "", false);
    if (code->Compile(codeName))
        Code_Execute_Report(self, other, code, result);
    else
    {
        // Code_Error_CompileText can be null; the message then ends after the heading and its line
        // break.
        std::string message =
            std::string(compileError) + "\n" + (Code_Error_CompileText ? Code_Error_CompileText : "");
        Code_Error_Raise(message.c_str(), false);
    }
    // The program lives for this one run and is released whether it compiled or not.
    delete code;

    for (int32_t k = 0; k < 16; ++k)
    {
        // Frees what the run left in the slot before the saved value goes back. The caller's own
        // string is not freed here, because its pointer was kept in saved.
        ScriptValue_FreeString(&Code_Arguments[k]);
        Code_Arguments[k] = saved[k];
    }
    Code_ArgumentsInUse = savedInUse;
}

MISC_FN(F_ExecuteString)
{
    if (argc < 1) return;
    // A first argument without text arrives as null, and RunText compiles an empty program for it.
    RunText(result, self, other, argc, args, Function_ArgText(argc, args, 0), "Execute",
            &s_Misc.executeStringCount, "COMPILATION ERROR in string to be executed");
}

// The file's text as text-mode reading gives it line by line: CR LF reads as
// LF, and every line (cut at 5,120 characters) is followed by one more break.
std::string ReadCodeFile(const char* path)
{
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadWholeFile(path, &size);
    std::string text;
    // A file that cannot be read gives an empty text, the same as an empty file.
    if (!data) return text;
    std::string line;
    auto endLine = [&]()
    {
        text += line;
        text += '\n';
        line.clear();
    };
    for (int32_t i = 0; i < size; ++i)
    {
        char c = static_cast<char>(data[i]);
        // A CR is dropped only directly before an LF; a lone CR stays in the text.
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        line += c;
        // The break is already part of line when endLine adds another, so "a", CR, LF, "b" becomes
        // "a", two breaks, "b" and one break. A longer line is split after 5,120 characters, which
        // puts a break in the middle of it.
        if (c == '\n' || static_cast<int32_t>(line.size()) == kLineCut) endLine();
    }
    // Covers a last line that has no break of its own.
    if (!line.empty()) endLine();
    VL_FREE(data);
    return text;
}

MISC_FN(F_ExecuteFile)
{
    if (argc < 1) return;
    // Through the sandbox like every file game code names.
    char path[kLoadSave_PathSize];
    LoadSave_ResolveReadPath(path, sizeof path, Function_ArgText(argc, args, 0));
    // An empty path, which can come out of resolving the name, is treated like a missing file: one
    // report, and nothing runs.
    if (!path[0] || !File_Exists(path))
    {
        Code_Error_Report("Trying to execute non-existing file.", false);
        return;
    }
    const std::string text = ReadCodeFile(path);
    RunText(result, self, other, argc, args, text.c_str(), "ExecuteFile", &s_Misc.executeFileCount,
            "COMPILATION ERROR in file to be executed");
}

// ---- Variables by name ----

// The flattened array index of the arguments from position first (count of
// them: 0, 1 or 2); false after the report for an index out of range.
bool ArrayIndex(int32_t argc, const ScriptValue* args, int32_t first, int32_t count, int32_t* index)
{
    *index = 0;
    // Each step multiplies the index so far by the row size and adds the next one: [2, 5] gives 2
    // * 32000 + 5 = 64005. With no indices the result is 0, the place of a plain variable. The
    // largest pair gives 1,023,999,999, which fits in 32 bits.
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t i = Function_ArgInt(argc, args, first + k);
        if (i < 0)
        {
            Code_Error_Report("Negative array index", false);
            return false;
        }
        // Applies to both positions, since a larger second index would run into the next row.
        if (i > kArrayRowSize - 1)
        {
            Code_Error_Report("Array index >= 32000", false);
            return false;
        }
        *index = *index * kArrayRowSize + i;
    }
    return true;
}

// The variable id of the name argument; false for a name without text.
bool VariableId(int32_t argc, const ScriptValue* args, int32_t* id)
{
    const char* name = Function_ArgText(argc, args, 0);
    // No report here, unlike a bad array index; the callers return and leave result as it was.
    if (!name) return false;
    *id = Code_Variable_Find(name);
    return true;
}

// Lets the templates below share one path for both scopes. A local lookup without an instance
// counts as not found.
bool GetVariable(bool global, CInstance* self, int32_t id, int32_t index, ScriptValue* out)
{
    if (global) return Variable_Global_Get(id, index, out);
    return self && Variable_GetValue(self, id, index, out);
}

template <bool Global> MISC_FN(F_VariableExists)
{
    (void)other;
    int32_t id;
    if (!VariableId(argc, args, &id)) return;
    // Has to start as a valid value, because it is freed below even when the lookup fails and
    // writes nothing.
    ScriptValue v{VALUE_REAL, nullptr, 0};
    // The lookup asks for index 0 and its answer alone decides; the value fetched along the way is
    // thrown away.
    const bool found = GetVariable(Global, self, id, 0, &v);
    ScriptValue_FreeString(&v);
    Function_SetReal(result, found ? 1 : 0);
}

template <bool Global, int32_t Dimensions> MISC_FN(F_VariableGet)
{
    (void)other;
    int32_t id, index;
    // The name is checked before the indices, which start at argument 1, right behind it. If
    // either check fails, id or index is not used.
    if (!VariableId(argc, args, &id) || !ArrayIndex(argc, args, 1, Dimensions, &index)) return;
    ScriptValue v{VALUE_REAL, nullptr, 0};
    // An unknown variable leaves result untouched and makes no report here. The value in v is
    // released afterwards in both cases, as result gets its own copy.
    if (GetVariable(Global, self, id, index, &v)) Function_SetCopy(result, &v);
    ScriptValue_FreeString(&v);
}

template <bool Global, int32_t Dimensions> MISC_FN(F_VariableSet)
{
    (void)result;
    (void)other;
    int32_t id, index;
    if (!VariableId(argc, args, &id) || !ArrayIndex(argc, args, 1, Dimensions, &index)) return;
    // The new value stands behind the indices: argument 1 for set, 2 for array_set and 3 for
    // array2_set.
    const ScriptValue* value = Function_Arg(argc, args, 1 + Dimensions);
    if (Global)
        Variable_Global_Set(id, index, value);
    else if (self)
        Variable_SetValue(self, id, index, value);
}
#undef MISC_FN

// Enters seven functions for one scope, with names put together from the scope and the row:
// "global" and "array2_get" become variable_global_array2_get. Each count is the name, the indices
// and, for the set functions, the value.
template <bool Global> void AddVariables(const char* scope)
{
    const FunctionEntry kRows[] = {
        {"exists", F_VariableExists<Global>, 1},     {"get", F_VariableGet<Global, 0>, 1},
        {"array_get", F_VariableGet<Global, 1>, 2},  {"array2_get", F_VariableGet<Global, 2>, 3},
        {"set", F_VariableSet<Global, 0>, 2},        {"array_set", F_VariableSet<Global, 1>, 3},
        {"array2_set", F_VariableSet<Global, 2>, 4},
    };
    for (const FunctionEntry& e : kRows)
    {
        char name[64];
        std::snprintf(name, sizeof name, "variable_%s_%s", scope, e.name);
        Code_Function_Add(name, e.function, e.count);
    }
}
} // namespace

// A real has no text: it prints an empty line.
void F_ShowDebugMessage(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    const char* text = Function_ArgText(argc, args, 0);
    // The text goes through %s and is not used as the format, so percent signs in a game's message
    // are printed as they are.
    g_pConsole->Output("%s\n", text ? text : "");
}

// Enters the functions in a fixed order: the table, the variable functions for global and then
// local, the clipboard and the dates. All external_call entries share one handler, and each
// numbered one has a count one above its number because the id comes first.
void Function_Misc_Init()
{
    static const FunctionEntry kFirst[] = {
        {"event_inherited", F_EventInherited, 0},
        {"event_perform", F_EventPerform, 2},
        {"event_user", F_EventUser, 1},
        {"event_perform_object", F_EventPerformObject, 3},
        {"external_define", F_ExternalDefine, -1},
        {"external_call", F_ExternalCall, -1},
        {"external_free", F_ExternalFree, 1},
        {"external_define0", F_ExternalDefineN<0>, 3},
        {"external_call0", F_ExternalCall, 1},
        {"external_define1", F_ExternalDefineN<1>, 4},
        {"external_call1", F_ExternalCall, 2},
        {"external_define2", F_ExternalDefineN<2>, 5},
        {"external_call2", F_ExternalCall, 3},
        {"external_define3", F_ExternalDefineN<3>, 6},
        {"external_call3", F_ExternalCall, 4},
        {"external_define4", F_ExternalDefineN<4>, 7},
        {"external_call4", F_ExternalCall, 5},
        {"external_define5", F_ExternalDefineN<5>, 3},
        {"external_call5", F_ExternalCall, 6},
        {"external_define6", F_ExternalDefineN<6>, 3},
        {"external_call6", F_ExternalCall, 7},
        {"external_define7", F_ExternalDefineN<7>, 3},
        {"external_call7", F_ExternalCall, 8},
        {"external_define8", F_ExternalDefineN<8>, 3},
        {"external_call8", F_ExternalCall, 9},
        {"execute_string", F_ExecuteString, -1},
        {"execute_file", F_ExecuteFile, -1},
        {"window_handle", F_WindowHandle, 0},
        {"show_debug_message", F_ShowDebugMessage, 1},
        {"set_program_priority", F_SetProgramPriority, 1},
        {"set_application_title", F_SetApplicationTitle, 1},
    };
    for (const FunctionEntry& e : kFirst) Code_Function_Add(e.name, e.function, e.count);
    AddVariables<true>("global");
    AddVariables<false>("local");
    Code_Function_Add("clipboard_has_text", F_ClipboardHasText, 0);
    Code_Function_Add("clipboard_set_text", F_ClipboardSetText, 1);
    Code_Function_Add("clipboard_get_text", F_ClipboardGetText, 0);
    Function_Date_Register();
}
