// The debugger form: creation and close with the "Debug.ini" layout, the
// refresh with its status lines, mouse line and watches, the commands, and
// the value text shared with the info windows.
#include "Files/Debug/Debug_Form.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_IniFile.h"
#include "Files/Support/Support_Value.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Window/HostWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Holds the debugger's single form as a model reached through g_pDebugForm: a linked list of
// watches, status strings, list contents and the panels. A game start in debug mode creates it,
// and DebugForm_Pump then refreshes it and has the front end draw it. The first refresh with a
// running room loads the saved layout, since reopening a locals window needs live instances.
// Watches are compiled and run against a private probe instance with error display turned off.
// Closing writes the layout and the watches back, and must come before the form is freed.
DebugForm* g_pDebugForm = nullptr;
DebugState s_Debug;

namespace
{
constexpr const char* kSection = "DebugForm";
constexpr int32_t kWatchRowLimit = 512;
constexpr int32_t kMaxSavedWatches = 65536;

// Prints unsigned, so callers cast their signed counts first; a count of -1 would show as
// 4294967295.
std::string Decimal(const char* label, uint32_t n)
{
    char b[64];
    std::snprintf(b, sizeof b, "%s%u", label, n);
    return b;
}

// Declared here because DebugForm_Destroy calls it ahead of its definition.
void FreeForm(DebugForm* f);

void FreeWatches(DebugForm* f)
{
    for (DebugWatch* w = f->watchHead; w;)
    {
        // The link is read before the delete, because it lives in the node being freed.
        DebugWatch* next = w->next;
        delete w;
        w = next;
    }
    // Both ends are cleared, so the next DebugForm_AddWatch starts a new list instead of linking
    // to a freed node.
    f->watchHead = f->watchTail = nullptr;
}

// A value of 32-bit range rounded to the nearest integer, ties to even.
bool NearInteger(double x, int32_t* n)
{
    // The test is written as a negated range so that NaN, which fails both comparisons, is refused
    // too. It also keeps the cast below within int32_t.
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) return false;
    double r = std::nearbyint(x);
    *n = static_cast<int32_t>(r);
    // The tolerance is absolute: 3.0000000000001 counts as 3, while 3.001 does not. On a false
    // result from here *n has still been written, so callers use it only after true.
    return std::fabs(x - r) < 1e-12;
}
} // namespace

// ---- Lists ----

int32_t DebugList::Selected() const
{
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) return static_cast<int32_t>(i);
    return -1;
}

// Keeps the selection vector as long as the rows: it is rebuilt from the row count each time,
// which also clears the old selection when the row is out of range.
void DebugList::Select(int32_t row)
{
    selected.assign(rows.size(), 0);
    if (row >= 0 && row < Count()) selected[size_t(row)] = 1;
}

// Only shrinks. Rows are added by ListBox_SetRow, so a count above the present one changes
// nothing, and a negative one empties the list.
void DebugList::Resize(int32_t count)
{
    if (count < 0) count = 0;
    if (count < Count())
    {
        rows.resize(size_t(count));
        selected.resize(size_t(count));
    }
}

// A row past the end is appended at the next free place, however far past it is, so callers fill
// rows in ascending order without gaps. Null text is stored as an empty row, and a limit of 0 or
// less means no cut.
void ListBox_SetRow(DebugList* list, int32_t row, const char* text, int32_t limit)
{
    std::string t = text ? text : "";
    if (limit > 0 && t.size() > size_t(limit - 1))
    {
        size_t cut = size_t(limit - 1);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. With limit 5 and the bytes a, b,
        // c, C3, A9 the cut starts at 4, finds A9, steps back to the lead byte C3 at 3 and leaves
        // "abc".
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        t.resize(cut);
    }
    if (row >= 0 && row < list->Count())
    {
        if (list->rows[size_t(row)] != t) list->rows[size_t(row)] = t;
        return;
    }
    list->rows.push_back(t);
    // The selection entry is added together with the row; the two vectors must keep equal length,
    // because rows are indexed in both.
    list->selected.push_back(0);
}

// ---- Mode and lifecycle ----

void DebugForm_SetModeFlag(const uint8_t* flag)
{
    s_Debug.modeFlag = flag;
}

bool DebugForm_Mode()
{
    // The flag is read through the pointer at every call, so a later change of it takes effect at
    // once.
    return s_Debug.modeFlag != nullptr && *s_Debug.modeFlag != 0;
}

bool DebugForm_Exists()
{
    return g_pDebugForm != nullptr;
}

