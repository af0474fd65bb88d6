// Interaction script functions bound to the platform on Linux: the keyboard
// straight from the window layer, mouse buttons, joysticks, clearing and
// waiting for input, and the file dialogs. SDL has no file dialog: the
// desktop's chooser (zenity, else kdialog) runs from a fixed argument vector,
// never through a shell; without one, or headless, a dialog answers as
// cancelled.
#include "Files/Base/Base.h"
#include "Files/Function/Function_Local.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Window.h"
#include "Files/Support/Support_File.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"

#include <SDL.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One shared signature lets a template line stand before a function and lets the table at the end
// hold all of them.
#define INTER_FN(name)                                                                                       \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

constexpr uint32_t kVkNumLock = 144;
constexpr int32_t kNameBytes = 260;  // bytes of the default name a dialog starts from
constexpr int64_t kWaitStep = 50000; // microseconds between looks while waiting for input

// ---- keyboard ----
template <bool (*Test)(int32_t)> INTER_FN(F_KeyboardCheck)
{
    (void)self, (void)other;
    const int32_t key = Function_ArgInt(argc, args, 0);
    bool answer = false;
    // Code 1 asks whether at least one code from 0 to 255 passes Test, code 0 whether none does;
    // the scan stops at the first hit. When only 65 passes, 1 answers true and 0 answers false. A
    // code below 0 or above 255 leaves the answer false.
    if (key == 0 || key == 1)
    {
        bool any = false;
        for (int32_t k = 0; k < 256 && !any; ++k) any = Test(k);
        answer = key == 0 ? !any : any;
    }
    else if (key >= 2 && key <= 255)
        answer = Test(key);
    Function_SetReal(result, answer);
}

INTER_FN(F_KeyboardCheckDirect)
{
    (void)self, (void)other;
    const int32_t key = Function_ArgInt(argc, args, 0);
    // The range is tested before the cast, since a negative key would turn into a huge unsigned
    // code. Any nonzero state counts as down.
    Function_SetReal(result, key >= 0 && key <= 255 && HostWindow_GetKeyState(uint32_t(key)) != 0);
}

// The lock reads as on only with the SDL backend, its num modifier set, and bit 0x80 of the Num
// Lock key's own state clear.
bool NumLockOn()
{
    return HostWindow_Backend() == HOSTWINDOW_SDL && (SDL_GetModState() & KMOD_NUM) != 0 &&
           !(HostWindow_GetKeyState(kVkNumLock) & 0x80);
}

INTER_FN(F_KeyboardGetNumlock)
{
    (void)self, (void)other, (void)argc, (void)args;
    Function_SetReal(result, NumLockOn());
}

INTER_FN(F_KeyboardSetNumlock)
{
    (void)result, (void)self, (void)other;
    const bool on = ScriptValue_IsTrue(Function_ArgReal(argc, args, 0));
    // Nothing is toggled when the lock already reads as wanted. With another backend there is no
    // SDL modifier to change, so no key is injected either.
    if (NumLockOn() == on || HostWindow_Backend() != HOSTWINDOW_SDL) return;
    // The lock is the window layer's: it toggles there, and the key goes through as a real one would.
    SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ KMOD_NUM));
    // Press and release go in as a pair, so the game sees one whole stroke of the key.
    IO_InjectKey(int32_t(kVkNumLock), true);
    IO_InjectKey(int32_t(kVkNumLock), false);
}

INTER_FN(F_KeyboardKeyPress)
{
    (void)result, (void)self, (void)other;
    // Only the press half goes in; the script sends the other half itself through
    // keyboard_key_release.
    IO_InjectKey(Function_ArgInt(argc, args, 0), true);
}

INTER_FN(F_KeyboardKeyRelease)
{
    (void)result, (void)self, (void)other;
    IO_InjectKey(Function_ArgInt(argc, args, 0), false);
}

INTER_FN(F_KeyboardClear)
{
    (void)result, (void)self, (void)other;
    // Messages already waiting are taken in before the clear. In the other order they would arrive
    // after it and bring the cleared key back.
    Run_PumpMessages();
    IO_KeyClear(Function_ArgInt(argc, args, 0));
}

