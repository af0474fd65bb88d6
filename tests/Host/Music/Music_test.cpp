// The music layer on its own: the null back end, and the streaming one on a
// device of OpenAL's wave writer, heard in the recording.
#include "../../Files/Sound/SoundFixture.h"

#include "Host/Music/Music.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
const std::string kTone = std::string(VL_TEST_DATA_DIR) + "/tone_440hz_0.3s.mp3";

void Wait(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(MusicNull, OpensNothingAndNeverPlays)
{
    Music_Start(false);
    EXPECT_FALSE(Music_Open(kTone.c_str()));
    EXPECT_STRNE(Music_LastError(), "");
    EXPECT_FALSE(Music_Play(true));
    Music_SetVolume(0.5f);
    Music_Stop();
    EXPECT_FALSE(Music_IsPlaying());
    Music_Shutdown();
}

// The fixture opens a real OpenAL device on the wave writer, so the order in SetUp matters: the
// writer is selected before alcOpenDevice picks a device, and a context is current before
// Music_Start(true) begins streaming.
class MusicStream : public ::testing::Test
{
protected:
    fs::path dir;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("vl_music_" + std::to_string(getpid()));
        fs::create_directories(dir);
        sound_test::UseWaveWriter(dir);
        device = alcOpenDevice(nullptr);
        ASSERT_NE(device, nullptr);
        context = alcCreateContext(device, nullptr);
        ASSERT_TRUE(alcMakeContextCurrent(context));
        Music_Start(true);
    }
    // Runs twice when a test closes early to read its recording, since TearDown calls it again;
    // the nulled pointers make the second pass skip the OpenAL releases. The context goes before
    // the device it was created on.
    void Close()
    {
        Music_Shutdown();
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }
    void TearDown() override
    {
        Close();
        fs::remove_all(dir);
    }
};

TEST_F(MusicStream, OpenPlayStopAndLoop)
{
    EXPECT_FALSE(Music_Open((dir / "missing.mp3").c_str()));
    EXPECT_STRNE(Music_LastError(), "");
    EXPECT_FALSE(Music_Play(false)) << "nothing is open";
    ASSERT_TRUE(Music_Open(kTone.c_str())) << Music_LastError();
    ASSERT_TRUE(Music_Play(true));
    Wait(600);
    EXPECT_TRUE(Music_IsPlaying()) << "a looping 0.3 s file plays on past its end";
    Music_Stop();
    EXPECT_FALSE(Music_IsPlaying());
    // A new play after Music_Stop needs no second Music_Open.
    ASSERT_TRUE(Music_Play(false));
    // The stream's thread may be slow to run on a loaded machine: wait for the end, within reason.
    for (int waited = 0; waited < 5000 && Music_IsPlaying(); waited += 50) Wait(50);
    EXPECT_FALSE(Music_IsPlaying()) << "without looping it ends";
}

TEST_F(MusicStream, TheVolumeIsHeardAsSetWhateverTheListenerGain)
{
    ASSERT_TRUE(Music_Open(kTone.c_str()));
    Music_SetVolume(1.0f);
    Music_Play(false);
    // 500 ms for a 0.3 s tone leaves about 0.2 s of silence, which keeps the plays apart as
    // separate bursts.
    Wait(500);
    alListenerf(AL_GAIN, 0.5f);
    Music_SetVolume(1.0f);
    Music_Stop();
    Music_Play(false);
    Wait(500);
    Music_SetVolume(0.25f);
    Music_Stop();
    Music_Play(false);
    Wait(500);
    // The device must be closed before the file is read, so that the wave writer has finished it.
    Close();
    sound_test::Recording r = sound_test::ReadWave(dir / "out.wav");
    ASSERT_GT(r.rate, 0u);
    std::vector<float> plays = r.Bursts();
    ASSERT_EQ(plays.size(), 3u) << "three plays with silence between them";
    EXPECT_GT(plays[0], 0.2f);
    EXPECT_NEAR(plays[1] / plays[0], 1.0f, 0.1f) << "the listener gain is made up for";
    // The listener gain is still 0.5 here: without the correction the ratio would be near 0.125,
    // outside the accepted 0.19 to 0.31.
    EXPECT_NEAR(plays[2] / plays[0], 0.25f, 0.06f);
}
} // namespace
