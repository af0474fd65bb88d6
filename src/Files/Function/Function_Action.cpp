// The editor's actions as script functions, part one: the relative switch,
// motion, paths, creating and destroying instances, sprite settings, rooms,
// alarms and time lines, messages and resources (Function_ActionQuestions.cpp
// holds the questions, the code actions and the registrar).
//
// The relative rule: while the switch is on, the arguments an action names
// are offsets, added to self's position or to the field the action sets. The
// argument is narrowed to 32 bits first, the sum formed in double and stored
// as the 32-bit field. A call without a calling instance does nothing.
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Motion.h"
#include "Files/Run/Run_Query.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Save.h"
#include "Files/Sound/Sound.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_File.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Gives the handlers below one signature, so that they fit the table in
// Function_Action_RegisterState. The void casts in the bodies mark parameters a handler does not
// use.
#define ACTION_FN(name)                                                                                      \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)

// With a field of 100 and an argument of 16 the result is 116 while the switch is on and 16 while
// it is off. The field itself is not changed; the caller stores the result.
float Action_Relative(float field, double argument)
{
    if (!Argument_Relative) return static_cast<float>(argument);
    return static_cast<float>(double(field) + double(static_cast<float>(argument)));
}

// self is read even when the switch is off, so callers have to test it for null first.
float Action_ArgX(const CInstance* self, int32_t argc, const ScriptValue* args, int32_t i)
{
    return Action_Relative(self->x, Function_ArgReal(argc, args, i));
}

float Action_ArgY(const CInstance* self, int32_t argc, const ScriptValue* args, int32_t i)
{
    return Action_Relative(self->y, Function_ArgReal(argc, args, i));
}

namespace
{
double Arg(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i);
}

// ---- obsolete names, sprite, switch ----
ACTION_FN(F_ActionNothing)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}

ACTION_FN(F_ActionSetSprite)
{
    (void)result, (void)other;
    if (!self) return;
    Run_InstanceSetSprite(self, Function_ArgInt(argc, args, 0));
    const float scale = Function_ArgFloat(argc, args, 1);
    // A scale of zero or below leaves both scales as they are, so a script can change the sprite
    // alone.
    if (scale > 0)
    {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

ACTION_FN(F_ActionSetRelative)
{
    (void)result, (void)self, (void)other;
    // The switch is one global shared by all instances. It stays set after this action and is read
    // afresh by each later one.
    Argument_Relative = Function_ArgBool(argc, args, 0) ? 1 : 0;
}

// ---- motion ----
// Keypad layout, top row first: the direction of each of the nine places.
constexpr float kMoveDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

ACTION_FN(F_ActionMove)
{
    (void)result, (void)other;
    const char* text = Function_ArgText(argc, args, 0);
    // The text needs one character for each of the nine places, with "1" marking the allowed ones.
    // The length is checked before self, so a wrong text is reported even without a calling
    // instance.
    if (!text || std::strlen(text) != 9)
    {
        Code_Error_Report("Wrong argument to action_move().", false);
        return;
    }
    // Without a single "1" the loop below would never end, so this test has to stay ahead of it.
    if (!self || !std::strchr(text, '1')) return;
    // Only the speed follows the relative switch; the direction comes from the place that is
    // picked.
    self->SetSpeed(Action_Relative(self->speed, Arg(argc, args, 1)));
    int32_t at;
    // Places without a "1" are drawn again. "100000001" therefore ends at index 0 or 8, which
    // means 225 or 45 degrees.
    do at = Random_Int(9);
    while (at < 0 || at > 8 || text[at] != '1');
    self->SetDirection(kMoveDirections[at]);
    // Index 4 is the centre and means standing still. It overrides the speed set above, so this
    // has to come last.
    if (at == 4) self->SetSpeed(0);
}

ACTION_FN(F_ActionSetMotion)
{
    (void)result, (void)other;
    if (!self) return;
    // Relative motion is handed to AddMotion as one direction and speed pair, instead of adding
    // each number to its own field as Action_Relative would.
    if (Argument_Relative)
        self->AddMotion(Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1));
    else
    {
        self->SetDirection(Function_ArgFloat(argc, args, 0));
        self->SetSpeed(Function_ArgFloat(argc, args, 1));
    }
}

ACTION_FN(F_ActionSetHSpeed)
{
    (void)result, (void)other;
    if (self) self->SetHSpeed(Action_Relative(self->hspeed, Arg(argc, args, 0)));
}

ACTION_FN(F_ActionSetVSpeed)
{
    (void)result, (void)other;
    if (self) self->SetVSpeed(Action_Relative(self->vspeed, Arg(argc, args, 0)));
}

ACTION_FN(F_ActionSetGravity)
{
    (void)result, (void)other;
    if (!self) return;
    // Both numbers are offsets to their own field when the switch is on. The direction is not
    // wrapped: 350 plus 20 is stored as 370.
    self->gravity_direction = Action_Relative(self->gravity_direction, Arg(argc, args, 0));
    self->gravity = Action_Relative(self->gravity, Arg(argc, args, 1));
}

ACTION_FN(F_ActionSetFriction)
{
    (void)result, (void)other;
    if (self) self->friction = Action_Relative(self->friction, Arg(argc, args, 0));
}

ACTION_FN(F_ActionMovePoint)
{
    (void)result, (void)other;
    // The switch applies to the target point only; the speed is taken as given.
    if (self)
        Run_MoveTowardsPoint(self, Action_ArgX(self, argc, args, 0), Action_ArgY(self, argc, args, 1),
                             Function_ArgFloat(argc, args, 2));
}

ACTION_FN(F_ActionMoveTo)
{
    (void)result, (void)other;
    // With the switch on this moves self by the two arguments, so (0, 0) leaves it where it is.
    if (self) self->SetPosition(Action_ArgX(self, argc, args, 0), Action_ArgY(self, argc, args, 1));
}

ACTION_FN(F_ActionMoveStart)
{
    (void)result, (void)other, (void)argc, (void)args;
    // The relative switch has no effect here, since the target is the stored start position.
    if (self) self->SetPosition(self->xstart, self->ystart);
}

ACTION_FN(F_ActionMoveRandom)
{
    (void)result, (void)other;
    Function_MoveRandom(self, Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1), 99);
}

