/*
 * Reads the game file's sound chunks into global arrays, opens and closes the OpenAL device, and
 * finds sounds by name. Two of the loaders share one reader, which puts each chunk entry's record
 * at the entry's own index. g_Sounds and g_SoundNames run in parallel, so a name belongs to the
 * sound at the same index. The device and its context sit in one private state and are either both
 * set or both null between calls. Sound_Reset closes the device, empties the arrays and restarts
 * the play ids.
 */
#include "Files/Sound/Sound.h"

#include "Files/Base/Console.h"
#include "Files/GameFile/GameFile.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>

uint8_t NoAudio = 0;
cARRAY_CLASS<CAudioPlaying> g_AudioPlaying;
cARRAY_CLASS<CAudioEmitter> g_AudioEmitters;
cARRAY_CLASS<CAudioSound> g_AudioSounds;
// Stays 0 until Audio_InitNextPlayId sets the first id, which Sound_Reset does.
int32_t Audio_NextPlayId = 0;
cARRAY_STRUCTURE<int32_t> g_SoundSlots;
cARRAY_CLASS<CSound> g_Sounds;
cARRAY_MEMORY<char> g_SoundNames;

namespace
{
constexpr int32_t kFirstPlayId = 200000;

// The sound module's own state; Sound_Reset closes what it holds.
struct SoundState
{
    ALCdevice* device = nullptr;   // the open sound device; null
    ALCcontext* context = nullptr; // its current context; null
};
SoundState s_Sound;

// One record per entry of the chunk's table, a null entry kept as an empty slot.
template <typename T>
bool ReadRecords(const ByteReader& file, uint32_t offset, uint32_t length, cARRAY_CLASS<T>& out)
{
    ChunkTable t;
    // Tested before the array is touched, so a bad table leaves the earlier records in place.
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    out.Clear();
    out.SetLength(static_cast<int32_t>(t.count));
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t e = ChunkTable_Entry(file, t, i);
        T* s = nullptr;
        // An offset of 0 marks a missing entry. Offsets 512, 0, 768 give records at 0 and 2 and
        // null at 1, so later indices do not shift.
        if (e != 0)
        {
            s = new T();
            s->entryOffset = e;
        }
        out.Set(static_cast<int32_t>(i), s);
    }
    return true;
}
} // namespace

bool Audio_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Audio_Load()\n");
    return ReadRecords(file, offset, length, g_AudioSounds);
}

bool Sound_Init(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Sound_Init()\n");
    // Cleared before the read, so a failure leaves both lists empty, whereas Audio_Load keeps its
    // old sounds when its table is bad.
    Sound_ClearList();
    if (!ReadRecords(file, offset, length, g_Sounds)) return false;
    // One null name for each sound, which Sound_Find passes over.
    g_SoundNames.SetLength(g_Sounds.length);
    for (int32_t i = 0; i < g_SoundNames.length; ++i) g_SoundNames.Set(i, nullptr);
    return true;
}

bool Audio_WAVs(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Audio_WAVs()\n");
    ChunkTable t;
    // Only the table is checked; nothing from it is kept.
    return Chunk_RelocateTable(file, offset, length, &t);
}

bool Wave_Init(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Wave_Init()\n");
    ChunkTable t;
    return Chunk_RelocateTable(file, offset, length, &t);
}

void Sound_ClearList()
{
    g_Sounds.Clear();
    g_SoundNames.Clear();
}

int32_t Sound_Find(const char* name)
{
    if (!name) return -1;
    // Bounded by both lengths because Sound_ClearSounds and Sound_ClearNames can empty one list
    // without the other. The first match wins and the comparison is case-sensitive.
    for (int32_t i = 0; i < g_Sounds.length && i < g_SoundNames.length; ++i)
        if (g_Sounds.items[i] && g_SoundNames.items[i] && std::strcmp(g_SoundNames.items[i], name) == 0)
            return i;
    return -1;
}

void Sound_InitHardware()
{
    // The slots are emptied even when sound is off or the device is already open; a repeated call
    // then leaves the open device alone.
    g_SoundSlots.Clear();
    if (NoAudio || s_Sound.device) return;
    s_Sound.device = alcOpenDevice(nullptr);
    if (!s_Sound.device) return; // no sound card: the game runs silent
    s_Sound.context = alcCreateContext(s_Sound.device, nullptr);
    if (!s_Sound.context || !alcMakeContextCurrent(s_Sound.context))
    {
        // Undoes a half-finished start, context before device, and nulls both, so
        // Sound_HardwareOpen answers false and a later call can try again.
        if (s_Sound.context) alcDestroyContext(s_Sound.context);
        alcCloseDevice(s_Sound.device);
        s_Sound.context = nullptr;
        s_Sound.device = nullptr;
    }
}

bool Sound_HardwareOpen()
{
    return s_Sound.device != nullptr;
}
bool Sound_Prepare()
{
    return true;
}
void Audio_CreateBuffers() {}
void Sound_Tick() {}

void Sound_Quit()
{
    if (!s_Sound.device) return;
    // OpenAL does not allow the current context to be destroyed, so it is released first; the
    // device can close only once its context is gone.
    alcMakeContextCurrent(nullptr);
    if (s_Sound.context) alcDestroyContext(s_Sound.context);
    alcCloseDevice(s_Sound.device);
    // Nulling both makes a second Sound_Quit return at once and lets Sound_InitHardware open the
    // device again.
    s_Sound.context = nullptr;
    s_Sound.device = nullptr;
}

void Sound_FreeAll()
{
    Sound_ClearList();
}

void Sound_Reset()
{
    Sound_Quit();
    Sound_ClearList();
    Audio_ClearPlaying();
    Audio_ClearEmitters();
    Audio_ClearSounds();
    Sound_ClearSlots();
    Audio_InitNextPlayId();
}

void Audio_InitNextPlayId()
{
    Audio_NextPlayId = kFirstPlayId;
}
void Audio_ClearPlaying()
{
    g_AudioPlaying.Clear();
}
void Audio_ClearEmitters()
{
    g_AudioEmitters.Clear();
}
void Audio_ClearSounds()
{
    g_AudioSounds.Clear();
}
void Sound_ClearSlots()
{
    g_SoundSlots.Clear();
}
void Sound_ClearSounds()
{
    g_Sounds.Clear();
}
void Sound_ClearNames()
{
    g_SoundNames.Clear();
}
