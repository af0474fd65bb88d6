/*
 * Calls the script-level sound functions on a one-sound game, first with the audio engine off and
 * then with it on. g_GameOptions.newAudio decides which family acts: sound_play works at 0 and
 * does nothing at 1, while audio_play_sound answers -1 at 0. The fixture registers the functions
 * on top of FunctionTest and resets the sound state before the base teardown.
 */
#include "FunctionFixture.h"

#include "../Sound/SoundFixture.h"
#include "Files/Option/Option.h"
#include "Files/Sound/Sound.h"

using sound_test::MakeWav;
using sound_test::SoundGame;
using vl_test::FunctionTest;
using vl_test::Out;

namespace
{
class SoundFunctions : public FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        Function_Sound_Init();
    }
    void TearDown() override
    {
        // The option is global and the first test leaves it at 1.
        g_GameOptions.newAudio = 0;
        Sound_SetRoomSpeedHook(nullptr);
        Sound_Reset();
        FunctionTest::TearDown();
    }
};

TEST_F(SoundFunctions, TheOlderFunctionsWorkOnlyWithoutTheEngine)
{
    SoundGame game({{"snd", 0, "a.wav", 1, false, MakeWav(44100)}});
    ASSERT_TRUE(game.Start(false));
    EXPECT_EQ(Call("sound_isplaying", {5}).real, 0);
    EXPECT_EQ(LastError(), "") << "a missing sound answers 0 silently";
    Call("sound_stop", {5});
    EXPECT_EQ(LastError(), "Sound does not exist.");
    Call("sound_volume", {0, 0.5});
    Call("sound_loop", {0});
    EXPECT_EQ(Call("sound_isplaying", {0}).real, 1) << "a sound without preload loads at its first play";
    EXPECT_DOUBLE_EQ(g_Sounds.Get(0)->volume, 0.5) << "sound_volume keeps the volume for later plays";
    Call("sound_fade", {0, 0.1, 1000});
    EXPECT_DOUBLE_EQ(g_Sounds.Get(0)->volume, 0.5) << "sound_fade does not";
    Call("sound_stop_all");
    EXPECT_EQ(Call("sound_isplaying", {0}).real, 0);
    EXPECT_EQ(Call("audio_play_sound", {0, 1, 0}).real, -1) << "the engine is off";

    // sound_stop_all has just silenced sound 0, so a 0 after sound_play shows that nothing was
    // started.
    g_GameOptions.newAudio = 1;
    Call("sound_play", {0});
    EXPECT_EQ(Call("sound_isplaying", {0}).real, 0) << "sound_play does nothing in engine mode";
    EXPECT_EQ(LastError(), "");
}

TEST_F(SoundFunctions, EngineFunctionsRoundLoopAboveHalfAndDeviceCommandsRunNothing)
{
    SoundGame game({{"snd", 0, "a.wav", 1, true, MakeWav(4410)}});
    ASSERT_TRUE(game.Start(true));
    int32_t once = static_cast<int32_t>(Call("audio_play_sound", {0, 1, 0.5}).real);
    // 0.5 plays once and 0.6 loops, unlike tile_set_visible, where 0.5 already counts as true.
    int32_t looped = static_cast<int32_t>(Call("audio_play_sound", {0, 1, 0.6}).real);
    ASSERT_EQ(once, 200000);
    EXPECT_FALSE(Audio_FindPlaying(once)->loop);
    EXPECT_TRUE(Audio_FindPlaying(looped)->loop);
    EXPECT_EQ(Call("audio_is_playing", {looped}).real, 1);
    EXPECT_EQ(Call("audio_emitter_create").real, 0);
    EXPECT_EQ(Call("audio_emitter_exists", {0}).real, 1);
    EXPECT_EQ(Call("audio_get_type", {0}).real, 0);
    // 4410 samples last 0.1 seconds, which is 44100 samples per second.
    EXPECT_NEAR(Call("audio_sound_length", {0}).real, 0.1, 1e-6);
    Call("audio_stop_all");
    // Here 0 is the index of the sound, whereas the check above passed the handle of one playback.
    EXPECT_EQ(Call("audio_is_playing", {0}).real, 0);
    Out reply = Call("MCI_command", {"open new type waveaudio alias rec"});
    EXPECT_EQ(reply.kind, VALUE_STRING);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(Call("MCI_command", {3}).text, "");
    EXPECT_EQ(Call("cd_present").real, 0);
    EXPECT_EQ(Call("cd_number").real, 0);
}
} // namespace