void DebugForm_GameStarted()
{
    // A form that already exists is kept as it is, with its watches and windows.
    if (!DebugForm_Mode() || g_pDebugForm) return;
    g_pConsole->Output("Create Debug Form\n");
    g_pDebugForm = new DebugForm();
    // The panels get their names before DebugForm_Create, because those names are the section
    // names used when the layout is read and written.
    Run_InitDebugPanels(g_pDebugForm);
    DebugForm_Create();
}

void DebugForm_GameEnded()
{
    if (DebugForm_Mode() && g_pDebugForm) DebugForm_Destroy();
}

// Puts the form into its starting state and may run on a used form: old settings and watches are
// freed first. The settings are opened here but read by the first refresh, which settingsLoaded =
// 0 requests.
void DebugForm_Create()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    delete f->settings;
    f->settings = new IniFile("Debug.ini");
    f->settingsLoaded = 0;
    FreeWatches(f);
    f->visible = 0;
    f->watchNames = DebugList();
    f->watchValues = DebugList();
    // A placeholder row for the time without watches. DebugForm_ShowWatches writes the first watch
    // over it, and DebugForm_EvaluateWatches leaves the lists alone while there are none.
    ListBox_SetRow(&f->watchNames, 0, "Expressions", kWatchRowLimit);
    f->watchNames.Select(0);
    f->fpsChecked = (OverlayFlags & kDebugOverlayFPSBit) ? 1 : 0;
    for (DebugPanel& p : f->panels) p.created = true;
    // From here on console messages can reach the messages window, which accepts them only while
    // its created flag is set.
    g_ConsoleMessageSink = Debug_AddMessage;
    DebugView_Open();
}

// Saves and shuts the form but leaves it allocated; DebugForm_Destroy frees it. A second call
// writes nothing, because the settings pointer is null by then.
void DebugForm_Close()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    // With this clear, a refresh skips the status lines and watches, and settingsLoaded stays set,
    // so the layout is not loaded again.
    f->formOpen = 0;
    // A paused game resumes; one that no longer runs (a quit arrived while paused) must not start again.
    if (Run_Paused && Run_Running)
        Run_Start();
    else
        Run_Paused = 0;
    if (IniFile* ini = f->settings)
    {
        ini->Write(kSection, "FPSVisible", (OverlayFlags & kDebugOverlayFPSBit) ? "true" : "false");
        int32_t n = 0;
        char key[32], num[32];
        for (DebugWatch* w = f->watchHead; w; w = w->next)
        {
            // An empty expression is skipped without using up a number, so the keys stay
            // consecutive. The expressions "x", "" and "y" give Watch0=x, Watch1=y and
            // NumWatches=2, which is the range the loader walks.
            if (w->expression.empty()) continue;
            std::snprintf(key, sizeof key, "Watch%d", n++);
            ini->Write(kSection, key, w->expression.c_str());
        }
        std::snprintf(num, sizeof num, "%d", n);
        ini->Write(kSection, "NumWatches", num);
        for (DebugPanel& p : f->panels)
        {
            const char* section = p.name.c_str();
            // A hidden panel writes its flag alone; no rectangle or instance id is written for it.
            if (!p.shown)
            {
                ini->Write(section, "Visible", "false");
                continue;
            }
            ini->Write(section, "Visible", "true");
            DebugPanel_WriteRect(ini, section, p.currentRect);
            // Written for each shown panel, although the loader reads it back for the locals
            // windows alone.
            std::snprintf(num, sizeof num, "%d", p.instanceId);
            ini->Write(section, "InstanceID", num);
        }
        ini->Save();
        ini->Close();
        delete ini;
        f->settings = nullptr;
    }
    for (DebugPanel& p : f->panels) p.created = false;
    // The sink is removed only if it is still this one; a sink installed by someone else in the
    // meantime stays.
    if (g_ConsoleMessageSink == Debug_AddMessage) g_ConsoleMessageSink = nullptr;
    DebugView_Close();
}

void DebugForm_Destroy()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    // The close reads the watches and panels to write the layout, so it has to run before the form
    // is freed.
    DebugForm_Close();
    FreeForm(f);
}

namespace
{
// After DebugForm_Close the settings pointer is null and its delete does nothing; Debug_Reset
// comes here without that close, and then the settings are freed here.
void FreeForm(DebugForm* f)
{
    FreeWatches(f);
    delete f->probe;
    delete f->settings;
    delete f;
    g_pDebugForm = nullptr;
}
} // namespace