// Pumps until the test holds or the game is closed. Nobody can press anything in a headless run,
// so there it returns at once instead of hanging the game.
template <typename Arrived> void WaitFor(Arrived arrived)
{
    if (HostWindow_IsHeadless()) return;
    for (;;)
    {
        // The order matters: messages first, then the live update, so that the test below looks at
        // the newest input.
        Run_PumpMessages();
        IO_Update_Live();
        if (arrived() || !HostWindow_Exists() || !Run_Running) return; // closing the window ends the wait
        // The pause of 50000 microseconds, a twentieth of a second, keeps the loop from spinning
        // on a processor core.
        Timer_Delay(kWaitStep);
    }
}

INTER_FN(F_KeyboardWait)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // The last key is reset first, since a key pressed before the call would otherwise end the
    // wait at once.
    IO_SetLastKey(0);
    WaitFor([] { return IO_GetLastKey() != 0; });
}

// ---- mouse ----
INTER_FN(F_MouseCheckButton)
{
    (void)self, (void)other;
    // The script names only a button; the device is fixed at 0 here and in the two functions
    // below. Buttons, further down, gives the codes -1 and 0 their meaning.
    Function_SetReal(result, Mouse_CheckButton(Function_ArgInt(argc, args, 0), 0));
}

INTER_FN(F_MouseCheckButtonPressed)
{
    (void)self, (void)other;
    Function_SetReal(result, Mouse_CheckButtonPressed(Function_ArgInt(argc, args, 0), 0));
}

INTER_FN(F_MouseCheckButtonReleased)
{
    (void)self, (void)other;
    Function_SetReal(result, Mouse_CheckButtonReleased(Function_ArgInt(argc, args, 0), 0));
}

INTER_FN(F_MouseClear)
{
    (void)result, (void)self, (void)other;
    // Pumped first for the same reason as in F_KeyboardClear: a click still in the queue must not
    // outlive the clear.
    Run_PumpMessages();
    IO_ButtonClear(Function_ArgInt(argc, args, 0), 0);
}

INTER_FN(F_MouseWait)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // Forgets the earlier button of device 0, the same device the test reads, so only a new press
    // ends the wait.
    IO_SetLastButton(0, 0);
    WaitFor([] { return IO_GetLastButton(0) != 0; });
}

INTER_FN(F_IoClear)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Run_PumpMessages();
    IO_Clear();
}

INTER_FN(F_IoHandle)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // Unlike WaitFor, this takes in the messages without calling IO_Update_Live.
    Run_PumpMessages();
}

// ---- joysticks ----
// An id of exactly 2 is the second joystick; every other value the first.
bool Joystick(int32_t argc, const ScriptValue* args, HostJoystickState* state)
{
    // The argument is compared as a real number without rounding, so 2 gives index 1 while 2.4
    // gives index 0.
    return HostWindow_GetJoystick(Function_ArgReal(argc, args, 0) == 2 ? 1 : 0, state);
}

INTER_FN(F_JoystickExists)
{
    (void)self, (void)other;
    HostJoystickState j;
    Function_SetReal(result, Joystick(argc, args, &j));
}

INTER_FN(F_JoystickDirection)
{
    (void)self, (void)other;
    HostJoystickState j;
    if (!Joystick(argc, args, &j))
    {
        // A missing stick answers like a centred one: Joystick_Direction gives 97 + 1 * 3 + 1 =
        // 101 for the middle.
        Function_SetReal(result, 101);
        return;
    }
    Function_SetReal(result, Joystick_Direction(j.axes[0], j.axes[1]));
}

INTER_FN(F_JoystickName)
{
    (void)self, (void)other;
    // The result is set before the stick is asked for, so a missing stick leaves this value as the
    // answer.
    ScriptValue_SetString(result, nullptr);
    HostJoystickState j;
    if (Joystick(argc, args, &j)) ScriptValue_SetString(result, j.name);
}

