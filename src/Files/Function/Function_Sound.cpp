// The sound functions of game code: sound_* over the older sound layer,
// audio_* over the audio engine, cd_* over the CD-audio commands, and
// MCI_command. They convert arguments, look the sound up and call down.
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Option/Option.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Sound.h"

namespace
{
// Gives each handler the one signature that FunctionEntry expects. The two instance parameters
// stay unnamed because no sound function uses them, and the rest may go unused without a warning.
// It is undefined again after the last handler.
#define SOUND_FN(fn)                                                                                         \
    void fn([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,     \
            [[maybe_unused]] ScriptValue* args)

// Handed to the sound layer as a hook by Function_Sound_Init. CurrentRoom is read at each call, so
// a room change needs no new registration; -1 means that no room is current.
int32_t RoomSpeed()
{
    return CurrentRoom ? CurrentRoom->speed : -1;
}

int32_t ArgInt(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgInt(argc, args, i);
}
double ArgReal(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i);
}

// The sound the first argument names, or null after reporting it.
CSound* NamedSound(int32_t argc, const ScriptValue* args)
{
    CSound* s = Sound_Get(ArgInt(argc, args, 0));
    if (!s) Code_Error_Report("Sound does not exist.", false);
    return s;
}

// Shared body of sound_play and sound_loop, which differ only in the loop flag. The volume goes in
// after the start and comes from the CSound, so a level set by sound_volume before playing still
// takes effect.
void PlayLegacy(int32_t argc, const ScriptValue* args, bool loop)
{
    // Tested before the lookup, so under the new audio option a sound that does not exist is not
    // reported either.
    if (g_GameOptions.newAudio) return;
    CSound* s = NamedSound(argc, args);
    if (!s) return;
    // Fetched once, so that the start and the volume change address the same hardware sound.
    int32_t id = s->GetHardwareId();
    Sound_Play(s->fileName, id, loop);
    Sound_SetVolume(id, s->volume, 1);
}

SOUND_FN(F_SoundPlay)
{
    // The answer is 0 whether the sound started, was missing or was skipped because of the new
    // audio option.
    PlayLegacy(argc, args, false);
    Function_SetReal(result, 0);
}
SOUND_FN(F_SoundLoop)
{
    PlayLegacy(argc, args, true);
    Function_SetReal(result, 0);
}
SOUND_FN(F_SoundStop)
{
    // Set first so that every early return below already has its answer. The other handlers that
    // can leave early do the same.
    Function_SetReal(result, 0);
    if (g_GameOptions.newAudio) return;
    if (CSound* s = NamedSound(argc, args)) Sound_Stop(s->fileName, s->GetHardwareId());
}
SOUND_FN(F_SoundStopAll)
{
    Function_SetReal(result, 0);
    // The sound layer is left alone under the new audio option, as in sound_play and sound_stop.
    // The audio_* functions have their own stop, audio_stop_all.
    if (!g_GameOptions.newAudio) Sound_StopAll();
}
SOUND_FN(F_SoundIsPlaying)
{
    // Looks the sound up directly instead of through NamedSound: asking about a sound that does
    // not exist answers 0 without a report. The new audio option is not consulted here.
    CSound* s = Sound_Get(ArgInt(argc, args, 0));
    // The null test must come first, since both the file name and the hardware id are read through
    // s.
    Function_SetReal(result, s && Sound_IsPlaying(s->fileName, s->GetHardwareId()) ? 1 : 0);
}
SOUND_FN(F_SoundVolume)
{
    Function_SetReal(result, 0);
    CSound* s = NamedSound(argc, args);
    if (!s) return;
    // Kept on the CSound as well as applied now, because PlayLegacy sends this stored volume again
    // at each start. Without the store, the next sound_play would bring back the old level.
    s->volume = ArgReal(argc, args, 1);
    Sound_SetVolume(s->GetHardwareId(), s->volume, 1);
}
SOUND_FN(F_SoundFade)
{
    Function_SetReal(result, 0);
    // The stored volume is not touched, so a fade lasts only until the next start. With a stored
    // volume of 1 and a fade to 0.2, the next sound_play sets the level to 1 again. The last
    // argument is the one that sound_volume and PlayLegacy fix at 1.
    if (CSound* s = NamedSound(argc, args))
        Sound_SetVolume(s->GetHardwareId(), ArgReal(argc, args, 1), ArgInt(argc, args, 2));
}
// sound_pan, the effects and the 3D settings: the sound is loaded, nothing is applied.
SOUND_FN(F_SoundLoadOnly)
{
    Function_SetReal(result, 0);
    if (CSound* s = NamedSound(argc, args))
    {
        // The id is thrown away; the call is made for its effect on the sound. A missing sound
        // leaves after the report and does not reach Sound_Unsupported.
        s->GetHardwareId();
        Sound_Unsupported();
    }
}
SOUND_FN(F_SoundNothing)
{
    Function_SetReal(result, 0);
    Sound_Unsupported();
}
SOUND_FN(F_SoundGlobalVolume)
{
    Function_SetReal(result, 0);
    Sound_SetGlobalVolume(static_cast<float>(ArgReal(argc, args, 0)));
}

// CD audio
SOUND_FN(F_CDInit)
{
    CD_Init();
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDPresent)
{
    // Scripts get truth values as the reals 1 and 0, here and in the other yes-or-no functions of
    // this table.
    Function_SetReal(result, CD_Present() ? 1 : 0);
}
SOUND_FN(F_CDNumber)
{
    Function_SetReal(result, CD_Number());
}
SOUND_FN(F_CDPlaying)
{
    Function_SetReal(result, CD_Playing() ? 1 : 0);
}
SOUND_FN(F_CDPaused)
{
    Function_SetReal(result, CD_Paused() ? 1 : 0);
}
SOUND_FN(F_CDTrack)
{
    Function_SetReal(result, CD_Track());
}
SOUND_FN(F_CDLength)
{
    Function_SetReal(result, CD_Length());
}
SOUND_FN(F_CDTrackLength)
{
    // The track number is passed on as the script gave it, with no range check at this level, so
    // the CD layer decides what a track that is not there answers.
    Function_SetReal(result, CD_TrackLength(ArgInt(argc, args, 0)));
}
SOUND_FN(F_CDPosition)
{
    Function_SetReal(result, CD_Position());
}
SOUND_FN(F_CDTrackPosition)
{
    Function_SetReal(result, CD_TrackPosition());
}
SOUND_FN(F_CDPlay)
{
    // Both arguments are read as integers and passed in script order. The answer is a plain 0, so
    // game code learns nothing here about whether playing began; cd_playing is the function to
    // ask.
    CD_Play(ArgInt(argc, args, 0), ArgInt(argc, args, 1));
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDStop)
{
    CD_Stop();
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDPause)
{
    CD_Pause();
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDResume)
{
    CD_Resume();
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDSetPosition)
{
    CD_SetPosition(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDSetTrackPosition)
{
    CD_SetTrackPosition(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDOpenDoor)
{
    CD_OpenDoor();
    Function_SetReal(result, 0);
}
SOUND_FN(F_CDCloseDoor)
{
    CD_CloseDoor();
    Function_SetReal(result, 0);
}
// Raw device commands from game code could record or write files: none is run.
SOUND_FN(F_MCICommand)
{
    // The result takes over the block, so it must be an allocated copy and not the literal itself.
    Function_SetOwnedString(result, VL_STRDUP(""));
}

// Audio engine
SOUND_FN(F_AudioListenerPosition)
{
    // The listener functions have no object argument, so the coordinates start at argument 0. In
    // the emitter functions argument 0 is the emitter and the coordinates start at 1.
    Audio_ListenerPosition(ArgReal(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioListenerVelocity)
{
    Audio_ListenerVelocity(ArgReal(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioListenerOrientation)
{
    // Six reals go down in script order. Nothing is normalised or checked here, so the engine
    // receives the vectors exactly as game code wrote them.
    Audio_ListenerOrientation(ArgReal(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2),
                              ArgReal(argc, args, 3), ArgReal(argc, args, 4), ArgReal(argc, args, 5));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioEmitterPosition)
{
    Audio_EmitterPosition(ArgInt(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2),
                          ArgReal(argc, args, 3));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioEmitterVelocity)
{
    Audio_EmitterVelocity(ArgInt(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2),
                          ArgReal(argc, args, 3));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioEmitterCreate)
{
    // The number returned is what game code passes back as argument 0 of the other audio_emitter_*
    // functions. It stays the script's job to hand it to audio_emitter_free.
    Function_SetReal(result, Audio_EmitterCreate());
}
SOUND_FN(F_AudioEmitterFree)
{
    Audio_EmitterFree(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioPlaySound)
{
    // Neither the new audio option nor Sound_Get is consulted, unlike in the sound_* functions:
    // the raw index goes to the engine. Its return value reaches the script unchanged, including
    // whatever it gives for a start that failed.
    Function_SetReal(
        result, Audio_PlaySimpleSound(ArgInt(argc, args, 0), ArgReal(argc, args, 1), ArgInt(argc, args, 2)));
}
SOUND_FN(F_AudioPlaySoundOn)
{
    // The first three arguments are integers and the last is a real. In audio_play_sound the real
    // is the second one, so the two argument lists cannot be swapped for each other.
    Function_SetReal(result, Audio_PlaySound(ArgInt(argc, args, 0), ArgInt(argc, args, 1),
                                             ArgInt(argc, args, 2), ArgReal(argc, args, 3)));
}
SOUND_FN(F_AudioPlaySoundAt)
{
    // Arguments 0 and 7 are read as integers and the seven others as reals. A change of order here
    // has to keep each conversion with its own argument.
    Function_SetReal(
        result, Audio_PlaySoundAt(ArgInt(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2),
                                  ArgReal(argc, args, 3), ArgReal(argc, args, 4), ArgReal(argc, args, 5),
                                  ArgReal(argc, args, 6), ArgInt(argc, args, 7), ArgReal(argc, args, 8)));
}
SOUND_FN(F_AudioFalloffSetModel)
{
    Audio_SetFalloffModel(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioStopSound)
{
    Audio_StopSound(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioPauseSound)
{
    Audio_PauseSound(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioResumeSound)
{
    Audio_ResumeSound(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioPauseAll)
{
    Audio_PauseAll();
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioResumeAll)
{
    Audio_ResumeAll();
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioIsPlaying)
{
    // The number goes to the engine without a lookup here, so a number it does not know is for the
    // engine to answer; no error is reported at this level.
    Function_SetReal(result, Audio_IsPlaying(ArgInt(argc, args, 0)) ? 1 : 0);
}
SOUND_FN(F_AudioMasterGain)
{
    Audio_SetMasterGain(ArgReal(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioEmitterExists)
{
    Function_SetReal(result, Audio_EmitterExists(ArgInt(argc, args, 0)) ? 1 : 0);
}
SOUND_FN(F_AudioGetType)
{
    Function_SetReal(result, Audio_GetType(ArgInt(argc, args, 0)));
}
SOUND_FN(F_AudioEmitterGain)
{
    Audio_EmitterGain(ArgInt(argc, args, 0), ArgReal(argc, args, 1));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioEmitterPitch)
{
    Audio_EmitterPitch(ArgInt(argc, args, 0), ArgReal(argc, args, 1));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioEmitterFalloff)
{
    Audio_EmitterFalloff(ArgInt(argc, args, 0), ArgReal(argc, args, 1), ArgReal(argc, args, 2),
                         ArgReal(argc, args, 3));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioChannelNum)
{
    Audio_SetChannelNum(ArgInt(argc, args, 0));
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioPlayMusic)
{
    // The second argument becomes a flag: 1 or 5 gives true, while 0 and negative numbers give
    // false. It is made an integer first, so a value that rounds to 0 counts as false.
    Audio_PlayMusic(ArgInt(argc, args, 0), ArgInt(argc, args, 1) > 0);
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioStopMusic)
{
    Audio_StopMusic();
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioStopAll)
{
    Audio_StopAll();
    Function_SetReal(result, 0);
}
SOUND_FN(F_AudioSoundLength)
{
    Function_SetReal(result, Audio_SoundLength(ArgInt(argc, args, 0)));
}
#undef SOUND_FN

// The last column is the number of arguments, and it has to cover the highest index its handler
// reads: audio_play_sound_at reads up to index 8 and so has 9. F_SoundLoadOnly stands behind many
// names with different counts, which works because it reads argument 0 alone.
const FunctionEntry kSoundFunctions[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundLoadOnly, 2},
    {"sound_background_tempo", F_SoundNothing, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_SoundNothing, 1},
    {"sound_effect_set", F_SoundLoadOnly, 2},
    {"sound_effect_chorus", F_SoundLoadOnly, 8},
    {"sound_effect_compressor", F_SoundLoadOnly, 7},
    {"sound_effect_echo", F_SoundLoadOnly, 6},
    {"sound_effect_flanger", F_SoundLoadOnly, 8},
    {"sound_effect_gargle", F_SoundLoadOnly, 3},
    {"sound_effect_equalizer", F_SoundLoadOnly, 4},
    {"sound_effect_reverb", F_SoundLoadOnly, 5},
    {"sound_3d_set_sound_position", F_SoundLoadOnly, 4},
    {"sound_3d_set_sound_velocity", F_SoundLoadOnly, 4},
    {"sound_3d_set_sound_distance", F_SoundLoadOnly, 3},
    {"sound_3d_set_sound_cone", F_SoundLoadOnly, 7},
    {"cd_init", F_CDInit, 0},
    {"cd_present", F_CDPresent, 0},
    {"cd_number", F_CDNumber, 0},
    {"cd_playing", F_CDPlaying, 0},
    {"cd_paused", F_CDPaused, 0},
    {"cd_track", F_CDTrack, 0},
    {"cd_length", F_CDLength, 0},
    {"cd_track_length", F_CDTrackLength, 1},
    {"cd_position", F_CDPosition, 0},
    {"cd_track_position", F_CDTrackPosition, 0},
    {"cd_play", F_CDPlay, 2},
    {"cd_stop", F_CDStop, 0},
    {"cd_pause", F_CDPause, 0},
    {"cd_resume", F_CDResume, 0},
    {"cd_set_position", F_CDSetPosition, 1},
    {"cd_set_track_position", F_CDSetTrackPosition, 1},
    {"cd_open_door", F_CDOpenDoor, 0},
    {"cd_close_door", F_CDCloseDoor, 0},
    {"MCI_command", F_MCICommand, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
};
} // namespace

void Function_Sound_Init()
{
    // The room layer is reached through this hook, so the sound layer needs no knowledge of
    // CurrentRoom. It is installed before any sound function can be called by name.
    Sound_SetRoomSpeedHook(RoomSpeed);
    Function_AddAll(kSoundFunctions);
}
