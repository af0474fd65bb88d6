// Sound: the hardware layer (device, hardware sounds, the slot table, music),
// the audio engine (sounds, the source pool, plays with ids and priorities,
// emitters and the listener), the older sound layer (sound resources played
// through slots, music by file name) and the CD-audio commands.
//
// A service below the game world: what it needs of the world (the room speed
// for fades) comes through the hooks the world installs.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>

class CStream;

// ===========================================================================
// Hardware layer

// One loaded sound: a buffer on four sources, so four plays of it overlap.
struct HardwareSound
{
    uint32_t buffer = 0;      // OpenAL buffer; 0
    uint32_t sources[4] = {}; // OpenAL sources with the buffer attached; 0
    int32_t nextSource = 0;   // 0..3, the source of the next play; 0
    float volume = 1.0f;      // current volume, kept in 0..1 by fades; 1.0
    float fadeStep = 0;       // added to the volume per tick during a fade; 0
    int32_t fadeTicks = 0;    // ticks left in the fade; 0
};

struct SoundSlot
{
    uint8_t inUse = 0;                 // handed out; 0
    int32_t kind = 0;                  // 0 ordinary, 1 music (3 is stored as 1), 2 as given; 0
    HardwareSound* hardware = nullptr; // null for music and a failed load; null
    int32_t reserved = 0;              // never read; 0
};

// Stands for the music where SoundHardware::SetVolume takes a hardware sound.
inline HardwareSound* Sound_MusicHandle()
{
    return reinterpret_cast<HardwareSound*>(static_cast<uintptr_t>(1));
}

// Every method but the constructor returns at once while no device is open
// ("-noaudio" or no audio device): a query answers false, a load null.
class SoundHardware
{
public:
    float masterVolume = 1.0f; // multiplied into every source gain set here; 1.0

    int Init();  // opens the device and its context; 0
    void Quit(); // closes what Init opened
    HardwareSound* Load(const uint8_t* bytes, int32_t length, int32_t slot);
    void Free(HardwareSound* sound); // deletes its sources and buffer; null is allowed
    void Play(HardwareSound* sound, bool loop);
    void Stop(HardwareSound* sound);
    bool Playing(HardwareSound* sound);
    void SetMasterVolume(float volume);
    // Fades a sound, or the music (Sound_MusicHandle), to target over milliseconds.
    void SetVolume(HardwareSound* sound, float target, int32_t milliseconds);
    void PlayMP3(const char* name, bool loop);
    void PlayMIDI(const char* name, bool loop);
    void StopMusic();
    bool PlayingMP3();
    void Tick();
    static void CheckError();
};

extern SoundHardware* g_SoundHardware;           // made by Sound_InitHardware, never deleted; null
extern cARRAY_STRUCTURE<SoundSlot> g_SoundSlots; // the slot table; empty
extern uint8_t NoAudio;                          // the command line's "-noaudio"; 0
extern char Sound_MusicName[256];                // file name of the music now played; "" for none
extern float Sound_MusicVolume;                  // 1.0
extern float Sound_MusicFadeStep;                // per tick; 0
extern int32_t Sound_MusicFadeTicks;             // 0 when no fade runs
extern int32_t Sound_MusicAlias;                 // number of the last music opened (MediaFile<n>); 0

// The running room's speed in steps per second, or -1 with no room. Installed
// by the game world; null (the default) counts as no room.
using Sound_RoomSpeedHook = int32_t (*)();
void Sound_SetRoomSpeedHook(Sound_RoomSpeedHook hook);
// Ticks of a fade over milliseconds: frame time 1000 / speed (30 without a room;
// a speed below 1 counts as 1; at least 1 ms), at least one tick.
int32_t Sound_FadeTicks(int32_t milliseconds);

void Sound_InitHardware();
bool Sound_HardwareOpen(); // the audio device is open
int32_t Sound_NewSlot(int32_t kind);
// Loads a sound's bytes into a new slot of the kind; a WAV image of a music
// kind takes its slot without loading. The slot index.
int32_t Sound_LoadWAV(const uint8_t* bytes, int32_t length, int32_t kind);
int32_t Sound_LoadBuffer(const uint8_t* bytes, int32_t length, int32_t kind);

