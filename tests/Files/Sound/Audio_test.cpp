/*
 * Plays generated tones through the audio engine and compares its records with what OpenAL reports
 * for the sources and the listener. A play call hands out an id from 200000 up, and the same query
 * and control calls take either such an id or a smaller number, read as a sound index. Plays
 * compete by priority for a fixed pool of channels, and plays on an emitter follow it when
 * Audio_Update runs. The engine's state is global, so each game start resets it first, and a
 * game's bytes have to outlive the sounds that point into them.
 */
#include "SoundFixture.h"

#include "Files/Base/Console.h"

#include <AL/al.h>
#include <gtest/gtest.h>

using sound_test::MakeWav;
using sound_test::SoundDef;
using sound_test::SoundGame;

namespace
{
// An engine game: sound 0 a 1 s tone, sound 1 missing, sound 2 a music file.
class AudioEngine : public ::testing::Test
{
protected:
    // The tone's volume of 0.5 enters the gain checks below. The music entry has no WAV image, and
    // the missing one is a null table entry that still takes index 1.
    SoundGame game{{{"snd_tone", 0, "tone.wav", 0.5f, true, MakeWav(44100)},
                    {"", 0, "", 1, true, {}, true},
                    {"snd_music", 1, "theme.mp3", 1, true, {}}}};
    void SetUp() override { ASSERT_TRUE(game.Start(true)); }
    // Runs before the game member is destroyed, so the sounds are released while their bytes still
    // exist.
    void TearDown() override { Sound_Reset(); }
};

TEST_F(AudioEngine, PlayIdsStartAt200000AndAskAboutOnePlayOrEverySoundPlay)
{
    ASSERT_TRUE(Audio_Enabled);
    int32_t a = Audio_PlaySimpleSound(0, 1, 1);
    int32_t b = Audio_PlaySimpleSound(0, 1, 1);
    EXPECT_EQ(a, 200000);
    EXPECT_EQ(b, 200001);
    EXPECT_TRUE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(0)) << "a sound index asks about every play of it";
    Audio_StopSound(a);
    EXPECT_FALSE(Audio_IsPlaying(a));
    EXPECT_TRUE(Audio_IsPlaying(b));
    EXPECT_EQ(Audio_FindPlaying(a), nullptr) << "a stopped play's id finds no record";
    Audio_StopSound(a); // stopping it again is harmless
    Audio_StopSound(0);
    EXPECT_FALSE(Audio_IsPlaying(b)) << "stopping a sound stops every play of it";
    EXPECT_FALSE(Audio_IsPlaying(0));
}

TEST_F(AudioEngine, MissingSoundsAndBadIdsFailWithoutTouchingPlays)
{
    struct Case
    {
        int32_t sound;
        const char* why;
    } cases[] = {{1, "a null slot"}, {-1, "below 0"}, {3, "past the table"}, {199999, "far past the table"}};
    // 199999 is the last number read as a sound index; 200000 would be a play id. The pause,
    // resume and stop calls return nothing to check, so here they only have to come back without
    // disturbing anything.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Audio_PlaySimpleSound(c.sound, 1, 0), -1) << c.why;
        EXPECT_EQ(Audio_PlaySoundAt(c.sound, 0, 0, 0, 1, 2, 1, 0, 1), -1) << c.why;
        EXPECT_FALSE(Audio_IsPlaying(c.sound)) << c.why;
        EXPECT_EQ(Audio_SoundLength(c.sound), -1) << c.why;
        Audio_PauseSound(c.sound);
        Audio_ResumeSound(c.sound);
        Audio_StopSound(c.sound);
    }
    EXPECT_EQ(Audio_GetType(0), 0);
    EXPECT_EQ(Audio_GetType(1), -1);
    EXPECT_EQ(Audio_GetType(2), 1);
    EXPECT_EQ(Audio_SoundLength(250000), -1) << "a play id without a record";
    EXPECT_EQ(Audio_NextPlayId, 200000) << "no failed play used an id";
}