INTER_FN(F_JoystickAxes)
{
    (void)self, (void)other;
    HostJoystickState j;
    // Without a stick the result is not written here and stays as the caller prepared it; the
    // functions below that write only after Joystick succeeds do the same.
    if (Joystick(argc, args, &j)) Function_SetReal(result, j.axisCount);
}

INTER_FN(F_JoystickButtons)
{
    (void)self, (void)other;
    HostJoystickState j;
    if (Joystick(argc, args, &j)) Function_SetReal(result, j.buttonCount);
}

INTER_FN(F_JoystickHasPov)
{
    (void)self, (void)other;
    HostJoystickState j;
    // The capability flags name the axes past x and y and the hat: a stick with any of them has some.
    if (Joystick(argc, args, &j)) Function_SetReal(result, j.axisCount > 2 || j.pov != HOST_JOY_POV_CENTERED);
}

INTER_FN(F_JoystickCheckButton)
{
    (void)self, (void)other;
    HostJoystickState j;
    const int32_t n = Function_ArgInt(argc, args, 1);
    // Buttons count from 1 and bits from 0. The limits keep the shift between 0 and 31, and a
    // number outside them is dropped before the stick is asked for. With buttons equal to 4,
    // button 3 gives (4 >> 2) & 1 = 1.
    if (n >= 1 && n <= 32 && Joystick(argc, args, &j)) Function_SetReal(result, (j.buttons >> (n - 1)) & 1u);
}

// Axis is an index into j.axes, fixed for each script name by the table at the end: 0 for
// joystick_xpos up to 5 for joystick_vpos.
template <int Axis> INTER_FN(F_JoystickPos)
{
    (void)self, (void)other;
    HostJoystickState j;
    // The raw axis is unsigned with its middle at 32767: 0 becomes -1, 32767 becomes 0 and 65534
    // becomes 1.
    if (Joystick(argc, args, &j)) Function_SetReal(result, double(j.axes[Axis]) / 32767.0 - 1.0);
}

INTER_FN(F_JoystickPov)
{
    (void)self, (void)other;
    // Set first as the answer for both a missing stick and a hat value beyond a full circle.
    Function_SetReal(result, -1);
    HostJoystickState j;
    if (!Joystick(argc, args, &j)) return;
    // The hat is given in hundredths of a degree: 9000 becomes 90. A value above 36000 is no
    // direction and leaves the -1 in place.
    const double degrees = double(j.pov) / 100.0;
    if (degrees <= 360) Function_SetReal(result, degrees);
}

// ---- file dialogs ----
// Runs a chooser and reads the chosen name from its output; false when it
// could not start, was cancelled, or chose nothing.
bool RunChooser(const std::vector<std::string>& words, std::string* chosen)
{
    // The vector holds pointers into words, so words must stay unchanged until the chooser has
    // returned. The null entry marks the end of the list.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    std::string out;
    if (!HostWindow_RunCaptured(argv.data(), out)) return false;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    // Line ends were stripped just above, so output made only of them counts as nothing chosen.
    // The caller's string is written only on success.
    if (out.empty()) return false;
    *chosen = out;
    return true;
}

// Looks for an executable of this name in the folders of PATH, so that FileDialog can pick a
// chooser before starting one.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t at = 0;
    // The last folder has no colon after it, so its end is the length of the text and the next
    // start lies one past that, which ends the loop. For "/bin:/usr/bin", 13 characters long, the
    // starts are 0, 5 and 14.
    while (at <= dirs.size())
    {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string file = dirs.substr(at, end - at) + "/" + program;
        // An empty entry, as between two colons, is skipped and not taken as the current folder.
        if (end > at && access(file.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// The filter's description and pattern pairs ("Text|*.txt;*.doc|All|*.*").
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter)
{
    // The text is cut at each bar, then the parts are paired up. The filter must not be null,
    // since it is read at once; an empty one gives a single empty part and so no pairs.
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = filter; *p; ++p)
        if (*p == '|')
        {
            parts.push_back(part);
            part.clear();
        }
        else
            part += *p;
    // No bar follows the last part, so the loop leaves it to be added here.
    parts.push_back(part);
    std::vector<std::pair<std::string, std::string>> pairs;
    // A description left without a pattern is dropped. The four parts of the example above give
    // two pairs, the first being "Text" with "*.txt *.doc".
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        std::string patterns = parts[i + 1];
        // Both choosers want the patterns of one filter separated by spaces.
        for (char& c : patterns)
            if (c == ';') c = ' ';
        pairs.emplace_back(parts[i], patterns);
    }
    return pairs;
}