ACTION_FN(F_ActionSnap)
{
    (void)result, (void)other;
    Run_MoveSnap(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1));
}

ACTION_FN(F_ActionWrap)
{
    (void)result, (void)other;
    // 0 sets the first flag, 1 the second and 2 both; other values set neither.
    const int32_t d = Function_ArgInt(argc, args, 0);
    Run_MoveWrap(self, d == 0 || d == 2, d == 1 || d == 2);
}

ACTION_FN(F_ActionReverseXDir)
{
    (void)result, (void)other, (void)argc, (void)args;
    if (self) self->SetHSpeed(-self->hspeed);
}

ACTION_FN(F_ActionReverseYDir)
{
    (void)result, (void)other, (void)argc, (void)args;
    if (self) self->SetVSpeed(-self->vspeed);
}

ACTION_FN(F_ActionMoveContact)
{
    (void)result, (void)other;
    Run_MoveContact(self, Function_ArgFloat(argc, args, 0), Function_ArgFloat(argc, args, 1),
                    Function_ArgBool(argc, args, 2) ? 1 : 0);
}

ACTION_FN(F_ActionBounce)
{
    (void)result, (void)other;
    // The second argument counts only when it is exactly 1, while the first is read as a boolean.
    Run_MoveBounce(self, Function_ArgBool(argc, args, 0), Arg(argc, args, 1) == 1 ? 1 : 0);
}

ACTION_FN(F_ActionPath)
{
    (void)result, (void)other;
    if (!self) return;
    // The arguments change order on the way: the path and speed come first, argument 3 goes in
    // inverted (below 0.5 becomes true), and argument 2 goes last.
    self->StartPath(Function_ArgInt(argc, args, 0), Function_ArgFloat(argc, args, 1), 1, 0,
                    Arg(argc, args, 3) < 0.5, Function_ArgInt(argc, args, 2));
}

ACTION_FN(F_ActionPathEnd)
{
    (void)result, (void)other, (void)argc, (void)args;
    // Uses the same call as starting a path, with index -1 and speed 0.
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}

