// The debugger of debug mode: its form (commands, watches, status lines), its
// nine info windows and the "Debug.ini" layout, kept as a model that the
// front end (Host/Debugger) draws and feeds with the user's actions. Without
// a display the model runs alone, so it is tested without any window.
//
// Everything runs on the game thread: the main loop calls DebugForm_Pump after
// it pumped the game window's messages; the error reporter calls
// DebugForm_Update after every run-time error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInstance;
class IniFile;
struct ScriptValue;

// Command ids of the menu and the toolbar.
enum : int32_t
{
    DEBUG_CMD_OK = 1,
    DEBUG_CMD_CANCEL = 2,
    DEBUG_CMD_RUN = 32771,
    DEBUG_CMD_PAUSE = 32772,
    DEBUG_CMD_STEP = 32773,
    DEBUG_CMD_RESTART = 32774,
    DEBUG_CMD_STOP = 32775,
    DEBUG_CMD_ADD_WATCH = 32776,
    DEBUG_CMD_DELETE_WATCH = 32777,
    DEBUG_CMD_CLEAR_WATCHES = 32778,
    DEBUG_CMD_CHANGE_WATCH = 32779,
    DEBUG_CMD_SHOW_GLOBALS = 32786,
    DEBUG_CMD_SHOW_LOCALS = 32787,
    DEBUG_CMD_SHOW_INSTANCES = 32788,
    DEBUG_CMD_SHOW_MESSAGES = 32789,
};

// The info windows, in record order.
enum : int32_t
{
    DEBUG_PANEL_GLOBALS = 0,
    DEBUG_PANEL_INSTANCES = 1,
    DEBUG_PANEL_MESSAGES = 2,
    DEBUG_PANEL_FIRST_LOCALS = 3,
    DEBUG_PANEL_LAST_LOCALS = 8,
    DEBUG_PANEL_COUNT = 9,
};

// The frame-rate line of the performance overlay (a bit of OverlayFlags).
constexpr int32_t kDebugOverlayFPSBit = 2;

// One list box: rows of UTF-8 text with their selection.
struct DebugList
{
    std::vector<std::string> rows; // row texts; empty
    std::vector<uint8_t> selected; // 1 per selected row, row for row; empty
    int32_t Selected() const;      // the first selected row, -1 when none
    void Select(int32_t row);      // only that row (none when out of range)
    void Resize(int32_t count);    // drops rows past count
    int32_t Count() const { return static_cast<int32_t>(rows.size()); }
};
// Writes row `row` unless it already holds the text; a row past the end is appended.
// The text is cut to limit - 1 bytes (at a character boundary).
void ListBox_SetRow(DebugList* list, int32_t row, const char* text, int32_t limit);

struct DebugWatch
{
    DebugWatch* prev = nullptr; // null at the head
    DebugWatch* next = nullptr; // null at the tail
    std::string expression;     // as typed; may be empty
    std::string value;          // the text of the last evaluation; empty before one
};

struct DebugPanel
{
    int32_t savedRect[4] = {};   // left, top, right, bottom from "Debug.ini" (pixels); 0
    int32_t currentRect[4] = {}; // left, top, right, bottom as last drawn (pixels); 0
    int32_t listCount = 0;       // lists of the window, 1 to 3; 0 before Run_InitDebugPanels fills it
    int32_t listIds[3] = {};     // control ids; the first is the lead list
    DebugList lists[3];          // contents, list for list with listIds
    std::string name;            // section name in "Debug.ini"; empty
    std::string caption;         // window title; empty
    bool created = false;        // the window exists (between the form's creation and close); false
    int32_t scrollOffset = 0;    // pixels the lists are scrolled up; 0
    int32_t instanceId = 0;      // locals windows: the instance shown, -1 none given; 0
    int32_t selectedRow = 0;     // the last row selected; 0
    uint8_t shown = 0;           // 0
    uint8_t layoutNeeded = 0;    // the row count changed since the window was last laid out; 0
    uint8_t multiSelect = 0;     // the messages window; 0
    uint32_t placeSerial = 0; // counts placements, so the front end moves the window to savedRect/cascade; 0
    int32_t placeRect[4] =
        {}; // where the last placement put it (left, top, right, bottom; right 0 = size kept)
    uint8_t bringSelectionIntoView = 0; // the front end scrolls to the selected row once; 0
};

// Status lines of the form, in the order they are shown.
enum : int32_t
{
    DEBUG_STATUS_ROOM_SPEED = 0,
    DEBUG_STATUS_FPS = 1,
    DEBUG_STATUS_TEX_SWAPS = 2,
    DEBUG_STATUS_VERTEX_BATCHES = 3,
    DEBUG_STATUS_INSTANCES = 4,
    DEBUG_STATUS_MOUSE_ID = 5,
    DEBUG_STATUS_COUNT = 6,
};