// Priorities 3, 1, 2, 1 fill the pool, so the play at index 1 is the first lowest. The failed call
// with priority 5 stops it and leaves a free source, which the next play takes without stealing.
// The pool then holds 3, 2, 2, 1, and another play of priority 2 takes the channel of the last 1.
TEST_F(AudioEngine, WithFourChannelsEqualPriorityFailsAndAHigherOneStealsTheFirstLowest)
{
    Audio_SetChannelNum(4);
    ASSERT_EQ(Audio_ChannelCount(), 4);
    int32_t ids[4];
    const float priorities[4] = {3, 1, 2, 1};
    for (int i = 0; i < 4; ++i) ids[i] = Audio_PlaySimpleSound(0, priorities[i], 1);
    for (int32_t id : ids) ASSERT_TRUE(Audio_IsPlaying(id));
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 1), -1) << "equal priority never steals";
    EXPECT_EQ(Audio_PlaySimpleSound(1, 5, 1), -1) << "a missing sound fails...";
    EXPECT_FALSE(Audio_IsPlaying(ids[1])) << "...after it has stolen the first lowest-priority play";
    EXPECT_TRUE(Audio_IsPlaying(ids[3]));
    int32_t free = Audio_PlaySimpleSound(0, 2, 1);
    ASSERT_GE(free, 200000);
    EXPECT_EQ(Audio_FindPlaying(ids[1]), nullptr)
        << "its stopped source was free: the stolen record is released";
    EXPECT_TRUE(Audio_IsPlaying(ids[3])) << "no play was stolen for it";
    int32_t high = Audio_PlaySimpleSound(0, 2, 1);
    ASSERT_GE(high, 200000);
    EXPECT_FALSE(Audio_IsPlaying(ids[3])) << "the next lowest is the other priority-1 play";
    EXPECT_TRUE(Audio_IsPlaying(free));
    EXPECT_TRUE(Audio_IsPlaying(high));
    EXPECT_TRUE(Audio_IsPlaying(ids[0]));
    EXPECT_TRUE(Audio_IsPlaying(ids[2]));
    // The stolen play's record stays findable after its channel has gone to another play. The flag
    // keeps later calls with the old id away from the source that the new play now uses.
    CPlayingSound* stolen = Audio_FindPlaying(ids[3]);
    ASSERT_NE(stolen, nullptr);
    EXPECT_TRUE(stolen->stolen);
    Audio_ResumeSound(ids[3]);
    EXPECT_TRUE(Audio_IsPlaying(high)) << "resuming a stolen play leaves the thief alone";
    Audio_StopSound(ids[3]);
    EXPECT_TRUE(Audio_IsPlaying(high)) << "stopping a stolen play only releases its record";
}

TEST_F(AudioEngine, RebuildingThePoolReleasesEveryPlayAndClampsTheCount)
{
    int32_t id = Audio_PlaySimpleSound(0, 1, 1);
    ASSERT_TRUE(Audio_IsPlaying(id));
    // Changing the count rebuilds the pool, so ids handed out before it find no record afterwards.
    Audio_SetChannelNum(2);
    EXPECT_EQ(Audio_FindPlaying(id), nullptr);
    EXPECT_FALSE(Audio_IsPlaying(0));
    // Out-of-range counts are clamped, not refused: 0 becomes 1 and 100000 becomes 2048.
    Audio_SetChannelNum(0);
    EXPECT_EQ(Audio_ChannelCount(), 1);
    Audio_SetChannelNum(100000);
    EXPECT_EQ(Audio_ChannelCount(), 2048) << "the context has room for 2,048 sources";
    int32_t n = 0;
    while (n < 2048 && Audio_PlaySimpleSound(0, 1, 1) >= 0) ++n;
    // All these plays share one priority, and equal priority never steals, so n counts separate
    // sources.
    EXPECT_EQ(n, 2048) << "every source of the largest pool plays";
}