// ---- Refresh ----

void DebugForm_Update()
{
    DebugForm* f = g_pDebugForm;
    if (!Run_Running || !CurrentRoom || !f || !DebugForm_Mode()) return;
    // A run-time error inside a watch or a refresh calls back here: one refresh at a time.
    if (s_Debug.updating) return;
    // No return may be added between here and the reset at the end: a flag left set would stop all
    // later refreshes.
    s_Debug.updating = true;
    if (!f->settingsLoaded) DebugForm_LoadSettings();
    if (f->formOpen)
    {
        f->status[DEBUG_STATUS_ROOM_SPEED] = Decimal("Room Speed: ", uint32_t(CurrentRoom->speed));
        // A fraction is cut off, not rounded: 59.94 shows as 59.
        f->status[DEBUG_STATUS_FPS] = Decimal("FPS: ", uint32_t(static_cast<int32_t>(Overlay_FPS)));
        f->status[DEBUG_STATUS_TEX_SWAPS] = Decimal("Num Tex Swaps: ", uint32_t(Overlay_TextureSwaps));
        f->status[DEBUG_STATUS_VERTEX_BATCHES] =
            Decimal("Num Vertex Batches: ", uint32_t(Overlay_BatchCount));
        f->status[DEBUG_STATUS_INSTANCES] = Decimal("inst: ", uint32_t(CurrentRoom->active.count));
        DebugForm_UpdateMouseLine();
        DebugForm_EvaluateWatches();
        // Each refresh with the form open puts it back on screen, so a hide by OK, Cancel or
        // Restart lasts until the next one.
        f->visible = 1;
    }
    Debug_RefreshGlobals(&f->panels[DEBUG_PANEL_GLOBALS]);
    Debug_RefreshInstances(&f->panels[DEBUG_PANEL_INSTANCES]);
    // The globals and instances refreshes test the shown flag themselves. Debug_RefreshLocals does
    // not, since it also fills a window about to be shown, so the test is made here.
    for (int32_t i = DEBUG_PANEL_FIRST_LOCALS; i <= DEBUG_PANEL_LAST_LOCALS; ++i)
        if (f->panels[i].shown) Debug_RefreshLocals(&f->panels[i]);
    s_Debug.updating = false;
}

void DebugForm_UpdateMouseLine()
{
    DebugForm* f = g_pDebugForm;
    if (!f || !Run_Running || !CurrentRoom) return;
    float x = float(GR_Mouse_GetRoomX(0)), y = float(GR_Mouse_GetRoomY(0));
    CInstance* under = nullptr;
    // The first live instance in list order that contains the point wins, also where several
    // overlap.
    for (CInstance* i = CurrentRoom->active.first; i; i = i->next)
        if (!i->destroyed && i->CollisionPoint(x, y, true))
        {
            under = i;
            break;
        }
    if (!under)
    {
        f->status[DEBUG_STATUS_MOUSE_ID] = "mouse id: ";
        return;
    }
    int32_t slot = Variable_BuiltIn_Find("mouse_button");
    // The getter needs an instance to read for, so nothing is read before the probe exists.
    if (slot >= 0 && g_BuiltinVariables[slot].getter && f->probe)
    {
        ScriptValue v{VALUE_REAL, nullptr, 0};
        g_BuiltinVariables[slot].getter(f->probe, 0, &v);
        bool pressed = v.kind == VALUE_REAL && v.real > 0;
        ScriptValue_FreeString(&v);
        // Holding Ctrl and a mouse button over an instance opens its locals window. While they are
        // held this repeats at each refresh, but Debug_ChooseLocalsPanel finds the panel already
        // showing that id, so no further windows open.
        if (pressed && (HostWindow_GetKeyState(VK_CONTROL) & 0x80))
            Debug_ShowLocals(std::to_string(under->id).c_str(), nullptr);
    }
    f->status[DEBUG_STATUS_MOUSE_ID] = Decimal("mouse id: ", uint32_t(under->id));
}

// ---- Watches ----

int32_t DebugForm_WatchCount()
{
    int32_t n = 0;
    if (g_pDebugForm)
        for (DebugWatch* w = g_pDebugForm->watchHead; w; w = w->next) ++n;
    return n;
}

// The row is the position in the linked list, which matches the list boxes because
// DebugForm_ShowWatches writes one row per watch in the same order. The placeholder row has no
// watch and gives null.
DebugWatch* DebugForm_WatchAt(int32_t row)
{
    if (!g_pDebugForm || row < 0) return nullptr;
    DebugWatch* w = g_pDebugForm->watchHead;
    for (int32_t i = 0; w && i < row; ++i) w = w->next;
    return w;
}

