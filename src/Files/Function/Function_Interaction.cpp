// Interaction script functions: splash settings, messages, questions and
// text input, high scores, the key map and the mouse wheel, and the names
// that only print a line. The keyboard, buttons, joysticks and file dialogs
// are in Linux/Function_InteractionM.cpp. Dialogs that cannot be shown
// (headless) answer at once as a failed or cancelled dialog does.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Font/Font.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Dialog.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"
#include "Host/Http/HostHttp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// Gives scripts their splash, message, input, high-score, key-map and wheel functions. Each call
// reads its arguments through the Function_Arg helpers, where a missing one counts as a real 0,
// then either changes the shared s_Inter state or passes the work on to the dialog, score, drawing
// or input code. The default high-score texts are loaded by Start, which has to run before a
// script changes or uses them. Function_Interaction_Reset frees the owned texts and returns
// s_Inter to its defaults, after which the next Start loads the texts again.
// Function_Interaction_Init enters the names into the script-function table in a fixed order.
#define INTER_FN(name)                                                                                       \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// The high-score display's settings; nothing else in the player reads them.
struct HighscoreLook
{
    int32_t background = -1;       // background resource; -1
    bool border = true;            // true
    // The low byte is red, so this value means red 0xFF, green 0xFB and blue 0xF0, a pale cream.
    int32_t colourBack = 0xF0FBFF; // 0x00BBGGRR
    // With red in the low byte, 0x0000FF is pure red, not blue.
    int32_t colourNew = 0x0000FF;  // the new entry
    int32_t colourOther = 0;       // the other entries
    char* font = nullptr;          // managed; "Times New Roman" once set up
    int32_t fontSize = 12;         // points; 12
    char* caption = nullptr;       // managed; "Top Ten Players"
    char* nobody = nullptr;        // managed; "<nobody>"
    char* escape = nullptr;        // managed; "press <Escape> to close"
};

// All settings sit in one aggregate so that a reset can assign a fresh value. It has no destructor
// and its char pointers own their blocks, so a plain copy would share them, and overwriting it
// without freeing them first would leak.
struct InteractionState
{
    SplashSettings splash;
    HighscoreLook look;
    bool doubleClick = true; // device_mouse_dbclick_enable; true
    bool started = false;    // the texts have their start values; false
};
InteractionState s_Inter;

// Loads the default high-score texts once per reset. The functions that replace or use these texts
// call it first; otherwise a later first call would overwrite what the script had already set.
void Start()
{
    if (s_Inter.started) return;
    // The flag stays set until Function_Interaction_Reset, so a text that a script clears to null
    // is not filled in again by the next call.
    s_Inter.started = true;
    VL_STRASSIGN(&s_Inter.look.font, "Times New Roman");
    VL_STRASSIGN(&s_Inter.look.caption, "Top Ten Players");
    VL_STRASSIGN(&s_Inter.look.nobody, "<nobody>");
    VL_STRASSIGN(&s_Inter.look.escape, "press <Escape> to close");
}

// A copy of the argument's text, or none when it is no string.
void Keep(char** holder, int32_t argc, const ScriptValue* args, int32_t i)
{
    // A real, a missing argument and a string without text all come back as null here, so each of
    // them clears the setting instead of leaving the old text in place.
    const char* text = Function_ArgText(argc, args, i);
    if (text)
        VL_STRASSIGN(holder, text);
    else
    {
        // The holder is nulled after the free because it outlives this call: the next Keep or the
        // reset would otherwise work on a block that is already gone.
        VL_FREE(*holder);
        *holder = nullptr;
    }
}

// The argument is rounded before the test, so 0.7 becomes 1 and counts as true, while 0.3 becomes
// 0 and counts as false. Negative values are false.
bool Above0(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgInt(argc, args, i) > 0;
}

// A null or empty name fails before any lookup. The resolved path is dropped at return, since
// callers need only the yes or no.
bool FileFound(const char* file)
{
    char path[kLoadSave_PathSize];
    return file && *file && Resource_ResolveFile(file, path, sizeof path);
}