// ===========================================================================
// CD audio. The commands go to a drive back end; the built-in one has no drive,
// so every query answers "not present" and nothing is opened or moved.

// Sends one command; the reply (at most size - 1 characters) goes to reply.
// Returns 0 on success, non-zero on a failure.
using CD_SendHook = int (*)(const char* command, char* reply, int size);
void CD_SetBackend(CD_SendHook hook); // null restores the built-in one
void CD_Init();
bool CD_Present();
int32_t CD_Number();
bool CD_Playing();
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);
void CD_OpenDoor();
void CD_CloseDoor();

// ===========================================================================
// Audio engine

class CAudioSound
{
public:
    char* name = nullptr;              // managed copy of the file name; null for none
    float gain = 0;                    // the entry's volume; 0
    uint8_t streamed = 0;              // kind above 0: music by file name, no buffer; 0
    const uint8_t* wavImage = nullptr; // the AUDO entry's bytes (after the length word); null
    int32_t wavLength = 0;             // their count; 0
    int32_t audoIndex = 0;             // index into the AUDO chunk; 0
    uint32_t buffer = 0;               // OpenAL buffer; 0 until made
    ~CAudioSound();
};

class CPlayingSound
{
public:
    uint8_t loop = 0;         // 0
    uint8_t inUse = 0;        // the record belongs to a play; 0
    uint8_t stolen = 0;       // its source was taken by another play; 0
    int32_t sourceIndex = -1; // index into the source pool; -1
    int32_t playId = 0;       // 0
    int32_t soundIndex = 0;   // 0
    float priority = 1.0f;    // 1.0
};

class CAudioEmitter
{
public:
    float x = 0, y = 0, z = 0;              // position; 0
    float vx = 0, vy = 0, vz = 0;           // velocity; 0
    uint8_t inUse = 0;                      // handed out; 0
    float falloffRef = 100.0f;              // AL_REFERENCE_DISTANCE of its plays; 100
    float falloffMax = 100000.0f;           // AL_MAX_DISTANCE; 100,000
    float falloffFactor = 1.0f;             // AL_ROLLOFF_FACTOR; 1
    float gain = 1.0f;                      // times the sound's gain at a play's start; 1
    float pitch = 1.0f;                     // AL_PITCH; 1
    cARRAY_STRUCTURE<CPlayingSound*> plays; // plays started here (records of the pool); empty

    void AddPlaying(CPlayingSound* play);
    void RemovePlaying(CPlayingSound* play);
};

class CAudioListener
{
public:
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float orientation[6] = {0, 0, -1, 0, 0, 1}; // at x, y, z, up x, y, z
    void SetGain(float gain);
    void Apply();
};

constexpr int32_t kAudio_FirstPlayId = 200000; // first play id, and the line between ids and sound indices
constexpr int32_t kAudio_MaxChannels = 2048;   // the most sources the pool may hold

extern uint8_t Audio_Enabled;                       // the engine is on; 0
extern cARRAY_CLASS<CPlayingSound> g_AudioPlaying;  // playing-sound records; empty
extern cARRAY_CLASS<CAudioEmitter> g_AudioEmitters; // emitters by id, null = not made yet; empty
extern cARRAY_CLASS<CAudioSound> g_AudioSounds;     // sounds by index, null = missing; empty
extern int32_t Audio_NextPlayId;                    // id of the next play; 200,000
extern CAudioListener* g_AudioListener;             // made at start-up; null

// Chunk readers: "SOND" by the engine (which it switches on) or the older layer, "AUDO" the same.
bool Audio_Load(const ByteReader& file, uint32_t offset, uint32_t length);
bool Audio_WAVs(const ByteReader& file, uint32_t offset, uint32_t length);
void Audio_CreateSources(SoundHardware* hardware);
void Audio_CreateBuffers();
int32_t Audio_ChannelCount();

int32_t Audio_PlaySimpleSound(int32_t sound, double priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t sound, double x, double y, double z, double ref, double max, double factor,
                          int32_t loop, double priority);