ACTION_FN(F_ActionPathPosition)
{
    (void)result, (void)other;
    // The position goes through a setter, while the path speed in the next action is written
    // straight to its field.
    if (self) self->SetPathPosition(Action_Relative(self->path_position, Arg(argc, args, 0)));
}

ACTION_FN(F_ActionPathSpeed)
{
    (void)result, (void)other;
    if (self) self->path_speed = Action_Relative(self->path_speed, Arg(argc, args, 0));
}

ACTION_FN(F_ActionLinearStep)
{
    (void)result, (void)other;
    if (!self) return;
    // The target may be relative, but the step size in argument 2 is not. RUN_ALL_INSTANCES is
    // fixed, and argument 3 is passed on as the last flag.
    Motion_LinearStep(self, Action_ArgX(self, argc, args, 0), Action_ArgY(self, argc, args, 1),
                      Function_ArgFloat(argc, args, 2), RUN_ALL_INSTANCES, Function_ArgBool(argc, args, 3));
}

ACTION_FN(F_ActionPotentialStep)
{
    (void)result, (void)other;
    if (!self) return;
    // Takes its arguments just as F_ActionLinearStep does, so the two actions can be swapped in a
    // script.
    Motion_PotentialStep(self, Action_ArgX(self, argc, args, 0), Action_ArgY(self, argc, args, 1),
                         Function_ArgFloat(argc, args, 2), RUN_ALL_INSTANCES,
                         Function_ArgBool(argc, args, 3));
}

// ---- instances ----
ACTION_FN(F_ActionKillObject)
{
    (void)result, (void)other, (void)argc, (void)args;
    Run_InstanceDestroy(self);
}

// The new instance of object at (x, y) in the running room, given its motion
// before its create event when withMotion; null (after the error) when the
// object does not exist.
CInstance* CreateObject(int32_t object, float x, float y, bool withMotion, float speed, float direction)
{
    if (!Object_Exists(object))
    {
        char text[96];
        std::snprintf(text, sizeof text, "Creating instance for non-existing object: %d", object);
        Code_Error_Report(text, false);
        return nullptr;
    }
    // Without a running room nothing is created and no error is reported, unlike the case of a
    // missing object.
    if (!CurrentRoom) return nullptr;
    CInstance* i = CurrentRoom->CreateInstance(x, y, object);
    if (withMotion)
    {
        // The motion is set before the create event runs, so that event can read it or replace it.
        i->SetSpeed(speed);
        i->SetDirection(direction);
    }
    Event_PerformSelf(i, i, EVENT_CREATE, 0);
    // The create event may have destroyed the new instance, so it is marked as created only while
    // it is still live. Callers should not take the returned pointer as proof that the instance
    // survived.
    if (Instance_IsLive(i)) i->created = true;
    return i;
}

ACTION_FN(F_ActionCreateObject)
{
    (void)result, (void)other;
    if (!self) return;
    // The index tested is the one created (truncated), so an index of 2.6 creates object 2 only when it
    // exists.
    CreateObject(Function_TruncToInt(Arg(argc, args, 0)), Action_ArgX(self, argc, args, 1),
                 Action_ArgY(self, argc, args, 2), false, 0, 0);
}

ACTION_FN(F_ActionCreateObjectMotion)
{
    (void)result, (void)other;
    if (!self) return;
    // Only the position follows the relative switch; speed and direction are given to the new
    // instance as they stand.
    CreateObject(Function_TruncToInt(Arg(argc, args, 0)), Action_ArgX(self, argc, args, 1),
                 Action_ArgY(self, argc, args, 2), true, Function_ArgFloat(argc, args, 3),
                 Function_ArgFloat(argc, args, 4));
}

