// The audio engine: the sound table read from the game file, a fixed pool of
// OpenAL sources, the records that tie a play to a source, play ids,
// priorities by which a play may take the source of a lower one, the master
// gain and the music by file name.
#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Sound/Sound_Local.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>
#include <vector>

// Audio_Load fills the sound table and turns the engine on, Audio_CreateSources makes the source
// pool, and Audio_CreateBuffers uploads the linked wave images; they run in that order. A play
// first gets a source from Audio_GetFreeSource, then a record from Audio_NewPlayingSound that ties
// a play id, a sound and the source together. Stop, pause and resume find their records through
// ForEachPlay and act on the tied source. Records and sources are reused, so a record whose source
// was taken is marked stolen and must not steer that source any more.
uint8_t Audio_Enabled = 0;
cARRAY_CLASS<CPlayingSound> g_AudioPlaying;
cARRAY_CLASS<CAudioSound> g_AudioSounds;
// Play ids start at kAudio_FirstPlayId and smaller numbers are sound indexes, which is how one id
// parameter can name either.
int32_t Audio_NextPlayId = kAudio_FirstPlayId;

namespace
{
constexpr int32_t kDefaultChannels = 128;

// State kept apart from the tables above; Audio_ResetEngine puts it back to these starting values.
struct AudioState
{
    SoundHardware* hardware = nullptr;   // kept for the music; null until start-up
    std::vector<ALuint> sources;         // the pool; empty until start-up
    int32_t channels = kDefaultChannels; // the pool's size at its next making; 128
};
AudioState s_Audio;

// The match is case-sensitive: "theme.mp3" ends with ".mp3", since its last 4 of 9 characters are
// compared, but "theme.MP3" does not. A name shorter than the ending never matches.
bool EndsWith(const char* name, const char* ending)
{
    size_t n = std::strlen(name), e = std::strlen(ending);
    return n >= e && std::memcmp(name + n - e, ending, e) == 0;
}

// Gives 0 when OpenAL cannot answer, which is none of the source states, so callers treat such a
// source as neither playing, paused nor stopped.
ALint SourceState(ALuint src)
{
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    return state;
}

// The pool is made whole or not at all. After a failure it is empty, Audio_GetFreeSource finds
// nothing and plays return -1.
void MakePool()
{
    s_Audio.sources.assign(static_cast<size_t>(s_Audio.channels), 0);
    alGenSources(s_Audio.channels, s_Audio.sources.data());
    ALenum e = alGetError();
    if (e != AL_NO_ERROR)
    {
        g_pConsole->Output("Error creating audio sources %d\n", e);
        s_Audio.sources.clear(); // the names were not made
    }
}

// The common steps of a play: the record filled, or null (-1 to game code).
CPlayingSound* StartPlay(int32_t sound, float priority, int32_t loop, int32_t* source, const char* before)
{
    int64_t buffer = Audio_SoundBuffer(sound);
    // The source is settled before a record is taken, because this call may release records tied
    // to the source, and a freshly taken record could still carry that old index.
    int32_t src = Audio_GetFreeSource(priority);
    if (buffer < 0 || src < 0) return nullptr;
    if (before) Audio_ReportAL(before);
    CPlayingSound* p = g_AudioPlaying.Get(Audio_NewPlayingSound());
    p->playId = Audio_NextPlayId++;
    p->soundIndex = sound;
    p->sourceIndex = src;
    p->loop = loop > 0;
    p->priority = priority;
    *source = src;
    return p;
}

// Plays by id: a play id names one record, a sound index every record of it.
template <typename Visit> void ForEachPlay(int32_t id, bool stolenToo, Visit visit)
{
    // The length is read once, so records added during the walk are not visited.
    int32_t n = g_AudioPlaying.length;
    for (int32_t i = 0; i < n; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (!p || !p->inUse || (!stolenToo && p->stolen)) continue;
        // For a play id the record's playId must match; for a smaller number its soundIndex must.
        if (id >= kAudio_FirstPlayId ? p->playId != id : p->soundIndex != id) continue;
        visit(p, i);
        if (id >= kAudio_FirstPlayId) return;
    }
}

// A stolen record is released without stopping the source, which now belongs to the play that took
// it. The shown number serves only the error message.
void StopRecord(CPlayingSound* p, int32_t shown)
{
    if (!p->stolen)
    {
        alSourceStop(Audio_Source(p->sourceIndex));
        ALenum e = alGetError();
        if (e != AL_NO_ERROR) g_pConsole->Output("Error stopping sound %d error code %d\n", shown, e);
    }
    Audio_ReleasePlaying(p);
}
} // namespace

