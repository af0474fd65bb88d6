// The lowest layer of sound: the device and its context, hardware sounds of
// four sources each, fades, the master volume, the slot table of the older
// sound layer, and the music player over Host/Music.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Sound/Sound.h"
#include "Files/Support/Support_File.h"
#include "Host/Music/Music.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstdio>
#include <cstring>

// Made on the first call of Sound_InitHardware and kept after Sound_Quit, so a non-null pointer
// does not mean that a device is open; ask Sound_HardwareOpen for that.
SoundHardware* g_SoundHardware = nullptr;
// A slot number is an index into this array and CSound records hold on to it, so entries must not
// be moved while the numbers are in use.
cARRAY_STRUCTURE<SoundSlot> g_SoundSlots;
uint8_t NoAudio = 0;
// An empty name means no music is set. SoundHardware::SetVolume relies on this to choose between a
// fade and a direct change.
char Sound_MusicName[256] = "";
float Sound_MusicVolume = 1.0f;
// The change of volume per tick, used while Sound_MusicFadeTicks is at least 1.
float Sound_MusicFadeStep = 0;
int32_t Sound_MusicFadeTicks = 0;
// Goes up with every MCI_PlayFile, even one that fails to open its file. The code here tests just
// whether it is above 0, that is, whether music was tried since the last Sound_Reset.
int32_t Sound_MusicAlias = 0;

namespace
{
constexpr int32_t kMusicPathSize = 1024;

// The device this layer opened; Sound_Reset closes it.
struct HardwareState
{
    ALCdevice* device = nullptr;             // the open device; null
    ALCcontext* context = nullptr;           // its current context; null
    bool alut = false;                       // freealut is started; false
    Sound_RoomSpeedHook roomSpeed = nullptr; // the world's room speed; null
};
HardwareState s_HW;

// alGetError also clears the error it returns, so the same error is not printed again by the next
// check.
void ReportAL()
{
    ALenum e = alGetError();
    if (e != AL_NO_ERROR) g_pConsole->Output("AL Error : %08x(%d)\n", static_cast<unsigned>(e), e);
}

// The music volume to the current music, as a whole thousandth, as MCI takes it.
void SendMusicVolume()
{
    // The cast cuts the fraction off: 0.7504 becomes 750 and is sent as 0.75. A fade that
    // overshoots below zero is sent as 0, while Sound_MusicVolume itself keeps its value.
    int32_t level = static_cast<int32_t>(Sound_MusicVolume * 1000.0f);
    Music_SetVolume(static_cast<float>(level < 0 ? 0 : level) / 1000.0f);
}

// Resolves the name to a readable path, then opens, sets the volume and plays. A failure at any
// step is printed and not returned, so callers cannot tell from here whether music started.
void MCI_PlayFile(const char* name, bool loop)
{
    char path[kMusicPathSize];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    ++Sound_MusicAlias;
    if (!path[0])
    {
        g_pConsole->Output("error opening mp3 file %s - %s\n", name,
                           "the file is outside the game's folders");
        return;
    }
    if (!Music_Open(path))
    {
        g_pConsole->Output("error opening mp3 file %s - %s\n", path, Music_LastError());
        return;
    }
    Music_SetVolume(1.0f); // a new file starts at the player's own volume
    if (!Music_Play(loop)) g_pConsole->Output("error playing file for %s - %s\n", path, Music_LastError());
}

void MCI_StopFile()
{
    if (Sound_MusicAlias > 0) Music_Stop();
}

// Remembers the music's name; false (and nothing remembered) when it does not fit.
bool SetMusicName(const char* name)
{
    // Emptied before the check, so a refused name cannot leave the former one standing.
    Sound_MusicName[0] = 0;
    // The terminator needs a place too, so 255 characters is the longest name that fits.
    if (!name || std::strlen(name) >= sizeof Sound_MusicName)
    {
        g_pConsole->Output("error opening mp3 file %s - %s\n", name ? name : "", "the name is too long");
        return false;
    }
    std::strcpy(Sound_MusicName, name);
    return true;
}
} // namespace