// The chosen name, or "" when cancelled or no chooser can be shown.
std::string FileDialog(bool save, const char* filter, const char* name, const char* dir, const char* title)
{
    if (HostWindow_IsHeadless()) return "";
    char defaultName[kNameBytes] = {};
    String_CopyBounded(defaultName, kNameBytes, name);
    // A folder with an empty name gives text ending in a slash, such as "saves/", which starts the
    // dialog in that folder.
    std::string start = dir && *dir ? std::string(dir) + "/" + defaultName : std::string(defaultName);
    const auto pairs = FilterPairs(filter);
    std::vector<std::string> words;
    if (OnPath("zenity"))
    {
        // Each option is a whole word of the vector, so spaces and quotes in a title or name need
        // no escaping.
        words = {"zenity", "--file-selection"};
        if (save) words.push_back("--save");
        if (title && *title) words.push_back(std::string("--title=") + title);
        if (!start.empty()) words.push_back("--filename=" + start);
        for (const auto& [description, patterns] : pairs)
            words.push_back("--file-filter=" + description + " | " + patterns);
    }
    else if (OnPath("kdialog"))
    {
        // These arguments go by position: the start comes before the filter, so an empty start is
        // replaced by "." to keep the filter in its place.
        words = {"kdialog", save ? "--getsavefilename" : "--getopenfilename", start.empty() ? "." : start};
        // kdialog wants the patterns before the description and a line break between filters, as
        // in "*.txt *.doc|Text", the reverse of zenity's order.
        std::string kinds;
        for (const auto& [description, patterns] : pairs)
            kinds += (kinds.empty() ? "" : "\n") + patterns + "|" + description;
        if (!kinds.empty()) words.push_back(kinds);
        // Inserted right after the program name, so the mode, start and filter keep their order
        // behind it.
        if (title && *title) words.insert(words.begin() + 1, {"--title", title});
    }
    else
        return "";
    std::string chosen;
    return RunChooser(words, &chosen) ? chosen : "";
}

void Dialog(ScriptValue* result, int32_t argc, const ScriptValue* args, bool save, bool ext)
{
    ScriptValue_SetString(result, nullptr);
    const int32_t want = ext ? 4 : 2;
    bool ok = argc == want;
    // The arguments are looked at only when their count matched, so the loop cannot read past
    // them. One that is not a string means no dialog is shown.
    for (int32_t k = 0; ok && k < want; ++k) ok = args[k].kind == VALUE_STRING;
    if (ok)
    {
        const char* filter = ScriptValue_Text(&args[0]);
        const char* name = ScriptValue_Text(&args[1]);
        // The short forms have no folder or title; FileDialog takes null for either as not given.
        std::string chosen = FileDialog(save, filter, name, ext ? ScriptValue_Text(&args[2]) : nullptr,
                                        ext ? ScriptValue_Text(&args[3]) : nullptr);
        if (!chosen.empty())
        {
            // What the player picked may be read (or written) outside the game's folders.
            if (save)
                AllowedFileList_AddWrite(chosen.c_str());
            else
                AllowedFileList_AddRead(chosen.c_str());
            // The name is handed over only after it was put on the allowed list, so the script can
            // use it straight away.
            ScriptValue_SetString(result, chosen.c_str());
        }
    }
    // Runs on every path, also after a cancel or wrong arguments, so that input from around the
    // dialog does not act on the game.
    IO_Clear();
}

INTER_FN(F_GetOpenFilename)
{
    (void)self, (void)other;
    Dialog(result, argc, args, false, false);
}

INTER_FN(F_GetSaveFilename)
{
    (void)self, (void)other;
    Dialog(result, argc, args, true, false);
}