// Frees the name but not the OpenAL buffer, which Audio_ReleaseAL deletes while the sound is still
// in the table.
CAudioSound::~CAudioSound()
{
    MemoryManager::Free(name);
}

// An index outside the pool gives 0, which is not a valid source name, so OpenAL refuses the call
// instead of changing some other source.
uint32_t Audio_Source(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(s_Audio.sources.size()) ? s_Audio.sources[index] : 0;
}

uint32_t Audio_SourceOf(const CPlayingSound* play)
{
    return play ? Audio_Source(play->sourceIndex) : 0;
}

// The size asked for, which stays the same even when the pool could not be made.
int32_t Audio_ChannelCount()
{
    return s_Audio.channels;
}

// Reading the error also clears it, so calls placed before a group of steps keep an older error
// from being blamed on them.
bool Audio_ReportAL(const char* fmt)
{
    ALenum e = alGetError();
    if (e == AL_NO_ERROR) return false;
    g_pConsole->Output(fmt, e);
    return true;
}

// The wide result holds any 32-bit buffer name and still leaves -1 for an absent sound. A sound
// that exists but has no buffer gives 0, so a play of it still goes ahead and gets an id.
int64_t Audio_SoundBuffer(int32_t sound)
{
    CAudioSound* s = g_AudioSounds.Get(sound);
    return s ? static_cast<int64_t>(s->buffer) : -1;
}

float Audio_SoundGain(int32_t sound)
{
    CAudioSound* s = g_AudioSounds.Get(sound);
    return s ? s->gain : 1.0f;
}

// Builds one sound per table entry and keeps each at its entry's index, so an empty entry leaves a
// hole and later indexes do not shift. A failure part way empties the whole table.
bool Audio_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Audio_Load()\n");
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    g_AudioSounds.Clear();
    Sound_GrowArray(g_AudioSounds, static_cast<int32_t>(t.count));
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t e = ChunkTable_Entry(file, t, i);
        if (e == 0) continue;
        int32_t kind = 0, audo = 0;
        uint32_t nameOffset = 0;
        float volume = 0;
        // These are the fields used, at their distances from the entry's start; the last one needs
        // the entry to reach 36 bytes.
        if (!file.I32(e + 4, kind) || !file.U32(e + 12, nameOffset) || !file.F32(e + 20, volume) ||
            !file.I32(e + 32, audo))
        {
            g_pConsole->Output("Audio_Load: sound %u is cut short\n", i);
            g_AudioSounds.Clear();
            return false;
        }
        auto* s = new CAudioSound();
        const char* name = nameOffset ? Chunk_Text(file, nameOffset) : nullptr;
        if (name) VL_STRASSIGN(&s->name, name);
        s->gain = volume;
        s->streamed = kind > 0;
        s->audoIndex = audo;
        g_AudioSounds.Set(static_cast<int32_t>(i), s);
    }
    // Audio_CreateSources does nothing more unless this is set, so loading must come first.
    Audio_Enabled = 1;
    return true;
}

// Works on the table that Audio_Load filled, so it comes after it and before Audio_CreateBuffers,
// which reads the wave images.
bool Audio_WAVs(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_pConsole->Output("Audio_WAVs()\n");
    return Sound_LinkWaves(file, offset, length, g_AudioSounds);
}