void Sound_SetRoomSpeedHook(Sound_RoomSpeedHook hook)
{
    s_HW.roomSpeed = hook;
}

// Turns a fade time into ticks by whole frames. At speed 60 a frame is 1000 / 60 = 16 ms, so 500
// ms gives 31 ticks; without a hook the speed is 30, the frame 33 ms and the result 15. The result
// is at least 1 because SetVolume divides by it.
int32_t Sound_FadeTicks(int32_t milliseconds)
{
    int32_t speed = s_HW.roomSpeed ? s_HW.roomSpeed() : -1;
    // A negative speed means none is known and becomes 30. Zero is raised to 1 on the next line,
    // which keeps the division below from dividing by zero.
    if (speed < 0) speed = 30;
    if (speed < 1) speed = 1;
    int32_t frame = 1000 / speed;
    // Speeds above 1000 give a frame of 0 ms, which would be the next divisor.
    if (frame < 1) frame = 1;
    int32_t ticks = milliseconds / frame;
    return ticks < 1 ? 1 : ticks;
}

bool Sound_HardwareOpen()
{
    return s_HW.device != nullptr;
}

// Returns 0 on every path, with or without sound; the result shows in Sound_HardwareOpen.
int SoundHardware::Init()
{
    Sound_MusicName[0] = 0;
    if (NoAudio)
    {
        g_pConsole->Output("Sound is off (-noaudio)\n");
        return 0;
    }
    if (s_HW.device) return 0;
    // freealut without a context of its own: ours asks for more sources than the default.
    int argc = 0;
    char empty[1] = "";
    char* argv[1] = {empty};
    s_HW.alut = alutInitWithoutContext(&argc, argv) == AL_TRUE;
    s_HW.device = alcOpenDevice(nullptr);
    if (s_HW.device)
    {
        // Pairs of attribute and value, closed by a single 0.
        const ALCint attributes[] = {ALC_MONO_SOURCES, 2048, ALC_STEREO_SOURCES, 256, 0};
        s_HW.context = alcCreateContext(s_HW.device, attributes);
        if (!s_HW.context || !alcMakeContextCurrent(s_HW.context))
        {
            // Undoes a half-made start, context before device. The null device then leads into the
            // same branch as a device that never opened.
            if (s_HW.context) alcDestroyContext(s_HW.context);
            alcCloseDevice(s_HW.device);
            s_HW.context = nullptr;
            s_HW.device = nullptr;
        }
    }
    if (!s_HW.device)
    {
        g_pConsole->Output("Sound is off: no audio device could be opened\n");
        if (s_HW.alut) alutExit();
        s_HW.alut = false;
        // Reading the error clears it, so it does not turn up in a later check.
        alutGetError();
        return 0;
    }
    CheckError();
    Music_Start(true);
    return 0;
}

// The order matters: music stops while the context is still there, the context is released before
// it is destroyed, and the device closes last. A second call returns at once because the device is
// null.
void SoundHardware::Quit()
{
    if (!s_HW.device) return;
    Music_Shutdown();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_HW.context);
    alcCloseDevice(s_HW.device);
    s_HW.context = nullptr;
    s_HW.device = nullptr;
    if (s_HW.alut) alutExit();
    s_HW.alut = false;
}

void SoundHardware::CheckError()
{
    ReportAL();
    ALenum a = alutGetError();
    if (a != ALUT_ERROR_NO_ERROR) g_pConsole->Output("ALUT Error : %s\n", alutGetErrorString(a));
}

