// The editor's actions for sound, score, lives and health, particles, CD audio,
// the cursor and web pages. Each converts its arguments, applies the relative
// switch where the action has one, and calls one operation of the runtime.
#include "Files/Function/Function_ActionMedia.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Event.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Services.h"
#include "Files/Font/Font.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Option/Option.h"
#include "Files/Particle/Particle.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Score.h"
#include "Files/Sound/Sound.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

#include <string>

// Carries out the media and game state actions and holds the particle state they share.
// Function_Action_II_Init registers the table at the end and then the drawing actions. The score,
// lives and health actions change run-wide values, and lives or health running out sets off an
// event. The particle actions work on one system and translate the slot numbers 0 to 15 into real
// ids kept in g_ActionParticles, making most of them on first use. A negative id marks an empty
// slot, so Function_Action_ResetParticles has to run before the first particle action.
ActionParticleState g_ActionParticles;

// Every slot starts at -1, like after action_partsyst_create, so that slot 0
// is made on first use instead of naming type 0 and emitter 0 of whatever
// system happens to hold those ids.
void Function_Action_ResetParticles()
{
    // Only the ids are forgotten; nothing they name is destroyed here.
    g_ActionParticles.system = -1;
    for (int32_t i = 0; i < kActionParticleSlots; ++i)
        g_ActionParticles.types[i] = g_ActionParticles.emitters[i] = -1;
}

double Action_RelativeX(const CInstance* self, double argument)
{
    // Without the switch or an instance the argument comes back as a full double. In the relative
    // case it is first narrowed to float, so 0.1 is added as the nearest float.
    if (!Argument_Relative || !self) return argument;
    return double(self->x) + double(static_cast<float>(argument));
}
double Action_RelativeY(const CInstance* self, double argument)
{
    // The same rule as for x, including the narrowing to float.
    if (!Argument_Relative || !self) return argument;
    return double(self->y) + double(static_cast<float>(argument));
}

namespace
{
// Unlike the drawing handlers' macro, this one names the other instance, because
// F_ActionHighscoreShow passes it on.
#define ACTION_FN(name)                                                                                      \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self,                        \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc,                              \
              [[maybe_unused]] ScriptValue* args)

#define I(n) Function_ArgInt(argc, args, n)
#define R(n) Function_ArgReal(argc, args, n)
#define F(n) static_cast<float>(Function_ArgReal(argc, args, n))
#define B(n) ScriptValue_IsTrue(Function_ArgReal(argc, args, n))

// ---- sound ----

// The older sound layer's sound, reporting the message when there is none.
CSound* OlderSound(int32_t index, const char* missing)
{
    CSound* s = Sound_Get(index);
    // A null message means a missing sound is an ordinary answer, as in F_ActionIfSound, and
    // nothing is reported.
    if (!s && missing) Code_Error_Report(missing, false);
    return s;
}

ACTION_FN(F_ActionSound)
{
    const int32_t sound = I(0);
    const bool loop = B(1);
    // The option picks one of two sound layers. The return below keeps the index from also being
    // looked up in the older one.
    if (g_GameOptions.newAudio)
    {
        // Type 1 is played as music and type 0 as a simple sound; an index of any other type is
        // passed over without an error.
        const int32_t type = Audio_GetType(sound);
        if (type == 1)
            Audio_PlayMusic(sound, loop);
        else if (type == 0)
            Audio_PlaySimpleSound(sound, 1.0, loop ? 1 : 0);
        return;
    }
    // The older layer is driven by file name and hardware id, so the sound has to be looked up
    // before it can play.
    if (CSound* s = OlderSound(sound, "Trying to play non-existing sound."))
        Sound_Play(s->fileName, s->GetHardwareId(), loop);
}

ACTION_FN(F_ActionEndSound)
{
    const int32_t sound = I(0);
    if (g_GameOptions.newAudio)
    {
        // Audio_StopMusic takes no index, so for music the argument only selects this branch and
        // does not say which piece to stop.
        const int32_t type = Audio_GetType(sound);
        if (type == 1)
            Audio_StopMusic();
        else if (type == 0)
            Audio_StopSound(sound);
        return;
    }
    if (CSound* s = OlderSound(sound, "Trying to stop non-existing sound."))
        Sound_Stop(s->fileName, s->GetHardwareId());
}