TEST_F(AudioEngine, PauseAndResumeTouchOnlyTheRightStates)
{
    int32_t a = Audio_PlaySimpleSound(0, 1, 1);
    Audio_PauseSound(a);
    EXPECT_FALSE(Audio_IsPlaying(a));
    ALint state = 0;
    // Audio_IsPlaying is false for paused and stopped plays alike; asking the source tells them
    // apart, and a paused play keeps its record.
    alGetSourcei(Audio_SourceOf(Audio_FindPlaying(a)), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    // A sound index resumes the paused plays of that sound, so the play's own id is not needed.
    Audio_ResumeSound(0);
    EXPECT_TRUE(Audio_IsPlaying(a));
    Audio_PauseAll();
    EXPECT_FALSE(Audio_IsPlaying(0));
    Audio_ResumeAll();
    EXPECT_TRUE(Audio_IsPlaying(0));
    Audio_StopAll();
    EXPECT_FALSE(Audio_IsPlaying(0));
    Audio_ResumeSound(a);
    EXPECT_FALSE(Audio_IsPlaying(a)) << "a stopped play is not resumed";
}

// Length is frames divided by rate, whatever the channel count: 44100 stereo frames at 44100 Hz
// last 1 s, and 11025 frames at that rate last 0.25 s. Leaving the channels out of the byte
// arithmetic would make the stereo case 2 s.
TEST(AudioLength, SecondsFromTheBufferByIndexAndByPlay)
{
    struct Case
    {
        uint32_t frames;
        uint16_t channels;
        uint32_t rate;
        float seconds;
    } cases[] = {{44100, 2, 44100, 1.0f}, {22050, 1, 22050, 1.0f}, {11025, 1, 44100, 0.25f}};
    for (const Case& c : cases)
    {
        SoundGame g({{"s", 0, "s.wav", 1, true, MakeWav(c.frames, c.channels, c.rate)}});
        ASSERT_TRUE(g.Start(true));
        EXPECT_FLOAT_EQ(Audio_SoundLength(0), c.seconds) << c.frames << " frames";
        int32_t id = Audio_PlaySimpleSound(0, 1, 0);
        EXPECT_FLOAT_EQ(Audio_SoundLength(id), c.seconds);
    }
    SoundGame g({{"s", 0, "s.wav", 1, true, MakeWav(44100, 2)}});
    // A 44-byte header, then 44100 frames * 2 channels * 2 bytes.
    ASSERT_EQ(MakeWav(44100, 2).size(), 44u + 176400u) << "176,400 bytes of 16-bit stereo";
    Sound_Reset();
}

TEST(AudioOff, WithoutTheEngineOrADeviceEveryCallFails)
{
    SoundGame g({{"s", 0, "s.wav", 1, true, MakeWav(4410)}});
    // The two passes turn the engine off for different reasons: first the sounds go into the older
    // layer and the device opens, then they go into the engine but NoAudio keeps the device
    // closed.
    for (bool noAudio : {false, true})
    {
        // Older-layer games leave the engine off; "-noaudio" switches it off too.
        NoAudio = noAudio;
        ASSERT_TRUE(g.Start(noAudio));
        EXPECT_FALSE(Audio_Enabled);
        EXPECT_EQ(Sound_HardwareOpen(), !noAudio);
        EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
        EXPECT_EQ(Audio_PlaySoundAt(0, 0, 0, 0, 1, 1, 1, 0, 1), -1);
        EXPECT_EQ(Audio_EmitterCreate(), -1);
        EXPECT_EQ(Audio_PlaySound(0, 0, 0, 1), -1);
        EXPECT_FALSE(Audio_IsPlaying(0));
        EXPECT_EQ(Audio_SoundLength(0), -1);
        // These calls return nothing to check; they only have to be harmless while the engine is
        // off.
        Audio_SetMasterGain(0.5);
        Audio_SetChannelNum(8);
        Audio_Update();
        Audio_SetFalloffModel(2);
        Audio_StopAll();
    }
    // A global that outlives this test; left set, it would keep the device closed for the tests
    // after it.
    NoAudio = 0;
    Sound_Reset();
}

// ---- Emitters and the listener

TEST_F(AudioEngine, EmitterPoolGrowsByEightAndReusesFreedEmittersWithTheirSettings)
{
    // The first create makes eight slots but fills only slot 0. The ninth create finds none left
    // and lengthens the pool to 16, so id 9 is inside the pool and still names no emitter.
    EXPECT_EQ(Audio_EmitterCreate(), 0);
    EXPECT_EQ(g_AudioEmitters.length, 8);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(Audio_EmitterCreate(), i);
    EXPECT_EQ(Audio_EmitterCreate(), 8);
    EXPECT_EQ(g_AudioEmitters.length, 16);
    EXPECT_FALSE(Audio_EmitterExists(9)) << "the other new slots stay empty";
    EXPECT_FALSE(Audio_EmitterExists(-1));
    EXPECT_FALSE(Audio_EmitterExists(16));

    Audio_EmitterPosition(3, 10, 20, 30);
    Audio_EmitterFalloff(3, 5, 50, 2);
    Audio_EmitterGain(3, 0.25);
    Audio_EmitterGain(3, -0.5);
    Audio_EmitterPitch(3, 1.5);
    Audio_EmitterFree(3);
    EXPECT_TRUE(Audio_EmitterExists(3)) << "a freed emitter still exists";
    EXPECT_EQ(Audio_PlaySound(3, 0, 0, 1), -1) << "no play on a freed emitter";
    // The freed slot is taken before the empty ones from 9 on. Its old settings come with it, so
    // whoever creates an emitter must set each value it relies on.
    EXPECT_EQ(Audio_EmitterCreate(), 3);
    CAudioEmitter* e = g_AudioEmitters.Get(3);
    EXPECT_EQ(e->x, 10);
    EXPECT_EQ(e->z, 30);
    EXPECT_EQ(e->falloffRef, 5);
    EXPECT_EQ(e->falloffMax, 50);
    EXPECT_EQ(e->falloffFactor, 2);
    EXPECT_EQ(e->gain, 0.25f) << "a negative gain is ignored";
    EXPECT_EQ(e->pitch, 1.5f);
    // Zero is accepted; only gains below it are ignored.
    Audio_EmitterGain(3, 0);
    EXPECT_EQ(e->gain, 0.0f);
    EXPECT_EQ(Audio_PlaySound(40, 0, 0, 1), -1) << "an id past the pool";
}

TEST_F(AudioEngine, APlayOnAnEmitterMovesWithItAtTheUpdate)
{
    int32_t em = Audio_EmitterCreate();
    Audio_EmitterPosition(em, 100, 200, 0);
    Audio_EmitterVelocity(em, 1, 2, 3);
    Audio_EmitterGain(em, 0.5);
    int32_t id = Audio_PlaySound(em, 0, 1, 1);
    ASSERT_GE(id, 200000);
    ALuint src = Audio_SourceOf(Audio_FindPlaying(id));
    float gain = 0;
    alGetSourcef(src, AL_GAIN, &gain);
    // 0.5 from the emitter times 0.5 from the sound.
    EXPECT_FLOAT_EQ(gain, 0.25f) << "the emitter's gain times the sound's";
    Audio_EmitterGain(em, 1.0);
    // The update carries position and velocity to the source but not gain; applying the new gain
    // of 1.0 would give 0.5 here.
    Audio_Update();
    float p[3] = {}, v[3] = {};
    alGetSource3f(src, AL_POSITION, &p[0], &p[1], &p[2]);
    alGetSource3f(src, AL_VELOCITY, &v[0], &v[1], &v[2]);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(v[2], 3);
    alGetSourcef(src, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f) << "a running play keeps the gain it started with";
    Audio_EmitterPosition(em, -5, 0, 0);
    Audio_Update();
    alGetSource3f(src, AL_POSITION, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], -5);
    EXPECT_EQ(g_AudioEmitters.Get(em)->plays.length, 1);
    // The play leaves the list within the stop call itself, with no update in between.
    Audio_StopSound(id);
    EXPECT_EQ(g_AudioEmitters.Get(em)->plays.length, 0) << "a released play leaves its emitter's list";
}

