/*
 * Builds small game files in memory, loads their options chunk and checks what arrives in the
 * global g_GameOptions. A test fills an OptionsDesc, GameFileBuilder turns it into bytes, and
 * Option_Load, or ProcessChunks for a whole file, reads them back. Because the result is global,
 * the fixture resets the game before and after each test.
 */
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "support/GameFileBuilder.h"

#include <gtest/gtest.h>

using vl_test::ChunkWriter;
using vl_test::GameFileBuilder;
using vl_test::OptionsDesc;

namespace
{
class Options : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        Game_Reset();
        // Set after the reset, so that every test starts from version 8 whatever the reset does to
        // the header.
        g_GameHeader.version = 8;
    }
    // Builds a file with one options chunk and reads it.
    bool Read(const OptionsDesc& o, uint8_t version = 8)
    {
        GameFileBuilder b;
        b.Options(o);
        // The reader gets only a pointer and a size, so the bytes live in a member that outlasts
        // this call.
        m_File = b.Build();
        ByteReader f(m_File.data(), static_cast<uint32_t>(m_File.size()));
        g_GameHeader.version = version;
        uint32_t length = 0;
        // Holds only while the options chunk comes first in the built file: its length word is at
        // byte 12 and its data follows at 16.
        f.U32(12, length);
        return Option_Load(f, 16, length);
    }
    std::vector<uint8_t> m_File;
};

TEST_F(Options, DefaultsAreThoseOfTheTable)
{
    const CGameOptions& o = g_GameOptions;
    EXPECT_EQ(o.fullScreen, 0);
    EXPECT_EQ(o.showCursor, 1);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_EQ(o.altEnterToggles, 1);
    EXPECT_EQ(o.freezeWhenInactive, 0);
    EXPECT_EQ(o.showLoadingBar, 1);
    EXPECT_EQ(o.displayErrors, 1);
    EXPECT_EQ(o.abortOnAllErrors, 0);
    EXPECT_EQ(o.undefinedAsZero, 0);
    EXPECT_EQ(o.unused5, 100);
    EXPECT_EQ(o.unused28, 255);
    EXPECT_EQ(Option_PairCount(), 0);
}

TEST_F(Options, WordsAreReadAsFlagsAndNumbers)
{
    OptionsDesc d;
    d.words[2] = 5; // flag: any non-zero
    d.words[4] = 0;
    d.words[8] = 0x123456;
    d.words[11] = 3;
    d.words[15] = 0;
    // A flag must come out as 1 for a negative word too, just as the 2 in word 32 does.
    d.words[22] = -1;
    d.words[30] = 0;
    d.words[32] = 2;
    d.words[33] = 1;
    d.words[34] = 1;
    ASSERT_TRUE(Read(d));
    const CGameOptions& o = g_GameOptions;
    EXPECT_EQ(o.newAudio, 1);
    EXPECT_EQ(o.showCursor, 0);
    EXPECT_EQ(o.windowColour, 0x123456u);
    EXPECT_EQ(GR_Window_GetColor(), 0x123456u) << "the colour goes to the window at once";
    EXPECT_EQ(o.resolution, 3);
    EXPECT_EQ(o.altEnterToggles, 0);
    EXPECT_EQ(o.freezeWhenInactive, 1);
    EXPECT_EQ(o.displayErrors, 0);
    EXPECT_EQ(o.abortOnAllErrors, 1);
    EXPECT_EQ(o.undefinedAsZero, 1);
    EXPECT_EQ(o.createEventFirst, 1);

    // A restart of the options keeps the audio and create-event choices.
    Option_Init();
    // o refers to the global itself, so it shows the state after Option_Init without being fetched
    // again.
    EXPECT_EQ(o.newAudio, 1);
    EXPECT_EQ(o.createEventFirst, 1);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
}

TEST_F(Options, CreateEventWordNeedsVersionFive)
{
    OptionsDesc d;
    d.words[34] = 1;
    // The old version is read first, while the flag is still 0. The choice outlives Option_Init,
    // so a 1 from the version 5 read could otherwise still be standing here.
    ASSERT_TRUE(Read(d, 4));
    EXPECT_EQ(g_GameOptions.createEventFirst, 0);
    ASSERT_TRUE(Read(d, 5));
    EXPECT_EQ(g_GameOptions.createEventFirst, 1);
}

TEST_F(Options, InAWindowForcesFullScreenOff)
{
    OptionsDesc d;
    d.words[0] = 1;
    ASSERT_TRUE(Read(d));
    EXPECT_EQ(g_GameOptions.fullScreen, 1);
    // The same words are read again, so only this switch can turn the 1 of word 0 into 0.
    InAWindow = 1;
    ASSERT_TRUE(Read(d));
    EXPECT_EQ(g_GameOptions.fullScreen, 0);
}

TEST_F(Options, PairsAreCopiedAndTheVersionKeysRead)
{
    OptionsDesc d;
    // VersionMajor comes twice, and reading 12x stops at the letter and gives 12. The lower-case
    // versionminor must not replace the -4 with 9. The entries without a name or a value still
    // count as pairs, which makes seven.
    d.pairs = {{"VersionMajor", "3"},  {"score_max", "100"},  {std::nullopt, "7"},    {"VersionMajor", "12x"},
               {"VersionMinor", "-4"}, {"versionminor", "9"}, {"empty", std::nullopt}};
    ASSERT_TRUE(Read(d));
    ASSERT_EQ(Option_PairCount(), 7);
    EXPECT_STREQ(g_GameOptions.pairNames[1], "score_max");
    EXPECT_STREQ(g_GameOptions.pairValues[1], "100");
    EXPECT_EQ(g_GameOptions.pairNames[2], nullptr) << "a name at offset 0 is none";
    EXPECT_STREQ(g_GameOptions.pairValues[2], "7");
    EXPECT_EQ(g_GameOptions.pairValues[6], nullptr);
    EXPECT_EQ(g_GameOptions.versionMajor, 12) << "the later pair wins, read as a decimal integer";
    EXPECT_EQ(g_GameOptions.versionMinor, -4) << "the key is compared exactly";

    // A second options chunk with fewer pairs leaves none of the old ones behind.
    OptionsDesc two;
    two.pairs = {{"a", "b"}};
    ASSERT_TRUE(Read(two));
    ASSERT_EQ(Option_PairCount(), 1);
    EXPECT_STREQ(g_GameOptions.pairNames[0], "a");
    Option_Init();
    EXPECT_EQ(Option_PairCount(), 0);
}

TEST_F(Options, TheLoadingImageIsAFileOffsetOrNone)
{
    GameFileBuilder b;
    OptionsDesc d;
    d.loadingImageLabel = "loading";
    b.Options(d);
    b.Chunk("TPAG",
            [](ChunkWriter& w) {
                // The label marks the start of this entry, so the option that names it holds the
                // entry's file offset. The third and fourth numbers are the width and height
                // checked below.
                w.Table({[](ChunkWriter& e) { e.Label("loading").I16(0).I16(0).I16(64).I16(32).Zeros(14); }});
            });
    m_File = b.Build();
    ByteReader f(m_File.data(), static_cast<uint32_t>(m_File.size()));
    // The whole file is processed here, because the lookup below needs the TPAG chunk as well as
    // the options.
    ASSERT_TRUE(ProcessChunks(f));
    ASSERT_NE(g_GameOptions.loadingImage, 0u);
    TPAGEntry e;
    ASSERT_TRUE(TPAG_Get(g_GameOptions.loadingImage, &e));
    EXPECT_EQ(e.width, 64);
    EXPECT_EQ(e.height, 32);
    TPAG_Clear();
}
} // namespace