// ---- splash screens ----
INTER_FN(F_SplashSetCaption)
{
    (void)result, (void)self, (void)other;
    Keep(&s_Inter.splash.caption, argc, args, 0);
}

// The flag is a template argument, so one body serves every on/off splash setting, and each
// instance is still a plain function whose address fits a FunctionEntry row.
template <bool SplashSettings::*Flag> INTER_FN(F_SplashSetFlag)
{
    (void)result, (void)self, (void)other;
    s_Inter.splash.*Flag = Above0(argc, args, 0);
}

INTER_FN(F_SplashSetSize)
{
    (void)result, (void)self, (void)other;
    s_Inter.splash.width = Function_ArgInt(argc, args, 0);
    s_Inter.splash.height = Function_ArgInt(argc, args, 1);
}

INTER_FN(F_SplashSetColor)
{
    (void)result, (void)self, (void)other;
    s_Inter.splash.colour = Function_ArgInt(argc, args, 0);
}

INTER_FN(F_SplashSetScale)
{
    (void)result, (void)self, (void)other;
    s_Inter.splash.scale = Function_ArgReal(argc, args, 0);
}

// Here loop is the position of the loop argument, not its value: splash_show_video has it at 1,
// show_video at 2 because the full-screen choice comes before it. If the script leaves it out, it
// reads as 0, meaning no loop.
void Video(int32_t argc, const ScriptValue* args, int32_t loop)
{
    if (!Function_SplashShowVideo(Function_ArgText(argc, args, 0), Function_ArgInt(argc, args, loop) > 0))
        Code_Error_Report("Video file not found (or name too long).", false);
    // Runs whether or not the file was found, so both outcomes leave the input state alike.
    IO_Clear();
}

// As in Video, delay is an argument position: 1 for splash_show_image and 2 for show_image.
void Image(int32_t argc, const ScriptValue* args, int32_t delay)
{
    if (!Function_SplashShowImage(Function_ArgText(argc, args, 0), Function_ArgInt(argc, args, delay)))
        Code_Error_Report("Image file not found.", false);
    IO_Clear();
}

// The delay position is 1 for splash_show_text but 3 for show_text, which has both the full-screen
// choice and a colour before it.
void Text(int32_t argc, const ScriptValue* args, int32_t delay)
{
    if (!Function_SplashShowText(Function_ArgText(argc, args, 0), Function_ArgInt(argc, args, delay)))
        Code_Error_Report("Text file not found.", false);
    IO_Clear();
}

// Shared by the show_ forms, which carry the full-screen choice as their second argument. The
// values stay in the splash state after the call and replace what splash_set_fullscreen and
// splash_set_main stored.
void FullScreen(int32_t argc, const ScriptValue* args)
{
    s_Inter.splash.fullScreen = Above0(argc, args, 1);
    // The two flags are kept opposite here: a show_ call is either full screen or in the game
    // window. The separate splash_set_ functions do not keep them so.
    s_Inter.splash.main = !s_Inter.splash.fullScreen;
}

INTER_FN(F_SplashShowVideo)
{
    (void)result, (void)self, (void)other;
    Video(argc, args, 1);
}

INTER_FN(F_SplashShowImage)
{
    (void)result, (void)self, (void)other;
    Image(argc, args, 1);
}

INTER_FN(F_SplashShowText)
{
    (void)result, (void)self, (void)other;
    Text(argc, args, 1);
}

INTER_FN(F_ShowVideo)
{
    (void)result, (void)self, (void)other;
    FullScreen(argc, args);
    Video(argc, args, 2);
}

INTER_FN(F_ShowImage)
{
    (void)result, (void)self, (void)other;
    FullScreen(argc, args);
    Image(argc, args, 2);
}

INTER_FN(F_ShowText)
{
    (void)result, (void)self, (void)other;
    FullScreen(argc, args);
    // The colour is also written to the lasting splash settings, as splash_set_color would do.
    s_Inter.splash.colour = Function_ArgInt(argc, args, 2);
    Text(argc, args, 3);
}

