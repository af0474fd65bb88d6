// The debugger's info windows: globals, instances, messages and six locals
// windows; their contents, placement, selection and the copy of messages.
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/Debug/Debug_Local.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_IniFile.h"
#include "Files/Support/Support_Value.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Window/HostWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Fills and manages the info windows as lists of text rows that the front end draws. Each refresh
// rewrites the rows in place from the room, the global variables or one instance, then trims the
// surplus and requests a new layout if the row count changed. Locals windows remember an instance
// id and look it up anew at each refresh, so no pointer to a deleted instance is kept. Selecting a
// row stores its number, and a double click turns that row into a watch or opens a locals window.
// Showing a window places it first, at its saved rectangle or in a cascade.
constexpr int32_t kShortRowLimit = 256;   // globals and instances rows
constexpr int32_t kLocalsRowLimit = 1024; // locals rows
constexpr int32_t kMessageRowLimit = 4096;
// Bounds the rows Debug_MessagesText returns, selected or not.
constexpr int32_t kMaxCopiedRows = 512;

// The order here is the order of the first rows of the globals window. Each name also serves as a
// watch expression when its row is double-clicked, so it must be one that scripts can read.
const char* const kGameNames[] = {"mouse_x",
                                  "mouse_y",
                                  "mouse_button",
                                  "mouse_lastbutton",
                                  "keyboard_key",
                                  "keyboard_lastkey",
                                  "keyboard_lastchar",
                                  "keyboard_string",
                                  "score",
                                  "lives",
                                  "health",
                                  "room",
                                  "room_width",
                                  "room_height",
                                  "room_speed",
                                  "room_persistent",
                                  "cursor_sprite",
                                  "working_directory",
                                  "temp_directory",
                                  "program_directory",
                                  "secure_mode",
                                  "error_occurred",
                                  "error_last"};

// The first rows of a locals window, in this order; the instance's own variables follow them.
const char* const kInstanceNames[] = {"x",
                                      "y",
                                      "direction",
                                      "speed",
                                      "hspeed",
                                      "vspeed",
                                      "friction",
                                      "gravity",
                                      "gravity_direction",
                                      "id",
                                      "object_index",
                                      "sprite_index",
                                      "image_index",
                                      "image_angle",
                                      "image_speed",
                                      "image_scale",
                                      "image_alpha",
                                      "mask_index",
                                      "solid",
                                      "visible",
                                      "persistent",
                                      "depth",
                                      "path_index",
                                      "path_position",
                                      "path_orientation",
                                      "path_scale",
                                      "phy_rotation",
                                      "phy_position_x",
                                      "phy_position_y",
                                      "phy_angular_velocity",
                                      "phy_linear_velocity_x",
                                      "phy_linear_velocity_y",
                                      "phy_speed_x",
                                      "phy_speed_y",
                                      "phy_bullet",
                                      "phy_fixed_rotation",
                                      "phy_active",
                                      "phy_mass",
                                      "phy_inertia",
                                      "phy_com_x",
                                      "phy_com_y",
                                      "phy_dynamic",
                                      "phy_kinematic",
                                      "phy_sleeping",
                                      "phy_collision_points",
                                      "phy_collision_x",
                                      "phy_collision_y",
                                      "phy_col_normal_x",
                                      "phy_col_normal_y"};

// The built-in variable of that name read for the instance (array index 0); a real 0 when there is none.
std::string BuiltinText(const char* name, CInstance* instance)
{
    // Stays a real 0 when the name, its getter or the instance is missing, and then reads "0".
    ScriptValue v{VALUE_REAL, nullptr, 0};
    int32_t slot = Variable_BuiltIn_Find(name);
    if (slot >= 0 && g_BuiltinVariables[slot].getter && instance)
        g_BuiltinVariables[slot].getter(instance, 0, &v);
    std::string text = DebugForm_FormatValue(&v);
    // Freed only after the text was formatted, because a string value is read from this storage.
    ScriptValue_FreeString(&v);
    return text;
}