// Without open hardware the engine is turned off again, and the plays then return -1. An existing
// listener or pool is kept, so a second call makes neither again.
void Audio_CreateSources(SoundHardware* hardware)
{
    s_Audio.hardware = hardware;
    if (!Sound_HardwareOpen())
    {
        Audio_Enabled = 0;
        return;
    }
    if (!Audio_Enabled) return;
    if (!g_AudioListener) g_AudioListener = new CAudioListener();
    if (s_Audio.sources.empty()) MakePool();
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_ListenerPosition(0, 0, 0);
    // The listener faces along positive z with y as up. This only stores the values; the next
    // Audio_Update sends them.
    Audio_ListenerOrientation(0, 0, 1, 0, 1, 0);
}

// Sounds that are streamed or have no wave image are passed over and get no buffer here.
void Audio_CreateBuffers()
{
    if (!Audio_Enabled) return;
    for (int32_t i = 0; i < g_AudioSounds.length; ++i)
    {
        CAudioSound* s = g_AudioSounds.Get(i);
        if (!s || !s->wavImage || s->streamed) continue;
        // Both error states are emptied first, so an older error does not count against this
        // sound.
        alutGetError();
        alGetError();
        ALuint b = alutCreateBufferFromFileImage(s->wavImage, s->wavLength);
        bool ok = alutGetError() == ALUT_ERROR_NO_ERROR;
        // alGetError stands before the && so that it is called, and its error cleared, even when
        // ALUT has already failed.
        ok = alGetError() == AL_NO_ERROR && ok;
        if (ok)
            s->buffer = b;
        else if (b != AL_NONE)
            alDeleteBuffers(1, &b);
    }
}

// Order matters: OpenAL refuses to delete a buffer still attached to a source, so the sources are
// deleted before the buffers. It must run while the OpenAL context is still there.
void Audio_ReleaseAL()
{
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
        if (CPlayingSound* p = g_AudioPlaying.Get(i)) Audio_ReleasePlaying(p);
    if (!s_Audio.sources.empty())
    {
        alSourceStopv(static_cast<ALsizei>(s_Audio.sources.size()), s_Audio.sources.data());
        alDeleteSources(static_cast<ALsizei>(s_Audio.sources.size()), s_Audio.sources.data());
    }
    s_Audio.sources.clear();
    for (int32_t i = 0; i < g_AudioSounds.length; ++i)
    {
        CAudioSound* s = g_AudioSounds.Get(i);
        if (s && s->buffer)
        {
            alDeleteBuffers(1, &s->buffer);
            s->buffer = 0;
        }
    }
    alGetError();
    Audio_Enabled = 0;
}

// Returns a pool index, not an OpenAL name. The first idle source wins; failing that, the play
// with the lowest priority strictly below the asked one loses its source. With plays of 10, 5 and
// 5, a request of 8 takes the first 5, while a request of 5 gets -1.
int32_t Audio_GetFreeSource(float priority)
{
    Audio_ReportAL("Error prior to getting sound source %d\n");
    int32_t n = static_cast<int32_t>(s_Audio.sources.size());
    for (int32_t i = 0; i < n; ++i)
    {
        ALint state = SourceState(s_Audio.sources[i]);
        // A paused source counts as busy, so its play can be resumed later.
        if (state != AL_STOPPED && state != AL_INITIAL) continue;
        for (int32_t r = 0; r < g_AudioPlaying.length; ++r)
        {
            CPlayingSound* p = g_AudioPlaying.Get(r);
            // Several records may name one source: the play that took it and the stolen ones
            // before it. All of them are finished once the source is idle.
            if (p && p->inUse && p->sourceIndex == i) Audio_ReleasePlaying(p);
        }
        return i;
    }
    CPlayingSound* victim = nullptr;
    for (int32_t r = 0; r < g_AudioPlaying.length; ++r)
    {
        CPlayingSound* p = g_AudioPlaying.Get(r);
        if (!p || !p->inUse || p->stolen || p->priority >= priority) continue;
        if (!victim || p->priority < victim->priority) victim = p;
    }
    if (!victim) return -1;
    alSourceStop(Audio_Source(victim->sourceIndex));
    Audio_ReportAL("Error stopping sample %d\n");
    // The record stays in use, so its id can still be stopped, but it no longer controls the
    // source.
    victim->stolen = 1;
    return victim->sourceIndex;
}

