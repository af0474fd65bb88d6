/*
 * Checks the sound code through its global state: the chunk readers fill g_AudioSounds and
 * g_Sounds, a loaded sound gets an entry in g_SoundSlots, and plays, fades and ticks then act on
 * that entry or on the one music stream. SoundGame supplies the game data from a short list of
 * definitions. The lists, the hooks and NoAudio outlive a single test, so tests that change them
 * put them back with Sound_Reset, a null hook or a plain assignment. The last tests send CD
 * commands to a fake drive and check that Statics_Exit undoes what the running state has built up.
 */
#include "SoundFixture.h"

#include "Files/Physics/Physics.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor_Statics.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using sound_test::MakeWav;
using sound_test::SoundDef;
using sound_test::SoundGame;

namespace
{
TEST(SoundChunks, ReadersKeepEmptySlotsAndRefuseCutEntries)
{
    // Entry 0 is complete, entry 1 is an empty slot, and entry 2 has no name, no preload and no
    // image. The empty slot must still take index 1, or entry 2 would move down and every later
    // index with it.
    SoundGame g({{"snd_a", 0, "a.wav", 0.5f, true, MakeWav(100)},
                 {"", 0, "", 1, true, {}, true},
                 {"", 2, "b.wav", 1, false, {}}});
    ByteReader r = g.Reader();
    uint32_t so = 0, sl = 0, ao = 0, al = 0;
    ASSERT_TRUE(g.Chunk("SOND", &so, &sl) && g.Chunk("AUDO", &ao, &al));
    ASSERT_TRUE(Audio_Load(r, so, sl));
    ASSERT_TRUE(Audio_WAVs(r, ao, al));
    ASSERT_EQ(g_AudioSounds.length, 3);
    EXPECT_STREQ(g_AudioSounds.Get(0)->name, "a.wav");
    EXPECT_EQ(g_AudioSounds.Get(0)->wavLength, static_cast<int32_t>(MakeWav(100).size()));
    EXPECT_EQ(g_AudioSounds.Get(1), nullptr);
    EXPECT_TRUE(g_AudioSounds.Get(2)->streamed);
    EXPECT_EQ(g_AudioSounds.Get(2)->wavImage, nullptr) << "an AUDO index past the chunk gives no image";
    // The same two chunks are read a second time into the other list, so both readers have to
    // agree that there are three entries.
    ASSERT_TRUE(Sound_Init(r, so, sl));
    ASSERT_TRUE(Wave_Init(r, ao, al));
    EXPECT_EQ(g_Sounds.length, 3);
    EXPECT_EQ(Sound_Find("snd_a"), 0);
    EXPECT_EQ(Sound_Find("SND_A"), -1) << "names are compared case for case";
    EXPECT_EQ(Sound_Find(""), -1) << "a sound without a name is skipped";
    EXPECT_EQ(g_Sounds.Get(2)->preload, 0);
    EXPECT_DOUBLE_EQ(g_Sounds.Get(0)->volume, 0.5);
    // The chunk begins with a four-byte count and one four-byte offset per entry, so three entries
    // need 16 bytes before any entry's own data.
    EXPECT_FALSE(Audio_Load(r, so, 8)) << "three entries do not fit in eight bytes";
    // An entry that runs past the file's end.
    uint32_t last = 0;
    // Skips the count and the first two offsets, which leaves the offset of entry 2. It counts
    // from the start of the file, so it can index g.bytes directly below.
    ASSERT_TRUE(r.U32(so + 4 + 2 * 4, last));
    // The offset table stays whole and ten bytes of entry 2 survive, so the readers can only
    // notice the cut while reading the entry itself.
    std::vector<uint8_t> cut(g.bytes.begin(), g.bytes.begin() + last + 10);
    ByteReader rc(cut.data(), static_cast<uint32_t>(cut.size()));
    EXPECT_FALSE(Sound_Init(rc, so, sl));
    EXPECT_FALSE(Audio_Load(rc, so, sl));
    Sound_Reset();
}

// A name held by several sounds finds the lowest that exists, as a walk from
// index 0 would, through deletes, replacements and sounds added at run time.
TEST(SoundList, ARepeatedNameFindsTheLowestSoundThatExists)
{
    Sound_Reset();
    // Indices 0, 2 and 5 share a name, index 3 is an empty slot the walk must step over, and index
    // 4 already bears a name of the kind given to sounds added at run time.
    SoundGame g({{"snd_a", 0, "a.wav", 1, false, {}},
                 {"snd_b", 0, "b.wav", 1, false, {}},
                 {"snd_a", 0, "c.wav", 1, false, {}},
                 {"", 0, "", 1, true, {}, true},
                 {"__newsound5", 0, "d.wav", 1, false, {}},
                 {"snd_a", 0, "e.wav", 1, false, {}}});
    ByteReader r = g.Reader();
    uint32_t so = 0, sl = 0;
    ASSERT_TRUE(g.Chunk("SOND", &so, &sl));
    ASSERT_TRUE(Sound_Init(r, so, sl));
    EXPECT_EQ(Sound_Find("snd_a"), 0);
    EXPECT_EQ(Sound_Find(nullptr), -1);
    EXPECT_TRUE(Sound_Delete(0));
    EXPECT_EQ(Sound_Find("snd_a"), 2);
    // The false result reports the missing file only. The entry itself stays in the list, still
    // named snd_a, so the lookup keeps returning 2 and does not move on to 5.
    EXPECT_FALSE(Sound_Replace(2, "no_such_file.wav", 0, false));
    EXPECT_EQ(Sound_Find("snd_a"), 2) << "a replaced sound keeps its name";
    EXPECT_FALSE(Sound_Replace(0, "no_such_file.wav", 0, false));
    EXPECT_EQ(Sound_Find("snd_a"), 2) << "a deleted slot filled again has no name";
    // This delete succeeds, which shows that the failed replace above did put a sound back into
    // slot 0.
    EXPECT_TRUE(Sound_Delete(0));
    // The six entries of the chunk take indices 0 to 5, so the new sound lands at 6 and is named
    // after that index, although the add returns -1.
    EXPECT_EQ(Sound_Add("no_such_file.wav", 0, false), -1);
    EXPECT_EQ(Sound_Find("__newsound6"), 6) << "an added sound is found by its own name";
    EXPECT_EQ(Sound_Find("__newsound5"), 4) << "the game's own sound of that name comes first";
    // The sound added at run time is number 6, so once entry 4 is gone nobody holds the name
    // __newsound5.
    EXPECT_TRUE(Sound_Delete(4));
    EXPECT_EQ(Sound_Find("__newsound5"), -1);
    EXPECT_TRUE(Sound_Delete(2));
    EXPECT_EQ(Sound_Find("snd_a"), 5);
    // Entries 1 and 5 were never deleted, yet their names are no longer found: the lookup depends
    // on the stored names and not on the list alone.
    Sound_ClearNames();
    EXPECT_EQ(Sound_Find("snd_a"), -1);
    EXPECT_EQ(Sound_Find("snd_b"), -1);
    // A new chunk replaces every name.
    SoundGame h({{"snd_c", 0, "a.wav", 1, false, {}}});
    ByteReader rh = h.Reader();
    ASSERT_TRUE(h.Chunk("SOND", &so, &sl));
    // The second chunk is loaded without a reset in between, so Sound_Init itself has to drop
    // whatever the first one left.
    ASSERT_TRUE(Sound_Init(rh, so, sl));
    EXPECT_EQ(Sound_Find("snd_c"), 0);
    EXPECT_EQ(Sound_Find("snd_b"), -1);
    Sound_Reset();
}

TEST(SoundList, AddReplaceDeleteAndNames)
{
    Sound_Reset();
    // The hook's lambda captures nothing, so the string must be static. That also keeps the
    // returned pointer valid for as long as the hook is set.
    static std::string dir = std::string(VL_TEST_DATA_DIR) + "/";
    LoadSave_SetGameDirectoryHook([] { return dir.c_str(); });
    EXPECT_EQ(Sound_Add("tone_440hz_0.3s.mp3", 1, false), 0);
    EXPECT_EQ(Sound_Add("no_such_file.wav", 0, false), -1);
    EXPECT_EQ(Sound_Add("../../../../etc/passwd", 0, false), -1)
        << "names outside the game's folders are refused";
    EXPECT_EQ(g_Sounds.length, 3) << "a failed add keeps its entry";
    for (int i = 0; i < 3; ++i)
    {
        // The caller owns the returned name and must release it with MemoryManager::Free; this
        // holds for the <undefined> answer to a bad index too.
        char* name = Sound_GetName(i);
        EXPECT_EQ(std::string(name), "__newsound" + std::to_string(i));
        MemoryManager::Free(name);
    }
    char* undefined = Sound_GetName(-1);
    EXPECT_STREQ(undefined, "<undefined>");
    MemoryManager::Free(undefined);
    EXPECT_STREQ(g_Sounds.Get(0)->fileName, "tone_440hz_0.3s.mp3");
    EXPECT_STREQ(g_Sounds.Get(0)->extension, ".mp3");
    // With three entries the valid indices are 0 to 2, so -1 and 3 are the nearest values on
    // either side that must be refused.
    EXPECT_FALSE(Sound_Replace(-1, "tone_440hz_0.3s.mp3", 0, false));
    EXPECT_FALSE(Sound_Replace(3, "tone_440hz_0.3s.mp3", 0, false));
    // Entry 1 was left behind by the failed add of no_such_file.wav, and a replace with a file
    // that exists makes use of it.
    EXPECT_TRUE(Sound_Replace(1, "tone_440hz_0.3s.mp3", 1, false));
    EXPECT_TRUE(Sound_Delete(1));
    EXPECT_FALSE(Sound_Delete(1));
    EXPECT_EQ(Sound_Find("__newsound1"), -1) << "a deleted sound is skipped";
    EXPECT_EQ(Sound_Find("__newsound2"), 2);
    LoadSave_SetGameDirectoryHook(nullptr);
    Sound_Reset();
}

// An older-layer game: sound 0 a short tone with preload, sound 1 one without.
class LegacySound : public ::testing::Test
{
protected:
    SoundGame game{
        {{"snd_a", 0, "a.wav", 1, true, MakeWav(44100)}, {"snd_b", 0, "x.wav", 0.5f, false, MakeWav(44100)}}};
    void SetUp() override { ASSERT_TRUE(game.Start(false)); }
    void TearDown() override
    {
        // A test may leave its own room speed hook in place; without this line its speed would set
        // the length of fades in later tests.
        Sound_SetRoomSpeedHook(nullptr);
        Sound_Reset();
    }
};

TEST_F(LegacySound, PreloadLoadsAtPrepareOthersOnFirstUseAndDiscardFreesTheOldSlot)
{
    // Sound 0 got its slot during Start. The -1 of sound 1 means not loaded yet, and GetHardwareId
    // below does the load on first use.
    EXPECT_EQ(g_Sounds.Get(0)->slot, 0);
    EXPECT_EQ(g_Sounds.Get(1)->slot, -1);
    int32_t id = g_Sounds.Get(1)->GetHardwareId();
    EXPECT_EQ(id, 1);
    ASSERT_NE(g_SoundSlots[1].hardware, nullptr);
    EXPECT_EQ(g_SoundSlots[1].hardware->fadeTicks, 1) << "a load fades to the sound's volume in one tick";
    Sound_Tick();
    EXPECT_FLOAT_EQ(g_SoundSlots[1].hardware->volume, 0.5f);
    // The source's id has to be copied before Discard, because the HardwareSound that holds it is
    // gone afterwards.
    ALuint old = g_SoundSlots[1].hardware->sources[0];
    g_Sounds.Get(1)->Discard();
    EXPECT_EQ(g_SoundSlots[1].hardware, nullptr);
    EXPECT_FALSE(alIsSource(old)) << "a discarded sound's sources are freed";
    EXPECT_EQ(g_Sounds.Get(1)->GetHardwareId(), 2) << "the next use loads into a new slot";
    // Slot 1 stays behind empty and is not used again, so the list has grown to three although two
    // sounds are loaded.
    EXPECT_EQ(g_SoundSlots.length, 3);
}

TEST_F(LegacySound, FivePlaysOfOneSoundRestartTheFirstSource)
{
    HardwareSound* h = g_SoundSlots[0].hardware;
    ASSERT_NE(h, nullptr);
    // Each play takes the source at nextSource and moves on by one. Four plays go round once, so
    // all sources sound together and nextSource is back at 0.
    for (int i = 0; i < 4; ++i) Sound_Play("a.wav", 0, true);
    ALint state = 0, offset0 = 0;
    for (uint32_t src : h->sources)
    {
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
    }
    EXPECT_EQ(h->nextSource, 0);
    // Source 0 is moved far into the tone so that a restart can be told from a play that merely
    // goes on. The bounds 29000 and 20000 are wide because the source keeps running between the
    // calls.
    alSourcei(h->sources[0], AL_SAMPLE_OFFSET, 30000);
    alGetSourcei(h->sources[0], AL_SAMPLE_OFFSET, &offset0);
    ASSERT_GE(offset0, 29000);
    Sound_Play("a.wav", 0, true);
    alGetSourcei(h->sources[0], AL_SOURCE_STATE, &state);
    alGetSourcei(h->sources[0], AL_SAMPLE_OFFSET, &offset0);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_LT(offset0, 20000) << "the fifth play starts source 0 again from the beginning";
    EXPECT_EQ(h->nextSource, 1);
    EXPECT_TRUE(Sound_IsPlaying("a.wav", 0));
    Sound_Stop("a.wav", 0);
    EXPECT_FALSE(Sound_IsPlaying("a.wav", 0));
}

TEST_F(LegacySound, FileNameEndingsRouteMusicAndOthersToOpenAL)
{
    // The last three letters of a MIDI name are exchanged for mp3: theme.mid becomes theme.mp3,
    // while theme.midi loses only "idi" and becomes theme.mmp3. The match needs the dot and small
    // letters, so A.MP3 and mp3 are not music.
    struct Case
    {
        const char* name;
        bool music;
        const char* opened; // the music name the player was given
    } cases[] = {
        {"a.mp3", true, "a.mp3"},  {"theme.mid", true, "theme.mp3"}, {"theme.midi", true, "theme.mmp3"},
        {"x.wav", false, nullptr}, {"A.MP3", false, nullptr},        {"mp3", false, nullptr},
    };
    HardwareSound* h = g_SoundSlots[0].hardware;
    for (const Case& c : cases)
    {
        // Silences the previous case first, or slot 0 could still be sounding from it when a music
        // name is checked.
        Sound_StopAll();
        int32_t alias = Sound_MusicAlias;
        Sound_Play(c.name, 0, false);
        // The alias number goes up by one for each music opened, so it tells whether the name took
        // the music route.
        EXPECT_EQ(Sound_MusicAlias, alias + (c.music ? 1 : 0)) << c.name;
        EXPECT_EQ(SoundHardware().Playing(nullptr), false);
        // The index picks the slot and the name only picks the route: x.wav and mp3 both sound
        // through slot 0, which was loaded from a.wav.
        EXPECT_EQ(g_SoundHardware->Playing(h), !c.music) << c.name;
        if (c.music)
        {
            EXPECT_STREQ(Sound_MusicName, c.opened) << c.name;
        }
    }
    Sound_Play("a.mp3", 0, false);
    Sound_Stop("other.mp3", 0);
    EXPECT_STREQ(Sound_MusicName, "a.mp3") << "stopping another name leaves the music";
    Sound_Stop("a.mp3", 0);
    EXPECT_STREQ(Sound_MusicName, "");
    EXPECT_EQ(Sound_CurrentMusic(), nullptr);
    std::string longName(300, 'm');
    longName += ".mp3";
    Sound_Play(longName.c_str(), 0, false);
    EXPECT_STREQ(Sound_MusicName, "") << "a name too long for the music buffer is refused";
}

TEST_F(LegacySound, MusicPlaysByNameAndFadesOncePerTick)
{
    static std::string dir = std::string(VL_TEST_DATA_DIR) + "/";
    LoadSave_SetGameDirectoryHook([] { return dir.c_str(); });
    int32_t music = Sound_NewSlot(1);
    Sound_Play("tone_440hz_0.3s.mp3", music, true);
    EXPECT_EQ(Sound_MusicAlias, 1) << "the first music is MediaFile1";
    EXPECT_TRUE(Sound_IsPlaying("tone_440hz_0.3s.mp3", music));
    EXPECT_FALSE(Sound_IsPlaying("a.wav", 0)) << "the music is not an OpenAL sound of the list";
    Sound_SetVolume(music, 0.5, 1000); // speed 30 without a room: 30 ticks
    EXPECT_EQ(Sound_MusicFadeTicks, 30);
    // Each tick takes off 0.5 / 30, about 0.0167, so three ticks bring the volume from 1 to 0.95
    // and leave 27 of the 30.
    for (int i = 0; i < 3; ++i) Sound_Tick();
    EXPECT_NEAR(Sound_MusicVolume, 1.0f - 3 * 0.5f / 30, 1e-5);
    EXPECT_EQ(Sound_MusicFadeTicks, 27);
    Sound_Play("tone_440hz_0.3s.mp3", music, false);
    EXPECT_EQ(Sound_MusicAlias, 2) << "a second music opens the next alias";
    Sound_StopAll();
    EXPECT_FALSE(Sound_IsPlaying("tone_440hz_0.3s.mp3", music));
    EXPECT_STREQ(Sound_CurrentMusic(), "tone_440hz_0.3s.mp3") << "stopping all keeps the remembered music";
    LoadSave_SetGameDirectoryHook(nullptr);
}

TEST(SoundFade, TicksFollowTheRoomSpeedAndNeverDivideByZero)
{
    // The expected values fit frames of whole milliseconds: speed 60 gives 1000 / 60 = 16 ms and
    // 1000 / 16 = 62 ticks, speed 30 gives 33 ms and 30 ticks. At speed 5000 the frame would be 0
    // ms and counts as 1. The result is at least one tick, even for a time of zero or less.
    struct Case
    {
        int32_t speed; // -1: no room
        int32_t ms;
        int32_t ticks;
    } cases[] = {{30, 1000, 30}, {60, 1000, 62},     {30, 0, 1},  {-1, 1000, 30},
                 {0, 1000, 1},   {5000, 1000, 1000}, {30, -50, 1}};
    static int32_t speed = 0;
    Sound_SetRoomSpeedHook([] { return speed; });
    for (const Case& c : cases)
    {
        speed = c.speed;
        EXPECT_EQ(Sound_FadeTicks(c.ms), c.ticks) << "speed " << c.speed << ", " << c.ms << " ms";
    }
    Sound_SetRoomSpeedHook(nullptr);
    EXPECT_EQ(Sound_FadeTicks(1000), 30) << "no room counts as speed 30";
}

TEST_F(LegacySound, FadesStepOncePerTickWithinZeroToOne)
{
    HardwareSound* h = g_SoundSlots[0].hardware;
    Sound_Play("a.wav", 0, true);
    static int32_t speed = 10;
    Sound_SetRoomSpeedHook([] { return speed; });
    // Each tick takes off a fifth, so after three of the five the volume is 1 - 3 * 0.2 = 0.4.
    Sound_SetVolume(0, 0.0, 500); // 100 ms frames: 5 ticks
    EXPECT_EQ(h->fadeTicks, 5);
    for (int i = 0; i < 3; ++i) Sound_Tick();
    EXPECT_NEAR(h->volume, 0.4f, 1e-5);
    float gain = 0;
    alGetSourcef(h->sources[0], AL_GAIN, &gain);
    EXPECT_NEAR(gain, 0.4f, 1e-5) << "a playing source follows the fade";
    Sound_SetGlobalVolume(0.5f);
    // A time of 0 ms still makes a fade of one tick, so the new volume arrives with the next
    // Sound_Tick and not within the call.
    Sound_SetVolume(0, 3.0, 0);
    Sound_Tick();
    EXPECT_EQ(h->volume, 1.0f) << "a fade stops at 1";
    alGetSourcef(h->sources[0], AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f) << "the master volume scales the gain";
    Sound_SetVolume(0, -4.0, 0);
    Sound_Tick();
    alGetSourcef(h->sources[0], AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f) << "and at 0";
    // The music: no music plays, so the volume is stored at once.
    g_SoundSlots.SetLength(g_SoundSlots.length); // no change
    int32_t music = Sound_NewSlot(3);
    EXPECT_EQ(g_SoundSlots[music].kind, 1);
    Sound_SetVolume(music, 0.25, 1000);
    // The master volume is still 0.5 here, yet the stored music volume is the plain 0.25: the two
    // are kept apart.
    EXPECT_EQ(Sound_MusicVolume, 0.25f);
    EXPECT_EQ(Sound_MusicFadeTicks, 0);
}

TEST(SoundHardwareOff, StopsAndQueriesOfNothingAreHarmless)
{
    for (bool noAudio : {true, false})
    {
        Sound_Reset();
        // NoAudio has to be set before Sound_InitHardware, after the reset has cleared the
        // hardware of the round before.
        NoAudio = noAudio;
        Sound_InitHardware();
        SoundHardware& hw = *g_SoundHardware;
        hw.Stop(nullptr);
        EXPECT_FALSE(hw.Playing(nullptr));
        hw.Play(nullptr, true);
        hw.SetVolume(nullptr, 0.5f, 100);
        EXPECT_EQ(hw.Load(nullptr, 0, 0), nullptr);
        std::vector<uint8_t> junk(64, 7);
        EXPECT_EQ(hw.Load(junk.data(), 64, 0), nullptr) << "not a sound file";
        hw.PlayMP3("missing.mp3", false);
        EXPECT_FALSE(hw.PlayingMP3());
        Sound_StopAll();
        Sound_Tick();
    }
    NoAudio = 0;
    Sound_Reset();
}

// ---- CD audio

std::vector<std::string> g_Commands;
// With 0 tracks the fake drive answers that no disc is present.
int g_Tracks = 0;
std::string g_Mode = "stopped";
// Stands in for the drive: it logs each command in g_Commands and writes the answer into the
// caller's buffer, cut to its size. A command it does not know gets an empty answer, and the
// result is 0 in either case.
int FakeDrive(const char* command, char* reply, int size)
{
    g_Commands.push_back(command);
    std::string r;
    std::string c = command;
    if (c == "status cdaudio media present") r = g_Tracks ? "true" : "false";
    if (c == "status cdaudio number of tracks") r = std::to_string(g_Tracks);
    if (c == "status cdaudio mode") r = g_Mode;
    // In the tmsf format this reads track 3, 2 minutes, 15 seconds, 0 frames; CD_Track takes the
    // first field and CD_TrackPosition the rest.
    if (c == "status cdaudio position") r = "03:02:15:00";
    snprintf(reply, static_cast<size_t>(size), "%s", r.c_str());
    return 0;
}

TEST(CDAudio, CommandsOfADriveAndNoDrive)
{
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_Number(), 0);
    EXPECT_FALSE(CD_Paused());
    EXPECT_EQ(CD_TrackPosition(), 0);
    CD_OpenDoor(); // the built-in back end opens nothing