// Each variable of a list, bucket by bucket and each bucket's chain in order: name and scalar.
int32_t WriteVariables(DebugPanel* panel, const CVariableList* list, int32_t row, int32_t limit)
{
    // A missing list adds no rows; the returned row is the next free one, so a caller can go on
    // from it.
    if (!list) return row;
    // The rows follow the buckets, not the order of creation, so a new variable can appear in the
    // middle and move later rows down.
    for (int32_t b = 0; b < CVariableList::kBuckets; ++b)
        for (const VariableNode* n = list->m_Buckets[b]; n; n = n->bucketNext, ++row)
        {
            // A variable without a name still takes a row, which keeps the two lists in step.
            const char* name = Code_Variable_GetName(n->id);
            ListBox_SetRow(&panel->lists[0], row, name ? name : "", limit);
            ListBox_SetRow(&panel->lists[1], row, DebugForm_FormatValue(&n->value).c_str(), limit);
        }
    return row;
}

// Rows past `rows` leave every list; a changed row count asks for a new layout.
void FinishFill(DebugPanel* panel, int32_t before, int32_t rows)
{
    for (int32_t i = 0; i < panel->listCount; ++i) panel->lists[i].Resize(rows);
    if (panel->lists[0].Count() != before) DebugPanel_MarkLayout(panel);
}

// Searches the active instances on each call, so an instance that was destroyed or has left the
// list gives null.
CInstance* LiveInstance(int32_t id)
{
    if (!CurrentRoom) return nullptr;
    for (CInstance* i = CurrentRoom->active.first; i; i = i->next)
        if (!i->destroyed && i->id == id) return i;
    return nullptr;
}

int32_t ShownCount()
{
    int32_t n = 0;
    if (g_pDebugForm)
        for (const DebugPanel& p : g_pDebugForm->panels) n += p.shown ? 1 : 0;
    return n;
}

// The text read as a decimal integer: leading blanks and a sign, up to the first non-digit; 0 for none.
int32_t LeadingInteger(const char* text)
{
    // Walks the text by hand: "12ab" gives 12, "-5" gives -5 and "ab" gives 0. The caller has to
    // tell a real 0 from text without a number.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    // Compares the sign and steps past it in one go; a plus sign is skipped and leaves the number
    // positive.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t n = 0;
    // Once n is past 2147483648 further digits are read but not added, so the 64-bit value cannot
    // overflow. "99999999999" stops at 9999999999 and is then limited to INT32_MAX.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n <= 2147483648LL) n = n * 10 + (*p - '0');
    if (negative) n = -n;
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<int32_t>(n);
}

// A row out of range gives empty text.
std::string RowText(const DebugPanel* panel, int32_t row)
{
    const DebugList& names = panel->lists[0];
    return row >= 0 && row < names.Count() ? names.rows[size_t(row)] : std::string();
}
} // namespace

// Resets each panel to its defaults, then sets the name, caption, list ids and list count that the
// other methods rely on. It runs before DebugForm_Create, which marks the panels as created.
void Run_InitDebugPanels(DebugForm* form)
{
    static const struct
    {
        const char* caption;
        int32_t ids[3];
        int32_t count;
    } kKinds[] = {
        {"Globals", {1059, 1008, 0}, 2}, {"Instances", {1075, 1076, 1074}, 3}, {"Messages", {1077, 0, 0}, 1}};
    for (int32_t i = 0; i < DEBUG_PANEL_COUNT; ++i)
    {
        DebugPanel& p = form->panels[i];
        p = DebugPanel();
        // The first three panels take their entry from the table by index; the rest are locals
        // windows.
        int32_t kind = i < DEBUG_PANEL_FIRST_LOCALS ? i : -1;
        if (kind >= 0)
        {
            static const char* const kNames[] = {"GlobalsWindow", "InstancesWindow", "MessagesWindow"};
            p.name = kNames[kind];
            p.caption = kKinds[kind].caption;
            p.listCount = kKinds[kind].count;
            // Unused places hold 0; the code goes by listCount and not by the ids.
            for (int32_t k = 0; k < 3; ++k) p.listIds[k] = kKinds[kind].ids[k];
        }
        else
        {
            char name[32];
            // Numbered by panel index, so the names run from "LocalsWindow3" to "LocalsWindow8".
            // They are section names in the settings, and a changed name would no longer find its
            // saved layout.
            std::snprintf(name, sizeof name, "LocalsWindow%d", i);
            p.name = name;
            p.caption = "Locals";
            p.listCount = 2;
            p.listIds[0] = 1078;
            p.listIds[1] = 1079;
        }
        p.multiSelect = i == DEBUG_PANEL_MESSAGES ? 1 : 0;
    }
}

