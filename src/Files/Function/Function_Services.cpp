#include "Files/Function/Function_Services.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Run/Run_Window.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstdio>

namespace
{
struct FileSlots
{
    std::FILE* bin[kFileBinSlots];   // open binary files
    char* binName[kFileBinSlots];    // their names (memory manager)
    std::FILE* text[kFileTextSlots]; // open text files
};
struct RegistryNode
{
    RegistryNode* next;
    char* name;
    char* value;
};

// The function library's own state; Function_Reset returns it to program start.
struct FunctionState
{
    FileSlots files = {};             // the scripts' open files; all closed
    bool pausePending = false;        // raised by the window, latched at the next frame; false
    bool pauseLatched = false;        // what os_is_paused reads for one frame; false
    RegistryNode* registry = nullptr; // the registry name list, newest first (owned); null
    int32_t registryCount = 0;        // its length; 0
};
FunctionState s_Function;

const OSConstant kOSConstants[] = {
    {"os_win32", 0},
    {"os_windows", 0},
    {"os_macosx", 1},
    {"os_psp", 2},
    {"os_ios", 3},
    {"os_android", 4},
    {"os_symbian", 5},
    {"os_linux", 6},
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_windows_store", 8},
    {"of_challenge_win", 0},
    {"of_challenge_lose", 1},
    {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
};
} // namespace

void Function_Reset()
{
    FileSlots_Clear();
    RegistryList::Clear();
    s_Function.pausePending = s_Function.pauseLatched = false;
    Function_Action_ResetParticles();
}

void FileSlots_Clear()
{
    FileBin_CloseAll();
    for (std::FILE*& f : s_Function.files.text)
    {
        if (f) std::fclose(f);
        f = nullptr;
    }
}

void FileBin_CloseAll()
{
    for (int32_t i = 0; i < kFileBinSlots; ++i)
    {
        if (s_Function.files.bin[i]) std::fclose(s_Function.files.bin[i]);
        s_Function.files.bin[i] = nullptr;
        VL_FREE(s_Function.files.binName[i]);
        s_Function.files.binName[i] = nullptr;
    }
}

int32_t FileSlots_OpenCount()
{
    int32_t n = 0;
    for (std::FILE* f : s_Function.files.bin) n += f != nullptr;
    for (std::FILE* f : s_Function.files.text) n += f != nullptr;
    return n;
}

void Function_Action_ResetParticles() {}

void Kibo_FrameUpdate()
{
    if (s_Function.pausePending)
    {
        s_Function.pausePending = false;
        s_Function.pauseLatched = true;
        g_pConsole->Output("Pause event has been registered for this frame\n");
    }
    else if (s_Function.pauseLatched)
    {
        s_Function.pauseLatched = false;
        g_pConsole->Output("Pause event has been unregistered\n");
    }
}

void Kibo_SetAllowedOrientations(bool, bool) {}

// Nothing is ever queued for posting here, so there is no cache to write.
void Kibo_Shutdown() {}

bool Kibo_IsPaused()
{
    return s_Function.pauseLatched;
}

void OS_RaisePauseEvent()
{
    g_pConsole->Output("OS has raised a pause event\n");
    s_Function.pausePending = true;
}

const OSConstant* OS_ConstantTable(int32_t* count)
{
    *count = static_cast<int32_t>(sizeof kOSConstants / sizeof kOSConstants[0]);
    return kOSConstants;
}

namespace
{
bool OSReal(ScriptValue* out, double v)
{
    out->kind = VALUE_REAL;
    out->real = v;
    return true;
}
} // namespace

void OS_InitConstants()
{
    int32_t count = 0;
    const OSConstant* table = OS_ConstantTable(&count);
    for (int32_t i = 0; i < count; ++i) Code_Constant_AddReal(table[i].name, table[i].value);
}

void OS_InitVariables()
{
    using Getter = bool (*)(CInstance*, int32_t, ScriptValue*);
    static const struct
    {
        const char* name;
        Getter getter;
    } kRows[] = {
        {"os_type", [](CInstance*, int32_t, ScriptValue* out) { return OSReal(out, 0); }}, // os_windows
        {"os_device", [](CInstance*, int32_t, ScriptValue* out) { return OSReal(out, -1); }},
        {"os_version", [](CInstance*, int32_t, ScriptValue* out) { return OSReal(out, -1); }},
        {"os_browser", [](CInstance*, int32_t, ScriptValue* out) { return OSReal(out, -1); }},
        {"browser_width",
         [](CInstance*, int32_t, ScriptValue* out) { return OSReal(out, g_Window.clientWidth); }},
        {"browser_height",
         [](CInstance*, int32_t, ScriptValue* out) { return OSReal(out, g_Window.clientHeight); }},
    };
    for (const auto& r : kRows) Variable_BuiltIn_Add(r.name, r.getter, nullptr, false);
}

namespace RegistryList
{
void Add(const char* name, const char* value)
{
    auto* n =
        new RegistryNode{s_Function.registry, VL_STRDUP(name ? name : ""), VL_STRDUP(value ? value : "")};
    s_Function.registry = n;
    ++s_Function.registryCount;
}

int32_t Count()
{
    return s_Function.registryCount;
}

void Clear()
{
    while (s_Function.registry)
    {
        RegistryNode* n = s_Function.registry;
        s_Function.registry = n->next;
        VL_FREE(n->name);
        VL_FREE(n->value);
        delete n;
    }
    s_Function.registryCount = 0;
}
} // namespace RegistryList
