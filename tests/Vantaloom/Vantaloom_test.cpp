// The real player binary, started headless.
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using vl_test::GameFileBuilder;
using vl_test::RunOptions;
using vl_test::RunPlayer;
using vl_test::RunResult;
using vl_test::TempDir;

namespace
{
// Starts the player binary on small generated game files and compares its exit code and printed
// lines with exact expected text. The file built here, a header naming room 0 and the strings that
// go with it, is the common base: some tests run it as it stands, while framing cases damage a
// copy before loading. The startup and path tests stop the player by signal once it prints
// Run_Start; the others expect it to end by itself.
std::vector<uint8_t> MinimalGame()
{
    GameFileBuilder b;
    vl_test::HeaderDesc h;
    h.roomOrder = {0};
    b.Header(h);
    return b.Build();
}

// Takes the two chunk lengths as parameters because the player prints them in its Process Chunk
// lines. The rest is fixed text around the directory and game path, so a changed, added or
// reordered startup line breaks the match.
std::string StartupTranscript(const std::string& dir, const std::string& game, uint32_t headerLength,
                              uint32_t stringsLength)
{
    std::string rule(73, '#');
    std::string path = dir + "/" + game;
    return rule + "\n####!!!!$$$$$$ pwd - " + dir + "\n" + rule + "\n" + "TrundorLoadGame() - " + path +
           "\n" + "Checking if INIFile " + dir + "/options.ini Exists\n" + "!!!!No INI File " + dir +
           "/options.ini\n" + "Reading File " + path + "\n" + "Loaded File " + path + "\n" +
           "IFF wad found\n" + "Get Resolution\n" + "Get Header Information\n" + "InitKSLFunctions\n" +
           "ID_STRG\n" + "Create Window\n" + "AdjustWindowRectEx\n" + "RegisterClassEx\n" +
           "CreateWindowEx\n" + "Init Graphics\n" + "GR_D3D_Init()\n" + "Create D3D9 interface\n" +
           "Enumerate Adapters\n" + "Selected Resolution: 640x480\n" + "Get Current Desktop Display Mode\n" +
           "Prepare to create device\n" +
           "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n" +
           "Creating screen render target\n" + "Get Device Caps\n" + "Graphics initialisation end...\n" +
           "Background_InitTextures()\n" + "Sprite_InitTextures()\n" + "Font_InitTextures()\n" +
           "Create Score Form\n" + "Create Load Form\n" + "Create Error Form\n" + "LoadGameData()\n" +
           "initialise everything!\n" + "Process Chunk: GEN8   " + std::to_string(headerLength) + "\n" +
           "Process Chunk: STRG   " + std::to_string(stringsLength) + "\n" + "PrepareGame()\n" +
           "DataFile_Prepare() \n" + "Extension_Prepare() \n" + "Code_Constant_Prepare() \n" +
           "Script_Prepare() \n" + "TimeLine_Prepare() \n" + "Object_Prepare() \n" +
           "Preparing 0 objects:\n" + "Room_Prepare() \n" + "Sound_Prepare() \n" + "InitGraphics() \n" +
           "Finished PrepareGame() \n" + "Run_Start\n";
}

TEST(Player, StartsAMinimalGameAndShutsDownOnTermOrInterrupt)
{
    // Each signal gets its own directory and its own player process, so nothing saved by the first
    // run can affect the second.
    for (int sig : {SIGTERM, SIGINT})
    {
        TempDir dir;
        std::vector<uint8_t> game = MinimalGame();
        ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", game));
        RunOptions o;
        o.args = {"-game", "game.win"};
        o.workingDirectory = dir.Path();
        // Run_Start is the last line of the expected transcript, so waiting for it before
        // signalling ensures that the whole transcript has been printed.
        o.terminateOnOutput = "Run_Start\n";
        o.stopSignal = sig;
        RunResult r = RunPlayer(o);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, 0) << "the signal ends the game through its shutdown, not the process";
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Header of 104 bytes (no rooms: count only); the string chunk holds the header's three texts.
        uint32_t strings = static_cast<uint32_t>(game.size() - 8 - (8 + 108));
        // The game goes on starting while the signal is on its way: the transcript up to the start is fixed.
        std::string start = StartupTranscript(dir.Path(), "game.win", 108, strings - 8);
        // Only the prefix is compared, since more lines may follow. If the output is too short,
        // substr returns what there is and the comparison fails with both texts shown.
        EXPECT_EQ(r.out.substr(0, start.size()), start) << r.err;
    }
}