DebugPanel* DebugForm_Panel(int32_t index)
{
    if (!g_pDebugForm || index < 0 || index >= DEBUG_PANEL_COUNT) return nullptr;
    return &g_pDebugForm->panels[index];
}

// ---- Showing and placing ----

void DebugPanel_Show(DebugPanel* panel)
{
    // A window already on screen is not placed again, so it stays where the user moved it.
    if (!panel || panel->shown) return;
    // Placed before the shown flag is set, so ShownCount does not count this window itself.
    DebugPanel_Place(panel);
    panel->shown = 1;
}

void DebugPanel_Hide(DebugPanel* panel)
{
    // The rows, the rectangles and the instance id stay for the next time it is shown.
    if (panel) panel->shown = 0;
}

void DebugPanel_Place(DebugPanel* panel)
{
    if (!panel) return;
    int32_t* s = panel->savedRect;
    int32_t* c = panel->currentRect;
    // Without a positive saved width the window joins a cascade. With the form at 0,0 and one
    // window already shown the step is 2, which puts it at 16,64; the first window goes to 8,32.
    if (s[2] - s[0] <= 0)
    {
        int32_t step = 1 + ShownCount();
        // Without a form the saved left and top serve as the starting point.
        const int32_t* form = g_pDebugForm ? g_pDebugForm->formRect : s;
        int32_t w = c[2] - c[0], h = c[3] - c[1];
        int32_t x = form[0] + 8 * step, y = form[1] + 32 * step;
        int32_t place[4] = {x, y, 0, 0}; // size unchanged
        std::memcpy(panel->placeRect, place, sizeof place);
        // The current rectangle keeps its width and height at the new position, or has size 0 if
        // it was never drawn.
        int32_t now[4] = {x, y, x + (w > 0 ? w : 0), y + (h > 0 ? h : 0)};
        std::memcpy(c, now, sizeof now);
    }
    else
    {
        std::memcpy(panel->placeRect, s, sizeof panel->placeRect);
        std::memcpy(c, s, sizeof panel->currentRect);
    }
    // Raised on both paths, so the front end notices a placement even when the rectangle is the
    // same as before.
    ++panel->placeSerial;
}

void DebugPanel_Load(DebugPanel* panel, const IniFile* settings)
{
    if (!panel || !settings) return;
    const char* section = panel->name.c_str();
    const char* visible = settings->ReadString(section, "Visible", nullptr);
    // Only the exact text "true" counts. The flag is a mark for DebugForm_LoadSettings, which
    // clears it and shows the window properly.
    panel->shown = visible && std::strcmp(visible, "true") == 0;
    static const char* const kKeys[4] = {"left", "top", "right", "bottom"};
    // The rectangle is taken only if all four keys exist; otherwise savedRect stays as it was, and
    // a zero one leads to the cascade.
    for (const char* k : kKeys)
        if (!settings->FindKey(section, k)) return;
    for (int32_t i = 0; i < 4; ++i) panel->savedRect[i] = settings->ReadInt(section, kKeys[i], 0);
}