struct DebugForm
{
    DebugWatch* watchHead = nullptr;      // watches in the order added
    DebugWatch* watchTail = nullptr;      // null when there are none
    DebugPanel panels[DEBUG_PANEL_COUNT]; // the info windows
    uint8_t settingsLoaded = 0;           // set by the first refresh; 0
    uint8_t formOpen = 0;                 // set with the settings, cleared by Close; 0
    uint8_t visible = 0;         // the form is on screen; hidden at creation and by OK, Cancel, Restart
    CInstance* probe = nullptr;  // self and other of watches; made with the settings (owned)
    IniFile* settings = nullptr; // "Debug.ini" (owned); null
    DebugList watchNames;        // list 1059
    DebugList watchValues;       // list 1060
    std::string status[DEBUG_STATUS_COUNT]; // the status lines
    uint8_t fpsChecked = 0;                 // box 1081 "Display FPS"
    int32_t formRect[4] = {0, 0, 400, 420}; // left, top, right, bottom of the form as drawn (pixels)
};

extern DebugForm* g_pDebugForm; // null when there is no debugger

// Debug mode as the entry reads it ("-debug" or the options' "Debug"): the
// entry points the debugger at its flag once at start-up.
void DebugForm_SetModeFlag(const uint8_t* flag);
bool DebugForm_Mode();

// ---- Form lifecycle ----
bool DebugForm_Exists();
// Called by StartGame and EndGame: makes the form in debug mode when there is
// none, and closes and deletes it.
void DebugForm_GameStarted();
void DebugForm_GameEnded();
void DebugForm_Create();
void DebugForm_Close();
// Close, delete the form, clear the pointer (EndGame and the close box).
void DebugForm_Destroy();
// The refresh after every step, every paused frame and every run-time error.
void DebugForm_Update();
// The main loop's turn: refresh, draw the front end, act on what the user did.
void DebugForm_Pump();
// Game-window messages pass here first in debug mode; the debugger's own
// windows take their input through the front end, so this takes nothing.
bool Debug_PreTranslateMessage(uint32_t message, uint64_t wParam, int64_t lParam);

// ---- Commands ----
// Carries out a command id; for the prompting ones, `text` is what the user
// typed (null: the prompt was cancelled).
void DebugForm_Command(int32_t id, const char* text = nullptr);
void DebugForm_Run();
void DebugForm_Pause();
void DebugForm_Step();
void DebugForm_Restart();
void DebugForm_Stop();
void DebugForm_AddWatch(const char* text);
void DebugForm_ChangeWatch(const char* text); // the watch at the selected row
void DebugForm_DeleteWatch();
void DebugForm_ClearWatches();
void DebugForm_SelectWatch(int32_t row);
void DebugForm_MoveWatchSelection(int32_t wheelDelta); // positive: down
void DebugForm_SetFPSVisible(bool on);                 // box 1081 clicked
// Caption, prompt and default text of the prompts of Add, Change Watch and Show Instance Variables.
struct DebugPrompt
{
    const char* caption;
    const char* prompt;
    std::string initial;
};
bool DebugForm_PromptFor(int32_t id, DebugPrompt* out);

// ---- Watches and values ----
void DebugForm_EvaluateWatches();
void DebugForm_ShowWatches();
int32_t DebugForm_WatchCount();
DebugWatch* DebugForm_WatchAt(int32_t row); // null past the end
std::string DebugForm_FormatValue(const ScriptValue* value);
void DebugForm_UpdateMouseLine();
void DebugForm_LoadSettings();
void Debug_AddMessage(const char* text);

// ---- Info windows ----
void Run_InitDebugPanels(DebugForm* form);
void DebugPanel_Show(DebugPanel* panel);
void DebugPanel_Hide(DebugPanel* panel); // OK, Cancel or the close box
void DebugPanel_Place(DebugPanel* panel);
void DebugPanel_Load(DebugPanel* panel, const IniFile* settings);
void DebugPanel_WriteRect(IniFile* settings, const char* section, const int32_t rect[4]);
void DebugPanel_MarkLayout(DebugPanel* panel);
void Debug_RefreshGlobals(DebugPanel* panel);
void Debug_RefreshInstances(DebugPanel* panel);
void Debug_RefreshLocals(DebugPanel* panel);
void Debug_SetLocalsInstance(DebugPanel* panel, CInstance* instance);
bool Debug_ShowLocals(const char* text, DebugPanel* panel);
DebugPanel* Debug_ChooseLocalsPanel(const CInstance* instance);
void DebugForm_AddMessage(const char* text);
// The rows to copy (the selected ones, or all), each ending in a line feed;
// Debug_CopyMessages puts them on the clipboard.
std::string Debug_MessagesText();
void Debug_CopyMessages();
// A click on a row: single-select windows select it in every list; the
// messages window toggles it with `toggle` (Ctrl), else selects it alone.
void DebugPanel_Select(DebugPanel* panel, int32_t row, bool toggle = false);
void DebugPanel_DoubleClick(DebugPanel* panel);
void DebugPanel_MoveSelection(DebugPanel* panel, int32_t wheelDelta);
DebugPanel* DebugForm_Panel(int32_t index); // null without a form or out of range

// Program start: no form, no debug mode flag.
void Debug_Reset();