ACTION_FN(F_ActionCreateObjectRandom)
{
    (void)result, (void)other;
    if (!self) return;
    int32_t objects[4];
    bool any = false;
    // Arguments 0 to 3 are the candidates and 4 and 5 the position. A slot whose object does not
    // exist, such as -1, is simply left out of the draw.
    for (int32_t k = 0; k < 4; ++k)
    {
        objects[k] = Function_TruncToInt(Arg(argc, args, k));
        any = any || Object_Exists(objects[k]);
    }
    // With no existing object the action ends without an error. The test also lets the loop below
    // finish, since that loop waits for a slot that exists.
    if (!any) return;
    int32_t pick;
    // The draw is over slots, not over objects, so an object named in two slots gets two chances.
    do pick = Random_Int(4);
    while (pick < 0 || pick > 3 || !Object_Exists(objects[pick]));
    CreateObject(objects[pick], Action_ArgX(self, argc, args, 4), Action_ArgY(self, argc, args, 5), false, 0,
                 0);
}

ACTION_FN(F_ActionChangeObject)
{
    (void)result, (void)other;
    if (!self) return;
    // The second argument is a flag with its limit at 0.5. The object index is cut to a whole
    // number, as in the create actions.
    Run_InstanceChange(self, Function_TruncToInt(Arg(argc, args, 0)),
                       Function_ArgFloat(argc, args, 1) >= 0.5f);
}

ACTION_FN(F_ActionKillPosition)
{
    (void)result, (void)other;
    // The point may be relative, so (0, 0) with the switch on means self's own position.
    if (self) Run_PositionDestroy(Action_ArgX(self, argc, args, 0), Action_ArgY(self, argc, args, 1));
}

// ---- sprite settings ----
ACTION_FN(F_ActionSpriteSet)
{
    (void)result, (void)other;
    if (!self) return;
    Run_InstanceSetSprite(self, Function_ArgInt(argc, args, 0));
    // A negative index keeps the present image, while the speed is set in either case. Both are
    // written after the sprite, so the values given here have the last word.
    if (Arg(argc, args, 1) >= 0) self->image_index = Function_ArgFloat(argc, args, 1);
    self->image_speed = Function_ArgFloat(argc, args, 2);
}

ACTION_FN(F_ActionSpriteTransform)
{
    (void)result, (void)other;
    if (!self) return;
    self->SetImageXScale(Function_ArgFloat(argc, args, 0));
    self->SetImageYScale(Function_ArgFloat(argc, args, 1));
    self->SetImageAngle(Function_ArgFloat(argc, args, 2));
    // 1 mirrors x, 2 mirrors y and 3 both. The scales set above are negated, so this has to follow
    // them: a scale of 2 with mirror 1 ends as -2.
    const double mirror = Arg(argc, args, 3);
    if (mirror == 1 || mirror == 3) self->SetImageXScale(-self->image_xscale);
    if (mirror == 2 || mirror == 3) self->SetImageYScale(-self->image_yscale);
}

ACTION_FN(F_ActionSpriteColor)
{
    (void)result, (void)other;
    if (!self) return;
    // Colour and alpha are written as given; neither is limited or made relative here.
    self->image_blend = Function_ArgInt(argc, args, 0);
    self->image_alpha = Function_ArgFloat(argc, args, 1);
}

// ---- rooms ----
ACTION_FN(F_ActionAnotherRoom)
{
    (void)result, (void)self, (void)other;
    // Only the first argument is read, although the table registers this action with two.
    Run_RoomGoto(Function_ArgInt(argc, args, 0));
}

ACTION_FN(F_ActionCurrentRoom)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Run_RoomRestart();
}

ACTION_FN(F_ActionPreviousRoom)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Run_RoomGotoPrevious();
}

ACTION_FN(F_ActionNextRoom)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Run_RoomGotoNext();
}

ACTION_FN(F_ActionIfPreviousRoom)
{
    (void)self, (void)other, (void)argc, (void)args;
    // The answer is true whenever the current room is not the first one, so no room is looked up.
    Function_SetReal(result, CurrentRoomIndex != Room_First());
}

ACTION_FN(F_ActionIfNextRoom)
{
    (void)self, (void)other, (void)argc, (void)args;
    // Mirrors the previous-room question, with Room_Last as the limit.
    Function_SetReal(result, CurrentRoomIndex != Room_Last());
}