void DebugPanel_WriteRect(IniFile* settings, const char* section, const int32_t rect[4])
{
    static const struct
    {
        const char* key;
        int32_t index;
    } kOrder[] = {{"bottom", 3}, {"top", 1}, {"left", 0}, {"right", 2}};
    char b[32];
    // Each key carries its index into the rectangle. {10, 20, 300, 400} writes bottom=400, top=20,
    // left=10 and right=300.
    for (const auto& k : kOrder)
    {
        std::snprintf(b, sizeof b, "%d", rect[k.index]);
        settings->Write(section, k.key, b);
    }
}

void DebugPanel_MarkLayout(DebugPanel* panel)
{
    if (panel) panel->layoutNeeded = 1;
}

// ---- Contents ----

void Debug_RefreshGlobals(DebugPanel* panel)
{
    // A hidden window is not refreshed and keeps its old rows; the first refresh after it is shown
    // brings them up to date.
    if (!panel || !panel->shown || !g_pDebugForm) return;
    // Read before anything is written, because FinishFill compares against it.
    int32_t before = panel->lists[0].Count(), row = 0;
    for (const char* name : kGameNames)
    {
        ListBox_SetRow(&panel->lists[0], row, name, kShortRowLimit);
        // These values are read for the probe, the same instance that watches use as self.
        ListBox_SetRow(&panel->lists[1], row, BuiltinText(name, g_pDebugForm->probe).c_str(), kShortRowLimit);
        ++row;
    }
    // The global variables continue at the row after the built-in ones.
    row = WriteVariables(panel, g_pGlobalVariables, row, kShortRowLimit);
    FinishFill(panel, before, row);
}

// Writes one row per live instance across three lists: id, object name and sprite name. Without a
// room the lists end up empty.
void Debug_RefreshInstances(DebugPanel* panel)
{
    if (!panel || !panel->shown) return;
    int32_t before = panel->lists[0].Count(), row = 0;
    if (CurrentRoom)
        for (CInstance* i = CurrentRoom->active.first; i; i = i->next)
        {
            // Skipped without taking a row. DebugPanel_DoubleClick counts instances the same way,
            // so the two loops must skip the same ones.
            if (i->destroyed) continue;
            ListBox_SetRow(&panel->lists[0], row, std::to_string(i->id).c_str(), kShortRowLimit);
            ListBox_SetRow(&panel->lists[1], row, Object_Name(i->object_index), kShortRowLimit);
            ListBox_SetRow(&panel->lists[2], row, Sprite_Name(i->sprite_index), kShortRowLimit);
            ++row;
        }
    FinishFill(panel, before, row);
}

// Works for a hidden window too, because Debug_SetLocalsInstance fills it before it is shown.
void Debug_RefreshLocals(DebugPanel* panel)
{
    if (!panel) return;
    int32_t before = panel->lists[0].Count(), row = 0;
    // When the instance is gone the fill is skipped and FinishFill empties the lists; the window
    // stays open with its id and caption.
    CInstance* inst = LiveInstance(panel->instanceId);
    if (inst)
    {
        for (const char* name : kInstanceNames)
        {
            ListBox_SetRow(&panel->lists[0], row, name, kLocalsRowLimit);
            ListBox_SetRow(&panel->lists[1], row, BuiltinText(name, inst).c_str(), kLocalsRowLimit);
            ++row;
        }
        row = WriteVariables(panel, inst->variables, row, kLocalsRowLimit);
    }
    FinishFill(panel, before, row);
}

void Debug_SetLocalsInstance(DebugPanel* panel, CInstance* instance)
{
    if (!panel) return;
    // Stored before the refresh at the end, which finds the instance by this id.
    panel->instanceId = instance ? instance->id : -1;
    char caption[512];
    // An instance 100001 of object obj_ball gives "Instance Var: obj_ball (100001)"; a name too
    // long for the buffer is cut.
    std::snprintf(caption, sizeof caption, "Instance Var: %s (%d)",
                  instance ? Object_Name(instance->object_index) : "Unknown", instance ? instance->id : -1);
    panel->caption = caption;
    Debug_RefreshLocals(panel);
}

