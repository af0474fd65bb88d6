// The debugger's model handed to its window as plain data, and the user's
// actions in that window carried out on the model, after each frame.
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Debug/Debug_Local.h"
#include "Host/Debugger/HostDebugger.h"

#include <vector>

namespace
{
// The ids are the DEBUG_CMD_ values that Act compares with the id of a command event.
// DebugView_Frame takes the length from sizeof, so a new row needs no count changed elsewhere.
const HostDebuggerButton kToolbar[] = {
    {DEBUG_CMD_RUN, "Run", "", false},
    {DEBUG_CMD_PAUSE, "Pause", "", false},
    {DEBUG_CMD_STEP, "Step", "", false},
    {DEBUG_CMD_RESTART, "Restart", "", false},
    {DEBUG_CMD_STOP, "Stop", "", false},
    {DEBUG_CMD_ADD_WATCH, "Add Watch", "", false},
    {DEBUG_CMD_CHANGE_WATCH, "Change Watch", "", false},
    {DEBUG_CMD_DELETE_WATCH, "Delete Watch", "", false},
    {DEBUG_CMD_CLEAR_WATCHES, "Clear Watches", "", false},
};

const HostDebuggerButton kMenu[] = {
    {DEBUG_CMD_RUN, "Run", "Run", false},
    {DEBUG_CMD_PAUSE, "Pause", "Run", false},
    {DEBUG_CMD_STEP, "Step", "Run", false},
    {DEBUG_CMD_RESTART, "Restart", "Run", true},
    {DEBUG_CMD_STOP, "Stop", "Run", false},
    {DEBUG_CMD_ADD_WATCH, "Add", "Watch", false},
    {DEBUG_CMD_CHANGE_WATCH, "Change", "Watch", false},
    {DEBUG_CMD_DELETE_WATCH, "Delete", "Watch", false},
    {DEBUG_CMD_CLEAR_WATCHES, "Clear", "Watch", false},
    {DEBUG_CMD_SHOW_GLOBALS, "Show Global Variables", "Tools", false},
    {DEBUG_CMD_SHOW_LOCALS, "Show Instance Variables", "Tools", false},
    {DEBUG_CMD_SHOW_INSTANCES, "Show Instances", "Tools", false},
    {DEBUG_CMD_SHOW_MESSAGES, "Show Messages", "Tools", false},
};

// Row pointers of the lists, kept alive for the frame.
struct RowStore
{
    // Growing the outer vector moves the inner ones, and a moved vector keeps its heap buffer.
    // Pointers given out by earlier From calls therefore stay good while later lists are added.
    std::vector<std::vector<const char*>> rows;
    // Only the pointer array is new; the text and the selection still belong to the DebugList. The
    // list must not change until the window has taken the view, or the pointers dangle.
    HostDebuggerList From(const DebugList& list)
    {
        rows.emplace_back();
        for (const std::string& r : list.rows) rows.back().push_back(r.c_str());
        HostDebuggerList out;
        out.rows = rows.back().data();
        out.selected = list.selected.data();
        out.count = list.Count();
        return out;
    }
};

// Carries positions the other way, from the window back to the model. Index -1 asks for the form
// and 0 upwards for the panels. Where no rectangle is given, the model keeps its last one.
void TakeRects(DebugForm* f)
{
    int32_t r[4];
    if (HostDebugger_GetRect(-1, r))
        for (int32_t k = 0; k < 4; ++k) f->formRect[k] = r[k];
    for (int32_t i = 0; i < DEBUG_PANEL_COUNT; ++i)
        if (f->panels[i].shown && HostDebugger_GetRect(i, r))
            for (int32_t k = 0; k < 4; ++k) f->panels[i].currentRect[k] = r[k];
}

// Carries out one event on the current form. When DebugForm_Panel gives null, selecting, hiding
// and the wheel apply to the form and its watch list instead of a panel.
void Act(const HostDebuggerEvent& e)
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    DebugPanel* panel = DebugForm_Panel(e.panel);
    switch (e.kind)
    {
        case HOSTDBG_COMMAND:
        {
            DebugPrompt prompt;
            // A command that needs text takes two events: this one opens the prompt, and the
            // answer arrives later as HOSTDBG_PROMPT with the same id and goes to
            // DebugForm_Command together with its text.
            if (DebugForm_PromptFor(e.id, &prompt))
                HostDebugger_Prompt(e.id, prompt.caption, prompt.prompt, prompt.initial.c_str());
            else if (e.id != DEBUG_CMD_CHANGE_WATCH && e.id != DEBUG_CMD_ADD_WATCH &&
                     e.id != DEBUG_CMD_SHOW_LOCALS)
                DebugForm_Command(e.id);
            break;
        }
        case HOSTDBG_PROMPT:
            DebugForm_Command(e.id, e.text);
            break;
        case HOSTDBG_SELECT:
            if (panel)
                DebugPanel_Select(panel, e.row, e.value != 0);
            else
                DebugForm_SelectWatch(e.row);
            break;
        case HOSTDBG_ACTIVATE:
            if (panel)
            {
                // The row is selected first because DebugPanel_DoubleClick is given no row of its
                // own.
                DebugPanel_Select(panel, e.row);
                DebugPanel_DoubleClick(panel);
            }
            break;
        case HOSTDBG_HIDE:
            if (panel)
                DebugPanel_Hide(panel);
            else
                DebugForm_Command(DEBUG_CMD_CANCEL);
            break;
        case HOSTDBG_WHEEL:
            if (panel)
                DebugPanel_MoveSelection(panel, e.value);
            else
                DebugForm_MoveWatchSelection(e.value);
            break;
        case HOSTDBG_COPY:
            if (e.panel == DEBUG_PANEL_MESSAGES) Debug_CopyMessages();
            break;
        case HOSTDBG_DELETE_KEY:
            DebugForm_DeleteWatch();
            break;
        case HOSTDBG_FPS:
            DebugForm_SetFPSVisible(e.value != 0);
            break;
        case HOSTDBG_CLOSE:
            DebugForm_Destroy();
            break;
        default:
            break;
    }
}
} // namespace