// ---- messages and dialogs ----
INTER_FN(F_ShowMessage)
{
    (void)self, (void)other;
    // The answer is 1 in every case, even when no dialog is shown, so it is set before the
    // argument is looked at.
    Function_SetReal(result, 1);
    const ScriptValue* v = Function_Arg(argc, args, 0);
    if (v->kind == VALUE_STRING)
    {
        // A string value may have no text; then no dialog appears, but the answer and the IO_Clear
        // below still apply.
        if (v->string)
        {
            // Text_HashToNewline edits the text in place, so it works on a copy; otherwise the
            // script's own string would change with the message.
            char* copy = VL_STRDUP(v->string);
            Text_HashToNewline(copy);
            ShowMessage(copy);
            VL_FREE(copy);
        }
    }
    else
    {
        char text[64];
        // Whole numbers print without decimals: 5 gives "5" and 2.5 gives "2.50". The range test
        // comes before the cast because converting a double outside int32 is undefined; 3000000000
        // therefore prints as "3000000000.00". NaN fails the first test and infinity the second,
        // so both take the "%.2f" branch.
        if (v->real == std::floor(v->real) && std::fabs(v->real) < 2147483648.0)
            std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(v->real));
        else
            std::snprintf(text, sizeof text, "%.2f", v->real);
        ShowMessage(text);
    }
    IO_Clear();
}

INTER_FN(F_ShowQuestion)
{
    (void)self, (void)other;
    const char* text = Function_ArgText(argc, args, 0);
    // A prompt that is not a string is shown as empty text, so the question is still asked and its
    // answer returned.
    Function_SetReal(result, ShowQuestion(GR_Window_GetCaption(), text ? text : ""));
    IO_Clear();
}

INTER_FN(F_ShowError)
{
    (void)result, (void)self, (void)other;
    // The script's second argument decides the flag that the splash functions above always pass as
    // false.
    Code_Error_Report(ScriptValue_Text(Function_Arg(argc, args, 0)),
                      ScriptValue_IsTrue(Function_ArgReal(argc, args, 1)));
}

// The dialog's default text: def's text, or the real written as the format
// gives it; false (no dialog) for a string without text.
bool DefaultText(const ScriptValue* def, const char* format, std::string* out)
{
    if (def->kind == VALUE_STRING)
    {
        // The output string is left untouched here, so callers must set their result before asking
        // and skip the dialog on false.
        if (!def->string) return false;
        *out = def->string;
        return true;
    }
    char text[64];
    // The letter right after the percent sign decides whether an int or a double is passed, since
    // a mismatch with the format is undefined behaviour. Only formats shaped like "%d" may be used
    // for integers; something like "%5d" would be handed a double. With "%.2f" a default of 2.5
    // becomes "2.50".
    if (format[1] == 'd')
        std::snprintf(text, sizeof text, format, ScriptValue_RoundToInt(def->real));
    else
        std::snprintf(text, sizeof text, format, def->real);
    *out = text;
    return true;
}

INTER_FN(F_GetString)
{
    (void)self, (void)other;
    // Set first, so that the path without a dialog answers an empty string.
    ScriptValue_SetString(result, nullptr);
    std::string def;
    if (DefaultText(Function_Arg(argc, args, 1), "%.2f", &def))
    {
        char* answer = nullptr;
        const char* prompt = Function_ArgText(argc, args, 0);
        InputQuery(GR_Window_GetCaption(), prompt ? prompt : "", def.c_str(), &answer);
        // Ownership of the answer block passes to the result, so it must not be freed here; a null
        // answer gives the empty string.
        Function_SetOwnedString(result, answer);
    }
    IO_Clear();
}

