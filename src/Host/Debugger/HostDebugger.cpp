// The debugger window over SDL2, OpenGL 3 and Dear ImGui: the window and its
// context, the event filter that takes the window's events, and the drawing
// of the form, its prompts and the info windows.
#include "Host/Debugger/HostDebugger.h"

// This has to come before glcorearb.h, which declares function prototypes such as glClear only
// when the macro is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <EGL/egl.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct DebuggerState
{
    // Window, GL context and ImGui context come up in this order in HostDebugger_Open. A non-null
    // window is what HostDebugger_IsOpen reports, while the filter and HostDebugger_Frame need the
    // ImGui context as well.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext* imgui = nullptr;
    SDL_EventFilter previousFilter = nullptr; // the filter that was installed before ours
    void* previousUser = nullptr;
    // Kept apart from previousFilter because null there is a valid state: it means no filter was
    // set before, and HostDebugger_Close must still put that back.
    bool filterInstalled = false;
    bool shownOnce = false;
    // One queue, oldest first, for the event filter, the drawing code and HostDebugger_PostEvent;
    // HostDebugger_TakeEvents empties it from the front.
    std::vector<HostDebuggerEvent> events;
    // The prompt being asked, if any.
    bool promptPending = false, promptOpen = false;
    int32_t promptId = 0;
    std::string promptCaption, promptText;
    // ImGui edits this buffer in place, so it has to outlive the frame. It is as long as
    // HostDebuggerEvent::text, so an answer is copied whole.
    char promptBuffer[512] = {};
    // What was drawn: the form and each info window (left, top, right, bottom), and what was placed.
    int32_t rects[1 + kHostDebuggerPanels][4] = {};
    // Slot 0 is the form and slot 1 + i is info window i, as in rects. A flag stays set after its
    // window is hidden, so the last rectangle can still be read until the debugger closes.
    bool drawn[1 + kHostDebuggerPanels] = {};
    // The placeSerial last acted on for each info window. It starts at 0, so a panel whose serial
    // is 0 is not moved to its placeRect.
    uint32_t placed[kHostDebuggerPanels] = {};
};
DebuggerState s_Dbg;

// The GL context current before the debugger draws (the game's: SDL's, or a bare EGL one), put back after.
struct SavedContext
{
    // The member initialisers do the saving, so an object must be constructed before the first
    // call that makes the debugger's context current.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    EGLDisplay eglDisplay = eglGetCurrentDisplay();
    EGLSurface eglDraw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface eglRead = eglGetCurrentSurface(EGL_READ);
    EGLContext egl = eglGetCurrentContext();

    // An SDL window other than the debugger's own is preferred; otherwise the EGL context that was
    // current is bound again. With neither, the current context is left alone.
    void Restore() const
    {
        if (window && window != s_Dbg.window)
            SDL_GL_MakeCurrent(window, context);
        else if (egl != EGL_NO_CONTEXT)
            eglMakeCurrent(eglDisplay, eglDraw, eglRead, egl);
    }
};

void Push(HostDebuggerEvent e)
{
    s_Dbg.events.push_back(e);
}

// Fills the fields shared by the event kinds. id stays 0 and text empty here; the code that
// reports commands and prompt answers sets them on the returned copy.
HostDebuggerEvent Event(int32_t kind, int32_t panel = -1, int32_t row = -1, int32_t value = 0)
{
    HostDebuggerEvent e;
    e.kind = kind;
    e.panel = panel;
    e.row = row;
    e.value = value;
    return e;
}

// The window an event belongs to, read from the union member that matches its type. Other types
// give 0, which SDL does not use as a window id, so they pass on to the game.
uint32_t EventWindow(const SDL_Event& e)
{
    switch (e.type)
    {
        case SDL_WINDOWEVENT:
            return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID;
        case SDL_TEXTEDITING:
            return e.edit.windowID;
        case SDL_TEXTINPUT:
            return e.text.windowID;
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        default:
            return 0;
    }
}

