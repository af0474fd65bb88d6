/*
 * Keeps the pause state that scripts can read and publishes the platform constants and the os_*
 * and browser size variables. A pause raised by OS_RaisePauseEvent first waits as pending. The
 * next Kibo_FrameUpdate latches it, Kibo_IsPaused reports it until the update after that, and then
 * it is dropped. Function_Reset clears both flags together with the file slots, registry names,
 * ini, particle, interaction and platform state.
 */
#include "Files/Function/Function_Services.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Run/Run_Window.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstdio>

namespace
{
// The function library's own state; Function_Reset returns it to program start.
struct FunctionState
{
    bool pausePending = false; // raised by the window, latched at the next frame; false
    bool pauseLatched = false; // what os_is_paused reads for one frame; false
};
FunctionState s_Function;

// Values repeat across the name families: 0 is os_windows, device_ios_iphone, browser_unknown and
// more. A value means something only when compared within its own prefix.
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
    Ini_Discard();
    s_Function.pausePending = s_Function.pauseLatched = false;
    Function_Action_ResetParticles();
    Function_Interaction_Reset();
    Platform_Reset();
}

void Kibo_FrameUpdate()
{
    AchievementCache_Update();
    // Pending is tested before latched, so a pause raised while one is still latched holds the
    // latch for another frame. Raised once during frame 5, it is latched by the next update and
    // cleared by the one after.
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

void Kibo_Shutdown()
{
    Platform_Shutdown();
}

bool Kibo_IsPaused()
{
    return s_Function.pauseLatched;
}

void OS_RaisePauseEvent()
{
    g_pConsole->Output("OS has raised a pause event\n");
    // The latch is left alone here, so scripts see no change in the middle of a frame. Several
    // raises before one update merge into a single pause.
    s_Function.pausePending = true;
}

// The count comes from the array itself, so a new row needs no other change here. The table is
// static: callers must not free it.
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
    // The constant answers match rows of kOSConstants: 0 is os_windows, and -1 is both
    // device_ios_unknown and browser_not_a_browser. The two browser sizes read g_Window at each
    // call, so they follow a change of the client size.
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
