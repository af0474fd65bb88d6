// What really comes out: OpenAL's wave writer records the mix into a file,
// read back after the device closes. Each test is its own process under
// ctest, so the writer's settings are in place before OpenAL first starts.
#include "SoundFixture.h"

#include "Files/Support/Support_File.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using sound_test::MakeWav;
using sound_test::Recording;
using sound_test::SoundGame;

namespace
{
namespace fs = std::filesystem;

class WaveOut : public ::testing::Test
{
protected:
    fs::path dir;
    void SetUp() override
    {
        // One folder per process: OpenAL reads the writer's settings only once.
        dir = fs::temp_directory_path() / ("vl_wave_" + std::to_string(getpid()));
        fs::create_directories(dir);
        sound_test::UseWaveWriter(dir);
    }
    void TearDown() override
    {
        Sound_Reset();
        fs::remove_all(dir);
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    Recording Read()
    {
        if (!fs::exists(dir / "out.wav"))
            ADD_FAILURE() << "no recording: OpenAL started on another back end earlier in this process "
                             "(ctest runs each of these tests in a process of its own)";
        return sound_test::ReadWave(dir / "out.wav");
    }
};

TEST_F(WaveOut, AFadeLowersTheLevelAndTheMasterVolumeScalesIt)
{
    SoundGame game({{"snd", 0, "a.wav", 1, true, MakeWav(44100)}});
    ASSERT_TRUE(game.Start(false));
    ASSERT_TRUE(Sound_HardwareOpen());
    Sound_Play("a.wav", 0, true);
    Wait(300);
    Sound_SetVolume(0, 0.2, 0);
    Sound_Tick();
    Wait(300);
    Sound_StopAll();
    Sound_SetGlobalVolume(0.5f);
    Sound_SetVolume(0, 1.0, 0);
    Sound_Tick();
    Sound_Play("a.wav", 0, true);
    Wait(300);
    Sound_Quit();
    Recording r = Read();
    ASSERT_GT(r.rate, 0u);
    EXPECT_GT(r.Peak(0, 10), 0.2f) << "the tone is heard";
    EXPECT_TRUE(r.HearsInOrder({1.0f, 0.2f}, 0.05f)) << "the fade to 0.2";
    EXPECT_TRUE(r.HearsInOrder({1.0f, 0.2f, 0.5f}, 0.08f)) << "then the master volume 0.5";
}

TEST_F(WaveOut, AnEngineFadeOfTheListenerLowersEveryPlay)
{
    SoundGame game({{"snd", 0, "a.wav", 1, true, MakeWav(44100)}});
    ASSERT_TRUE(game.Start(true));
    ASSERT_GE(Audio_PlaySimpleSound(0, 1, 1), 200000);
    Wait(300);
    Audio_SetMasterGain(0.25);
    Wait(300);
    Sound_Quit();
    Recording r = Read();
    EXPECT_GT(r.Peak(0, 10), 0.2f);
    EXPECT_TRUE(r.HearsInOrder({1.0f, 0.25f}, 0.06f)) << "the listener's gain 0.25";
}

TEST_F(WaveOut, AnMP3FileIsDecodedAndHeard)
{
    static std::string data = std::string(VL_TEST_DATA_DIR) + "/";
    LoadSave_SetGameDirectoryHook([] { return data.c_str(); });
    SoundGame game({});
    ASSERT_TRUE(game.Start(false));
    g_SoundHardware->PlayMP3("tone_440hz_0.3s.mp3", false);
    EXPECT_TRUE(g_SoundHardware->PlayingMP3());
    Wait(700);
    // The stream's thread may be slow to run on a loaded machine: wait for the end, within reason.
    for (int waited = 0; waited < 5000 && g_SoundHardware->PlayingMP3(); waited += 50) Wait(50);
    EXPECT_FALSE(g_SoundHardware->PlayingMP3()) << "a 0.3 s file without looping has ended";
    Sound_Quit();
    LoadSave_SetGameDirectoryHook(nullptr);
    Recording r = Read();
    ASSERT_GT(r.rate, 0u);
    // The loud part: about 0.3 s of a 440 Hz tone.
    size_t first = r.samples.size(), last = 0, crossings = 0;
    for (size_t i = 0; i < r.samples.size(); ++i)
        if (std::fabs(r.samples[i]) > 0.1f)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "something is heard";
    for (size_t i = first + 1; i <= last; ++i)
        if ((r.samples[i - 1] < 0) != (r.samples[i] < 0)) ++crossings;
    double seconds = static_cast<double>(last - first) / r.rate;
    EXPECT_NEAR(seconds, 0.3, 0.06);
    EXPECT_NEAR(crossings / seconds / 2, 440, 25) << "the tone's pitch";
}
} // namespace