// Returns the index of a record marked in use, reusing a finished one when possible. A reused
// record still holds its old play id, sound and source, so the caller must fill them in.
int32_t Audio_NewPlayingSound()
{
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (p && !p->inUse)
        {
            p->inUse = 1;
            p->stolen = 0;
            return i;
        }
    }
    int32_t i = g_AudioPlaying.length;
    Sound_GrowArray(g_AudioPlaying, i + 1);
    auto* p = new CPlayingSound();
    p->inUse = 1;
    g_AudioPlaying.Set(i, p);
    return i;
}

// Stolen plays are found too, since only the in-use mark is checked.
CPlayingSound* Audio_FindPlaying(int32_t playId)
{
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (p && p->inUse && p->playId == playId) return p;
    }
    return nullptr;
}

// Plays the sound at the listener. Pitch, position and velocity are all set because the source may
// come from an earlier play that left other values.
int32_t Audio_PlaySimpleSound(int32_t sound, double priority, int32_t loop)
{
    if (!Audio_Enabled) return -1;
    int32_t src = -1;
    CPlayingSound* p =
        StartPlay(sound, static_cast<float>(priority), loop, &src, "Error before playing sample\n");
    if (!p) return -1;
    ALuint s = Audio_Source(src);
    alSourcef(s, AL_MAX_DISTANCE, 100000.0f);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Audio_SoundBuffer(sound)));
    alSourcei(s, AL_LOOPING, p->loop ? AL_TRUE : AL_FALSE);
    float gain = Audio_SoundGain(sound);
    alSourcef(s, AL_GAIN, gain > 0 ? gain : 0.0f);
    alSourcef(s, AL_PITCH, 1.0f);
    // Position 0 relative to the listener keeps the sound with it however it moves.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSource3f(s, AL_VELOCITY, 0, 0, 0);
    alSourcePlay(s);
    Audio_ReportAL("Error playing simple sound\n");
    return p->playId;
}

// Plays at a fixed point in the world. The record goes on no emitter's list, so Audio_Update does
// not move it.
int32_t Audio_PlaySoundAt(int32_t sound, double x, double y, double z, double ref, double max, double factor,
                          int32_t loop, double priority)
{
    if (!Audio_Enabled) return -1;
    int32_t src = -1;
    CPlayingSound* p = StartPlay(sound, static_cast<float>(priority), loop, &src, nullptr);
    if (!p) return -1;
    Audio_ReportAL("Error prior to playing sample\n");
    ALuint s = Audio_Source(src);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    float gain = Audio_SoundGain(sound);
    alSourcef(s, AL_GAIN, gain > 0 ? gain : 0.0f);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(Audio_SoundBuffer(sound)));
    alSourcef(s, AL_PITCH, 1.0f);
    Audio_ReportAL("Error setting sample buffer\n");
    alSourcePlay(s);
    alSourcef(s, AL_MAX_DISTANCE, static_cast<float>(max));
    Audio_ReportAL("Error playing sample\n");
    alSourcef(s, AL_REFERENCE_DISTANCE, static_cast<float>(ref));
    alSourcef(s, AL_ROLLOFF_FACTOR, static_cast<float>(factor));
    alSource3f(s, AL_POSITION, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    alSourcei(s, AL_LOOPING, p->loop ? AL_TRUE : AL_FALSE);
    alSource3f(s, AL_VELOCITY, 0, 0, 0);
    Audio_ReportAL("Error updating sample position\n");
    return p->playId;
}

// Stolen records are visited too, so that they are released even though their source is left
// alone.
void Audio_StopSound(int32_t id)
{
    if (!Audio_Enabled) return;
    ForEachPlay(id, true,
                [id](CPlayingSound* p, int32_t index)
                { StopRecord(p, id >= kAudio_FirstPlayId ? id : index); });
}