TEST_F(AudioEngine, AReleasedRecordReusedElsewhereIsNotMovedByItsOldEmitter)
{
    // With a single channel the second play has to reuse the first one's record, which is the case
    // under test.
    Audio_SetChannelNum(1);
    int32_t em = Audio_EmitterCreate();
    Audio_EmitterPosition(em, 50, 0, 0);
    int32_t a = Audio_PlaySound(em, 0, 0, 1);
    ASSERT_GE(a, 200000);
    CPlayingSound* rec = Audio_FindPlaying(a);
    Audio_StopSound(a);
    int32_t b = Audio_PlaySoundAt(0, 7, 0, 0, 1, 100, 1, 1, 1);
    ASSERT_EQ(Audio_FindPlaying(b), rec) << "the record is reused";
    // If the stopped play were still in the emitter's list, this update would move the reused
    // record to the emitter's x of 50.
    Audio_Update();
    float p[3] = {};
    alGetSource3f(Audio_SourceOf(rec), AL_POSITION, &p[0], &p[1], &p[2]);
    EXPECT_EQ(p[0], 7) << "the positional play stays where it was put";
}

TEST_F(AudioEngine, ListenerAndFalloffModelReachOpenAL)
{
    Audio_ListenerPosition(1, 2, 3);
    Audio_ListenerOrientation(0, 0, -1, 0, 1, 0);
    Audio_Update();
    float p[3] = {}, o[6] = {};
    alGetListener3f(AL_POSITION, &p[0], &p[1], &p[2]);
    // OpenAL returns six floats, the forward vector and then the up vector, so o[2] is forward z
    // and o[4] is up y.
    alGetListenerfv(AL_ORIENTATION, o);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(o[2], -1);
    EXPECT_EQ(o[4], 1);
    // OpenAL itself starts with the clamped inverse model, so the unclamped one read here was set
    // by the engine.
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE);
    Audio_SetFalloffModel(4);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
    Audio_SetFalloffModel(7);
    // Checked after a valid change, so an unknown number is seen to keep the current model instead
    // of going back to the starting one.
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED)
        << "an unknown model changes nothing";
    Audio_SetMasterGain(-2);
    // Starts at 1, so the 0 below has to come from OpenAL.
    float g = 1;
    alGetListenerf(AL_GAIN, &g);
    EXPECT_EQ(g, 0.0f) << "a negative master gain is 0";
}
} // namespace