    CD_SetBackend(FakeDrive);
    g_Tracks = 12;
    EXPECT_TRUE(CD_Present());
    EXPECT_EQ(CD_Number(), 12);
    EXPECT_TRUE(CD_Paused()) << "a stopped disc counts as paused";
    EXPECT_EQ(CD_Track(), 3);
    EXPECT_EQ(CD_TrackPosition(), 2 * 60000 + 15 * 1000);
    g_Commands.clear();
    CD_Play(3, 2);
    EXPECT_EQ(g_Commands.back(), "set cdaudio time format tmsf wait")
        << "nothing is played when last < first";
    // Track 0 is raised to 1, and since 99 lies past the 12 tracks, the command has no end and
    // plays to the end of the disc.
    CD_Play(0, 99);
    EXPECT_EQ(g_Commands.back(), "play cdaudio from 1");
    // The drive stops where the "to" track begins, so playing tracks 2 to 5 inclusive has to name
    // track 6.
    CD_Play(2, 5);
    EXPECT_EQ(g_Commands.back(), "play cdaudio from 2 to 6");
    g_Mode = "playing";
    CD_SetTrackPosition(125000);
    // 125000 ms are 2 minutes and 5 seconds, put behind the current track 3. The play command is
    // the last but one because another command follows it.
    EXPECT_EQ(g_Commands[g_Commands.size() - 2], "play cdaudio from 3:2:5");
    CD_SetBackend(nullptr);
    g_Tracks = 0;
}