TEST(Player, WithNoGameFileAndNoDialogItEndsWithExitCode1)
{
    TempDir dir;
    RunOptions o;
    o.workingDirectory = dir.Path();
    RunResult r = RunPlayer(o);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(Player, AGameFileThatCannotBeReadEndsTheProgramCleanly)
{
    TempDir dir;
    RunOptions o;
    o.args = {"-game", dir / "nothing.win"};
    RunResult r = RunPlayer(o);
    // A failed load still exits with 0, unlike a start with no game file, which gives 1. The
    // printed lines are what tell this run from a successful one.
    EXPECT_EQ(r.exitCode, 0);
    std::string path = dir / "nothing.win";
    EXPECT_NE(r.out.find("Reading File " + path + "\nUnable to read the game file " + path +
                         "\nFailed to load the game\n"),
              std::string::npos)
        << r.out;
    // The load must give up before the window stage of startup.
    EXPECT_EQ(r.out.find("Create Window"), std::string::npos);
}

struct FramingCase
{
    const char* what;
    std::function<std::vector<uint8_t>()> file;
    std::function<std::string(size_t)> lines; // the end of the transcript, given the file size
};

// The parameter is an index into FramingCases(), not the case itself.
class Framing : public ::testing::TestWithParam<int>
{
};

std::vector<FramingCase> FramingCases()
{
    std::vector<FramingCase> cases;
    cases.push_back(
        {"wrong length field",
         []
         {
             auto f = MinimalGame();
             GameFileBuilder::SetLengthField(f, 4);
             return f;
         },
         [](size_t n)
         {
             return "Get Resolution\nBad game file: length field 4 does not match the file size " +
                    std::to_string(n) + "\nFailed to load the game\n";
         }});
    cases.push_back({"chunk past the end",
                     []
                     {
                         auto f = MinimalGame();
                         // Ten bytes are appended: the name, a little-endian length of 16 and just
                         // two bytes of content. The chunk therefore starts at n - 10 and claims
                         // 14 bytes more than the file has.
                         f.insert(f.end(), {'S', 'P', 'R', 'T', 0x10, 0, 0, 0, 1, 2});
                         // The outer length must match the new size, or the load would stop at the
                         // length check before reaching the chunk.
                         GameFileBuilder::SetLengthField(f, static_cast<uint32_t>(f.size() - 8));
                         return f;
                     },
                     [](size_t n)
                     {
                         return "Get Resolution\nBad game file: chunk SPRT at " + std::to_string(n - 10) +
                                " runs past the end of the file\nFailed to load the game\n";
                     }});
    cases.push_back({"unknown chunk",
                     []
                     {
                         GameFileBuilder b;
                         b.Header({});
                         b.RawChunk("QQQQ", {1});
                         return b.Build();
                     },
                     [](size_t)
                     {
                         // The player prints the unknown name also as a 32-bit number. Four equal
                         // letters give the same value in either byte order: 0x51515151, or
                         // 1364283729.
                         int32_t asNumber = 0;
                         std::memcpy(&asNumber, "QQQQ", 4);
                         // The STRG line after the unknown chunk shows that the walk goes on to
                         // the next chunk before the load is reported as failed.
                         return "Process Chunk: QQQQ   1\nunknown Chunk QQQQ:" + std::to_string(asNumber) +
                                "\nProcess Chunk: STRG   59\nFailed to load the game\n";
                     }});
    // These 17 sizes cross the border at 8 bytes, where the length field becomes complete. The
    // size is captured by value because the lambda runs long after the loop has ended.
    for (size_t size = 0; size <= 16; ++size)
        cases.push_back({"truncated",
                         [size]
                         {
                             auto f = MinimalGame();
                             f.resize(size);
                             return f;
                         },
                         [](size_t n)
                         {
                             // With 7 bytes the length field is cut, so the file is called too
                             // short. With 8 it is whole and still states the full game's size
                             // less 8, so the mismatch is reported instead.
                             if (n < 8)
                                 return "Get Resolution\nBad game file: " + std::to_string(n) +
                                        " bytes is too short for a game file\nFailed to load the game\n";
                             return "Get Resolution\nBad game file: length field " +
                                    std::to_string(MinimalGame().size() - 8) +
                                    " does not match the file size " + std::to_string(n) +
                                    "\nFailed to load the game\n";
                         }});
    return cases;
}

TEST_P(Framing, FaultsGiveTheirLinesAndAClean0Exit)
{
    FramingCase k = FramingCases()[static_cast<size_t>(GetParam())];
    TempDir dir;
    std::vector<uint8_t> f = k.file();
    ASSERT_TRUE(vl_test::WriteFile(dir / "bad.win", f));
    RunOptions o;
    o.args = {"-game", dir / "bad.win"};
    o.timeoutMs = 20000;
    RunResult r = RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << k.what << r.err;
    std::string tail = k.lines(f.size());
    // This must stop the test when the output is shorter than the tail, because the unsigned
    // subtraction below would wrap and substr would throw.
    ASSERT_GE(r.out.size(), tail.size()) << k.what << "\n" << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << k.what << " " << f.size() << "\n" << r.out;
    EXPECT_EQ(r.out.find("Run_Start"), std::string::npos) << k.what;
}

// Range leaves out its end, so the indices run from 0 to the last case, and a case added to the
// list is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Player, Framing, ::testing::Range(0, static_cast<int>(FramingCases().size())));

TEST(Player, DataWinBesideTheProgramWinsOverTheCommandLine)
{
    TempDir dir;
    std::string program = dir / "vantaloom";
    std::error_code ec;
    std::filesystem::create_hard_link(VL_BINARY_PATH, program, ec);
    // A hard link fails across file systems, for example, so the binary is copied instead. Either
    // way the program's own directory becomes dir, where data.win is placed.
    if (ec) std::filesystem::copy_file(VL_BINARY_PATH, program);
    ASSERT_TRUE(vl_test::WriteFile(dir / "data.win", MinimalGame()));
    // Both files have the same content, so the path in the TrundorLoadGame line is what shows
    // which one was chosen.
    ASSERT_TRUE(vl_test::WriteFile(dir / "other.win", MinimalGame()));
    RunOptions o;
    o.binary = program;
    o.args = {"-game", dir / "other.win"};
    o.terminateOnOutput = "Run_Start\n";
    RunResult r = RunPlayer(o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("TrundorLoadGame() - " + (dir / "data.win") + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Run_Start\n"), std::string::npos);
}
} // namespace