// Runs as SDL adds each event, on the thread that pumps (the game thread):
// the debugger window's events go to ImGui and leave the queue.
int SDLCALL Filter(void* user, SDL_Event* e)
{
    (void)user;
    // Both pointers are tested because the filter is installed before either exists. Returning 0
    // makes SDL drop the event; anything not for this window gets the answer of the filter that
    // was there before, or 1 to keep it.
    if (s_Dbg.window && s_Dbg.imgui && EventWindow(*e) == SDL_GetWindowID(s_Dbg.window))
    {
        // The close request is only reported. The window stays until HostDebugger_Close is called.
        if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE)
            Push(Event(HOSTDBG_CLOSE));
        // ImGui works on one current context, and this can run while another is selected, so the
        // old one is put back before returning.
        ImGuiContext* was = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(s_Dbg.imgui);
        ImGui_ImplSDL2_ProcessEvent(e);
        ImGui::SetCurrentContext(was);
        return 0;
    }
    return s_Dbg.previousFilter ? s_Dbg.previousFilter(s_Dbg.previousUser, e) : 1;
}

// Stores the current ImGui window's rectangle, so it must run between Begin and End. Position (10,
// 20) with size (400, 420) is kept as 10, 20, 410, 440.
void KeepRect(int32_t slot)
{
    ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    int32_t* r = s_Dbg.rects[slot];
    r[0] = int32_t(p.x);
    r[1] = int32_t(p.y);
    r[2] = int32_t(p.x + s.x);
    r[3] = int32_t(p.y + s.y);
    s_Dbg.drawn[slot] = true;
}

// Row-aligned columns of one window; clicks, double-clicks and the wheel become events.
void DrawColumns(int32_t panel, const HostDebuggerList* lists, int32_t count, const char* const* headings,
                 bool scrollToSelection, float height)
{
    // The first list sets the number of rows and which are selected. A later list that is shorter,
    // or has a null row text, shows blank cells.
    int32_t rows = count > 0 ? lists[0].count : 0;
    ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV |
                            ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
    char id[32];
    std::snprintf(id, sizeof id, "##lists%d", panel);
    // When BeginTable returns false nothing may be added and EndTable must not be called, hence
    // the early return.
    if (count < 1 || !ImGui::BeginTable(id, count, flags, ImVec2(0, height))) return;
    bool anyHeading = false;
    for (int32_t c = 0; c < count; ++c)
    {
        ImGui::TableSetupColumn(headings && headings[c] ? headings[c] : "");
        anyHeading = anyHeading || (headings && headings[c]);
    }
    if (anyHeading)
    {
        // Freezing one row keeps the headings in view while the rows scroll, and it has to be set
        // before the first row is submitted.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableHeadersRow();
    }
    for (int32_t r = 0; r < rows; ++r)
    {
        ImGui::TableNextRow();
        bool selected = lists[0].selected && lists[0].selected[r];
        for (int32_t c = 0; c < count; ++c)
        {
            ImGui::TableSetColumnIndex(c);
            const char* text = r < lists[c].count && lists[c].rows[r] ? lists[c].rows[r] : "";
            if (c == 0)
            {
                // The text is drawn on its own, so a row holding "##" shows as it is.
                ImGui::PushID(r);
                // The invisible label is the same for each row, so the row number pushed above
                // makes the id unique. The selectable spans all columns, so a click on any cell of
                // the row counts.
                if (ImGui::Selectable("##row", selected,
                                      ImGuiSelectableFlags_SpanAllColumns |
                                          ImGuiSelectableFlags_AllowDoubleClick))
                {
                    // SELECT goes in before ACTIVATE, so whoever takes the events sees the row
                    // chosen before it is opened. The highlight itself comes from the next view,
                    // not from the click.
                    Push(Event(HOSTDBG_SELECT, panel, r, ImGui::GetIO().KeyCtrl ? 1 : 0));
                    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                        Push(Event(HOSTDBG_ACTIVATE, panel, r));
                }
                ImGui::PopID();
                ImGui::SameLine(0, 0);
                ImGui::TextUnformatted(text);
                if (selected && scrollToSelection) ImGui::SetScrollHereY();
            }
            else
                ImGui::TextUnformatted(text);
        }
    }
    // The wheel moves the selection, as the lists have always done, instead of scrolling.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::GetIO().MouseWheel != 0)
        Push(Event(HOSTDBG_WHEEL, panel, -1, int32_t(ImGui::GetIO().MouseWheel * 120)));
    // A table with ScrollY is a child window that stays current until this call, so the hover test
    // for the wheel has to come before it. One notch away from the user is 1.0 and is reported as
    // 120, half a notch back as -60.
    ImGui::EndTable();
}

