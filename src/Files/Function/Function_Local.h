// Internals of the script-function library: argument readers that never read
// past the argument array, and the registration pieces that one registrar
// calls from another file. Only Files/Function includes this.
#pragma once

#include "Files/Base/Base_Math.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Value.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The argument at position i, or real 0 when the call passed fewer (bytecode
// calls are not checked against the registered count).
inline const ScriptValue* Function_Arg(int32_t argc, const ScriptValue* args, int32_t i)
{
    static const ScriptValue kMissing{VALUE_REAL, nullptr, 0};
    return i < argc ? &args[i] : &kMissing;
}
inline double Function_ArgReal(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_Arg(argc, args, i)->real;
}
inline int32_t Function_ArgInt(int32_t argc, const ScriptValue* args, int32_t i)
{
    return ScriptValue_RoundToInt(Function_ArgReal(argc, args, i));
}
// The argument's text: null for a real, a missing argument or a string without text.
inline const char* Function_ArgText(int32_t argc, const ScriptValue* args, int32_t i)
{
    const ScriptValue* v = Function_Arg(argc, args, i);
    return v->kind == VALUE_STRING ? v->string : nullptr;
}
inline bool Function_ArgIsString(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_Arg(argc, args, i)->kind == VALUE_STRING;
}

// The argument as a choice: true from 0.5.
inline bool Function_ArgBool(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i) >= 0.5;
}
// The argument truncated toward zero.
inline int32_t Function_ArgTrunc(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Math_TruncToInt(Function_ArgReal(argc, args, i));
}
// Whether v lies on a grid of the snap (within a thousandth); a snap of 0 or less always passes.
inline bool Function_OnGrid(float v, double snap)
{
    return !(snap > 0) || std::fabs(double(v) - std::nearbyint(double(v) / snap) * snap) < 0.001;
}

// A real truncated toward zero; outside int32 (and NaN) -2,147,483,648, as the
// rounding rule gives for such reals.
inline int32_t Function_TruncToInt(double v)
{
    return Math_TruncToInt(v);
}

// Arguments the graphics functions take in single precision: the real as a
// float, a choice tested as a float, and an integer rounded from the float.
inline float Function_ArgFloat(int32_t argc, const ScriptValue* args, int32_t i)
{
    return static_cast<float>(Function_ArgReal(argc, args, i));
}
inline bool Function_ArgBoolF(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgFloat(argc, args, i) >= 0.5f;
}
inline int32_t Function_ArgIntF(int32_t argc, const ScriptValue* args, int32_t i)
{
    return ScriptValue_RoundToInt(Function_ArgFloat(argc, args, i));
}
// A script colour argument (0x00BBGGRR), rounded.
inline uint32_t Function_ArgColour(int32_t argc, const ScriptValue* args, int32_t i)
{
    return static_cast<uint32_t>(Function_ArgInt(argc, args, i));
}

// A real answer; the result's text (if any) is freed.
inline void Function_SetReal(ScriptValue* result, double v)
{
    if (result->kind == VALUE_STRING && result->string != nullptr) ScriptValue_FreeString(result);
    result->kind = VALUE_REAL;
    result->string = nullptr;
    result->real = v;
}
// The result becomes a copy of value (kind, real and text).
void Function_SetCopy(ScriptValue* result, const ScriptValue* value);
// The result takes over a managed text block (null gives the empty string).
void Function_SetOwnedString(ScriptValue* result, char* block);

// One row of a registrar's table: name, implementation, argument count (-1 any).
struct FunctionEntry
{
    const char* name;
    ScriptFunction function;
    int32_t count;
};
template <size_t N> void Function_AddAll(const FunctionEntry (&entries)[N])
{
    for (const FunctionEntry& e : entries) Code_Function_Add(e.name, e.function, e.count);
}

// The text drawn for a value: a string's own text ("" without one), else the
// real in single precision written as "%d" when whole and "%.2f" otherwise.
const char* Function_ValueToText(const ScriptValue* v, char (&buffer)[1024]);

// The longest text a string function builds, in bytes.
constexpr int64_t kFunctionMaxStringBytes = 0x3FFFFFFF;