void DebugForm_EvaluateWatches()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    // Both switches are saved and put back after the loop, so the game's own errors are reported
    // as before. Leaving the function early would keep them silenced.
    uint8_t display = g_GameOptions.displayErrors, quiet = Code_Error_Quiet;
    g_GameOptions.displayErrors = 0;
    Code_Error_Quiet = 1;
    for (DebugWatch* w = f->watchHead; w; w = w->next)
    {
        std::string text = w->expression; // the code object holds the text without copying it
        auto* code = new CCode(text.c_str(), true);
        if (code->Compile("watch"))
        {
            // Starts as a real 0, so code that sets no value shows as "0".
            ScriptValue v{VALUE_REAL, nullptr, 0};
            // The probe is self and other, so a plain name is read from the probe. To watch a game
            // instance the expression names it, as in "(100001).x".
            Code_Execute_Value(f->probe, f->probe, code, &v);
            w->value = Code_Error_CompileFlag ? "Unable to evaluate" : DebugForm_FormatValue(&v);
            ScriptValue_FreeString(&v);
        }
        else
            w->value = "Unable to evaluate";
        Code_Error_CompileFlag = 0; // the watch's error is shown, and concerns nothing after it
        // Deleted while the text it points into is still in scope.
        delete code;
    }
    g_GameOptions.displayErrors = display;
    Code_Error_Quiet = quiet;
    if (f->watchHead) DebugForm_ShowWatches();
}

void DebugForm_ShowWatches()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    // The row number is remembered, not the watch. If the last of three watches is deleted, row 2
    // no longer exists and Select leaves nothing selected.
    int32_t selected = f->watchNames.Selected();
    int32_t n = 0;
    for (DebugWatch* w = f->watchHead; w; w = w->next, ++n)
    {
        ListBox_SetRow(&f->watchNames, n, w->expression.c_str(), kWatchRowLimit);
        ListBox_SetRow(&f->watchValues, n, w->value.c_str(), kWatchRowLimit);
    }
    f->watchNames.Resize(n);
    f->watchValues.Resize(n);
    f->watchNames.Select(selected);
    f->watchValues.Select(selected);
}

// Appends at the tail, also for an expression already in the list. Null becomes an empty
// expression, and the value stays empty until the next evaluation.
void DebugForm_AddWatch(const char* text)
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    auto* w = new DebugWatch();
    w->expression = text ? text : "";
    w->prev = f->watchTail;
    if (f->watchTail)
        f->watchTail->next = w;
    else
        f->watchHead = w;
    f->watchTail = w;
    DebugForm_ShowWatches();
}

void DebugForm_ChangeWatch(const char* text)
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    DebugWatch* w = DebugForm_WatchAt(f->watchNames.Selected());
    // A cancelled or empty entry leaves the watch unchanged, but the refresh below still runs.
    if (w && text && *text)
    {
        w->expression = text;
        DebugForm_ShowWatches();
    }
    DebugForm_Update();
}

void DebugForm_DeleteWatch()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    DebugWatch* w = DebugForm_WatchAt(f->watchNames.Selected());
    if (!w) return;
    (w->prev ? w->prev->next : f->watchHead) = w->next;
    (w->next ? w->next->prev : f->watchTail) = w->prev;
    // The links around the node, or the head and tail, were changed just above. The selected row
    // number stays, so the watch that moves up into it becomes the selected one.
    delete w;
    DebugForm_ShowWatches();
}

void DebugForm_ClearWatches()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    FreeWatches(f);
    f->watchNames.Select(0);
    // With no watches left this trims both lists to zero rows, so no selection remains.
    DebugForm_ShowWatches();
}

void DebugForm_SelectWatch(int32_t row)
{
    if (!g_pDebugForm) return;
    g_pDebugForm->watchNames.Select(row);
    g_pDebugForm->watchValues.Select(row);
}

void DebugForm_MoveWatchSelection(int32_t wheelDelta)
{
    DebugForm* f = g_pDebugForm;
    if (!f || wheelDelta == 0) return;
    // With nothing selected the start is -1: a step down gives row 0, and a step up gives -2,
    // which is raised to 0.
    int32_t row = f->watchNames.Selected() + (wheelDelta > 0 ? 1 : -1);
    int32_t last = f->watchNames.Count() - 1;
    if (row > last) row = last;
    // Tested after the upper limit, so an empty list, whose last row is -1, ends at 0 and not at
    // -1.
    if (row < 0) row = 0;
    DebugForm_SelectWatch(row);
}