void DrawForm(const HostDebuggerView& v)
{
    if (!v.formVisible) return;
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(400, 420), ImGuiCond_FirstUseEver);
    bool open = true;
    // Begin returns false when the form is collapsed. Its rectangle is still recorded, and End is
    // needed in either case.
    if (!ImGui::Begin(v.title, &open, ImGuiWindowFlags_MenuBar))
    {
        KeepRect(0);
        ImGui::End();
        return;
    }
    KeepRect(0);
    if (ImGui::BeginMenuBar())
    {
        const char* menu = nullptr;
        bool menuOpen = false;
        // Neighbouring items with the same menu name share one menu, so the array must be grouped
        // by menu. For File, File, Edit the third item ends File, if it was open, and begins Edit.
        for (int32_t i = 0; i < v.menuItemCount; ++i)
        {
            const HostDebuggerButton& b = v.menuItems[i];
            if (!menu || std::strcmp(menu, b.menu) != 0)
            {
                if (menuOpen) ImGui::EndMenu();
                menu = b.menu;
                menuOpen = ImGui::BeginMenu(menu);
            }
            // Items of a closed menu are skipped, and EndMenu is called only for a menu whose
            // BeginMenu returned true, as ImGui requires.
            if (!menuOpen) continue;
            if (b.separatorBefore) ImGui::Separator();
            if (ImGui::MenuItem(b.label))
            {
                HostDebuggerEvent e = Event(HOSTDBG_COMMAND);
                e.id = b.command;
                Push(e);
            }
        }
        if (menuOpen) ImGui::EndMenu();
        ImGui::EndMenuBar();
    }
    for (int32_t i = 0; i < v.toolbarCount; ++i)
    {
        if (i > 0) ImGui::SameLine();
        if (ImGui::SmallButton(v.toolbar[i].label))
        {
            HostDebuggerEvent e = Event(HOSTDBG_COMMAND);
            e.id = v.toolbar[i].command;
            Push(e);
        }
    }
    for (int32_t i = 0; i < kHostDebuggerStatusLines; ++i)
        if (v.status[i])
        {
            // Odd lines go beside the even line before them, at x = 200, so six lines make three
            // rows of two.
            if (i % 2) ImGui::SameLine(200);
            ImGui::TextUnformatted(v.status[i]);
        }
    // The view is read-only, so the box works on a copy. The click is reported with the new state,
    // and the box shows it once a later view carries it.
    bool fps = v.fpsChecked;
    if (ImGui::Checkbox("Display FPS", &fps)) Push(Event(HOSTDBG_FPS, -1, -1, fps ? 1 : 0));
    HostDebuggerList watches[2] = {v.watchNames, v.watchValues};
    static const char* const kHeads[3] = {"Expression", "Value", nullptr};
    // Taken before the table is drawn, while the form is the current window; child windows count,
    // so focus inside the watch table is included.
    bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows);
    DrawColumns(-1, watches, 2, kHeads, false, -1);
    // The false turns key repeat off, so holding Delete down reports a single event.
    if (focused && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false))
        Push(Event(HOSTDBG_DELETE_KEY));
    ImGui::End();
    if (!open) Push(Event(HOSTDBG_HIDE, -1));
}

void DrawPanel(int32_t index, const HostDebuggerPanel& p)
{
    if (!p.shown) return;
    ImGui::SetNextWindowSize(ImVec2(360, 240), ImGuiCond_FirstUseEver);
    // Runs once per change of serial, so the user can move the window freely afterwards. The
    // position is forced; the size only when the rectangle is not empty, and it then replaces the
    // first-use size above. A rectangle of 100, 50, 500, 350 gives 400 by 300.
    if (s_Dbg.placed[index] != p.placeSerial)
    {
        s_Dbg.placed[index] = p.placeSerial;
        ImGui::SetNextWindowPos(ImVec2(float(p.placeRect[0]), float(p.placeRect[1])), ImGuiCond_Always);
        if (p.placeRect[2] > p.placeRect[0] && p.placeRect[3] > p.placeRect[1])
            ImGui::SetNextWindowSize(
                ImVec2(float(p.placeRect[2] - p.placeRect[0]), float(p.placeRect[3] - p.placeRect[1])),
                ImGuiCond_Always);
    }
    char title[600];
    // The caption changes with the instance; the id after ### keeps the window the same.
    std::snprintf(title, sizeof title, "%s###panel%d", p.caption ? p.caption : "", index);
    bool open = true;
    if (ImGui::Begin(title, &open))
    {
        DrawColumns(index, p.lists, p.listCount, p.headings, p.scrollToSelection, -1);
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) && ImGui::GetIO().KeyCtrl &&
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false))
            Push(Event(HOSTDBG_COPY, index));
    }
    // Runs whether or not Begin returned true, so a collapsed window keeps its rectangle up to
    // date too.
    KeepRect(1 + index);
    ImGui::End();
    if (!open) Push(Event(HOSTDBG_HIDE, index));
}