INTER_FN(F_GetInteger)
{
    (void)self, (void)other;
    const ScriptValue* v = Function_Arg(argc, args, 1);
    // This is the answer if no dialog opens. That happens only for a string default without text,
    // which gives 0; for the other defaults the value is replaced below.
    Function_SetReal(result, ScriptValue_RoundToInt(v->kind == VALUE_REAL ? v->real : 0));
    std::string def;
    if (DefaultText(v, "%d", &def))
    {
        char* answer = nullptr;
        const char* prompt = Function_ArgText(argc, args, 0);
        InputQuery(GR_Window_GetCaption(), prompt ? prompt : "", def.c_str(), &answer);
        // Only the leading number of the typed text counts: "12abc" gives 12, and "abc" gives 0. A
        // null answer also gives 0, not the default.
        Function_SetReal(result, answer ? std::strtod(answer, nullptr) : 0);
        // Unlike in F_GetString, the block is only read here and not handed to the result, so this
        // function has to free it.
        VL_FREE(answer);
    }
    IO_Clear();
}

INTER_FN(F_GetLoginAsync)
{
    (void)self, (void)other;
    // Only one login can be open at a time. A second call returns without taking an id and leaves
    // the result as it was.
    if (Dialog_LoginState() == LOGIN_OPEN) return;
    const char* user = Function_ArgText(argc, args, 0);
    const char* pass = Function_ArgText(argc, args, 1);
    // The id is stored and returned to the script before the dialog is started, so it is already
    // in place whenever the login is answered.
    g_Dialog.loginId = Http_TakeId();
    Function_SetReal(result, g_Dialog.loginId);
    LoginAsync(user ? user : "", pass ? pass : "");
}

// ---- high scores ----
INTER_FN(F_HighscoreShow)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Highscore_Show();
    IO_Clear();
}

INTER_FN(F_HighscoreShowExt)
{
    (void)result, (void)self, (void)other;
    // Needed because the font is replaced below: if the defaults were loaded only later, they
    // would overwrite it.
    Start();
    HighscoreLook& l = s_Inter.look;
    // Reading starts at position 1; the first argument is not used. The settings stay in force
    // after this call, and colourBack keeps its earlier value because no argument covers it.
    l.background = Function_ArgInt(argc, args, 1);
    l.border = ScriptValue_IsTrue(Function_ArgReal(argc, args, 2));
    l.colourNew = Function_ArgInt(argc, args, 3);
    l.colourOther = Function_ArgInt(argc, args, 4);
    // A font argument that is no string clears the stored font instead of keeping the previous
    // one.
    Keep(&l.font, argc, args, 5);
    l.fontSize = Function_ArgInt(argc, args, 6);
    Highscore_Show();
    IO_Clear();
}

INTER_FN(F_HighscoreSetBackground)
{
    (void)result, (void)self, (void)other;
    s_Inter.look.background = Function_ArgInt(argc, args, 0);
}

INTER_FN(F_HighscoreSetBorder)
{
    (void)result, (void)self, (void)other;
    s_Inter.look.border = ScriptValue_IsTrue(Function_ArgReal(argc, args, 0));
}

INTER_FN(F_HighscoreSetColors)
{
    (void)result, (void)self, (void)other;
    s_Inter.look.colourBack = Function_ArgInt(argc, args, 0);
    s_Inter.look.colourNew = Function_ArgInt(argc, args, 1);
    s_Inter.look.colourOther = Function_ArgInt(argc, args, 2);
}

INTER_FN(F_HighscoreSetFont)
{
    (void)result, (void)self, (void)other;
    Start();
    VL_STRASSIGN(&s_Inter.look.font, ScriptValue_Text(Function_Arg(argc, args, 0)));
    s_Inter.look.fontSize = Function_ArgInt(argc, args, 1);
    g_pConsole->Output("Function F_HighscoreSetFont has no implementation.\n\n");
}

INTER_FN(F_HighscoreSetStrings)
{
    (void)result, (void)self, (void)other;
    // The defaults must be in place before the script's texts, or a later Start would put them
    // back over these three.
    Start();
    Keep(&s_Inter.look.caption, argc, args, 0);
    Keep(&s_Inter.look.nobody, argc, args, 1);
    Keep(&s_Inter.look.escape, argc, args, 2);
}

INTER_FN(F_HighscoreClear)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // After a reset the text for empty places is null until Start loads it. It can still be null
    // afterwards if highscore_set_strings was given a non-string, and the loop then uses "".
    Start();
    // Empty places take the text set by highscore_set_strings.
    for (int32_t place = 1; place <= kHighscoreCount; ++place)
        Highscore_Set(place, s_Inter.look.nobody ? s_Inter.look.nobody : "", 0);
}

