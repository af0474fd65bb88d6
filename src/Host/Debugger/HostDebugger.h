// The debugger's own window: a second SDL window beside the game's, drawn
// with Dear ImGui on its own GL context, on the game thread. It knows nothing
// of the game: each frame it draws a plain-data view and hands back what the
// user did as events; the game world's debugger acts on them.
//
// Its SDL events are taken out of the queue as SDL adds them (an event filter
// that the game window's pump drives), so keys typed into the debugger never
// reach the game. Without SDL video (the null window back end) it never opens.
#pragma once

#include <cstdint>

struct HostDebuggerList
{
    const char* const* rows = nullptr; // row texts (UTF-8)
    const uint8_t* selected = nullptr; // 1 per selected row; may be null
    int32_t count = 0;                 // rows
};

struct HostDebuggerPanel
{
    const char* caption = "";                              // window title
    const char* headings[3] = {nullptr, nullptr, nullptr}; // column headings, null for none
    HostDebuggerList lists[3];                             // columns, row-aligned
    int32_t listCount = 0;                                 // 1 to 3
    bool shown = false;                                    // drawn at all
    bool multiSelect = false;                              // Ctrl+click toggles rows
    uint32_t placeSerial = 0;                              // a change moves the window to placeRect
    int32_t placeRect[4] = {};      // left, top, right, bottom; right <= left keeps the size
    bool scrollToSelection = false; // bring the first selected row into view this frame
};

constexpr int32_t kHostDebuggerStatusLines = 6;
constexpr int32_t kHostDebuggerPanels = 9;

struct HostDebuggerButton
{
    int32_t command = 0;    // id handed back in a HOSTDBG_COMMAND event
    const char* label = ""; // toolbar text and tooltip
    const char* menu = "";  // menu this command appears in ("" for none)
    bool separatorBefore = false;
};

struct HostDebuggerView
{
    const char* title = "";                            // the form's caption
    bool formVisible = false;                          // the form is drawn
    const char* status[kHostDebuggerStatusLines] = {}; // status lines, null for none
    bool fpsChecked = false;                           // the "Display FPS" box
    HostDebuggerList watchNames, watchValues;          // the watch lists, row-aligned
    const HostDebuggerButton* toolbar = nullptr;       // toolbar buttons in order
    int32_t toolbarCount = 0;
    const HostDebuggerButton* menuItems = nullptr; // menu items in menu order
    int32_t menuItemCount = 0;
    HostDebuggerPanel panels[kHostDebuggerPanels]; // the info windows
};

enum HostDebuggerEventKind
{
    HOSTDBG_COMMAND = 1,  // a toolbar button or menu item: id
    HOSTDBG_PROMPT = 2,   // a prompt answered with OK: id, text
    HOSTDBG_SELECT = 3,   // a row clicked: panel (-1 the watch lists), row, value 1 when Ctrl was down
    HOSTDBG_ACTIVATE = 4, // a row double-clicked: panel (-1 the watch lists), row
    HOSTDBG_HIDE = 5,     // a window's close box: panel (-1 the form)
    HOSTDBG_WHEEL =
        6, // the wheel over a window's lists: panel (-1 the watch lists), value (+120 away from the user)
    HOSTDBG_COPY = 7,       // Ctrl+C in a window: panel
    HOSTDBG_DELETE_KEY = 8, // Delete in the watch lists
    HOSTDBG_FPS = 9,        // the "Display FPS" box clicked: value 1 checked
    HOSTDBG_CLOSE = 10,     // the debugger's SDL window was closed
};

struct HostDebuggerEvent
{
    int32_t kind = 0;    // HostDebuggerEventKind
    int32_t id = 0;      // command id
    int32_t panel = -1;  // info window index, -1 for the form
    int32_t row = -1;    // list row
    int32_t value = 0;   // kind-specific
    char text[512] = {}; // a prompt's answer (UTF-8)
};

// Opens the window (hidden while nothing is drawn); false without SDL video or GL.
bool HostDebugger_Open(const char* title);
void HostDebugger_Close();
bool HostDebugger_IsOpen();
// Draws one frame of the view into the debugger window and presents it; the
// game's GL context is current again afterwards. False when it is not open.
bool HostDebugger_Frame(const HostDebuggerView& view);
// Asks for a text: shown from the next frame; OK answers with a HOSTDBG_PROMPT of that id.
void HostDebugger_Prompt(int32_t id, const char* caption, const char* prompt, const char* initial);
// Takes up to max of the events gathered since the last call, oldest first; the number taken.
int32_t HostDebugger_TakeEvents(HostDebuggerEvent* out, int32_t max);
// The form's (-1) or an info window's rectangle as last drawn (left, top, right, bottom); false when never
// drawn.
bool HostDebugger_GetRect(int32_t panel, int32_t rect[4]);
// Hands in an event as the user's action would (tests without a display drive the model this way).
void HostDebugger_PostEvent(const HostDebuggerEvent& event);