// ---- timing and time lines ----
ACTION_FN(F_ActionSetAlarm)
{
    (void)result, (void)other;
    if (!self) return;
    const int32_t steps = Function_ArgInt(argc, args, 0), number = Function_ArgInt(argc, args, 1);
    // The present value is needed only for the relative case. An alarm at 10 given 30 steps
    // becomes 40; one at 0 still counts as running and becomes 30.
    const int32_t now = self->GetAlarm(number);
    // An alarm that is off (-1) is set to the steps, not to steps - 1.
    self->SetAlarm(number, Argument_Relative && now >= 0 ? now + steps : steps);
}

ACTION_FN(F_ActionSleep)
{
    (void)result, (void)self, (void)other;
    // The second argument asks for a redraw before the wait, so that the screen shows the present
    // state while the game sleeps. Finishing the frame has to be followed by starting a new one,
    // because drawing goes on after the action.
    if (Function_ArgBool(argc, args, 1))
    {
        Room_Draw();
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    // The argument is in milliseconds and becomes microseconds: 250 gives 250000.
    const double us = std::nearbyint(Arg(argc, args, 0) * 1000.0);
    // The limit keeps the value inside the 64-bit range before the cast. Negative values, and a
    // NaN that fails both comparisons, give no wait.
    Timer_Sleep(us > 1e15 ? int64_t(1e15) : (us > 0 ? static_cast<int64_t>(us) : 0));
}

ACTION_FN(F_ActionSetTimeline)
{
    (void)result, (void)other;
    if (!self) return;
    self->timeline_index = Function_ArgInt(argc, args, 0);
    // The position is read as a whole number although the field is a float. Speed and looping keep
    // their former values.
    self->timeline_position = static_cast<float>(Function_ArgInt(argc, args, 1));
    self->timeline_running = true;
}

ACTION_FN(F_ActionSetTimelinePosition)
{
    (void)result, (void)other;
    // The offset is a whole number, but a fraction already in the field stays: 12.5 plus 5 gives
    // 17.5.
    if (self)
        self->timeline_position = Action_Relative(self->timeline_position, Function_ArgInt(argc, args, 0));
}

ACTION_FN(F_ActionSetTimelineSpeed)
{
    (void)result, (void)other;
    if (!self) return;
    // The one relative value that takes its argument unnarrowed.
    const double speed = Arg(argc, args, 0);
    self->timeline_speed = static_cast<float>(Argument_Relative ? self->timeline_speed + speed : speed);
}

ACTION_FN(F_ActionTimelineSet)
{
    (void)result, (void)other;
    if (!self) return;
    self->timeline_index = Function_ArgInt(argc, args, 0);
    self->timeline_position = static_cast<float>(Function_ArgInt(argc, args, 1));
    // The two flags read in opposite senses: argument 2 starts the time line when it is 0, and
    // argument 3 makes it loop when it is 1. Any other value means stopped or not looping.
    self->timeline_running = Function_ArgInt(argc, args, 2) == 0;
    self->timeline_loop = Function_ArgInt(argc, args, 3) == 1;
}

ACTION_FN(F_ActionTimelineStart)
{
    (void)result, (void)other, (void)argc, (void)args;
    // The position is left alone, so a paused time line goes on from where it was.
    if (self) self->timeline_running = true;
}

ACTION_FN(F_ActionTimelinePause)
{
    (void)result, (void)other, (void)argc, (void)args;
    if (self) self->timeline_running = false;
}

ACTION_FN(F_ActionTimelineStop)
{
    (void)result, (void)other, (void)argc, (void)args;
    if (!self) return;
    // Stopping differs from pausing only in this reset, which makes a later start begin at 0.
    self->timeline_position = 0;
    self->timeline_running = false;
}

// ---- information, game and resources ----
ACTION_FN(F_ActionMessage)
{
    (void)self, (void)other;
    // The result is set first, so the script gets 1 whatever is shown below.
    Function_SetReal(result, 1);
    const ScriptValue* v = Function_Arg(argc, args, 0);
    if (v->kind == VALUE_STRING)
    {
        // A string value without text shows no message, but the input is still cleared.
        if (v->string) ShowMessage(v->string);
    }
    else
    {
        char text[64];
        // Numbers are shown in exponent form, so 5 appears as "5.000000e+00". That form is short
        // for a double, and snprintf keeps it within the buffer in any case.
        std::snprintf(text, sizeof text, "%e", v->real);
        ShowMessage(text);
    }
    IO_Clear();
}

ACTION_FN(F_ActionShowInfo)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    IO_Clear();
}