// The string functions, registered by Function_Math_Init between lerp and point_distance.
void Function_String_Register();
// The date functions, registered by Function_Misc_Init after the clipboard functions.
void Function_Date_Register();
// The tile and surface functions, registered by Function_Graphics_II_Init after
// the sprite and background drawing functions.
void Function_Tile_Register();
void Function_Surface_Register();
// The area the tiled drawing forms cover: the running room's size, or the
// drawing target's without a room.
void Function_TiledArea(float* width, float* height);
// The functions bound to the platform (Linux/Function_MiscM.cpp).
void F_WindowHandle(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void F_SetProgramPriority(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                          ScriptValue* args);
void F_SetApplicationTitle(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                           ScriptValue* args);
void F_ClipboardHasText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void F_ClipboardSetText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
void F_ClipboardGetText(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);
// The nice value set_program_priority gives the game thread for a level:
// below normal for -3 to -1, normal for every other level.
int32_t Function_PriorityNice(int32_t level);

// ---- Files (Function_File.cpp and its companions) ----
// A game's file name through the sandbox: for writing (the save folder), for
// reading (the game's folder), or the existing file of the two, the save
// folder first. "" when the name is refused, missing or has no text.
std::string File_ResolveWrite(const char* name);
std::string File_ResolveRead(const char* name);
std::string File_ResolveExisting(const char* name);
// Copies a file's bytes to a path whose folder is made first; false on any failure.
bool File_CopyPath(const std::string& from, const std::string& to);
// The words of an argument text as the games' platform splits a command line:
// blanks part words, double quotes group, backslashes escape a quote only.
std::vector<std::string> Function_SplitCommandLine(const char* text);
// Starts a program with an argument vector (never a shell): a first word
// without a folder is looked up on the search path. With wait, returns once it
// has ended (the window keeps answering); else it is reaped later. False when
// it cannot be started.
bool Function_StartProgram(const std::vector<std::string>& words, bool wait);
// Ends the open file search.
void File_FindReset();
// The registration pieces of Function_File_Init, in its order.
void Function_FileNames_Register(); // files, folders, searches, names, included files
void Function_FileM_Register();     // programs, command line, environment (Linux/Function_FileM.cpp)
void Function_Ini_Register();       // registry and ini (Function_Ini.cpp)
void Function_Json_Register();      // HTTP and JSON (Function_Json.cpp)
// Drops the open ini document without saving it (program start).
void Ini_Discard();

// ---- Game (Function_Game.cpp and Function_GameInstances.cpp) ----
// The instance, collision, activation and room functions of Function_Game_Init, in its order.
void Function_GameInstances_Register();
// Up to `tries` random places in the room that keep self's box inside it;
// the first free one is taken (each coordinate snapped down when its snap is above 0).
void Function_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries);

// ---- Actions (Function_Action.cpp and Function_ActionQuestions.cpp) ----
// The relative rule: with the switch on, the field plus the argument narrowed
// to 32 bits (formed in double, stored as 32 bits); else the argument.
float Action_Relative(float field, double argument);
// An x (y) argument under the relative rule: offset from self's x (y) while the switch is on.
float Action_ArgX(const CInstance* self, int32_t argc, const ScriptValue* args, int32_t i);
float Action_ArgY(const CInstance* self, int32_t argc, const ScriptValue* args, int32_t i);
// The obsolete names and the state, motion, instance, room, timing and resource actions.
void Function_Action_RegisterState();

// ---- Interaction (Function_Interaction.cpp and Linux/Function_InteractionM.cpp) ----
// The splash-screen settings; nothing else in the player reads them.
struct SplashSettings
{
    char* caption = nullptr; // managed; none
    bool fullScreen = false; // false
    int32_t width = 640;     // pixels; 640
    int32_t height = 480;    // pixels; 480
    int32_t colour = 0;      // background 0x00BBGGRR; 0
    double scale = -1;       // -1
    bool main = true;        // shown in the game window; true
    bool border = true;      // true
    bool top = true;         // true
    bool interrupt = true;   // true
    bool cursor = true;      // true
    bool adapt = true;       // true
    bool stopOnKey = true;   // true
    bool stopOnMouse = true; // true
};
SplashSettings& Function_Splash();
// The splash screens show nothing: each answers whether its file exists.
bool Function_SplashShowVideo(const char* file, bool loop);
bool Function_SplashShowImage(const char* file, int32_t delay);
bool Function_SplashShowText(const char* file, int32_t delay);
// Program start: the splash, high-score display and double-click settings as they start.
void Function_Interaction_Reset();
// The keyboard, mouse-button, joystick, input-clearing and file-dialog functions, in registration order.
void Function_InteractionM_Register();
// mouse_check_button and its pressed and released forms for a device: buttons
// 1 to 3, -1 any of them, 0 none of them; anything else 0.
bool Mouse_CheckButton(int32_t button, int32_t device);
bool Mouse_CheckButtonPressed(int32_t button, int32_t device);
bool Mouse_CheckButtonReleased(int32_t button, int32_t device);
// The numeric-pad key of a stick's position (axes 0 to 65,535): 97 down-left to 105 up-right, 101 centred.
int32_t Joystick_Direction(uint32_t x, uint32_t y);

// The second half of Function_Resource_Init: paths, scripts, time lines,
// objects and rooms (Function_Resource2.cpp).
void Function_Resource2_Register();
// The table operations shared by the resource kinds: each reports its text
// (not fatal) when the index names no resource. Delete answers 1 or 0,
// duplicate the new index (0 after the report), assign nothing.
void Resource_Delete(ScriptValue* result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                     const char* error);
void Resource_Duplicate(ScriptValue* result, int32_t index, bool (*exists)(int32_t), int32_t (*copy)(int32_t),
                        const char* error);
void Resource_Assign(ScriptValue* result, int32_t to, int32_t from, bool (*exists)(int32_t),
                     bool (*assign)(int32_t, int32_t), const char* error);
