// Space for the audio engine: emitters (positions sounds play from, with their
// own falloff, gain and pitch), the listener, the distance model, plays on an
// emitter, and the per-frame update that moves them in OpenAL.
#include "Files/Base/Console.h"
#include "Files/Sound/Sound_Local.h"

#include <AL/al.h>

// Emitters stand in a table whose index is the id handed to the caller, and each lists pointers to
// play records that live in g_AudioPlaying. Audio_PlaySound takes a source and a record from the
// engine, puts the record on the emitter's list and starts the source. Position and velocity
// setters only store numbers; Audio_Update sends them to OpenAL and drops records whose source has
// stopped, so it has to run regularly. A record leaves its emitter's list before it is used again,
// or the old emitter would go on moving the new play.
cARRAY_CLASS<CAudioEmitter> g_AudioEmitters;
CAudioListener* g_AudioListener = nullptr;

namespace
{
constexpr int32_t kEmitterGrowth = 8;

CAudioEmitter* Emitter(int32_t id)
{
    return g_AudioEmitters.Get(id);
}

// The emitter whose list holds the play, or -1.
int32_t EmitterOf(const CPlayingSound* play)
{
    // Only pointers are compared, so the records themselves are not read here. Freed emitters are
    // searched too, since freeing one leaves its list as it was.
    for (int32_t e = 0; e < g_AudioEmitters.length; ++e)
    {
        CAudioEmitter* em = g_AudioEmitters.Get(e);
        if (!em) continue;
        for (int32_t i = 0; i < em->plays.length; ++i)
            if (em->plays[i] == play) return e;
    }
    return -1;
}
} // namespace

// Puts the play in the first place that is null or holds a finished record, and lengthens the list
// only when there is none. The list does not own its records, so overwriting a place deletes
// nothing. The play must already be marked in use, or the next call could take its place.
void CAudioEmitter::AddPlaying(CPlayingSound* play)
{
    for (int32_t i = 0; i < plays.length; ++i)
        if (!plays[i] || !plays[i]->inUse)
        {
            plays[i] = play;
            return;
        }
    int32_t n = plays.length;
    plays.SetLength(n + 1);
    plays[n] = play;
}

// Closes the gap by moving later entries down one place, so order is kept: removing B from A, B, C
// leaves A, C. A play that is not listed changes nothing. A loop that removes while walking must
// look at the same index again.
void CAudioEmitter::RemovePlaying(CPlayingSound* play)
{
    for (int32_t i = 0; i < plays.length; ++i)
        if (plays[i] == play)
        {
            for (int32_t j = i + 1; j < plays.length; ++j) plays[j - 1] = plays[j];
            plays.SetLength(plays.length - 1);
            return;
        }
}

// Makes the record free for Audio_NewPlayingSound. It does not touch the OpenAL source, so a
// caller that wants silence stops the source itself.
void Audio_ReleasePlaying(CPlayingSound* play)
{
    play->inUse = 0;
    play->stolen = 0;
    // A reused record must not be moved by the emitter of its old play.
    int32_t e = EmitterOf(play);
    if (e >= 0) g_AudioEmitters.Get(e)->RemovePlaying(play);
}

// Takes effect at once, unlike position, velocity and orientation, which wait for Apply. OpenAL
// rejects a negative gain, so anything not above 0 becomes silence.
void CAudioListener::SetGain(float gain)
{
    alListenerf(AL_GAIN, gain > 0 ? gain : 0.0f);
}

// The error is read after each call because alGetError returns and clears the recorded error; one
// check at the end could not tell which setting failed.
void CAudioListener::Apply()
{
    alListener3f(AL_POSITION, x, y, z);
    ALenum e = alGetError();
    if (e != AL_NO_ERROR) g_pConsole->Output("Error setting listener position %d\n", e);
    alListener3f(AL_VELOCITY, vx, vy, vz);
    e = alGetError();
    if (e != AL_NO_ERROR) g_pConsole->Output("Error setting listener velocity %d\n", e);
    alListenerfv(AL_ORIENTATION, orientation);
    e = alGetError();
    if (e != AL_NO_ERROR) g_pConsole->Output("Error setting listener orientation %d\n", e);
}