INTER_FN(F_GetOpenFilenameExt)
{
    (void)self, (void)other;
    Dialog(result, argc, args, false, true);
}

INTER_FN(F_GetSaveFilenameExt)
{
    (void)self, (void)other;
    Dialog(result, argc, args, true, true);
}

// Shared by the three mouse checks, which differ only in Test. Buttons 1 to 3 are tested directly,
// -1 asks for any of the three and 0 for none of them; other codes answer false. With
// IO_ButtonReleased, 0 is true when none of them was released.
template <bool (*Test)(int32_t, int32_t)> bool Buttons(int32_t button, int32_t device)
{
    if (button >= 1 && button <= 3) return Test(button, device);
    if (button != -1 && button != 0) return false;
    bool any = Test(1, device) || Test(2, device) || Test(3, device);
    return button == -1 ? any : !any;
}
} // namespace

// Answers with a key pad code from 97 to 105, laid out as the keys are. Up and left, x = 0 and y =
// 0, gives column 0 and row 2, so 97 + 6 + 0 = 103.
int32_t Joystick_Direction(uint32_t x, uint32_t y)
{
    // The limits themselves still belong to the middle: 20000 and 44000 both give column 1.
    const int32_t column = x < 20000 ? 0 : (x > 44000 ? 2 : 1);
    const int32_t row = y < 20000 ? 2 : (y > 44000 ? 0 : 1); // the key pad's bottom row starts at 97
    return 97 + row * 3 + column;
}

bool Mouse_CheckButton(int32_t button, int32_t device)
{
    return Buttons<IO_ButtonDown>(button, device);
}

bool Mouse_CheckButtonPressed(int32_t button, int32_t device)
{
    return Buttons<IO_ButtonPressed>(button, device);
}

bool Mouse_CheckButtonReleased(int32_t button, int32_t device)
{
    return Buttons<IO_ButtonReleased>(button, device);
}

void Function_InteractionM_Register()
{
    // The number in an entry is its argument count. For the dialogs it must agree with want in
    // Dialog, which shows nothing for another count.
    static const FunctionEntry kEntries[] = {
        {"get_open_filename", F_GetOpenFilename, 2},
        {"get_save_filename", F_GetSaveFilename, 2},
        {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
        {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
        {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
        {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
        {"keyboard_key_press", F_KeyboardKeyPress, 1},
        {"keyboard_key_release", F_KeyboardKeyRelease, 1},
        {"keyboard_check", F_KeyboardCheck<IO_KeyDown>, 1},
        {"keyboard_check_pressed", F_KeyboardCheck<IO_KeyPressed>, 1},
        {"keyboard_check_released", F_KeyboardCheck<IO_KeyReleased>, 1},
        {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
        {"mouse_check_button", F_MouseCheckButton, 1},
        {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
        {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
        {"joystick_exists", F_JoystickExists, 1},
        {"joystick_direction", F_JoystickDirection, 1},
        {"joystick_name", F_JoystickName, 1},
        {"joystick_axes", F_JoystickAxes, 1},
        {"joystick_buttons", F_JoystickButtons, 1},
        {"joystick_has_pov", F_JoystickHasPov, 1},
        {"joystick_check_button", F_JoystickCheckButton, 2},
        {"joystick_xpos", F_JoystickPos<0>, 1},
        {"joystick_ypos", F_JoystickPos<1>, 1},
        {"joystick_zpos", F_JoystickPos<2>, 1},
        {"joystick_rpos", F_JoystickPos<3>, 1},
        {"joystick_upos", F_JoystickPos<4>, 1},
        {"joystick_vpos", F_JoystickPos<5>, 1},
        {"joystick_pov", F_JoystickPov, 1},
        {"keyboard_clear", F_KeyboardClear, 1},
        {"mouse_clear", F_MouseClear, 1},
        {"io_clear", F_IoClear, 0},
        {"io_handle", F_IoHandle, 0},
        {"keyboard_wait", F_KeyboardWait, 0},
        {"mouse_wait", F_MouseWait, 0},
    };
    Function_AddAll(kEntries);
}