ACTION_FN(F_ActionIfSound)
{
    const int32_t sound = I(0);
    // A missing sound in the older layer leaves this false, so the script gets 0 and no message.
    bool playing = false;
    if (g_GameOptions.newAudio)
        playing = Audio_IsPlaying(sound);
    else if (CSound* s = OlderSound(sound, nullptr))
        playing = Sound_IsPlaying(s->fileName, s->GetHardwareId());
    Function_SetReal(result, playing ? 1 : 0);
}

// ---- score, lives, health and captions ----

// A relative integer setting wraps as the machine's integers do.
int32_t AddWrapped(int32_t a, int32_t b)
{
    // Signed overflow is undefined in C++, so the sum is made in unsigned arithmetic: 2147483647
    // plus 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Operation 1 asks less than, 2 greater than, anything else equal.
template <typename T> bool Compare(T value, T against, int32_t operation)
{
    if (operation == 1) return value < against;
    if (operation == 2) return value > against;
    // Health is compared as double, so equality is exact there: 99.9 does not equal 100.
    return value == against;
}

ACTION_FN(F_ActionSetScore)
{
    const int32_t value = I(0);
    // With the switch on the argument is a change: a score of 90 and an argument of 10 give 100.
    // With it off the score becomes 10.
    Run_Score = Argument_Relative ? AddWrapped(Run_Score, value) : value;
}
ACTION_FN(F_ActionIfScore)
{
    // The first argument is the number to compare with and the second the operation: a score of 50
    // against 40 with operation 2 answers 1.
    Function_SetReal(result, Compare(Run_Score, I(0), I(1)) ? 1 : 0);
}

// The caption argument's text (empty without one) followed by the number.
void DrawCaptioned(CInstance* self, int32_t argc, ScriptValue* args, int32_t number)
{
    // The caption is the third argument, after the position. "Score: " with the number 50 draws
    // "Score: 50"; the space must be in the caption, as none is added.
    const char* caption = Function_ArgText(argc, args, 2);
    std::string text = caption ? caption : "";
    text += std::to_string(number);
    GR_Text_Draw(Action_RelativeX(self, R(0)), Action_RelativeY(self, R(1)), text.c_str(), -1, -1);
}

ACTION_FN(F_ActionDrawScore)
{
    DrawCaptioned(self, argc, args, Run_Score);
}

// The arguments are the editor's dialog settings, which the table drawing does not take.
ACTION_FN(F_ActionHighscoreShow)
{
    if (!CurrentRoom) return;
    int32_t id = -1;
    // The id indexes g_FunctionTable below, so a failed lookup, a negative id or one from
    // kScriptFunctionBase upwards has to be turned away first.
    if (!Code_Function_Find("draw_highscore", &id) || id < 0 || id >= kScriptFunctionBase) return;
    // The table gets a box of 200 by 200 around the room's centre: a room of 640 by 480 gives 220,
    // 140 to 420, 340.
    const double cx = CurrentRoom->width / 2, cy = CurrentRoom->height / 2;
    ScriptValue box[4] = {{VALUE_REAL, nullptr, cx - 100},
                          {VALUE_REAL, nullptr, cy - 100},
                          {VALUE_REAL, nullptr, cx + 100},
                          {VALUE_REAL, nullptr, cy + 100}};
    ScriptValue answer{VALUE_REAL, nullptr, 0};
    g_FunctionTable[id].function(&answer, self, other, 4, box);
    // The called function may have left a string in the answer. Nobody else sees this local value,
    // so it is released here.
    ScriptValue_FreeString(&answer);
}
ACTION_FN(F_ActionHighscoreClear)
{
    Highscore_Clear();
}

ACTION_FN(F_ActionSetLife)
{
    const int32_t value = I(0);
    // The old value is kept so that the event fires only on the step from above zero to zero or
    // below. Going from 3 to 0 fires it; going on from 0 to -1 does not. Run_Lives is already
    // updated when the event runs, so its code sees the new count.
    const int32_t before = Run_Lives;
    Run_Lives = Argument_Relative ? AddWrapped(Run_Lives, value) : value;
    if (before > 0 && Run_Lives <= 0) Event_PerformAll(EVENT_OTHER, 6);
}
ACTION_FN(F_ActionIfLife)
{
    Function_SetReal(result, Compare(Run_Lives, I(0), I(1)) ? 1 : 0);
}
ACTION_FN(F_ActionDrawLife)
{
    DrawCaptioned(self, argc, args, Run_Lives);
}
ACTION_FN(F_ActionDrawLifeImages)
{
    const CSprite* s = Sprite_Exists(I(2)) ? Sprite_Data(I(2)) : nullptr;
    // A missing sprite draws nothing and reports nothing, unlike in action_draw_sprite.
    if (!s) return;
    const double x = Action_RelativeX(self, R(0)), y = Action_RelativeY(self, R(1));
    // The images stand one sprite width apart: at x 10 with a width of 16, three lives are drawn
    // at 10, 26 and 42. With zero or negative lives the loop does not run.
    for (int32_t i = 0; i < Run_Lives; ++i)
        s->DrawExt(0, static_cast<float>(x + double(i) * s->width), static_cast<float>(y), 1, 1, 0, 0xFFFFFF,
                   1);
}

ACTION_FN(F_ActionSetHealth)
{
    const double value = R(0);
    const double before = Run_Health;
    // Health is a real and is not clamped here, so it can go above 100 or below 0.
    Run_Health = Argument_Relative ? Run_Health + value : value;
    // The same crossing rule as for lives, with its own event number; health that was already at
    // or below zero does not fire it again.
    if (before > 0 && Run_Health <= 0) Event_PerformAll(EVENT_OTHER, 9);
}
ACTION_FN(F_ActionIfHealth)
{
    // The value is read as a real, not an integer as for score and lives, so a health of 49.5 is
    // less than 50.
    Function_SetReal(result, Compare(Run_Health, R(0), I(1)) ? 1 : 0);
}
ACTION_FN(F_ActionDrawHealth)
{
    const ActionHealthColours c = Action_HealthColours(I(4), I(5));
    // Both corners follow the relative switch, so the bar moves with the instance and keeps its
    // size. The bar colours and the back flag come from the two choices read above.
    GR_Draw_Healthbar(Action_RelativeX(self, R(0)), Action_RelativeY(self, R(1)),
                      Action_RelativeX(self, R(2)), Action_RelativeY(self, R(3)), Run_Health, c.back,
                      c.minimum, c.middle, c.maximum, 0, c.showBack, true);
}

void SetCaption(char** caption, int32_t argc, ScriptValue* args, int32_t i)
{
    const char* text = Function_ArgText(argc, args, i);
    // The global owns its caption: the old text is freed and replaced by a copy that does not
    // depend on the arguments. Captions must therefore come from this allocator; a string literal
    // stored there would break the next call. Missing text becomes an empty string.
    VL_FREE(*caption);
    *caption = VL_STRDUP(text ? text : "");
}
ACTION_FN(F_ActionSetCaption)
{
    // The arguments come in pairs of flag and caption for score, lives and health. Only exactly 1
    // shows an item; any other number hides it.
    Run_ShowScore = I(0) == 1 ? 1 : 0;
    SetCaption(&Run_ScoreCaption, argc, args, 1);
    Run_ShowLives = I(2) == 1 ? 1 : 0;
    SetCaption(&Run_LivesCaption, argc, args, 3);
    Run_ShowHealth = I(4) == 1 ? 1 : 0;
    SetCaption(&Run_HealthCaption, argc, args, 5);
}

// ---- particles ----

int32_t EnsureSystem()
{
    // The system is made on first use and then reused, so the actions that call this share a
    // single one.
    if (g_ActionParticles.system < 0) g_ActionParticles.system = ParticleSystem_Create();
    return g_ActionParticles.system;
}

// The type of a slot argument, made when the slot has none; -1 (after an
// error) for a slot outside the table.
int32_t EnsureType(int32_t slot)
{
    if (slot < 0 || slot >= kActionParticleSlots)
    {
        Code_Error_Report("The particle type must be between 0 and 15.", false);
        return -1;
    }
    // A slot is not an id: slot 3 may hold type 27. Runtime calls need the id returned here, never
    // the slot number.
    if (g_ActionParticles.types[slot] < 0) g_ActionParticles.types[slot] = ParticleType_Create();
    return g_ActionParticles.types[slot];
}
// A slot named as the type to emit or to spawn: its id, negative when never made.
int32_t TypeOfSlot(int32_t slot)
{
    // Unlike EnsureType, this neither makes a type nor reports an error; an outside slot and an
    // empty one both give a negative id.
    return slot >= 0 && slot < kActionParticleSlots ? g_ActionParticles.types[slot] : -1;
}
bool EmitterSlotValid(int32_t slot)
{
    // Only the range is checked; a valid slot may still hold no emitter, which CreatedEmitter
    // tests separately.
    if (slot >= 0 && slot < kActionParticleSlots) return true;
    Code_Error_Report("The particle emitter must be between 0 and 15.", false);
    return false;
}

// Each type action names its slot first; the body runs on the slot's type.
#define TYPE_ACTION(name, body)                                                                              \
    ACTION_FN(name)                                                                                          \
    {                                                                                                        \
        EnsureSystem();                                                                                      \
        const int32_t type = EnsureType(I(0));                                                               \
        if (type < 0) return;                                                                                \
        body;                                                                                                \
    }

ACTION_FN(F_ActionPartsystCreate)
{
    const int32_t ps = EnsureSystem();
    // An existing system is emptied and kept, not replaced, so its id stays the same across
    // repeated calls.
    ParticleSystem_Clear(ps);
    ParticleSystem_Depth(ps, static_cast<float>(I(0)));
    // The slots are only emptied. Types and emitters set up before this call are no longer
    // reachable through them and must be set up again.
    for (int32_t i = 0; i < kActionParticleSlots; ++i)
        g_ActionParticles.types[i] = g_ActionParticles.emitters[i] = -1;
}
ACTION_FN(F_ActionPartsystDestroy)
{
    if (g_ActionParticles.system >= 0) ParticleSystem_Destroy(g_ActionParticles.system);
    // The negative id makes EnsureSystem create a new system the next time one is needed.
    g_ActionParticles.system = -1;
}
ACTION_FN(F_ActionPartsystClear)
{
    // With no system there is nothing to clear, so none is made for it. The slots keep their ids,
    // unlike after action_partsyst_create.
    if (g_ActionParticles.system >= 0) Particles_Clear(g_ActionParticles.system);
}

// TYPE_ACTION declares the local named type that these bodies use, and a bad slot returns before
// the body runs. The body is a macro argument: commas inside parentheses are fine, but braces do
// not protect one, so a declaration such as "int a, b;" would split it. In the speed action the
// last argument is negated, so 0.5 is passed on as a change of -0.5. The secondary action uses
// TypeOfSlot, so naming an empty slot passes a negative type and does not create one.
TYPE_ACTION(F_ActionParttypeCreateOld, {
    ParticleType_Shape(type, I(1));
    ParticleType_Size(type, F(2), F(3), 0, 0);
    ParticleType_Color2(type, I(4), I(5));
})
TYPE_ACTION(F_ActionParttypeCreate, {
    ParticleType_Shape(type, I(1));
    ParticleType_Sprite(type, I(2), true, false, false);
    ParticleType_Size(type, F(3), F(4), F(5), 0);
})
TYPE_ACTION(F_ActionParttypeColor, {
    if (I(1) == 0)
        ParticleType_ColorMix(type, I(2), I(3));
    else
        ParticleType_Color2(type, I(2), I(3));
    ParticleType_Alpha2(type, F(4), F(5));
})
TYPE_ACTION(F_ActionParttypeLife, ParticleType_Life(type, I(1), I(2)))
TYPE_ACTION(F_ActionParttypeSpeed, {
    ParticleType_Speed(type, F(1), F(2), static_cast<float>(-R(5)), 0);
    ParticleType_Direction(type, F(3), F(4), 0, 0);
})
TYPE_ACTION(F_ActionParttypeGravity, ParticleType_Gravity(type, F(1), F(2)))
TYPE_ACTION(F_ActionParttypeSecondary, {
    ParticleType_Step(type, I(2), TypeOfSlot(I(1)));
    ParticleType_Death(type, I(4), TypeOfSlot(I(3)));
})

ACTION_FN(F_ActionPartemitCreate)
{
    const int32_t ps = EnsureSystem();
    const int32_t slot = I(0);
    if (!EmitterSlotValid(slot)) return;
    // This is a reference, so a newly made id is stored in the slot itself.
    int32_t& emitter = g_ActionParticles.emitters[slot];
    if (emitter < 0) emitter = ParticleEmitter_Create(ps);
    // The region is set on every call, so repeating the action for a used slot reshapes the same
    // emitter. The shape comes second in the action's arguments but follows the four bounds here.
    ParticleEmitter_Region(ps, emitter, F(2), F(3), F(4), F(5), I(1), 0);
}
ACTION_FN(F_ActionPartemitDestroy)
{
    const int32_t ps = EnsureSystem();
    const int32_t slot = I(0);
    if (!EmitterSlotValid(slot)) return;
    if (g_ActionParticles.emitters[slot] >= 0) ParticleEmitter_Destroy(ps, g_ActionParticles.emitters[slot]);
}
// The slot's emitter, reporting when it has never been made.
int32_t CreatedEmitter(int32_t slot)
{
    // A bad slot and an empty slot each report their own message and both end in a negative id, so
    // callers need only test the sign.
    if (!EmitterSlotValid(slot)) return -1;
    const int32_t emitter = g_ActionParticles.emitters[slot];
    if (emitter < 0) Code_Error_Report("The particle emitter must first be created.", false);
    return emitter;
}
ACTION_FN(F_ActionPartemitBurst)
{
    const int32_t ps = EnsureSystem();
    const int32_t emitter = CreatedEmitter(I(0));
    // The second argument is a type slot and goes through TypeOfSlot; the count is passed on as it
    // is.
    if (emitter >= 0) ParticleEmitter_Burst(ps, emitter, TypeOfSlot(I(1)), I(2));
}
ACTION_FN(F_ActionPartemitStream)
{
    const int32_t ps = EnsureSystem();
    const int32_t emitter = CreatedEmitter(I(0));
    // The same steps as for a burst; only the final call differs.
    if (emitter >= 0) ParticleEmitter_Stream(ps, emitter, TypeOfSlot(I(1)), I(2));
}

// ---- CD audio, cursor and web page ----

ACTION_FN(F_ActionCdPlay)
{
    CD_Play(I(0), I(1));
}
ACTION_FN(F_ActionCdStop)
{
    CD_Stop();
}
ACTION_FN(F_ActionCdPause)
{
    CD_Pause();
}
ACTION_FN(F_ActionCdResume)
{
    CD_Resume();
}
ACTION_FN(F_ActionCdPresent)
{
    // The answer goes back as the real 1 or 0, as in the other question actions here.
    Function_SetReal(result, CD_Present() ? 1 : 0);
}
ACTION_FN(F_ActionCdPlaying)
{
    Function_SetReal(result, CD_Playing() ? 1 : 0);
}

ACTION_FN(F_ActionSetCursor)
{
    Run_CursorSprite = I(0);
    const bool show = B(1);
    // The choice is stored in the options as well as applied to the window, so the two stay in
    // step. The window call takes 0 to show the cursor and -1 to hide it.
    g_GameOptions.showCursor = show ? 1 : 0;
    GR_Window_SetCursor(show ? 0 : -1);
}

// Only web addresses reach the browser; anything else (files, programs,
// other schemes) is refused as a page that could not be opened.
ACTION_FN(F_ActionWebpage)
{
    if (!Platform_OpenWebAddress(Function_ArgText(argc, args, 0)))
        Code_Error_Report("Failed to open the webpage.", false);
}

// Scripts reach the handlers by these names, and each count covers the highest index its handler
// reads. action_highscore_show is listed with 11 arguments although its handler reads none, so
// that calls carrying the dialog settings still match.
const FunctionEntry kActionMediaFunctions[] = {
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_draw_score", F_ActionDrawScore, 3},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_draw_life", F_ActionDrawLife, 3},
    {"action_draw_life_images", F_ActionDrawLifeImages, 3},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_draw_health", F_ActionDrawHealth, 6},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_partsyst_create", F_ActionPartsystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartsystClear, 0},
    {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
    {"action_parttype_create", F_ActionParttypeCreate, 6},
    {"action_parttype_color", F_ActionParttypeColor, 6},
    {"action_parttype_life", F_ActionParttypeLife, 3},
    {"action_parttype_speed", F_ActionParttypeSpeed, 6},
    {"action_parttype_gravity", F_ActionParttypeGravity, 3},
    {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
    {"action_partemit_create", F_ActionPartemitCreate, 6},
    {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
    {"action_partemit_burst", F_ActionPartemitBurst, 3},
    {"action_partemit_stream", F_ActionPartemitStream, 3},
    {"action_cd_play", F_ActionCdPlay, 2},
    {"action_cd_stop", F_ActionCdStop, 0},
    {"action_cd_pause", F_ActionCdPause, 0},
    {"action_cd_resume", F_ActionCdResume, 0},
    {"action_cd_present", F_ActionCdPresent, 0},
    {"action_cd_playing", F_ActionCdPlaying, 0},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_webpage", F_ActionWebpage, 1},
};
} // namespace

// The single entry point for both action files; a new action needs a row in one of the two tables
// and no change here.
void Function_Action_II_Init()
{
    Function_AddAll(kActionMediaFunctions);
    Function_ActionDraw_Register();
}