INTER_FN(F_HighscoreAdd)
{
    (void)result, (void)self, (void)other;
    Highscore_Add(ScriptValue_Text(Function_Arg(argc, args, 0)), Function_ArgInt(argc, args, 1));
}

INTER_FN(F_HighscoreAddCurrent)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    // No name is asked for: the current score is entered under the fixed name "DEFAULT".
    Highscore_Add("DEFAULT", Run_Score);
    IO_Clear();
}

INTER_FN(F_HighscoreValue)
{
    (void)self, (void)other;
    Function_SetReal(result, Highscore_Value(Function_ArgInt(argc, args, 0)));
}

INTER_FN(F_HighscoreName)
{
    (void)self, (void)other;
    ScriptValue_SetString(result, Highscore_Name(Function_ArgInt(argc, args, 0)));
}

INTER_FN(F_DrawHighscore)
{
    (void)result, (void)self, (void)other;
    const double x1 = Function_ArgReal(argc, args, 0), y1 = Function_ArgReal(argc, args, 1);
    // The rows divide the box height by a fixed 10, and the step is rounded once. From y 100 to
    // 300 the step is 20, so the second place is drawn at 120. With a height of 47 the step is 5,
    // so the rows run slightly past the box.
    const int32_t step = ScriptValue_RoundToInt((Function_ArgReal(argc, args, 3) - y1) / 10);
    const int32_t width = ScriptValue_RoundToInt(Function_ArgReal(argc, args, 2) - x1);
    const int32_t x = ScriptValue_RoundToInt(x1);
    // Kept in 64 bits because a huge box gives a step near the int32 limit, and adding it once per
    // place would overflow 32 bits.
    int64_t y = ScriptValue_RoundToInt(y1);
    for (int32_t place = 1; place <= kHighscoreCount; ++place, y += step)
    {
        GR_Text_Draw(x, double(y), Highscore_Name(place), -1, -1);
        // The longest int32, -2147483648, takes 11 characters and a terminator, so 16 bytes are
        // enough.
        char score[16];
        std::snprintf(score, sizeof score, "%d", Highscore_Value(place));
        // Names start at the left edge and scores end at the right one. With x 100, width 200 and
        // a score 30 wide, the text starts at 270. The sum is formed in double so that x plus
        // width cannot overflow an int32.
        GR_Text_Draw(double(x) + width - GR_Text_Width(score, -1), double(y), score, -1, -1);
    }
}

// ---- key map, wheel, double click ----
INTER_FN(F_KeyboardSetMap)
{
    (void)result, (void)self, (void)other;
    IO_KeyMapSet(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1));
}

INTER_FN(F_KeyboardGetMap)
{
    (void)self, (void)other;
    Function_SetReal(result, IO_KeyMapGet(Function_ArgInt(argc, args, 0)));
}

INTER_FN(F_KeyboardUnsetMap)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    IO_KeyMapReset();
}

INTER_FN(F_MouseWheelUp)
{
    (void)self, (void)other, (void)argc, (void)args;
    Function_SetReal(result, IO_WheelUp(0));
}

INTER_FN(F_MouseWheelDown)
{
    (void)self, (void)other, (void)argc, (void)args;
    Function_SetReal(result, IO_WheelDown(0));
}

INTER_FN(F_DeviceMouseDbclickEnable)
{
    (void)result, (void)self, (void)other;
    // Acts only on exactly one argument, which must be a real; any other call leaves the setting
    // alone. The count is tested here because args[0] may be read only when an argument was
    // passed. The limit is strict, so 0.5 itself switches the setting off.
    if (argc == 1 && args[0].kind == VALUE_REAL) s_Inter.doubleClick = args[0].real > 0.5;
}

