// The game-wide built-in variables: the room and its backgrounds and views,
// score, lives and health, input, captions, clocks and the current event.
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Services.h"
#include "Files/Base/Base_UTF8.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"
#include "Files/Support/Support_File.h"
#include "Files/GameFile/GameFile.h"
#include "Files/IO/IO_Main.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <ctime>
#include <string_view>

namespace
{
// Leaves out->string alone, so a block already there stays available for PutString. The constant
// true lets a getter return the call itself, which makes such a read a success.
bool Put(ScriptValue* out, double v)
{
    out->kind = VALUE_REAL;
    out->real = v;
    return true;
}

// A string result; out's block is reused when it is large enough.
bool PutString(ScriptValue* out, const char* text)
{
    // Null counts as empty text; working_directory relies on this until a folder has been set.
    if (text == nullptr) text = "";
    const size_t need = std::strlen(text) + 1;
    // The terminator is part of the need: "abc" takes 4 bytes, so a block of 4 or more is kept and
    // a smaller one is replaced.
    if (out->string == nullptr || size_t(MemoryManager::GetSize(out->string)) < need)
    {
        // The old text is not needed, so it is freed before the new block is made. For that reason
        // text must not point into out's own block.
        VL_FREE(out->string);
        out->string = static_cast<char*>(VL_ALLOC(need, false));
    }
    std::memcpy(out->string, text, need);
    out->kind = VALUE_STRING;
    return true;
}

// Uses the number without looking at the value's kind; setters that accept text test the kind
// themselves.
int32_t Rounded(const ScriptValue* v)
{
    return Variable_RoundInt(v->real);
}

// Rounds before comparing, so 0.9 becomes 1 and is true, 0.2 becomes 0 and is false, and a
// negative number such as -3 is false as well.
bool Flag(const ScriptValue* v)
{
    return Rounded(v) >= 1;
}

// The cut to single precision is visible to scripts: a stored 0.1 reads back as about
// 0.1000000015.
float Single(const ScriptValue* v)
{
    return static_cast<float>(v->real);
}

// Backgrounds and views of the room are addressed 0 to 7; any other index addresses 0.
RoomBackground* Back(int32_t index)
{
    // Callers must test for null: the read macros then give 0 and the write macros refuse the
    // store.
    if (CurrentRoom == nullptr) return nullptr;
    return CurrentRoom->backgrounds[index >= 0 && index < 8 ? index : 0];
}

RoomViewRecord* View(int32_t index)
{
    if (CurrentRoom == nullptr) return nullptr;
    // An index of 8 or -1 lands on view 0 instead of running past the array, and no index error is
    // raised.
    return CurrentRoom->views[index >= 0 && index < 8 ? index : 0];
}

// Goes from the room's background slot to the background it shows. The result can be null, which
// background_width and background_height turn into 0.
const CBackground* BackgroundShown(int32_t index)
{
    const RoomBackground* b = Back(index);
    return b != nullptr ? Background_Data(b->index) : nullptr;
}

// Returns a copy because gmtime hands out a shared structure that a later call overwrites. Each
// current_ variable calls this anew, so a script that reads hour, minute and second in turn may
// see them from either side of a tick.
std::tm NowUtc()
{
    const std::time_t t = std::time(nullptr);
    const std::tm* g = std::gmtime(&t);
    // When the time cannot be converted the fields are all zero, and current_year then reads 1900
    // + 0 = 1900.
    return g != nullptr ? *g : std::tm{};
}

// The caption owns its block, so the old text is freed and a fresh copy is stored; a number gives
// an empty caption. Since the free comes first, v must not hold the old caption's own block.
void SetCaption(char** caption, const ScriptValue* v)
{
    VL_FREE(*caption);
    *caption = VL_STRDUP(v->kind == VALUE_STRING && v->string ? v->string : "");
}

// The id of the instance at a position of the room's active list (destroyed
// ones counted), noone outside it; count gets the list's length.
int32_t ActiveList(int32_t position, int32_t* count)
{
    // Starts as -4, the noone designator, which remains the answer when the position is outside
    // the list. With three instances, position 1 gives the id of the second and position 3 gives
    // -4.
    int32_t id = -4, n = 0;
    CInstanceWalk walk;
    // The walk goes on after a match because n must reach the full length for count. Each read of
    // instance_id therefore costs a pass over the whole list. If no walk can be started, the
    // result is noone and a count of 0.
    if (Room_WalkActive(&walk))
        for (CInstance* i = InstanceWalk_Next(&walk); i != nullptr; i = InstanceWalk_Next(&walk), ++n)
            if (n == position) id = i->id;
    // instance_count passes position -1, which matches nothing, and uses only this figure;
    // instance_id passes null because it needs only the id.
    if (count != nullptr) *count = n;
    return id;
}

// Wraps a body into a lambda that turns into a plain BuiltinGetter pointer, which works only while
// it captures nothing. The body is variadic so that commas in it do not split the macro's
// argument. It sees i, index and out, and has to return a bool on every path; the casts to void
// quiet warnings about parameters it leaves unused.
#define GET(...)                                                                                             \
    [](CInstance* i, int32_t index, ScriptValue* out) -> bool                                                \
    {                                                                                                        \
        (void)i;                                                                                             \
        (void)index;                                                                                         \
        __VA_ARGS__                                                                                          \
    }
// The same for a BuiltinSetter, with the value to store as v. A body that returns false makes
// Variable_SetValue fail, and VM_PopVariable then reports a problem with setting the variable.
#define SET(...)                                                                                             \
    [](CInstance* i, int32_t index, const ScriptValue* v) -> bool                                            \
    {                                                                                                        \
        (void)i;                                                                                             \
        (void)index;                                                                                         \
        (void)v;                                                                                             \
        __VA_ARGS__                                                                                          \
    }
// The null setter is what makes a row read-only: Variable_SetValue refuses the store when it finds
// no setter.
#define RO nullptr
// A field of the room, of room background i or of room view i: 0 to read and
// refused to write when no room runs.
#define ROOM_GET(expr) GET(return CurrentRoom != nullptr ? Put(out, double(CurrentRoom->expr)) : Put(out, 0);)
// The argument is a whole assignment pasted behind the arrow, so it must begin with a member's
// name: persistent = Flag(v) becomes CurrentRoom->persistent = Flag(v).
#define ROOM_SET(expr) SET(if (CurrentRoom == nullptr) return false; CurrentRoom->expr; return true;)
// The text is pasted behind b->, so visible ? 1 : 0 tests b->visible. The index is the script's
// array index, already limited by Back.
#define BACK_GET(expr) GET(const RoomBackground* b = Back(index); return Put(out, b ? double(b->expr) : 0);)
// Looks the slot up again on each store, so no pointer outlives a change of room.
#define BACK_SET(expr)                                                                                       \
    SET(RoomBackground* b = Back(index); if (b == nullptr) return false; b->expr; return true;)
#define VIEW_GET(expr) GET(const RoomViewRecord* w = View(index); return Put(out, w ? double(w->expr) : 0);)
// The record is called w because the pasted assignment uses v for the script's value; a local
// named v would hide it.
#define VIEW_SET(expr)                                                                                       \
    SET(RoomViewRecord* w = View(index); if (w == nullptr) return false; w->expr; return true;)
// Expands to two initialisers, getter and setter, and so fills the rest of a row after the name.
// Stores are rounded to whole numbers: 10.7 is kept as 11.
#define VIEW_INT(field) VIEW_GET(field), VIEW_SET(field = Rounded(v))

// One line of the table below, with the parts that Variable_RegisterGame hands to
// Variable_BuiltIn_Add.
struct Row
{
    const char* name;
    BuiltinGetter getter;
    // Null for a variable that scripts cannot write.
    BuiltinSetter setter;
};

// The order of rows matters: each takes the next free slot, so a row inserted in the middle moves
// the ids of those after it. Setters may do more than store. Lives and health keep the old value,
// store the new one and then perform an event only when the value falls from above 0 to 0 or less:
// lives going from 1 to 0 performs it, from 0 to -1 does not. Storing first lets the event's code
// see the new value.
const Row kRows[] = {
    {"debug_mode", GET(return Put(out, (g_GameHeader.flags & 1) == 0 ? 1 : 0);), RO},
    {"room", GET(return Put(out, CurrentRoomIndex);), SET(Run_RoomGoto(Rounded(v)); return true;)},
    {"room_first", GET(return Put(out, Room_First());), RO},
    {"room_last", GET(return Put(out, Room_Last());), RO},
    {"transition_kind", GET(return Put(out, Run_TransitionKind);), SET({
         g_pConsole->Output(
             "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
             "SV_TransitionKind() .\n");
         Run_TransitionKind = 0;
         return true;
     })},
    {"transition_steps", GET(return Put(out, GR_Transition_GetSteps());),
     SET(GR_Transition_SetSteps(Rounded(v)); return true;)},
    {"score", GET(return Put(out, Run_Score);), SET(Run_Score = Rounded(v); return true;)},
    {"lives", GET(return Put(out, Run_Lives);), SET({
         const int32_t old = Run_Lives;
         Run_Lives = Rounded(v);
         if (old > 0 && Run_Lives <= 0) Event_PerformAll(EVENT_OTHER, 6);
         return true;
     })},
    {"health", GET(return Put(out, Run_Health);), SET({
         const double old = Run_Health;
         Run_Health = v->real;
         if (old > 0 && Run_Health <= 0) Event_PerformAll(EVENT_OTHER, 9);
         return true;
     })},
    {"game_id", GET(return Put(out, g_GameHeader.gameId);), RO},
    {"game_guid", GET(return PutString(out, "");), RO},
    {"working_directory", GET(return PutString(out, Variable_GetWorkingDirectory());), RO},
    {"temp_directory", GET(return PutString(out, TempDirectory_Get());), RO},
    {"program_directory", GET(return PutString(out, GetProgramDirectory());), RO},
    {"instance_count", GET(int32_t n = 0; ActiveList(-1, &n); return Put(out, n);), RO},
    {"instance_id", GET(return Put(out, ActiveList(index, nullptr));), RO},
    {"room_width", ROOM_GET(width), RO},
    {"room_height", ROOM_GET(height), RO},
    {"room_caption", GET(return PutString(out, CurrentRoom ? CurrentRoom->caption : "");),
     SET(if (CurrentRoom == nullptr) return false;
         CurrentRoom->SetCaption(v->kind == VALUE_STRING && v->string ? v->string : ""); return true;)},
    {"room_speed", ROOM_GET(speed), SET({
         if (CurrentRoom == nullptr) return false;
         const int32_t speed = Rounded(v);
         if (speed <= 0)
         {
             // The test is made on the rounded number, so 0.4 counts as 0 and is refused too. The
             // room keeps its former speed.
             Code_Error_Report("Trying to set the room speed to a value <= 0.", false);
             return false;
         }
         CurrentRoom->speed = speed;
         return true;
     })},
    {"room_persistent", ROOM_GET(persistent ? 1 : 0), ROOM_SET(persistent = Flag(v))},
    {"background_color", ROOM_GET(colour & 0xFFFFFFFFu), ROOM_SET(colour = Rounded(v))},
    {"background_showcolor", ROOM_GET(show_colour ? 1 : 0), ROOM_SET(show_colour = Flag(v))},
    {"background_visible", BACK_GET(visible ? 1 : 0), BACK_SET(visible = Flag(v))},
    {"background_foreground", BACK_GET(foreground ? 1 : 0), BACK_SET(foreground = Flag(v))},
    {"background_index", BACK_GET(index), BACK_SET(index = Rounded(v))},
    {"background_x", BACK_GET(x), BACK_SET(x = Single(v))},
    {"background_y", BACK_GET(y), BACK_SET(y = Single(v))},
    {"background_width",
     GET(const CBackground* b = BackgroundShown(index); return Put(out, b ? b->width : 0);), RO},
    {"background_height",
     GET(const CBackground* b = BackgroundShown(index); return Put(out, b ? b->height : 0);), RO},
    {"background_htiled", BACK_GET(htiled ? 1 : 0), BACK_SET(htiled = Flag(v))},
    {"background_vtiled", BACK_GET(vtiled ? 1 : 0), BACK_SET(vtiled = Flag(v))},
    {"background_xscale", BACK_GET(xscale), BACK_SET(xscale = Single(v))},
    {"background_yscale", BACK_GET(yscale), BACK_SET(yscale = Single(v))},
    {"background_hspeed", BACK_GET(hspeed), BACK_SET(hspeed = Single(v))},
    {"background_vspeed", BACK_GET(vspeed), BACK_SET(vspeed = Single(v))},
    {"background_blend", BACK_GET(blend), BACK_SET(blend = Rounded(v))},
    {"background_alpha", BACK_GET(alpha), BACK_SET(alpha = Single(v))},
    {"view_enabled", ROOM_GET(views_enabled ? 1 : 0), ROOM_SET(views_enabled = Flag(v))},
    {"view_current", GET(return Put(out, Run_CurrentView);), RO},
    {"view_visible", VIEW_GET(visible ? 1 : 0), VIEW_SET(visible = Flag(v))},
    {"view_xview", VIEW_INT(xview)},
    {"view_yview", VIEW_INT(yview)},
    {"view_wview", VIEW_INT(wview)},
    {"view_hview", VIEW_INT(hview)},
    {"view_xport", VIEW_INT(xport)},
    {"view_yport", VIEW_INT(yport)},
    {"view_wport", VIEW_INT(wport)},
    {"view_hport", VIEW_INT(hport)},
    {"view_angle", VIEW_GET(angle), VIEW_SET(angle = Single(v))},
    {"view_hborder", VIEW_INT(hborder)},
    {"view_vborder", VIEW_INT(vborder)},
    {"view_hspeed", VIEW_INT(hspeed)},
    {"view_vspeed", VIEW_INT(vspeed)},
    {"view_object", VIEW_INT(object)},
    {"view_surface_id", VIEW_INT(view_surface_id)},
    {"mouse_x", GET(return Put(out, GR_Mouse_GetRoomX(0));), RO},
    {"mouse_y", GET(return Put(out, GR_Mouse_GetRoomY(0));), RO},
    {"mouse_button", GET(return Put(out, IO_GetCurrentButton(0));),
     SET(IO_SetCurrentButton(Rounded(v), 0); return true;)},
    {"mouse_lastbutton", GET(return Put(out, IO_GetLastButton(0));),
     SET(IO_SetLastButton(Rounded(v), 0); return true;)},
    {"keyboard_key", GET(return Put(out, IO_GetCurrentKey());),
     SET(IO_SetCurrentKey(Rounded(v)); return true;)},
    {"keyboard_lastkey", GET(return Put(out, IO_GetLastKey());),
     SET(IO_SetLastKey(Rounded(v)); return true;)},
    {"keyboard_lastchar", GET({
         char text[4] = {};
         char* cursor = text;
         UTF8_EncodeChar(&cursor, static_cast<uint16_t>(IO_GetLastChar()));
         UTF8_EncodeChar(&cursor, 0);
         return PutString(out, text);
     }),
     SET({
         if (v->kind != VALUE_STRING || v->string == nullptr || v->string[0] == 0) return true;
         IO_SetLastChar(static_cast<unsigned char>(v->string[0]));
         return true;
     })},
    {"keyboard_string", GET(return PutString(out, IO_GetKeyboardString());),
     SET(IO_SetKeyboardString(v->kind == VALUE_STRING ? v->string : nullptr); return true;)},
    {"cursor_sprite", GET(return Put(out, Run_CursorSprite);),
     SET(Run_CursorSprite = Rounded(v); return true;)},
    {"show_score", GET(return Put(out, Run_ShowScore ? 1 : 0);), SET(Run_ShowScore = Flag(v); return true;)},
    {"show_lives", GET(return Put(out, Run_ShowLives ? 1 : 0);), SET(Run_ShowLives = Flag(v); return true;)},
    {"show_health", GET(return Put(out, Run_ShowHealth ? 1 : 0);),
     SET(Run_ShowHealth = Flag(v); return true;)},
    {"caption_score", GET(return PutString(out, Run_ScoreCaption);),
     SET(SetCaption(&Run_ScoreCaption, v); return true;)},
    {"caption_lives", GET(return PutString(out, Run_LivesCaption);),
     SET(SetCaption(&Run_LivesCaption, v); return true;)},
    {"caption_health", GET(return PutString(out, Run_HealthCaption);),
     SET(SetCaption(&Run_HealthCaption, v); return true;)},
    {"fps", GET(return Put(out, Run_FrameRate);), RO},
    {"current_time", GET(return Put(out, double(Timer_Get() / 1000));), RO},
    {"current_year", GET(return Put(out, NowUtc().tm_year + 1900);), RO},
    {"current_month", GET(return Put(out, NowUtc().tm_mon);), RO},
    {"current_day", GET(return Put(out, NowUtc().tm_mday);), RO},
    {"current_weekday", GET(return Put(out, NowUtc().tm_wday);), RO},
    {"current_hour", GET(return Put(out, NowUtc().tm_hour);), RO},
    {"current_minute", GET(return Put(out, NowUtc().tm_min);), RO},
    {"current_second", GET(return Put(out, NowUtc().tm_sec);), RO},
    {"event_type", GET(return Put(out, CurrentEvent.type);), RO},
    {"event_number", GET(return Put(out, CurrentEvent.subtype);), RO},
    {"event_object", GET(return Put(out, CurrentEvent.object);), RO},
    {"event_action", GET(return Put(out, CurrentEvent.action);), RO},
    {"secure_mode", GET(return Put(out, 0);), RO},
};
} // namespace