void DebugView_Open()
{
    // Without a display the debugger still runs (refresh, watches, layout file), unseen.
    if (!HostDebugger_Open("Vantaloom Debugger")) g_pConsole->Output("The debugger window cannot open\n");
}

void DebugView_Close()
{
    HostDebugger_Close();
}

// The order matters: the model is turned into a view, the window shows it, the rectangles are read
// back, and only then are the actions run, since they may destroy the form that the view points
// into.
void DebugView_Frame()
{
    DebugForm* f = g_pDebugForm;
    if (!f) return;
    if (HostDebugger_IsOpen())
    {
        // Must outlive the HostDebugger_Frame call below, as the view holds pointers into it.
        RowStore store;
        HostDebuggerView v;
        v.title = "Vantaloom Debugger";
        v.formVisible = f->visible != 0;
        // Bounded by both counts, so neither the model's lines nor the view's slots are overrun if
        // one of them changes.
        for (int32_t i = 0; i < DEBUG_STATUS_COUNT && i < kHostDebuggerStatusLines; ++i)
            v.status[i] = f->status[i].c_str();
        v.fpsChecked = f->fpsChecked != 0;
        v.watchNames = store.From(f->watchNames);
        v.watchValues = store.From(f->watchValues);
        v.toolbar = kToolbar;
        v.toolbarCount = int32_t(sizeof kToolbar / sizeof kToolbar[0]);
        v.menuItems = kMenu;
        v.menuItemCount = int32_t(sizeof kMenu / sizeof kMenu[0]);
        static const char* const kInstanceHeads[3] = {"ID", "Object Name", "Sprite Name"};
        for (int32_t i = 0; i < DEBUG_PANEL_COUNT; ++i)
        {
            DebugPanel& p = f->panels[i];
            HostDebuggerPanel& out = v.panels[i];
            out.caption = p.caption.c_str();
            out.listCount = p.listCount;
            for (int32_t k = 0; k < p.listCount; ++k) out.lists[k] = store.From(p.lists[k]);
            if (i == DEBUG_PANEL_INSTANCES)
                for (int32_t k = 0; k < 3; ++k) out.headings[k] = kInstanceHeads[k];
            out.shown = p.shown != 0;
            out.multiSelect = p.multiSelect != 0;
            out.placeSerial = p.placeSerial;
            for (int32_t k = 0; k < 4; ++k) out.placeRect[k] = p.placeRect[k];
            out.scrollToSelection = p.bringSelectionIntoView != 0;
            // The request is cleared once copied, so the list scrolls for one frame and the user
            // can then scroll away.
            p.bringSelectionIntoView = 0;
            p.layoutNeeded = 0; // the window lays itself out every frame
        }
        HostDebugger_Frame(v);
        TakeRects(f);
    }
    // Actions may end the game, restart it or close the form: each is checked against the form it was meant
    // for.
    HostDebuggerEvent events[32];
    int32_t n = 0;
    // Events are taken in batches of up to 32 until none are left, even when the window is not
    // open. Once an action replaces or removes the form, the rest of the batch is dropped; f is
    // then only compared, not read.
    while (g_pDebugForm == f && (n = HostDebugger_TakeEvents(events, 32)) > 0)
        for (int32_t i = 0; i < n && g_pDebugForm == f; ++i) Act(events[i]);
}