TEST(Statics, SoundAndPhysicsRowsStartAndEndTheirState)
{
    Statics_Init();
    EXPECT_EQ(Audio_NextPlayId, 200000);
    EXPECT_EQ(Physics_Table.mask, 127);
    CPhysicsFixture* f = PhysicsFixture_Create();
    // A fixture takes points only once SetPolygonShape has been called.
    EXPECT_FALSE(f->AddPoint(1, 1)) << "not a polygon";
    f->SetPolygonShape();
    // A convex octagon, clockwise on screen.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(f->AddPoint(std::cos(i * 0.785398), std::sin(i * 0.785398)));
    EXPECT_FALSE(f->AddPoint(9, 9)) << "eight points at most";
    // One real sound and one null entry, so that Statics_Exit has to cope with both while emptying
    // the list.
    g_Sounds.SetLength(2);
    g_Sounds.Set(0, new CSound());
    g_Sounds.Set(1, nullptr);
    Statics_Exit();
    EXPECT_EQ(g_PhysicsFixtures.count, 0);
    EXPECT_EQ(g_Sounds.length, 0);
    EXPECT_EQ(Physics_Table.buckets, nullptr);
    int n = 0;
    const StaticEntry* rows = Statics_Table(&n);
    for (int i = 1; i < n; ++i)
        EXPECT_LT(rows[i - 1].order, rows[i].order) << "rows stay in their fixed order";
    // Starts the statics again, so that tests run later in the same process do not meet the
    // emptied tables.
    Statics_Init();
}
} // namespace