void Audio_PauseSound(int32_t id)
{
    if (!Audio_Enabled) return;
    ForEachPlay(id, false,
                [id](CPlayingSound* p, int32_t)
                {
                    ALuint s = Audio_Source(p->sourceIndex);
                    // Only a playing source is paused, so one that has finished or was never
                    // started keeps its state.
                    if (SourceState(s) != AL_PLAYING) return;
                    alSourcePause(s);
                    ALenum e = alGetError();
                    if (e != AL_NO_ERROR) g_pConsole->Output("Error pausing sound %d error code %d\n", id, e);
                });
}

void Audio_ResumeSound(int32_t id)
{
    if (!Audio_Enabled) return;
    ForEachPlay(id, false,
                [id](CPlayingSound* p, int32_t)
                {
                    ALuint s = Audio_Source(p->sourceIndex);
                    // Only a paused source is started; alSourcePlay on one already playing would
                    // begin it again from the start.
                    if (SourceState(s) != AL_PAUSED) return;
                    alSourcePlay(s);
                    ALenum e = alGetError();
                    if (e != AL_NO_ERROR)
                        g_pConsole->Output("Error resuming sound %d error code %d\n", id, e);
                });
}

void Audio_PauseAll()
{
    if (!Audio_Enabled) return;
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (!p || !p->inUse || p->stolen) continue;
        ALuint s = Audio_Source(p->sourceIndex);
        if (SourceState(s) != AL_PLAYING) continue;
        alSourcePause(s);
        ALenum e = alGetError();
        if (e != AL_NO_ERROR) g_pConsole->Output("Error pausing sound %d error code %d\n", i, e);
    }
}

// Also resumes plays that were paused one by one with Audio_PauseSound, as no note is kept of who
// paused them.
void Audio_ResumeAll()
{
    if (!Audio_Enabled) return;
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (!p || !p->inUse || p->stolen) continue;
        ALuint s = Audio_Source(p->sourceIndex);
        if (SourceState(s) != AL_PAUSED) continue;
        alSourcePlay(s);
        ALenum e = alGetError();
        if (e != AL_NO_ERROR) g_pConsole->Output("Error resuming sound %d error code %d\n", i, e);
    }
}

// Plays on emitters are included, and StopRecord takes them off their lists.
void Audio_StopAll()
{
    if (!Audio_Enabled) return;
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (p && p->inUse) StopRecord(p, i);
    }
}

// A play id or a sound index may be given; with an index, one playing record is enough. Paused and
// stolen plays do not count. Streamed sounds have no buffer here, so the music player answers for
// them.
bool Audio_IsPlaying(int32_t id)
{
    if (!Audio_Enabled) return false;
    if (id < kAudio_FirstPlayId)
    {
        CAudioSound* s = g_AudioSounds.Get(id);
        if (!s) return false;
        if (s->streamed)
            return s->name && EndsWith(s->name, ".mp3") && s_Audio.hardware && s_Audio.hardware->PlayingMP3();
    }
    bool playing = false;
    ForEachPlay(id, false,
                [&playing](CPlayingSound* p, int32_t)
                {
                    if (SourceState(Audio_Source(p->sourceIndex)) == AL_PLAYING) playing = true;
                });
    return playing;
}

// 1 for a streamed sound, 0 for one played from a buffer, -1 for an absent one.
int32_t Audio_GetType(int32_t sound)
{
    CAudioSound* s = g_AudioSounds.Get(sound);
    if (!s) return -1;
    return s->streamed ? 1 : 0;
}