// Called by Variable_Init after the instance variables, so the slots given here follow theirs.
void Variable_RegisterGame()
{
    // Comes before the table, which puts the argument variables in the lower slots; moving it
    // would shift the ids of all the rows.
    Code_Argument_RegisterVariables();
    for (const Row& r : kRows)
        // debug_mode is marked writable but has no setter, so writes are refused.
        Variable_BuiltIn_Add(r.name, r.getter, r.setter,
                             r.setter != nullptr || std::string_view(r.name) == "debug_mode");
    // Added after the rows for the same reason: their slots continue where the table ends.
    Code_Error_RegisterVariables();
    OS_InitVariables();
}

namespace
{
char* s_WorkingDirectory = nullptr; // memory manager; set once
} // namespace

// The first folder given wins: later calls change nothing until Variable_ResetWorkingDirectory has
// run. The text is copied, so the caller keeps its own string.
void Variable_SetWorkingDirectory(const char* folder)
{
    // A null folder is ignored and leaves the directory unset, so a later call can still set it.
    if (s_WorkingDirectory || !folder) return;
    s_WorkingDirectory = VL_STRDUP(folder);
    static const char kRule[] = "#########################################################################\n";
    g_pConsole->Output("%s", kRule);
    // The path is an argument and not the format itself, so a percent sign in a folder name is
    // printed as it stands.
    g_pConsole->Output("####!!!!$$$$$$ pwd - %s\n", s_WorkingDirectory);
    g_pConsole->Output("%s", kRule);
}

// Hands out the kept block itself, not a copy: callers must not free it, and it is valid only
// until the reset. Null means that no folder has been set.
const char* Variable_GetWorkingDirectory()
{
    return s_WorkingDirectory;
}

void Variable_ResetWorkingDirectory()
{
    VL_FREE(s_WorkingDirectory);
    // Without this the pointer would still count as set, and Variable_SetWorkingDirectory would
    // refuse the next folder while readers used freed memory.
    s_WorkingDirectory = nullptr;
}
