// What the rest of the program asks of sound: the readers of the sound chunks
// for the audio engine and the older sound layer, the hardware's start, tick
// and stop, and the module state that program exit releases. Playing arrives
// with the sound subsystem; until then the chunks are checked and kept as
// empty records.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"

#include <cstdint>

class CAudioSound
{
public:
    uint32_t entryOffset = 0; // file offset of the sound's "SOND" entry; 0
    virtual ~CAudioSound() = default;
};

class CAudioEmitter
{
public:
    virtual ~CAudioEmitter() = default;
};

class CAudioPlaying
{
public:
    int32_t id = 0; // play id; 0
    virtual ~CAudioPlaying() = default;
};

class CSound
{
public:
    uint32_t entryOffset = 0; // file offset of the sound's "SOND" entry; 0
    virtual ~CSound() = default;
};

// Audio engine state.
extern uint8_t NoAudio; // no audio device is opened (the command line's option); 0
extern cARRAY_CLASS<CAudioPlaying> g_AudioPlaying;  // playing-sound records; empty
extern cARRAY_CLASS<CAudioEmitter> g_AudioEmitters; // emitters; empty
extern cARRAY_CLASS<CAudioSound> g_AudioSounds;     // sounds by resource id, null = empty slot; empty
extern int32_t Audio_NextPlayId;                    // id of the next sound played; 200,000
// Older sound layer state.
extern cARRAY_STRUCTURE<int32_t> g_SoundSlots; // playing-slot table; empty
extern cARRAY_CLASS<CSound> g_Sounds;          // sounds by resource id; empty
extern cARRAY_MEMORY<char> g_SoundNames;       // their names; empty

// Chunk readers: "SOND" by the engine (option word 2 set) or the older layer, "AUDO" the same.
bool Audio_Load(const ByteReader& file, uint32_t offset, uint32_t length);
bool Sound_Init(const ByteReader& file, uint32_t offset, uint32_t length);
bool Audio_WAVs(const ByteReader& file, uint32_t offset, uint32_t length);
bool Wave_Init(const ByteReader& file, uint32_t offset, uint32_t length);

void Sound_ClearList();
int32_t Sound_Find(const char* name);
void Sound_InitHardware();
bool Sound_HardwareOpen(); // the audio device is open
bool Sound_Prepare();
void Audio_CreateBuffers();
void Sound_Tick();
void Sound_Quit();
void Sound_FreeAll();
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
