#include "Files/Sound/Sound.h"

#include "Files/Base/Console.h"
#include "Files/Trundor/Trundor.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>

cARRAY_CLASS<CAudioPlaying> g_AudioPlaying;
cARRAY_CLASS<CAudioEmitter> g_AudioEmitters;
cARRAY_CLASS<CAudioSound> g_AudioSounds;
int32_t Audio_NextPlayId = 0;
cARRAY_STRUCTURE<int32_t> g_SoundSlots;
cARRAY_CLASS<CSound> g_Sounds;
cARRAY_MEMORY<char> g_SoundNames;

namespace
{
constexpr int32_t kFirstPlayId = 200000;

ALCdevice* s_Device = nullptr;
ALCcontext* s_Context = nullptr;

// The entry offsets of a chunk's leading table; false when the table or an entry lies outside the file.
bool ReadTable(const ByteReader& file, uint32_t offset, uint32_t length, uint32_t* count)
{
    if (length < 4 || !file.U32(offset, *count) || *count > (length - 4) / 4) return false;
    for (uint32_t i = 0; i < *count; ++i)
    {
        uint32_t e = 0;
        file.U32(offset + 4 + i * 4, e);
        if (e != 0 && e >= file.size) return false;
    }
    return true;
}
} // namespace

bool Audio_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Audio_Load()\n");
    uint32_t count = 0;
    if (!ReadTable(file, offset, length, &count)) return false;
    g_AudioSounds.Clear();
    g_AudioSounds.SetLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t e = 0;
        file.U32(offset + 4 + i * 4, e);
        CAudioSound* s = nullptr;
        if (e != 0)
        {
            s = new CAudioSound();
            s->entryOffset = e;
        }
        g_AudioSounds.Set(static_cast<int32_t>(i), s); // a null entry stays an empty slot
    }
    return true;
}

bool Sound_Init(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Sound_Init()\n");
    uint32_t count = 0;
    if (!ReadTable(file, offset, length, &count)) return false;
    Sound_ClearList();
    g_Sounds.SetLength(static_cast<int32_t>(count));
    g_SoundNames.SetLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t e = 0;
        file.U32(offset + 4 + i * 4, e);
        CSound* s = nullptr;
        if (e != 0)
        {
            s = new CSound();
            s->entryOffset = e;
        }
        g_Sounds.Set(static_cast<int32_t>(i), s);
        g_SoundNames.Set(static_cast<int32_t>(i), nullptr);
    }
    return true;
}

bool Audio_WAVs(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Audio_WAVs()\n");
    uint32_t count = 0;
    return ReadTable(file, offset, length, &count);
}

bool Wave_Init(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Wave_Init()\n");
    uint32_t count = 0;
    return ReadTable(file, offset, length, &count);
}

void Sound_ClearList()
{
    g_Sounds.Clear();
    g_SoundNames.Clear();
}

int32_t Sound_Find(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < g_Sounds.length && i < g_SoundNames.length; ++i)
        if (g_Sounds.items[i] && g_SoundNames.items[i] && std::strcmp(g_SoundNames.items[i], name) == 0)
            return i;
    return -1;
}

void Sound_InitHardware()
{
    g_SoundSlots.Clear();
    if (NoAudio || s_Device) return;
    s_Device = alcOpenDevice(nullptr);
    if (!s_Device) return; // no sound card: the game runs silent
    s_Context = alcCreateContext(s_Device, nullptr);
    if (!s_Context || !alcMakeContextCurrent(s_Context))
    {
        if (s_Context) alcDestroyContext(s_Context);
        alcCloseDevice(s_Device);
        s_Context = nullptr;
        s_Device = nullptr;
    }
}

bool Sound_HardwareOpen()
{
    return s_Device != nullptr;
}
bool Sound_Prepare()
{
    return true;
}
void Audio_CreateBuffers() {}
void Sound_Tick() {}

void Sound_Quit()
{
    if (!s_Device) return;
    alcMakeContextCurrent(nullptr);
    if (s_Context) alcDestroyContext(s_Context);
    alcCloseDevice(s_Device);
    s_Context = nullptr;
    s_Device = nullptr;
}

void Sound_FreeAll()
{
    Sound_ClearList();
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