HardwareSound* SoundHardware::Load(const uint8_t* bytes, int32_t length, int32_t)
{
    if (!s_HW.device || !bytes || length <= 0) return nullptr;
    // Drops errors left by earlier calls, so those read below belong to this load.
    alGetError();
    alutGetError();
    ALuint buffer = alutCreateBufferFromFileImage(bytes, length);
    ALenum a = alutGetError();
    if (a != ALUT_ERROR_NO_ERROR)
    {
        g_pConsole->Output("ALUT error on load %08x(%d) : %s\n", static_cast<unsigned>(a), a,
                           alutGetErrorString(a));
        return nullptr;
    }
    ALenum e = alGetError();
    if (e != AL_NO_ERROR || buffer == AL_NONE)
    {
        g_pConsole->Output("AL error on load %08x(%d)\n", static_cast<unsigned>(e), e);
        if (buffer != AL_NONE) alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    auto* s = new HardwareSound();
    s->buffer = buffer;
    alGenSources(4, s->sources);
    CheckError();
    for (uint32_t src : s->sources)
    {
        // All four sources share one buffer, which lets a sound overlap itself without a second
        // copy of its samples.
        alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
        CheckError();
    }
    return s;
}

// The music handle is not a loaded sound and is passed over. With the device closed just the
// record is deleted, since its AL names went with the context.
void SoundHardware::Free(HardwareSound* sound)
{
    if (!sound || sound == Sound_MusicHandle()) return;
    if (s_HW.device)
    {
        // Sources go before the buffer, because OpenAL refuses to delete a buffer that is still
        // attached to a source.
        alSourceStopv(4, sound->sources);
        alDeleteSources(4, sound->sources);
        alDeleteBuffers(1, &sound->buffer);
        alGetError();
    }
    delete sound;
}

void SoundHardware::Play(HardwareSound* sound, bool loop)
{
    if (!s_HW.device || !sound || sound == Sound_MusicHandle()) return;
    uint32_t src = sound->sources[sound->nextSource];
    // Takes the sources in turn; after 3 comes (3 + 1) & 3 = 0. A fifth play therefore restarts
    // the first source even if it is still sounding.
    sound->nextSource = (sound->nextSource + 1) & 3;
    float gain = sound->volume * masterVolume;
    alSourcef(src, AL_GAIN, gain > 0 ? gain : 0.0f);
    CheckError();
    alSourcei(src, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    CheckError();
    alSourcePlay(src);
    CheckError();
}

void SoundHardware::Stop(HardwareSound* sound)
{
    if (!s_HW.device || !sound || sound == Sound_MusicHandle()) return;
    for (uint32_t src : sound->sources)
    {
        alSourceStop(src);
        CheckError();
    }
}

bool SoundHardware::Playing(HardwareSound* sound)
{
    if (!s_HW.device || !sound || sound == Sound_MusicHandle()) return false;
    for (uint32_t src : sound->sources)
    {
        ALint state = 0;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        CheckError();
        if (state == AL_PLAYING) return true;
    }
    return false;
}

// Sources already playing keep their gain until their sound is played again or fades, as the
// master volume is multiplied in by Play and Tick.
void SoundHardware::SetMasterVolume(float volume)
{
    if (!s_HW.device) return;
    masterVolume = volume;
}

void SoundHardware::SetVolume(HardwareSound* sound, float target, int32_t milliseconds)
{
    if (!s_HW.device || !sound) return;
    int32_t ticks = Sound_FadeTicks(milliseconds);
    if (sound == Sound_MusicHandle())
    {
        if (Sound_MusicName[0])
        {
            Sound_MusicFadeStep =
                static_cast<float>((static_cast<double>(target) - Sound_MusicVolume) / ticks);
            Sound_MusicFadeTicks = ticks;
        }
        else
            Sound_MusicVolume = target;
        return;
    }
    // From 1.0 to 0 over 500 ms at the default speed is 15 ticks of about -0.067. A time of 0 ms
    // still takes one tick, so the new volume arrives with the next Tick.
    sound->fadeStep = static_cast<float>((static_cast<double>(target) - sound->volume) / ticks);
    sound->fadeTicks = ticks;
}

void SoundHardware::PlayMP3(const char* name, bool loop)
{
    if (!s_HW.device) return;
    if (Sound_MusicName[0]) StopMusic();
    if (!SetMusicName(name)) return;
    MCI_PlayFile(Sound_MusicName, loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop)
{
    if (!s_HW.device) return;
    if (Sound_MusicName[0]) StopMusic();
    if (!SetMusicName(name)) return;
    // The game ships an MP3 file in place of every MIDI file.
    size_t n = std::strlen(Sound_MusicName);
    if (n >= 3) std::memcpy(Sound_MusicName + n - 3, "mp3", 3);
    MCI_PlayFile(Sound_MusicName, loop);
}

void SoundHardware::StopMusic()
{
    if (!s_HW.device) return;
    Sound_MusicName[0] = 0;
    MCI_StopFile();
}

bool SoundHardware::PlayingMP3()
{
    if (!s_HW.device) return false;
    return Sound_MusicAlias > 0 && Music_IsPlaying();
}

void SoundHardware::Tick()
{
    if (!s_HW.device) return;
    CheckError();
    for (int32_t i = 0; i < g_SoundSlots.length; ++i)
    {
        SoundSlot& slot = g_SoundSlots[i];
        HardwareSound* s = slot.hardware;
        if (!slot.inUse || !s || s->fadeTicks <= 0) continue;
        s->volume += s->fadeStep;
        if (s->volume < 0) s->volume = 0;
        if (s->volume > 1) s->volume = 1;
        --s->fadeTicks;
        for (uint32_t src : s->sources)
        {
            // Idle sources are left alone; Play sets their gain from the faded volume when they
            // are next used.
            ALint state = 0;
            alGetSourcei(src, AL_SOURCE_STATE, &state);
            CheckError();
            if (state == AL_PLAYING)
            {
                float gain = s->volume * masterVolume;
                alSourcef(src, AL_GAIN, gain > 0 ? gain : 0.0f);
                CheckError();
            }
        }
    }
    if (Sound_MusicFadeTicks >= 1)
    {
        --Sound_MusicFadeTicks;
        Sound_MusicVolume += Sound_MusicFadeStep;
        SendMusicVolume();
    }
}

// Init comes first because Audio_CreateSources follows on the context it opens. Old slots are
// emptied in between.
void Sound_InitHardware()
{
    if (!g_SoundHardware) g_SoundHardware = new SoundHardware();
    g_SoundHardware->Init();
    Sound_ClearSlots();
    Audio_CreateSources(g_SoundHardware);
}

int32_t Sound_NewSlot(int32_t kind)
{
    int32_t i = 0;
    while (i < g_SoundSlots.length && g_SoundSlots[i].inUse) ++i;
    if (i == g_SoundSlots.length)
    {
        g_SoundSlots.SetLength(i + 1);
        g_SoundSlots[i] = SoundSlot();
    }
    SoundSlot& s = g_SoundSlots[i];
    s.inUse = 1;
    // Kind 1 marks a music slot: Sound_LoadWAV loads nothing into it and Sound_SetVolume sends its
    // volume to the music handle.
    s.kind = kind == 3 ? 1 : kind;
    s.hardware = nullptr;
    s.reserved = 0;
    return i;
}

// Returns a slot even when the load fails. Its hardware sound is then null, which Play, Stop and
// Playing accept.
int32_t Sound_LoadWAV(const uint8_t* bytes, int32_t length, int32_t kind)
{
    int32_t slot = Sound_NewSlot(kind);
    if (g_SoundSlots[slot].kind != 1 && g_SoundHardware)
        g_SoundSlots[slot].hardware = g_SoundHardware->Load(bytes, length, slot);
    return slot;
}

int32_t Sound_LoadBuffer(const uint8_t* bytes, int32_t length, int32_t kind)
{
    int32_t slot = Sound_NewSlot(kind);
    if (g_SoundHardware) g_SoundSlots[slot].hardware = g_SoundHardware->Load(bytes, length, slot);
    return slot;
}

// Frees the hardware sounds before dropping the slots. Slot numbers handed out earlier mean
// nothing afterwards, so their holders must forget them, as Sound_Quit makes each CSound do first.
void Sound_ClearSlots()
{
    for (int32_t i = 0; i < g_SoundSlots.length; ++i)
    {
        if (g_SoundHardware)
            g_SoundHardware->Free(g_SoundSlots[i].hardware);
        else
            delete g_SoundSlots[i].hardware;
        g_SoundSlots[i].hardware = nullptr;
    }
    g_SoundSlots.Clear();
}