// Returns the lowest free id, making the emitter where a place is still null. When no place is
// free the table grows by eight: with 8 emitters in use, it is asked to hold 16 and the new id is
// 8. Returns -1 while audio is off.
int32_t Audio_EmitterCreate()
{
    if (!Audio_Enabled) return -1;
    for (int32_t i = 0; i < g_AudioEmitters.length; ++i)
    {
        CAudioEmitter* e = g_AudioEmitters.Get(i);
        if (!e)
        {
            e = new CAudioEmitter();
            g_AudioEmitters.Set(i, e);
        }
        if (!e->inUse)
        {
            e->inUse = 1; // a reused emitter keeps its settings
            return i;
        }
    }
    int32_t i = g_AudioEmitters.length;
    Sound_GrowArray(g_AudioEmitters, i + kEmitterGrowth);
    auto* e = new CAudioEmitter();
    e->inUse = 1;
    g_AudioEmitters.Set(i, e);
    return i;
}

// Only the mark is cleared. Sounds already started on the emitter play on, but Audio_Update passes
// the emitter over, so they stay where they last were until the id is handed out again.
void Audio_EmitterFree(int32_t id)
{
    if (!Audio_Enabled) return;
    if (CAudioEmitter* e = Emitter(id)) e->inUse = 0;
}

// A freed emitter still counts, because its object stays in the table.
bool Audio_EmitterExists(int32_t id)
{
    return Emitter(id) != nullptr;
}

void Audio_EmitterPosition(int32_t id, double x, double y, double z)
{
    CAudioEmitter* e = Audio_Enabled ? Emitter(id) : nullptr;
    if (!e) return;
    e->x = static_cast<float>(x);
    e->y = static_cast<float>(y);
    e->z = static_cast<float>(z);
}

void Audio_EmitterVelocity(int32_t id, double x, double y, double z)
{
    CAudioEmitter* e = Audio_Enabled ? Emitter(id) : nullptr;
    if (!e) return;
    e->vx = static_cast<float>(x);
    e->vy = static_cast<float>(y);
    e->vz = static_cast<float>(z);
}

// Stores the falloff for later plays and also writes it to the sources now playing, since
// Audio_Update sends only position and velocity.
void Audio_EmitterFalloff(int32_t id, double ref, double max, double factor)
{
    CAudioEmitter* e = Audio_Enabled ? Emitter(id) : nullptr;
    if (!e) return;
    e->falloffRef = static_cast<float>(ref);
    e->falloffMax = static_cast<float>(max);
    e->falloffFactor = static_cast<float>(factor);
    for (int32_t i = 0; i < e->plays.length; ++i)
    {
        CPlayingSound* p = e->plays[i];
        // A stolen record's source already sounds another play, which must not get this emitter's
        // falloff.
        if (!p || !p->inUse || p->stolen || p->sourceIndex < 0) continue;
        ALuint s = Audio_SourceOf(p);
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (alGetError() != AL_NO_ERROR) g_pConsole->Output("Error getting source state\n");
        if (state == AL_STOPPED) continue;
        alSourcef(s, AL_MAX_DISTANCE, e->falloffMax);
        alSourcef(s, AL_REFERENCE_DISTANCE, e->falloffRef);
        alSourcef(s, AL_ROLLOFF_FACTOR, e->falloffFactor);
        if (alGetError() != AL_NO_ERROR) g_pConsole->Output("Error updating emitter\n");
    }
}

// Audio_PlaySound reads the gain when a play starts; sources already playing keep theirs. A
// negative gain is ignored and the old one stays.
void Audio_EmitterGain(int32_t id, double gain)
{
    CAudioEmitter* e = Audio_Enabled ? Emitter(id) : nullptr;
    if (e && gain >= 0) e->gain = static_cast<float>(gain);
}

void Audio_EmitterPitch(int32_t id, double pitch)
{
    CAudioEmitter* e = Audio_Enabled ? Emitter(id) : nullptr;
    if (e && pitch >= 0) e->pitch = static_cast<float>(pitch);
}