ACTION_FN(F_ActionShowVideo)
{
    (void)result, (void)self, (void)other;
    // The settings are a shared object held by reference, so these changes remain after the video.
    // They have to be made before the call that shows it.
    SplashSettings& s = Function_Splash();
    s.fullScreen = Function_ArgInt(argc, args, 1) > 0;
    // The two flags are kept as opposites: a video that is not full screen is set to use main.
    s.main = !s.fullScreen;
    if (!Function_SplashShowVideo(Function_ArgText(argc, args, 0), Function_ArgInt(argc, args, 2) > 0))
        Code_Error_Report("Video file not found (or name too long).", false);
    IO_Clear();
}

ACTION_FN(F_ActionEndGame)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Run_GameEnd();
}

ACTION_FN(F_ActionRestartGame)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Run_GameRestart();
}

// Both go through the saved games' own sandboxed names, as game_save and game_load do.
ACTION_FN(F_ActionSaveGame)
{
    (void)result, (void)self, (void)other;
    // A null name does nothing and reports no error.
    if (const char* name = Function_ArgText(argc, args, 0)) Game_SaveNamed(name);
}

ACTION_FN(F_ActionLoadGame)
{
    (void)result, (void)self, (void)other;
    if (const char* name = Function_ArgText(argc, args, 0)) Game_RequestLoad(name);
}

// The file for a replacement: in the save area or the game's folder, through the sandbox.
bool ReplacementFile(int32_t argc, const ScriptValue* args, int32_t i)
{
    const char* name = Function_ArgText(argc, args, i);
    char path[kLoadSave_PathSize];
    // Null, empty and unresolved names all end in the same error. The resolved path serves only
    // for this test; the replace calls below are passed the name from the script.
    if (name && *name && Resource_ResolveFile(name, path, sizeof path)) return true;
    Code_Error_Report("File does not exist.", false);
    return false;
}

// Returns nothing, so an action can report the error and leave in one statement.
void NoResource()
{
    Code_Error_Report("Trying to replace non-existing resource.", false);
}

ACTION_FN(F_ActionReplaceSprite)
{
    (void)result, (void)self, (void)other;
    const int32_t index = Function_ArgInt(argc, args, 0);
    // The resource is checked before the file, so a script that gets both wrong sees only the
    // resource error.
    if (!Sprite_Exists(index)) return NoResource();
    if (!ReplacementFile(argc, args, 1)) return;
    const CSprite* s = Sprite_Data(index);
    // The script gives just the file and argument 2. The flags and the origin are carried over
    // from the sprite being replaced, which means they have to be read before it goes.
    Sprite_Replace(index, Function_ArgText(argc, args, 1), Function_ArgInt(argc, args, 2), s->precise != 0,
                   s->transparent != 0, s->smooth != 0, s->preload != 0, s->xOrigin, s->yOrigin);
}

ACTION_FN(F_ActionReplaceSound)
{
    (void)result, (void)self, (void)other;
    const int32_t index = Function_ArgInt(argc, args, 0);
    if (!Sound_Exists(index)) return NoResource();
    if (!ReplacementFile(argc, args, 1)) return;
    const CSound* s = Sound_Get(index);
    // The kind and the preload flag come from the old sound. If no data is found for the index,
    // kind 0 with preloading is used.
    Sound_Replace(index, Function_ArgText(argc, args, 1), s ? s->kind : 0, s ? s->preload != 0 : true);
}

ACTION_FN(F_ActionReplaceBackground)
{
    (void)result, (void)self, (void)other;
    const int32_t index = Function_ArgInt(argc, args, 0);
    if (!Background_Exists(index)) return NoResource();
    if (!ReplacementFile(argc, args, 1)) return;
    // As with sprites, the old background supplies the flags, and the script chooses only the
    // file.
    const CBackground* b = Background_Data(index);
    Background_Replace(index, Function_ArgText(argc, args, 1), b->transparent != 0, b->smooth != 0,
                       b->preload != 0);
}
} // namespace