// ---- names that only print a line ----
template <const char* Line, int32_t Answer, bool Clear> INTER_FN(F_Unsupported)
{
    (void)self, (void)other, (void)argc, (void)args;
    // The line goes through "%s" so that a percent sign in it would be printed and not taken as a
    // format.
    g_pConsole->Output("%s", Line);
    // An Answer of 0 means the result is not written at all, not that 0 is returned. Of the names
    // registered below, only show_message_ext uses a non-zero one.
    if (Answer) Function_SetReal(result, Answer);
    if (Clear) IO_Clear();
}

template <const char* Line> INTER_FN(F_UnsupportedText)
{
    (void)self, (void)other, (void)argc, (void)args;
    // The names registered with this form are expected to give text, so the result becomes an
    // empty string instead of staying untouched.
    ScriptValue_SetString(result, nullptr);
    g_pConsole->Output("%s", Line);
    IO_Clear();
}

// The lines are named arrays because a string literal cannot be a template argument, while an
// array with static storage can.
constexpr char kShowInfo[] = "show_info(str) not supported\n";
constexpr char kLoadInfo[] = "load_info(str) not supported\n";
constexpr char kShowMessageExt[] = "show_message_ext(str,but1,but2,but3) not impleneted\n";
constexpr char kShowMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kShowMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kGetColor[] = "get_color(def) is not implemented\n";
constexpr char kGetDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kGetDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";
constexpr char kMessageBackground[] = "message_background(back) not impleneted\n";
constexpr char kMessageButton[] = "message_button(spr) not impleneted\n";
constexpr char kMessageTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kMessageButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kMessageInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kMessageAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMessageMouseColor[] = "message_mouse_color(col) not impleneted\n";
constexpr char kMessageInputColor[] = "message_input_color(col) not impleneted\n";
constexpr char kMessagePosition[] = "message_position(x,y) not impleneted\n";
constexpr char kMessageSize[] = "message_size(w,h)not impleneted\n";
constexpr char kMessageCaption[] = "message_caption(show,str) not impleneted\n";
} // namespace

// Hands out the live settings, not a copy. The reference stays valid across a reset, but a caption
// pointer read earlier does not, since the reset frees that block.
SplashSettings& Function_Splash()
{
    return s_Inter.splash;
}

// The loop flag has no name because only the file check decides the answer; the delays of the
// image and text forms are ignored in the same way.
bool Function_SplashShowVideo(const char* file, bool)
{
    return FileFound(file);
}

bool Function_SplashShowImage(const char* file, int32_t)
{
    return FileFound(file);
}

bool Function_SplashShowText(const char* file, int32_t)
{
    return FileFound(file);
}

void Function_Interaction_Reset()
{
    VL_FREE(s_Inter.splash.caption);
    HighscoreLook& l = s_Inter.look;
    // The loop runs over copies of the pointers, so the fields still hold the freed addresses
    // until the assignment below replaces them.
    for (char* text : {l.font, l.caption, l.nobody, l.escape}) VL_FREE(text);
    // Must come after the frees, since it drops the only pointers to those blocks. It also clears
    // started, which lets the next Start load the default texts again.
    s_Inter = InteractionState();
}