void Audio_StopSound(int32_t id);
void Audio_PauseSound(int32_t id);
void Audio_ResumeSound(int32_t id);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_StopAll();
bool Audio_IsPlaying(int32_t id);
int32_t Audio_GetType(int32_t sound);
float Audio_SoundLength(int32_t id);
void Audio_PlayMusic(int32_t sound, bool loop);
void Audio_StopMusic();
void Audio_SetMasterGain(double gain);
void Audio_SetChannelNum(int32_t count); // clamped to 1..2,048
int32_t Audio_GetFreeSource(float priority);
int32_t Audio_NewPlayingSound();
CPlayingSound* Audio_FindPlaying(int32_t playId);

int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t id);
bool Audio_EmitterExists(int32_t id);
void Audio_EmitterPosition(int32_t id, double x, double y, double z);
void Audio_EmitterVelocity(int32_t id, double x, double y, double z);
void Audio_EmitterFalloff(int32_t id, double ref, double max, double factor);
void Audio_EmitterGain(int32_t id, double gain);
void Audio_EmitterPitch(int32_t id, double pitch);
int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, double priority);
void Audio_ListenerPosition(double x, double y, double z);
void Audio_ListenerVelocity(double x, double y, double z);
void Audio_ListenerOrientation(double ax, double ay, double az, double ux, double uy, double uz);
void Audio_SetFalloffModel(int32_t code);
void Audio_Update();
// The OpenAL source of a play's record, for tests and the emitter update; 0 for none.
uint32_t Audio_SourceOf(const CPlayingSound* play);

// ===========================================================================
// Older sound layer

class CSound
{
public:
    int32_t kind = -1;                 // -1 none; 0..3; 1 and 3 are music; -1
    char* extension = nullptr;         // managed, with its dot; null
    char* fileName = nullptr;          // managed; its ending routes music; null
    CStream* stream = nullptr;         // bytes read by sound_add / sound_replace; null
    uint8_t preload = 1;               // load while the game is prepared; 1
    int32_t effects = 0;               // se_* bits, stored only; 0
    double volume = 1.0;               // fade target at every load and play; 1.0
    double pan = 0;                    // stored only; 0
    int32_t slot = -1;                 // slot table index; -1 while not loaded
    const uint8_t* wavImage = nullptr; // the AUDO entry's bytes; null
    int32_t wavLength = 0;             // their count; 0
    int32_t audoIndex = 0;             // 0

    ~CSound();
    void Clear();
    int32_t Prepare();
    int32_t GetHardwareId();
    void Discard();
    bool LoadFromFile(const char* name, int32_t kind, bool preload);
};

extern cARRAY_CLASS<CSound> g_Sounds;    // sounds by index, null = deleted or missing; empty
extern cARRAY_MEMORY<char> g_SoundNames; // their names (managed), null = none; empty

bool Sound_Init(const ByteReader& file, uint32_t offset, uint32_t length);
bool Wave_Init(const ByteReader& file, uint32_t offset, uint32_t length);
void Sound_ClearList();
bool Sound_Prepare();
void Sound_FreeAll();
bool Sound_Exists(int32_t index);
CSound* Sound_Get(int32_t index);
char* Sound_GetName(int32_t index); // a new managed copy; "<undefined>" without a sound; null without a name
int32_t Sound_Find(const char* name);
int32_t Sound_Add(const char* fileName, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* fileName, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);

void Sound_Play(const char* fileName, int32_t slot, bool loop);
void Sound_Stop(const char* fileName, int32_t slot);
bool Sound_IsPlaying(const char* fileName, int32_t slot);
void Sound_StopAll();
void Sound_SetVolume(int32_t slot, double volume, int32_t milliseconds);
void Sound_SetGlobalVolume(float volume);
const char* Sound_CurrentMusic(); // the file name of the music last started by Sound_Play; null
void Sound_Tick();
bool Sound_Quit();
void Sound_Unsupported();
// Program start: the device closed, no sounds, no playing records, play ids from the start.
void Sound_Reset();

// Static rows: start values and the exit actions that empty the arrays.
void Audio_InitNextPlayId();
void Audio_ClearPlaying();
void Audio_ClearEmitters();
void Audio_ClearSounds();
void Sound_ClearSlots();
void Sound_ClearSounds();
void Sound_ClearNames();