void Function_Action_RegisterState()
{
    // Each entry joins a script name to its handler and its number of arguments. The handlers are
    // local to this source, so an action missing here cannot be reached by name. Several names
    // share F_ActionNothing: scripts that use them still run, and their arguments are ignored.
    static const FunctionEntry kEntries[] = {
        {"action_path_old", F_ActionNothing, 3},
        {"action_draw_font", F_ActionNothing, 1},
        {"action_draw_font_old", F_ActionNothing, 6},
        {"action_fill_color", F_ActionNothing, 1},
        {"action_line_color", F_ActionNothing, 1},
        {"action_highscore", F_ActionNothing, 0},
        {"action_set_sprite", F_ActionSetSprite, 2},
        {"action_set_relative", F_ActionSetRelative, 1},
        {"action_move", F_ActionMove, 2},
        {"action_set_motion", F_ActionSetMotion, 2},
        {"action_set_hspeed", F_ActionSetHSpeed, 1},
        {"action_set_vspeed", F_ActionSetVSpeed, 1},
        {"action_set_gravity", F_ActionSetGravity, 2},
        {"action_set_friction", F_ActionSetFriction, 1},
        {"action_move_point", F_ActionMovePoint, 3},
        {"action_move_to", F_ActionMoveTo, 2},
        {"action_move_start", F_ActionMoveStart, 0},
        {"action_move_random", F_ActionMoveRandom, 2},
        {"action_snap", F_ActionSnap, 2},
        {"action_wrap", F_ActionWrap, 1},
        {"action_reverse_xdir", F_ActionReverseXDir, 0},
        {"action_reverse_ydir", F_ActionReverseYDir, 0},
        {"action_move_contact", F_ActionMoveContact, 3},
        {"action_bounce", F_ActionBounce, 2},
        {"action_path", F_ActionPath, 4},
        {"action_path_end", F_ActionPathEnd, 0},
        {"action_path_position", F_ActionPathPosition, 1},
        {"action_path_speed", F_ActionPathSpeed, 1},
        {"action_linear_step", F_ActionLinearStep, 4},
        {"action_potential_step", F_ActionPotentialStep, 4},
        {"action_kill_object", F_ActionKillObject, 0},
        {"action_create_object", F_ActionCreateObject, 3},
        {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
        {"action_create_object_random", F_ActionCreateObjectRandom, 6},
        {"action_change_object", F_ActionChangeObject, 2},
        {"action_kill_position", F_ActionKillPosition, 2},
        {"action_sprite_set", F_ActionSpriteSet, 3},
        {"action_sprite_transform", F_ActionSpriteTransform, 4},
        {"action_sprite_color", F_ActionSpriteColor, 2},
        {"action_another_room", F_ActionAnotherRoom, 2},
        {"action_current_room", F_ActionCurrentRoom, 1},
        {"action_previous_room", F_ActionPreviousRoom, 1},
        {"action_next_room", F_ActionNextRoom, 1},
        {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
        {"action_if_next_room", F_ActionIfNextRoom, 0},
        {"action_set_alarm", F_ActionSetAlarm, 2},
        {"action_sleep", F_ActionSleep, 2},
        {"action_set_timeline", F_ActionSetTimeline, 2},
        {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
        {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
        {"action_timeline_set", F_ActionTimelineSet, 4},
        {"action_timeline_start", F_ActionTimelineStart, 0},
        {"action_timeline_pause", F_ActionTimelinePause, 0},
        {"action_timeline_stop", F_ActionTimelineStop, 0},
        {"action_message", F_ActionMessage, 1},
        {"action_show_info", F_ActionShowInfo, 0},
        {"action_show_video", F_ActionShowVideo, 3},
        {"action_end_game", F_ActionEndGame, 0},
        {"action_restart_game", F_ActionRestartGame, 0},
        {"action_save_game", F_ActionSaveGame, 1},
        {"action_load_game", F_ActionLoadGame, 1},
        {"action_replace_sprite", F_ActionReplaceSprite, 3},
        {"action_replace_sound", F_ActionReplaceSound, 2},
        {"action_replace_background", F_ActionReplaceBackground, 2},
    };
    Function_AddAll(kEntries);
}