void DrawPrompt()
{
    // ImGui can open a popup only inside a frame, while HostDebugger_Prompt may be called between
    // frames, so the request waits in a flag until here.
    if (s_Dbg.promptPending)
    {
        ImGui::OpenPopup("##prompt");
        s_Dbg.promptPending = false;
        s_Dbg.promptOpen = true;
    }
    if (!s_Dbg.promptOpen) return;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // False means the popup is no longer open. The prompt is then forgotten without an event, and
    // EndPopup must not be called.
    if (!ImGui::BeginPopupModal("##prompt", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    {
        s_Dbg.promptOpen = false;
        return;
    }
    ImGui::TextUnformatted(s_Dbg.promptCaption.c_str());
    ImGui::TextUnformatted(s_Dbg.promptText.c_str());
    // Gives the next widget, the answer field, the keyboard on the first frame only; doing it each
    // frame would take the focus back from the buttons.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    bool ok = ImGui::InputText("##answer", s_Dbg.promptBuffer, sizeof s_Dbg.promptBuffer,
                               ImGuiInputTextFlags_EnterReturnsTrue);
    // The button comes first in the expression so that it is drawn even when Enter has already set
    // ok; the other order would skip it.
    ok = ImGui::Button("OK") || ok;
    ImGui::SameLine();
    bool cancel = ImGui::Button("Cancel");
    if (ok)
    {
        HostDebuggerEvent e = Event(HOSTDBG_PROMPT);
        e.id = s_Dbg.promptId;
        std::snprintf(e.text, sizeof e.text, "%s", s_Dbg.promptBuffer);
        Push(e);
    }
    // Cancel closes the prompt without queueing an event, so the asker must not wait for an
    // answer.
    if (ok || cancel)
    {
        ImGui::CloseCurrentPopup();
        s_Dbg.promptOpen = false;
    }
    ImGui::EndPopup();
}
} // namespace

