// The null back end: no display. The window is a record in memory, the
// screen 1,024 × 768 at 32 bits and 60 Hz, and every dialog fails at once.
#include "Host/Window/HostWindow_Local.h"

#include "Platform/MemoryManager.h"

namespace
{
// Answers with fixed results and keeps no state, so these functions can be called in any order,
// even before Start. The table at the end wires them up, and WindowState points to it by default,
// so calls through the driver work before a back end is chosen. Requests to change something are
// ignored, and queries that would need a display give null, false or zeros.
bool Start()
{
    return true;
}
void Stop() {}
bool IsHeadless()
{
    return true;
}
bool GetDesktopMode(HostDisplayMode* out)
{
    *out = HostDisplayMode{1024, 768, 32, 60};
    return true;
}
int32_t GetDisplayModes(HostDisplayMode* out, int32_t max)
{
    // With max at 0 or below, out is never touched and may be null; with max = 10 still only one
    // entry is written.
    if (max < 1) return 0;
    GetDesktopMode(out);
    return 1;
}
bool CreateWindow(int32_t, int32_t, int32_t, int32_t, uint32_t)
{
    return true;
}
void Nothing() {}
void SetTitle(const char*) {}
void SetClientSize(int32_t, int32_t) {}
void GetFrameSize(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = *top = *right = *bottom = 0;
}
void SetFullscreen(bool) {}
void SetPosition(int32_t, int32_t) {}
void SetStyle(uint32_t) {}
bool HasFocus()
{
    return true; // the only window there is
}
void* NativeHandle()
{
    return nullptr;
}
void ShowCursor(int32_t, bool) {}
int MessageBox(const char*, const char*, HostMessageBoxKind, HostMessageBoxIcon)
{
    // -1 means that no box was shown, as in the SDL back end, where 0 and 1 are real answers.
    return -1;
}
char* GetClipboardText()
{
    return nullptr;
}
bool SetClipboardText(const char*)
{
    return false;
}
bool HasClipboardText()
{
    return false;
}
void GetGlobalMouse(int32_t* x, int32_t* y)
{
    *x = *y = 0;
}
void SetGlobalMouse(int32_t, int32_t) {}
bool GetJoystick(int32_t, HostJoystickState*)
{
    return false;
}
} // namespace

// Callers reach these functions by pointer, so a slot left out here would be null and crash on its
// first call. That is why operations with nothing to do still get Nothing.
const HostWindowDriver HostWindow_NullDriver = {
    .name = "null",
    .Start = Start,
    .Stop = Stop,
    .IsHeadless = IsHeadless,
    .GetDesktopMode = GetDesktopMode,
    .GetDisplayModes = GetDisplayModes,
    .CreateWindow = CreateWindow,
    .DestroyWindow = Nothing,
    .SetTitle = SetTitle,
    .Show = Nothing,
    .Activate = Nothing,
    .SetClientSize = SetClientSize,
    .GetFrameSize = GetFrameSize,
    .SetFullscreen = SetFullscreen,
    .SetPosition = SetPosition,
    .SetStyle = SetStyle,
    .HasFocus = HasFocus,
    .NativeHandle = NativeHandle,
    .PumpEvents = Nothing,
    .LoadCursors = Nothing,
    .ShowCursor = ShowCursor,
    .MessageBox = MessageBox,
    .GetClipboardText = GetClipboardText,
    .SetClipboardText = SetClipboardText,
    .HasClipboardText = HasClipboardText,
    .GetGlobalMouse = GetGlobalMouse,
    .SetGlobalMouse = SetGlobalMouse,
    .GetJoystick = GetJoystick,
};