// Seconds, worked out from the buffer, or -1 when there is none. A play id is first turned into
// its sound, which works only while its record is in use.
float Audio_SoundLength(int32_t id)
{
    if (!Audio_Enabled) return -1;
    int32_t sound = id;
    if (id >= kAudio_FirstPlayId)
    {
        CPlayingSound* p = Audio_FindPlaying(id);
        if (!p) return -1;
        sound = p->soundIndex;
    }
    int64_t buffer = Audio_SoundBuffer(sound);
    if (buffer <= 0) return -1;
    ALuint b = static_cast<ALuint>(buffer);
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    alGetError();
    alGetBufferi(b, AL_SIZE, &size);
    alGetBufferi(b, AL_BITS, &bits);
    alGetBufferi(b, AL_CHANNELS, &channels);
    alGetBufferi(b, AL_FREQUENCY, &frequency);
    // These limits also keep the divisions below from dividing by zero: at least 8 bits gives at
    // least 1 byte per sample.
    if (alGetError() != AL_NO_ERROR || size < 0 || bits < 8 || channels < 1 || frequency < 1) return -1;
    // Bytes become sample frames: 176400 bytes in 2 channels of 16 bits are 44100 frames, which at
    // 44100 Hz last 1 second.
    uint32_t frames =
        (static_cast<uint32_t>(size) / static_cast<uint32_t>(channels)) / (static_cast<uint32_t>(bits) / 8);
    return static_cast<float>(static_cast<double>(frames) / frequency);
}

// The file name's ending chooses the player; a name with another ending plays nothing.
void Audio_PlayMusic(int32_t sound, bool loop)
{
    CAudioSound* s = g_AudioSounds.Get(sound);
    if (!s_Audio.hardware || !s || !s->name) return;
    if (EndsWith(s->name, ".mp3"))
        s_Audio.hardware->PlayMP3(s->name, loop);
    else if (EndsWith(s->name, ".mid") || EndsWith(s->name, ".midi"))
        s_Audio.hardware->PlayMIDI(s->name, loop);
}

void Audio_StopMusic()
{
    if (s_Audio.hardware) s_Audio.hardware->StopMusic();
}

// The listener's gain scales the OpenAL sources, while the music has its own volume and is set
// separately.
void Audio_SetMasterGain(double gain)
{
    if (!Audio_Enabled) return;
    float g = gain > 0 ? static_cast<float>(gain) : 0.0f;
    if (g_AudioListener) g_AudioListener->SetGain(g);
    if (s_Audio.hardware) s_Audio.hardware->SetVolume(Sound_MusicHandle(), g, 10);
}

// Keeps the count between 1 and kAudio_MaxChannels. Before a pool exists the number is only
// remembered for MakePool; otherwise all plays end and the pool is made anew.
void Audio_SetChannelNum(int32_t count)
{
    if (!Audio_Enabled) return;
    if (count < 1) count = 1;
    if (count > kAudio_MaxChannels) count = kAudio_MaxChannels;
    s_Audio.channels = count;
    if (s_Audio.sources.empty()) return;
    // Every record refers to a source of the old pool: stop and release them all.
    for (int32_t i = 0; i < g_AudioPlaying.length; ++i)
    {
        CPlayingSound* p = g_AudioPlaying.Get(i);
        if (p && p->inUse) Audio_ReleasePlaying(p);
    }
    alSourceStopv(static_cast<ALsizei>(s_Audio.sources.size()), s_Audio.sources.data());
    alDeleteSources(static_cast<ALsizei>(s_Audio.sources.size()), s_Audio.sources.data());
    // Clears an error left by the deletion, which MakePool would otherwise take for a failure of
    // its own.
    alGetError();
    MakePool();
}

// Ids start over, so a record still in use from before could share an id with a new play.
void Audio_InitNextPlayId()
{
    Audio_NextPlayId = kAudio_FirstPlayId;
}
// Emitter lists point at these records and AddPlaying reads through them, so the emitters need
// clearing as well before another play is added.
void Audio_ClearPlaying()
{
    g_AudioPlaying.Clear();
}
// The buffer names are held in the sounds, so Audio_ReleaseAL has to delete the buffers before
// this.
void Audio_ClearSounds()
{
    g_AudioSounds.Clear();
}
// Makes no OpenAL calls: source names are just forgotten, so Audio_ReleaseAL comes first when a
// pool exists.
void Audio_ResetEngine()
{
    s_Audio.hardware = nullptr;
    s_Audio.sources.clear();
    s_Audio.channels = kDefaultChannels;
    Audio_Enabled = 0;
}