void Function_Interaction_Init()
{
    // Loads the default texts up front, so they are there before any registered function can be
    // called.
    Start();
    static const FunctionEntry kEntries[] = {
        {"splash_set_caption", F_SplashSetCaption, 1},
        {"splash_set_fullscreen", F_SplashSetFlag<&SplashSettings::fullScreen>, 1},
        {"splash_set_border", F_SplashSetFlag<&SplashSettings::border>, 1},
        {"splash_set_size", F_SplashSetSize, 2},
        {"splash_set_adapt", F_SplashSetFlag<&SplashSettings::adapt>, 1},
        {"splash_set_top", F_SplashSetFlag<&SplashSettings::top>, 1},
        {"splash_set_color", F_SplashSetColor, 1},
        {"splash_set_main", F_SplashSetFlag<&SplashSettings::main>, 1},
        {"splash_set_scale", F_SplashSetScale, 1},
        {"splash_set_cursor", F_SplashSetFlag<&SplashSettings::cursor>, 1},
        {"splash_set_interrupt", F_SplashSetFlag<&SplashSettings::interrupt>, 1},
        {"splash_set_stop_key", F_SplashSetFlag<&SplashSettings::stopOnKey>, 1},
        {"splash_set_stop_mouse", F_SplashSetFlag<&SplashSettings::stopOnMouse>, 1},
        {"splash_show_video", F_SplashShowVideo, 2},
        {"splash_show_image", F_SplashShowImage, 2},
        {"splash_show_text", F_SplashShowText, 2},
        {"show_image", F_ShowImage, 3},
        {"show_video", F_ShowVideo, 3},
        {"show_text", F_ShowText, 4},
        {"show_message", F_ShowMessage, 1},
        {"show_question", F_ShowQuestion, 1},
        {"show_error", F_ShowError, 2},
        {"show_info", F_Unsupported<kShowInfo, 0, true>, 0},
        {"load_info", F_Unsupported<kLoadInfo, 0, false>, 1},
        {"highscore_show", F_HighscoreShow, 1},
        {"highscore_set_background", F_HighscoreSetBackground, 1},
        {"highscore_set_border", F_HighscoreSetBorder, 1},
        {"highscore_set_font", F_HighscoreSetFont, 3},
        {"highscore_set_strings", F_HighscoreSetStrings, 3},
        {"highscore_set_colors", F_HighscoreSetColors, 3},
        {"highscore_show_ext", F_HighscoreShowExt, 7},
        {"highscore_clear", F_HighscoreClear, 0},
        {"highscore_add", F_HighscoreAdd, 2},
        {"highscore_add_current", F_HighscoreAddCurrent, 0},
        {"highscore_value", F_HighscoreValue, 1},
        {"highscore_name", F_HighscoreName, 1},
        {"draw_highscore", F_DrawHighscore, 4},
        {"show_message_ext", F_Unsupported<kShowMessageExt, 1, true>, 4},
        {"message_background", F_Unsupported<kMessageBackground, 0, false>, 1},
        {"message_button", F_Unsupported<kMessageButton, 0, false>, 1},
        {"message_alpha", F_Unsupported<kMessageAlpha, 0, false>, 1},
        {"message_text_font", F_Unsupported<kMessageTextFont, 0, false>, 4},
        {"message_button_font", F_Unsupported<kMessageButtonFont, 0, false>, 4},
        {"message_input_font", F_Unsupported<kMessageInputFont, 0, false>, 4},
        {"message_mouse_color", F_Unsupported<kMessageMouseColor, 0, false>, 1},
        {"message_input_color", F_Unsupported<kMessageInputColor, 0, false>, 1},
        {"message_position", F_Unsupported<kMessagePosition, 0, false>, 2},
        {"message_size", F_Unsupported<kMessageSize, 0, false>, 2},
        {"message_caption", F_Unsupported<kMessageCaption, 0, false>, 2},
        {"show_menu", F_Unsupported<kShowMenu, 0, true>, 2},
        {"show_menu_pos", F_Unsupported<kShowMenuPos, 0, true>, 4},
        {"get_integer", F_GetInteger, 2},
        {"get_string", F_GetString, 2},
        {"get_login_async", F_GetLoginAsync, 2},
        {"get_color", F_Unsupported<kGetColor, 0, true>, 1},
    };
    Function_AddAll(kEntries);
    // The registration is cut in two so that these functions enter the table between the two
    // lists; moving the call or merging the lists would change the order.
    Function_InteractionM_Register(); // file dialogs, keyboard, mouse, joysticks, waiting
    static const FunctionEntry kLater[] = {
        {"get_directory", F_UnsupportedText<kGetDirectory>, 1},
        {"get_directory_alt", F_UnsupportedText<kGetDirectoryAlt>, 2},
        {"keyboard_set_map", F_KeyboardSetMap, 2},
        {"keyboard_get_map", F_KeyboardGetMap, 1},
        {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
        {"mouse_wheel_up", F_MouseWheelUp, 0},
        {"mouse_wheel_down", F_MouseWheelDown, 0},
        {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    };
    Function_AddAll(kLater);
}