// Strings are returned as they are; any other kind is shown through its real field, as an integer
// if it is one, else with as few of the listed decimals as represent it.
std::string DebugForm_FormatValue(const ScriptValue* value)
{
    if (!value) return "";
    if (value->kind == VALUE_STRING) return value->string ? value->string : "";
    double x = value->real;
    // The longest double has 309 digits before the point; with a sign and ten decimals it still
    // fits.
    char b[400];
    int32_t n = 0;
    if (NearInteger(x, &n))
    {
        std::snprintf(b, sizeof b, "%d", n);
        return b;
    }
    static const struct
    {
        double scale;
        const char* format;
    } kScalings[] = {{100.0, "%.2f"}, {10000.0, "%.4f"}, {1000000.0, "%.6f"}, {100000000.0, "%.8f"}};
    const char* format = "%10.10f";
    // The first scale that makes the value whole picks the decimals. 2.5 becomes 250 at 100 and
    // prints "2.50"; 0.125 gives 12.5 there, then 1250 at 10000, and prints "0.1250". One third
    // fits no scale and prints "0.3333333333", and so does 3000000000, out of integer range, as
    // "3000000000.0000000000".
    for (const auto& s : kScalings)
        if (NearInteger(x * s.scale, &n))
        {
            format = s.format;
            break;
        }
    std::snprintf(b, sizeof b, format, x);
    return b;
}

// ---- Commands ----

void DebugForm_Run()
{
    if (!Run_Running || !Run_Paused) return;
    Run_Start();
    if (!Run_Running) Run_Quit();
}

void DebugForm_Pause()
{
    if (Run_Running && !Run_Paused) Run_Pause();
}

void DebugForm_Step()
{
    if (!Run_Running || !Run_Paused) return;
    Run_StepOneFrame();
    // Refreshes at once, so the result of the step is visible without waiting for the next turn.
    DebugForm_Update();
}

void DebugForm_Restart()
{
    if (!Run_Running) return;
    if (g_pDebugForm) g_pDebugForm->visible = 0;
    Run_GameRestart();
    if (Run_Paused)
    {
        // The main loop runs no frame while paused, so the restart is carried out here.
        Run_Start();
        Run_Tick();
    }
}

void DebugForm_Stop()
{
    if (Run_Running) Run_Quit();
}

// The overlay bit is the real setting and works without a form; fpsChecked only mirrors it for the
// check box.
void DebugForm_SetFPSVisible(bool on)
{
    if (on)
        OverlayFlags |= kDebugOverlayFPSBit;
    else
        OverlayFlags &= ~kDebugOverlayFPSBit;
    if (g_pDebugForm) g_pDebugForm->fpsChecked = on ? 1 : 0;
}

// False means there is nothing to ask, and *out is then untouched. After true, the typed text goes
// to DebugForm_Command with the same id.
bool DebugForm_PromptFor(int32_t id, DebugPrompt* out)
{
    DebugForm* f = g_pDebugForm;
    if (!f) return false;
    switch (id)
    {
        case DEBUG_CMD_ADD_WATCH:
            *out = {"Provide an expression", "Please type in the expression", ""};
            return true;
        case DEBUG_CMD_CHANGE_WATCH:
        {
            DebugWatch* w = DebugForm_WatchAt(f->watchNames.Selected());
            if (!w) return false;
            *out = {"Provide an expression.", "Please type in the expression", w->expression};
            return true;
        }
        case DEBUG_CMD_SHOW_LOCALS:
            *out = {"Showing Local Variables.", "Please provide the instance id or object name.", ""};
            return true;
        default:
            return false;
    }
}

