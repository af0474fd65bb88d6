/*
 * Checks the ten-place highscore table: where new scores go, which places are accepted, and how
 * the table is written to and read from a file. The table is one global shared by the tests, so
 * the fixture resets it before and after each. Most tests call Fill for a known table, change it
 * through the Highscore functions, and compare names and values. The file tests also build or cut
 * raw bytes, which ties them to the layout: "HISC", a 4-byte total size, then per entry a name
 * length, the name and a score.
 */
#include "Files/Run/Run_Score.h"
#include "Files/Trundor/Trundor.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using vl_test::TempDir;

namespace
{
class Highscores : public ::testing::Test
{
protected:
    void SetUp() override { Game_Reset(); }
    void TearDown() override { Game_Reset(); }
    // Scores 100, 90, ... 10 under the names a..j.
    void Fill()
    {
        // Place 1 gets 110 - 10 = 100 and place 10 gets 110 - 100 = 10. One-letter names let
        // Names() show the whole order as a ten-letter string.
        for (int i = 1; i <= 10; ++i)
            Highscore_Set(i, std::string(1, static_cast<char>('a' + i - 1)).c_str(), 110 - 10 * i);
    }
    std::string Names()
    {
        std::string s;
        for (int i = 1; i <= 10; ++i) s += Highscore_Name(i);
        return s;
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        // Binary mode keeps line feeds as they are. The temporary stream closes at the end of the
        // statement, so the file is complete before it is loaded.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempDir m_Dir;
};

TEST_F(Highscores, StartAsTenNobodies)
{
    for (int i = 1; i <= 10; ++i)
    {
        EXPECT_STREQ(Highscore_Name(i), "<nobody>");
        EXPECT_EQ(Highscore_Value(i), 0);
    }
}

TEST_F(Highscores, AddFindsItsPlaceBelowEqualScores)
{
    struct Case
    {
        int32_t score;
        const char* names; // the table's names afterwards
    };
    const Case cases[] = {
        {101, "Nabcdefghi"},                                         // above the best
        {60, "abcdeNfghi"},                                          // equal to the fifth: sixth
        {55, "abcdeNfghi"},  {11, "abcdefghiN"}, {10, "abcdefghij"}, // equal to the tenth: unchanged
        {-5, "abcdefghij"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.score);
        // Refilled for each case, since the previous Add may have pushed j off the end.
        Fill();
        Highscore_Add("N", k.score);
        EXPECT_EQ(Names(), k.names);
    }
    Fill();
    Highscore_Add("N", 60);
    // The new 60 stands below e's 60; f's 50 moves from sixth to seventh and i's 20 from ninth to
    // tenth.
    EXPECT_EQ(Highscore_Value(6), 60);
    EXPECT_EQ(Highscore_Value(7), 50);
    EXPECT_EQ(Highscore_Value(10), 20);
}

TEST_F(Highscores, PlacesOutsideOneToTenAreRefused)
{
    Fill();
    for (int32_t place : {0, -1, 11, 1000000})
    {
        Highscore_Set(place, "x", 5);
        EXPECT_EQ(Highscore_Value(place), 0);
        EXPECT_STREQ(Highscore_Name(place), "");
    }
    EXPECT_EQ(Names(), "abcdefghij");
}

TEST_F(Highscores, FileRoundTripKeepsBytes26And10)
{
    Fill();
    Highscore_Set(2, "line\none", 26);       // a LF in a name, 26 as a score
    Highscore_Set(3, "", 10);                // an empty name, 10 as a score
    Highscore_Set(4, "sub\x1a", 0x0A1A0A1A); // both bytes inside a score and a name
    std::string path = m_Dir / "hiscore.dat";
    ASSERT_TRUE(Highscore_Save(path.c_str()));
    std::string bytes = Read(path);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "HISC");
    // Offset 21: the 8-byte head, then the first entry's length (4), name "a" (1) and score (4),
    // then the second length (4). The line feed is stored as CR LF and becomes a single line feed
    // again on loading.
    EXPECT_EQ(bytes.find("line\r\none"), 8u + 4 + 1 + 4 + 4);
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + 4, 4);
    EXPECT_EQ(static_cast<size_t>(stored), bytes.size());

    Highscore_Clear();
    ASSERT_TRUE(Highscore_Load(path.c_str()));
    EXPECT_STREQ(Highscore_Name(2), "line\none");
    EXPECT_EQ(Highscore_Value(2), 26);
    EXPECT_STREQ(Highscore_Name(3), "");
    EXPECT_EQ(Highscore_Value(3), 10);
    EXPECT_STREQ(Highscore_Name(4), "sub\x1a");
    EXPECT_EQ(Highscore_Value(4), 0x0A1A0A1A);
    EXPECT_EQ(Highscore_Value(10), 10);
    EXPECT_STREQ(Highscore_Name(10), "j");

    // Saved again, it is the same file.
    ASSERT_TRUE(Highscore_Save(path.c_str()));
    EXPECT_EQ(Read(path), bytes);
}

TEST_F(Highscores, AMissingForeignOrDamagedFileLeavesTheTable)
{
    Fill();
    std::string good = m_Dir / "good.dat";
    ASSERT_TRUE(Highscore_Save(good.c_str()));
    std::string whole = Read(good);
    const std::pair<const char*, std::string> cases[] = {
        {"missing", ""},
        {"foreign", "HISX" + whole.substr(4)},
        {"cut in the last entry", whole.substr(0, whole.size() - 2)},
        {"name longer than the file",
         whole.substr(0, 8) + std::string("\xff\xff\x00\x00", 4) + whole.substr(12)},
        {"negative name length", whole.substr(0, 8) + std::string("\xff\xff\xff\xff", 4) + whole.substr(12)},
        {"magic only", "HISC"},
    };
    // Set after the save, so the table differs from the file in place 1. A load that stored
    // entries before finding the damage would bring back "a" with 100.
    Highscore_Set(1, "mine", 999);
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE(what);
        std::string path = m_Dir / "bad.dat";
        std::remove(path.c_str());
        // The empty case writes nothing, and the file of the previous case was just removed, so
        // the path really is missing.
        if (!bytes.empty()) Write(path, bytes);
        EXPECT_FALSE(Highscore_Load(path.c_str()));
        EXPECT_STREQ(Highscore_Name(1), "mine");
        EXPECT_EQ(Highscore_Value(1), 999);
        EXPECT_STREQ(Highscore_Name(10), "j");
    }
}

TEST_F(Highscores, AnEntryWithoutANameIsWrittenWithLengthZero)
{
    std::string path = m_Dir / "h.dat";
    std::string file = "HISC";
    // The size field is left 0 and the load still succeeds. Saving writes the real size, which is
    // why the final comparison skips the first 8 bytes.
    file.append(4, '\0');
    for (int i = 0; i < 10; ++i)
    {
        file.append(4, '\0'); // no name
        int32_t score = 7 * i;
        file.append(reinterpret_cast<const char*>(&score), 4);
    }
    Write(path, file);
    ASSERT_TRUE(Highscore_Load(path.c_str()));
    EXPECT_EQ(g_Highscore.entries[0].name, nullptr);
    // 7 * 9 = 63 in the last place: the scores rise from 0, and loading keeps the file's order
    // instead of sorting.
    EXPECT_EQ(Highscore_Value(10), 63);
    ASSERT_TRUE(Highscore_Save(path.c_str()));
    std::string back = Read(path);
    EXPECT_EQ(back.substr(8), file.substr(8));
}
} // namespace