// Prefers the panel that already holds this instance, even a hidden one, so one instance does not
// fill several windows. Next comes the first hidden panel, and when all are shown the last one is
// reused and loses its instance.
DebugPanel* Debug_ChooseLocalsPanel(const CInstance* instance)
{
    DebugForm* f = g_pDebugForm;
    if (!f) return nullptr;
    for (int32_t i = DEBUG_PANEL_FIRST_LOCALS; i <= DEBUG_PANEL_LAST_LOCALS; ++i)
        if (instance && f->panels[i].instanceId == instance->id) return &f->panels[i];
    for (int32_t i = DEBUG_PANEL_FIRST_LOCALS; i <= DEBUG_PANEL_LAST_LOCALS; ++i)
        if (!f->panels[i].shown) return &f->panels[i];
    return &f->panels[DEBUG_PANEL_LAST_LOCALS];
}

// Accepts an instance id or an object name. Without a match it returns false and changes no
// window.
bool Debug_ShowLocals(const char* text, DebugPanel* panel)
{
    if (!g_pDebugForm || !CurrentRoom) return false;
    const char* t = text ? text : "";
    int32_t n = LeadingInteger(t);
    // Filler for the case where the text is a number, so the name comparison below has something
    // to fail on.
    std::string objectName(10, '#');
    // Text that gives 0 without starting with the digit 0 is taken as a name: "obj_ball" sets the
    // name and makes the id -1. "100001" and "0" stay ids, and "3dball" is read as id 3.
    if (t[0] != '0' && n == 0)
    {
        objectName = t;
        n = -1;
    }
    CInstance* found = nullptr;
    // For an object name with several instances the first live one in list order is taken.
    for (CInstance* i = CurrentRoom->active.first; i && !found; i = i->next)
        if (!i->destroyed && (i->id == n || objectName == Object_Name(i->object_index))) found = i;
    if (!found) return false;
    if (!panel) panel = Debug_ChooseLocalsPanel(found);
    // The content is set before the window is shown, so it does not appear with the rows of an
    // earlier instance.
    Debug_SetLocalsInstance(panel, found);
    DebugPanel_Show(panel);
    return true;
}

// ---- Messages ----

void DebugForm_AddMessage(const char* text)
{
    DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_MESSAGES);
    // Messages are collected while the window is hidden, too, but not before the form is created
    // or after it closes.
    if (!p || !p->created) return;
    // A temporary list is used only for the cut at a character boundary that ListBox_SetRow does.
    DebugList cut;
    ListBox_SetRow(&cut, 0, text, kMessageRowLimit);
    // The newest message goes on top. The selection entry below is inserted at the same place, so
    // a selected message stays selected as it moves down.
    p->lists[0].rows.insert(p->lists[0].rows.begin(), cut.rows[0]);
    p->lists[0].selected.insert(p->lists[0].selected.begin(), 0);
    DebugPanel_MarkLayout(p);
}

std::string Debug_MessagesText()
{
    DebugPanel* p = DebugForm_Panel(DEBUG_PANEL_MESSAGES);
    if (!p) return "";
    const DebugList& list = p->lists[0];
    // With no row selected all rows qualify.
    bool any = list.Selected() >= 0;
    std::string out;
    int32_t copied = 0;
    // The limit counts copied rows, not visited ones. As the newest row comes first, a longer log
    // loses its oldest messages in the copy.
    for (int32_t i = 0; i < list.Count() && copied < kMaxCopiedRows; ++i)
    {
        if (any && !list.selected[size_t(i)]) continue;
        out += list.rows[size_t(i)];
        out += '\n';
        ++copied;
    }
    return out;
}

void Debug_CopyMessages()
{
    if (!DebugForm_Panel(DEBUG_PANEL_MESSAGES)) return;
    HostWindow_SetClipboardText(Debug_MessagesText().c_str());
}