bool HostDebugger_Open(const char* title)
{
    // Opening twice is harmless to the caller: the existing window is kept and the new title is
    // ignored.
    if (s_Dbg.window) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SavedContext previous;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The filter goes in before the window exists, so even its first events stay out of the game's queue.
    SDL_GetEventFilter(&s_Dbg.previousFilter, &s_Dbg.previousUser);
    // If our own filter were kept as the previous one, it would call itself without end.
    if (s_Dbg.previousFilter == Filter) s_Dbg.previousFilter = nullptr;
    SDL_SetEventFilter(Filter, nullptr);
    s_Dbg.filterInstalled = true;
    s_Dbg.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 900,
                                    640, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (s_Dbg.window) s_Dbg.context = SDL_GL_CreateContext(s_Dbg.window);
    bool ok = s_Dbg.context != nullptr;
    if (ok)
    {
        // The ImGui back ends are set up against this GL context, so it is made current before
        // their init calls.
        SDL_GL_MakeCurrent(s_Dbg.window, s_Dbg.context);
        ImGuiContext* was = ImGui::GetCurrentContext();
        s_Dbg.imgui = ImGui::CreateContext();
        ImGui::SetCurrentContext(s_Dbg.imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;                               // the layout lives in the game's own settings
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange; // the cursor belongs to the game
        ImGui::StyleColorsLight();
        ok = ImGui_ImplSDL2_InitForOpenGL(s_Dbg.window, s_Dbg.context) &&
             ImGui_ImplOpenGL3_Init("#version 330");
        ImGui::SetCurrentContext(was);
    }
    // Comes before the cleanup below, because HostDebugger_Close saves and restores the current
    // context itself and should find the earlier one.
    previous.Restore();
    if (!ok) HostDebugger_Close();
    return ok;
}

// Also cleans up after an open that failed halfway, so each stage is tested before it is undone.
void HostDebugger_Close()
{
    SavedContext previous;
    if (s_Dbg.imgui)
    {
        ImGuiContext* was = ImGui::GetCurrentContext();
        // The renderer's shutdown deletes its GL objects, so both the GL context and the ImGui
        // context must be current.
        SDL_GL_MakeCurrent(s_Dbg.window, s_Dbg.context);
        ImGui::SetCurrentContext(s_Dbg.imgui);
        // The back-end pointers are set by a successful init. Testing them keeps shutdown from
        // being called for a back end that did not start.
        if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
        if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(s_Dbg.imgui);
        // The saved context may be the one just destroyed, in which case null is set instead of a
        // dangling pointer.
        ImGui::SetCurrentContext(was == s_Dbg.imgui ? nullptr : was);
    }
    if (s_Dbg.context) SDL_GL_DeleteContext(s_Dbg.context);
    if (s_Dbg.window) SDL_DestroyWindow(s_Dbg.window);
    previous.Restore();
    if (s_Dbg.filterInstalled) SDL_SetEventFilter(s_Dbg.previousFilter, s_Dbg.previousUser);
    // Must follow Restore, which compares against s_Dbg.window to avoid binding the destroyed
    // window. Events not yet taken and a prompt still open are dropped as well.
    s_Dbg = DebuggerState();
}

bool HostDebugger_IsOpen()
{
    return s_Dbg.window != nullptr;
}

bool HostDebugger_Frame(const HostDebuggerView& view)
{
    if (!s_Dbg.window || !s_Dbg.imgui) return false;
    // The window is created hidden and appears with the first visible form. A later view without
    // the form does not hide it again.
    if (!s_Dbg.shownOnce && view.formVisible)
    {
        SDL_ShowWindow(s_Dbg.window);
        s_Dbg.shownOnce = true;
    }
    SavedContext previous;
    ImGuiContext* was = ImGui::GetCurrentContext();
    SDL_GL_MakeCurrent(s_Dbg.window, s_Dbg.context);
    ImGui::SetCurrentContext(s_Dbg.imgui);
    // Both back ends start their frame before ImGui::NewFrame, which uses the display size and
    // input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    DrawForm(view);
    for (int32_t i = 0; i < kHostDebuggerPanels; ++i) DrawPanel(i, view.panels[i]);
    DrawPrompt();
    ImGui::Render();
    int w = 0, h = 0;
    // The size in pixels, which on high-density displays can be larger than the window size and is
    // what the viewport needs.
    SDL_GL_GetDrawableSize(s_Dbg.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.82f, 0.82f, 0.82f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(s_Dbg.window);
    ImGui::SetCurrentContext(was);
    previous.Restore();
    return true;
}

// There is room for one prompt: a call made before the last one is answered replaces its id and
// texts. Initial text beyond 511 bytes is cut off.
void HostDebugger_Prompt(int32_t id, const char* caption, const char* prompt, const char* initial)
{
    s_Dbg.promptPending = true;
    s_Dbg.promptId = id;
    s_Dbg.promptCaption = caption ? caption : "";
    s_Dbg.promptText = prompt ? prompt : "";
    std::snprintf(s_Dbg.promptBuffer, sizeof s_Dbg.promptBuffer, "%s", initial ? initial : "");
}

// What does not fit stays queued for the next call: with five events and a max of 3, three are
// copied and two remain. max must not be negative.
int32_t HostDebugger_TakeEvents(HostDebuggerEvent* out, int32_t max)
{
    int32_t n = std::min<int32_t>(max, int32_t(s_Dbg.events.size()));
    for (int32_t i = 0; i < n; ++i) out[i] = s_Dbg.events[size_t(i)];
    s_Dbg.events.erase(s_Dbg.events.begin(), s_Dbg.events.begin() + n);
    return n;
}

bool HostDebugger_GetRect(int32_t panel, int32_t rect[4])
{
    // Maps -1 to the form's slot 0 and window 0 to slot 1. The last valid slot equals
    // kHostDebuggerPanels because the form takes one extra. On false, rect is left untouched.
    int32_t slot = panel + 1;
    if (slot < 0 || slot > kHostDebuggerPanels || !s_Dbg.drawn[slot]) return false;
    std::memcpy(rect, s_Dbg.rects[slot], sizeof s_Dbg.rects[slot]);
    return true;
}

void HostDebugger_PostEvent(const HostDebuggerEvent& event)
{
    s_Dbg.events.push_back(event);
}
