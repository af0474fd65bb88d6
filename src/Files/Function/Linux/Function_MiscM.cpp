// Linux side of the miscellaneous functions: the priority of the game thread,
// the window title and handle, and the clipboard.
#include "Files/Function/Function_Local.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace
{
// The clipboard of the window system cannot hold an empty text ("" reads as no
// text), so an empty text put there by the game is remembered here.
struct ClipboardState
{
    bool emptyText = false; // the game's last clipboard_set_text put an empty text; false
};
ClipboardState s_Clipboard;

bool ClipboardHoldsText()
{
    if (HostWindow_HasClipboardText()) return true;
    if (!s_Clipboard.emptyText) return false;
    // Still ours only while nothing else has put text there since.
    char* text = HostWindow_GetClipboardText();
    const bool empty = !text || !*text;
    VL_FREE(text);
    return empty;
}
} // namespace

int32_t Function_PriorityNice(int32_t level)
{
    // Idle, lowest and below normal lower the thread; every level from normal up
    // stays normal: a game never raises itself above the rest of the desktop.
    switch (level)
    {
        case -3:
            return 19;
        case -2:
            return 10;
        case -1:
            return 5;
        default:
            return 0;
    }
}

void F_SetProgramPriority(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    // Going back up to normal may be refused to an unprivileged process; it then stays lower.
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread),
                Function_PriorityNice(Function_ArgInt(argc, args, 0)));
}

void F_SetApplicationTitle(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    if (!Function_ArgIsString(argc, args, 0)) return;
    const char* title = Function_ArgText(argc, args, 0);
    HostWindow_SetTitle(title ? title : "");
}

void F_WindowHandle(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Function_SetReal(result, static_cast<double>(reinterpret_cast<uintptr_t>(HostWindow_NativeHandle())));
}

void F_ClipboardHasText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    Function_SetReal(result, ClipboardHoldsText() ? 1 : 0);
}

void F_ClipboardSetText(ScriptValue*, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    const char* text = Function_ArgText(argc, args, 0);
    if (!text) text = "";
    HostWindow_SetClipboardText(text);
    s_Clipboard.emptyText = !*text;
}

void F_ClipboardGetText(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*)
{
    ScriptValue_SetString(result, "");
    if (!HostWindow_HasClipboardText()) return;
    Function_SetOwnedString(result, HostWindow_GetClipboardText());
}