// ---- Selection ----

void DebugPanel_Select(DebugPanel* panel, int32_t row, bool toggle)
{
    if (!panel) return;
    DebugList& lead = panel->lists[0];
    // A row out of range leaves the present selection as it is.
    if (row < 0 || row >= lead.Count()) return;
    if (panel->multiSelect && toggle)
        lead.selected[size_t(row)] ^= 1;
    else
        for (int32_t i = 0; i < panel->listCount; ++i) panel->lists[i].Select(row);
    // The instances window keeps its row in s_Debug, where DebugPanel_DoubleClick reads it; the
    // other windows keep it in the panel.
    if (panel == DebugForm_Panel(DEBUG_PANEL_INSTANCES))
        s_Debug.instancesRow = row;
    else
        panel->selectedRow = row;
}

void DebugPanel_DoubleClick(DebugPanel* panel)
{
    DebugForm* f = g_pDebugForm;
    if (!f || !panel) return;
    // The index comes from the position in the form's array, so the panel must be an element of
    // that array and not a copy.
    int32_t index = static_cast<int32_t>(panel - f->panels);
    if (index == DEBUG_PANEL_GLOBALS)
    {
        // Before any click the selected row is 0, so the first name is used.
        if (panel->selectedRow < panel->lists[0].Count())
            DebugForm_AddWatch(RowText(panel, panel->selectedRow).c_str());
    }
    else if (index == DEBUG_PANEL_INSTANCES)
    {
        if (!CurrentRoom) return;
        int32_t n = 0;
        for (CInstance* i = CurrentRoom->active.first; i; i = i->next)
        {
            if (i->destroyed) continue;
            // The count goes up for each live instance, matched or not. For row 2 the first two
            // are passed at 0 and 1, and the third is taken.
            if (n++ != s_Debug.instancesRow) continue;
            DebugPanel* locals = Debug_ChooseLocalsPanel(i);
            Debug_SetLocalsInstance(locals, i);
            DebugPanel_Show(locals);
            return;
        }
    }
    else if (index >= DEBUG_PANEL_FIRST_LOCALS && index <= DEBUG_PANEL_LAST_LOCALS)
    {
        if (panel->selectedRow < 0 || panel->selectedRow >= panel->lists[0].Count()) return;
        char watch[512];
        // The id in front ties the watch to this instance, since a plain name would be read from
        // the probe. Row "x" of instance 100001 becomes "(100001).x".
        std::snprintf(watch, sizeof watch, "(%d).%s", panel->instanceId,
                      RowText(panel, panel->selectedRow).c_str());
        DebugForm_AddWatch(watch);
    }
}

void DebugPanel_MoveSelection(DebugPanel* panel, int32_t wheelDelta)
{
    if (!panel) return;
    // A negative delta moves down here, the reverse of DebugForm_MoveWatchSelection.
    int32_t step = wheelDelta < 0 ? 1 : wheelDelta > 0 ? -1 : 0;
    DebugList& lead = panel->lists[0];
    int32_t count = lead.Count();
    if (count == 0) return;
    if (!panel->multiSelect)
    {
        // With nothing selected a step down starts from -1 and reaches row 0; the limits below
        // keep the result inside the list.
        int32_t row = lead.Selected() + step;
        if (row > count - 1) row = count - 1;
        if (row < 0) row = 0;
        DebugPanel_Select(panel, row);
    }
    else
    {
        int32_t old = lead.Selected();
        int32_t row = (old < 0 ? 0 : old) + step;
        if (row < 0) row = 0;
        if (row >= count) return;
        // Only the first selected row gives up its mark to the new one; other selected messages
        // stay selected.
        if (old >= 0) lead.selected[size_t(old)] = 0;
        lead.selected[size_t(row)] = 1;
        panel->selectedRow = row;
    }
    // Set after a move; the early returns for an empty list or a step past the last message leave
    // the view where it is.
    panel->bringSelectionIntoView = 1;
}
