// Internals of the window layer: the state every back end shares, the table
// of functions a back end fills (chosen once, at start-up), and the helper
// that runs a dialog program.
#pragma once

#include "Host/Window/HostWindow.h"

#include <deque>
#include <string>

// One back end of the window layer.
struct HostWindowDriver
{
    const char* name;
    bool (*Start)(); // false when this back end cannot run here
    void (*Stop)();
    bool (*IsHeadless)();                         // no one can see its windows
    bool (*GetDesktopMode)(HostDisplayMode* out); // false when it cannot be read
    int32_t (*GetDisplayModes)(HostDisplayMode* out, int32_t max);
    bool (*CreateWindow)(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style);
    void (*DestroyWindow)();
    void (*SetTitle)(const char* utf8);
    void (*Show)();
    void (*Activate)();
    void (*SetClientSize)(int32_t width, int32_t height);
    void (*GetFrameSize)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
    void (*SetFullscreen)(bool on);
    void (*SetPosition)(int32_t x, int32_t y);
    void (*SetStyle)(uint32_t style);
    bool (*HasFocus)();
    void* (*NativeHandle)();
    void (*PumpEvents)(); // moves pending system events into the queue
    void (*LoadCursors)();
    void (*ShowCursor)(int32_t index, bool shown);
    int (*MessageBox)(const char* title, const char* text, HostMessageBoxKind kind, HostMessageBoxIcon icon);
    char* (*GetClipboardText)(); // new managed string, null when there is none
    bool (*SetClipboardText)(const char* utf8);
    bool (*HasClipboardText)();
    void (*GetGlobalMouse)(int32_t* x, int32_t* y);
    void (*SetGlobalMouse)(int32_t x, int32_t y);
    bool (*GetJoystick)(int32_t index, HostJoystickState* out);
};
extern const HostWindowDriver HostWindow_SdlDriver;
extern const HostWindowDriver HostWindow_NullDriver;

struct WindowState
{
    HostWindowBackend backend = HOSTWINDOW_NONE;
    HostWindowBackend forced = HOSTWINDOW_NONE;
    const HostWindowDriver* driver = &HostWindow_NullDriver; // the null one until started
    bool refuseCreate = false;
    bool exists = false;              // a window exists (either back end)
    int32_t clientW = 0, clientH = 0; // client size in pixels
    bool fullscreen = false;
    std::string title;
    std::deque<HostMessage> queue;
    uint8_t keyDown[256] = {}; // as of the messages taken from the queue
    int32_t cursor = -1;
};
extern WindowState g_HostWindow;

// Appends a message to the queue.
void HostWindow_Post(uint32_t message, uint64_t wParam, int64_t lParam);