// Returns the new play id, or -1 when audio is off, the emitter is not in use, the sound is absent
// or no source can be had.
int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, double priority)
{
    if (!Audio_Enabled) return -1;
    Audio_ReportAL("Error prior to playing sample 2\n");
    if (emitter < 0 || emitter >= g_AudioEmitters.length) return -1;
    CAudioEmitter* e = Emitter(emitter);
    if (!e || !e->inUse)
    {
        g_pConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitter);
        return -1;
    }
    // The source comes before the record: Audio_GetFreeSource releases records tied to the source
    // it finds, and a new record with an old sourceIndex could be among them.
    int32_t src = Audio_GetFreeSource(static_cast<float>(priority));
    int64_t buffer = Audio_SoundBuffer(sound);
    float gain = Audio_SoundGain(sound);
    if (src < 0 || buffer < 0) return -1;
    CPlayingSound* p = g_AudioPlaying.Get(Audio_NewPlayingSound());
    p->playId = Audio_NextPlayId++;
    p->soundIndex = sound;
    p->sourceIndex = src;
    p->loop = loop > 0;
    p->priority = static_cast<float>(priority);
    e->AddPlaying(p);
    Audio_ReportAL("Error prior to playing sample\n");
    ALuint s = Audio_Source(src);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(s, AL_MAX_DISTANCE, e->falloffMax);
    // The sound's own gain scales the emitter's: 0.5 on the emitter and 0.8 on the sound give 0.4.
    float g = e->gain * gain;
    alSourcef(s, AL_GAIN, g > 0 ? g : 0.0f);
    alSourcef(s, AL_PITCH, e->pitch);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    Audio_ReportAL("Error setting sample buffer\n");
    alSourcei(s, AL_LOOPING, p->loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(s);
    Audio_ReportAL("Error playing sample\n");
    alSourcef(s, AL_REFERENCE_DISTANCE, e->falloffRef);
    alSourcef(s, AL_ROLLOFF_FACTOR, e->falloffFactor);
    return p->playId;
}

void Audio_ListenerPosition(double x, double y, double z)
{
    if (!g_AudioListener) return;
    g_AudioListener->x = static_cast<float>(x);
    g_AudioListener->y = static_cast<float>(y);
    g_AudioListener->z = static_cast<float>(z);
}

void Audio_ListenerVelocity(double x, double y, double z)
{
    if (!g_AudioListener) return;
    g_AudioListener->vx = static_cast<float>(x);
    g_AudioListener->vy = static_cast<float>(y);
    g_AudioListener->vz = static_cast<float>(z);
}

// The first three numbers are the direction faced and the last three the up direction, the order
// AL_ORIENTATION takes them in.
void Audio_ListenerOrientation(double ax, double ay, double az, double ux, double uy, double uz)
{
    if (!g_AudioListener) return;
    const double v[6] = {ax, ay, az, ux, uy, uz};
    for (int i = 0; i < 6; ++i) g_AudioListener->orientation[i] = static_cast<float>(v[i]);
}

// The code is a place in kModels, 0 to 6; code 2, for example, picks the clamped inverse model.
// Other codes leave the model unchanged.
void Audio_SetFalloffModel(int32_t code)
{
    static const ALenum kModels[] = {AL_NONE,
                                     AL_INVERSE_DISTANCE,
                                     AL_INVERSE_DISTANCE_CLAMPED,
                                     AL_LINEAR_DISTANCE,
                                     AL_LINEAR_DISTANCE_CLAMPED,
                                     AL_EXPONENT_DISTANCE,
                                     AL_EXPONENT_DISTANCE_CLAMPED};
    if (code < 0 || code > 6)
    {
        g_pConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    if (Sound_HardwareOpen()) alDistanceModel(kModels[code]);
}

void Audio_Update()
{
    if (!Audio_Enabled) return;
    if (g_AudioListener) g_AudioListener->Apply();
    for (int32_t id = 0; id < g_AudioEmitters.length; ++id)
    {
        CAudioEmitter* e = g_AudioEmitters.Get(id);
        if (!e || !e->inUse) continue;
        int32_t i = 0;
        while (i < e->plays.length)
        {
            CPlayingSound* p = e->plays[i];
            if (!p || !p->inUse || p->stolen || p->sourceIndex < 0)
            {
                ++i;
                continue;
            }
            ALuint s = Audio_SourceOf(p);
            ALint state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            if (alGetError() != AL_NO_ERROR) g_pConsole->Output("Error getting source state\n");
            // Releases the record as Audio_ReleasePlaying does, without searching for the emitter,
            // which is known here. A paused source is not stopped and keeps its record.
            if (state == AL_STOPPED)
            {
                p->inUse = 0;
                p->stolen = 0;
                e->RemovePlaying(p); // the next entry moves up into place i
                continue;
            }
            alSource3f(s, AL_POSITION, e->x, e->y, e->z);
            alSource3f(s, AL_VELOCITY, e->vx, e->vy, e->vz);
            if (alGetError() != AL_NO_ERROR) g_pConsole->Output("Error updating emitter\n");
            ++i;
        }
    }
}

// The play records in g_AudioPlaying are left alone.
void Audio_ClearEmitters()
{
    g_AudioEmitters.Clear();
}