void DebugForm_Command(int32_t id, const char* text)
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    switch (id)
    {
        case DEBUG_CMD_RUN:
            DebugForm_Run();
            break;
        case DEBUG_CMD_PAUSE:
            DebugForm_Pause();
            break;
        case DEBUG_CMD_STEP:
            DebugForm_Step();
            break;
        case DEBUG_CMD_RESTART:
            DebugForm_Restart();
            break;
        case DEBUG_CMD_STOP:
            DebugForm_Stop();
            break;
        case DEBUG_CMD_ADD_WATCH:
            // Empty text adds no watch, but the refresh follows in either case.
            if (text && *text) DebugForm_AddWatch(text);
            DebugForm_Update();
            break;
        case DEBUG_CMD_CHANGE_WATCH:
            DebugForm_ChangeWatch(text);
            break;
        case DEBUG_CMD_DELETE_WATCH:
            DebugForm_DeleteWatch();
            break;
        case DEBUG_CMD_CLEAR_WATCHES:
            DebugForm_ClearWatches();
            break;
        case DEBUG_CMD_SHOW_GLOBALS:
            DebugPanel_Show(&f->panels[DEBUG_PANEL_GLOBALS]);
            break;
        case DEBUG_CMD_SHOW_LOCALS:
            if (text) Debug_ShowLocals(text, nullptr);
            break;
        case DEBUG_CMD_SHOW_INSTANCES:
            DebugPanel_Show(&f->panels[DEBUG_PANEL_INSTANCES]);
            break;
        case DEBUG_CMD_SHOW_MESSAGES:
            DebugPanel_Show(&f->panels[DEBUG_PANEL_MESSAGES]);
            break;
        case DEBUG_CMD_OK:
        case DEBUG_CMD_CANCEL:
            // Only hides the form: the watches and settings stay, and formOpen remains set.
            f->visible = 0;
            break;
        default:
            break;
    }
}

// ---- Settings ----

void DebugForm_LoadSettings()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    // Set before any work, so the load is tried once and not at every refresh.
    f->settingsLoaded = f->formOpen = 1;
    IniFile* ini = f->settings;
    if (!ini) return;
    delete f->probe;
    f->probe = new CInstance(0, 0, 0, 0, false);
    const char* fps = ini->ReadString(kSection, "FPSVisible", nullptr);
    // Only the exact text "false" changes the overlay; a missing key leaves the bit as it is.
    if (fps && std::strcmp(fps, "false") == 0) DebugForm_SetFPSVisible(false);
    bool marked[DEBUG_PANEL_COUNT] = {};
    // All flags are collected and cleared before the first window is shown. DebugPanel_Show
    // ignores a panel already marked shown, and DebugPanel_Place counts the shown ones to find its
    // offset.
    for (int32_t i = 0; i < DEBUG_PANEL_COUNT; ++i)
    {
        DebugPanel_Load(&f->panels[i], ini);
        marked[i] = f->panels[i].shown;
        f->panels[i].shown = 0; // shown below, through the same path as a menu command
    }
    for (int32_t i = DEBUG_PANEL_GLOBALS; i <= DEBUG_PANEL_MESSAGES; ++i)
        if (marked[i]) DebugPanel_Show(&f->panels[i]);
    for (int32_t i = DEBUG_PANEL_FIRST_LOCALS; i <= DEBUG_PANEL_LAST_LOCALS; ++i)
    {
        if (!marked[i]) continue;
        const char* id = ini->ReadString(f->panels[i].name.c_str(), "InstanceID", nullptr);
        // An instance that is not in the room leaves its window hidden. The panel is chosen anew,
        // so a window saved under one section can come back in another locals panel.
        if (id) Debug_ShowLocals(id, nullptr);
    }
    // A hand-edited count is bounded, so a huge one cannot stall the start of the game.
    int32_t n = std::min(ini->ReadInt(kSection, "NumWatches", 0), kMaxSavedWatches);
    char key[32];
    // A missing or negative count runs no turn, and a missing key is passed over.
    for (int32_t i = 0; i < n; ++i)
    {
        std::snprintf(key, sizeof key, "Watch%d", i);
        if (const char* text = ini->ReadString(kSection, key, nullptr)) DebugForm_AddWatch(text);
    }
}

// Installed as the console's message sink; its address also tells whether the sink is still the
// debugger's.
void Debug_AddMessage(const char* text)
{
    DebugForm_AddMessage(text);
}

bool Debug_PreTranslateMessage(uint32_t, uint64_t, int64_t)
{
    return false;
}

void DebugForm_Pump()
{
    if (!g_pDebugForm) return;
    DebugForm_Update();
    DebugView_Frame();
}

void Debug_Reset()
{
    // A form left by a game that did not end goes without writing its layout or touching the run state.
    if (g_pDebugForm)
    {
        if (g_ConsoleMessageSink == Debug_AddMessage) g_ConsoleMessageSink = nullptr;
        DebugView_Close();
        FreeForm(g_pDebugForm);
    }
    // This clears the mode flag pointer too, so debug mode is off until DebugForm_SetModeFlag is
    // called again.
    s_Debug = DebugState();
}
