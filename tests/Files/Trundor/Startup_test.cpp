/*
 * Checks the way from a command line to a started game: option parsing, token splitting, folder
 * lookup, loading the game file with its options.ini, and whole runs through Vantaloom_Main. The
 * program keeps its state in globals, so the tests call Game_Reset before setting them, then drive
 * one entry point and compare the globals or the captured console text. Game files are built in a
 * temporary folder, and the two fixtures use the null window backend. Loading tests set
 * GameFileName themselves, while whole runs find the file through the program's folder or the
 * command line.
 */
#include "Files/Base/Base.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Base_Random.h"
#include "Files/Code/Code_Load.h"
#include "Files/Trundor/Trundor_Statics.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Option/Option.h"
#include "Files/Physics/Physics.h"
#include "Files/Sound/Sound.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/GameFile/GameFile.h"
#include "Files/Trundor/Trundor_Pending.h"
#include "Files/Trundor/Trundor_Window.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Window/HostWindow.h"
#include "support/ConsoleCapture.h"
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using vl_test::ConsoleCapture;
using vl_test::GameFileBuilder;
using vl_test::TempDir;

namespace
{
void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes the "\r\n" of the ini texts unchanged, and the stream closes on return,
    // so the loader then finds the complete file.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// ---- command line ----

TEST(CommandLine, OptionsSetTheirFlagsAndUnknownTokensAreSkipped)
{
    // The vm column is 1 unless -oldexec is given. The first -game wins ("a.win" over "b.win"),
    // but for the recording name the later option wins: -record r1 followed by -playback r2 leaves
    // "r2" with both flags set. Options are case-sensitive, so -DEBUG and -Game are unknown
    // tokens, and a -game with nothing after it leaves the name null.
    struct Case
    {
        const char* line;
        uint8_t debug, ext, vm, noAudio, inWindow, rec, play;
        const char* game;
        const char* record;
    } cases[] = {
        {"prog", 0, 0, 1, 0, 0, 0, 0, nullptr, nullptr},
        {"prog -debug -ext -oldexec -noaudio -inawindow", 1, 1, 0, 1, 1, 0, 0, nullptr, nullptr},
        {"prog -game a.win -game b.win", 0, 0, 1, 0, 0, 0, 0, "a.win", nullptr},
        {"prog -record r1 -playback r2", 0, 0, 1, 0, 0, 1, 1, nullptr, "r2"},
        {"prog -bp scr_a@12 -noaudio", 0, 0, 1, 1, 0, 0, 0, nullptr, nullptr},
        {"prog -bp -noaudio", 0, 0, 1, 0, 0, 0, 0, nullptr, nullptr}, // "-noaudio" is the breakpoint's name
        {"prog -DEBUG -Game x -weird", 0, 0, 1, 0, 0, 0, 0, nullptr, nullptr},
        {"prog \"-game\" \"my game.win\"", 0, 0, 1, 0, 0, 0, 0, "my game.win", nullptr},
        {"prog -game", 0, 0, 1, 0, 0, 0, 0, nullptr, nullptr},
        {"-noaudio", 0, 0, 1, 0, 0, 0, 0, nullptr, nullptr}, // the first token is the program itself
    };
    for (const Case& k : cases)
    {
        // Every row starts from cleared globals, so an expected 0 or nullptr is the default and
        // not a leftover of the row before.
        Game_Reset();
        ParseCommandLine(k.line);
        EXPECT_EQ(DebugMode, k.debug) << k.line;
        EXPECT_EQ(ExternalCallsOff, k.ext) << k.line;
        EXPECT_EQ(Code_UseVM, k.vm) << k.line;
        EXPECT_EQ(NoAudio, k.noAudio) << k.line;
        EXPECT_EQ(InAWindow, k.inWindow) << k.line;
        EXPECT_EQ(InputRecording, k.rec) << k.line;
        EXPECT_EQ(InputPlayback, k.play) << k.line;
        EXPECT_STREQ(GameFileName, k.game) << k.line;
        EXPECT_STREQ(RecordFileName, k.record) << k.line;
        // The debug option also sets the overlay flags to 2; no other option in the table touches
        // them.
        EXPECT_EQ(OverlayFlags, k.debug ? 2 : 0) << k.line;
    }
    Game_Reset();
}

TEST(CommandLine, ResetClearsTheFlagsButNotTheTrace)
{
    Game_Reset();
    ParseCommandLine("p -trace -debug -noaudio");
    EXPECT_EQ(TraceMode, 1);
    EXPECT_TRUE(Physics_AssertHookInstalled());
    // A null line has no tokens to read, so what changes here is the reset of the options that
    // comes with parsing.
    ParseCommandLine(nullptr);
    EXPECT_EQ(DebugMode, 0);
    EXPECT_EQ(NoAudio, 0);
    EXPECT_EQ(OverlayFlags, 0);
    EXPECT_EQ(TraceMode, 1) << "the option reset leaves the trace alone";
    Game_Reset();
}

TEST(CommandLine, TokensFollowQuotesAndSeparators)
{
    // Quotes only switch the separators off and on and are dropped from the text, so "a b"c is the
    // single token a bc. An empty pair of quotes is a token of its own with no characters.
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"  a\tb\r\nc  ", {"a", "b", "c"}},
        {"\"a b\"c \"\" d", {"a bc", "", "d"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
        {"caf\xC3\xA9 \xE2\x82\xAC", {"caf\xC3\xA9", "\xE2\x82\xAC"}}, // UTF-8 bytes are not separators
    };
    for (const Case& k : cases)
    {
        std::vector<std::string> got;
        int32_t pos = 0;
        size_t len = std::strlen(k.text);
        while (true)
        {
            // The call returns the position behind the token it read and leaves the text in the
            // buffer that CommandLine_Token gives out, so the token must be copied before the next
            // call.
            int32_t next = NextCommandLineToken(pos, k.text);
            bool any = false;
            // An empty token can be a real one or just the end of the line. If the characters
            // passed over are all blanks or control characters, nothing was read; for "" the quote
            // itself (34) is above 32 and the token counts. The cast keeps UTF-8 bytes from
            // comparing as negative numbers.
            for (int32_t i = pos; i < next; ++i) any = any || static_cast<unsigned char>(k.text[i]) > 32;
            if (!any) break;
            got.push_back(CommandLine_Token());
            pos = next;
            if (static_cast<size_t>(pos) >= len) break;
        }
        EXPECT_EQ(got, k.tokens) << k.text;
    }
}

TEST(CommandLine, ALongTokenIsCutToItsBuffer)
{
    std::string text = "-game " + std::string(5000, 'x') + " -noaudio";
    // This first call reads "-game"; the second one meets the long token.
    int32_t pos = NextCommandLineToken(0, text.c_str());
    pos = NextCommandLineToken(pos, text.c_str());
    // One byte of the buffer is left for the terminating zero.
    EXPECT_EQ(std::strlen(CommandLine_Token()), static_cast<size_t>(kTokenSize - 1));
    NextCommandLineToken(pos, text.c_str());
    EXPECT_STREQ(CommandLine_Token(), "-noaudio")
        << "the rest of the long token is skipped, not read as a token";
}

// ---- folders ----

TEST(Folders, GameDirectoryIsTheGameFilesFolder)
{
    std::string cwd = std::filesystem::current_path().string();
    // The last forward slash marks the folder, and a backslash is looked at only when there is
    // none: a/b\c.win gives a/, not a/b. Separators inside the folder stay as written, and the
    // result ends in a forward slash.
    struct Case
    {
        const char* name;
        std::string dir;
    } cases[] = {
        {"/games/ball/data.win", "/games/ball/"},
        {"/data.win", "/"},
        {"dir\\sub\\g.win", "dir\\sub/"},
        {"a/b\\c.win", "a/"},
        {"plain.win", cwd + "/"}, // a bare name lies in the current folder
    };
    for (const Case& k : cases)
    {
        Game_Reset();
        GameFileName = VL_STRDUP(k.name);
        ASSERT_NE(GetGameDirectory(), nullptr);
        EXPECT_EQ(std::string(GetGameDirectory()), k.dir) << k.name;
    }
    // Dropping the file name must also drop the folder worked out from it, or the next game would
    // look for its files in the last one's folder.
    Game_Reset();
    EXPECT_EQ(GetGameDirectory(), nullptr) << "no game file, no folder";
}

TEST(Folders, WorkingDirectoryIsSetOnceWithItsBanner)
{
    Game_Reset();
    ConsoleCapture c;
    Variable_SetWorkingDirectory("/games/ball");
    // The second call is ignored as a whole: the first folder stays and the banner is printed
    // once.
    Variable_SetWorkingDirectory("/elsewhere");
    EXPECT_STREQ(Variable_GetWorkingDirectory(), "/games/ball");
    std::string rule(73, '#');
    EXPECT_EQ(c.Text(), rule + "\n####!!!!$$$$$$ pwd - /games/ball\n" + rule + "\n");
    Game_Reset();
}

TEST(Folders, SaveDirectoryComesFromTheHeadersFolderName)
{
    Game_Reset();
    TempDir home;
    // The save folder is created below this path, so pointing it at the temporary folder keeps the
    // test out of the user's real data.
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    // The null answer must not be remembered, because the same call has to succeed once the header
    // names a folder.
    EXPECT_EQ(GetUserDataDirectory(), nullptr) << "no header yet";
    g_GameHeader.saveFolderName = VL_STRDUP("ball_saves");
    ASSERT_NE(GetUserDataDirectory(), nullptr);
    EXPECT_EQ(std::string(GetUserDataDirectory()), home / "ball_saves/");
    EXPECT_TRUE(std::filesystem::is_directory(home / "ball_saves"));
    unsetenv("XDG_DATA_HOME");
    Game_Reset();
}

// ---- reading the game file and its options ----

class LoadGame : public ::testing::Test
{
protected:
    // The backend is forced before the libraries start, so that they start on it. Exit catching
    // turns an exit of the process into a ProcessExit exception, which a test can catch without
    // losing the whole test run.
    void SetUp() override
    {
        Game_Reset();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        InitWindowsLibraries();
        Process_SetExitCatching(true);
    }
    void TearDown() override
    {
        Process_SetExitCatching(false);
        ShutdownWindowsLibraries();
        Game_Reset();
    }
    std::string MakeGame(const std::string& name = "game.win")
    {
        // The smallest game these tests need is a file with a header. A failed write is reported
        // with EXPECT because ASSERT cannot be used in a function that returns a value.
        GameFileBuilder b;
        b.Header({});
        std::string path = m_Dir / name;
        EXPECT_TRUE(b.WriteTo(path));
        return path;
    }
    TempDir m_Dir;
};

TEST_F(LoadGame, ReadsTheFileWholeAndAnnouncesEachStep)
{
    std::string path = MakeGame();
    GameFileName = VL_STRDUP(path.c_str());
    ConsoleCapture c;
    ASSERT_TRUE(TrundorLoadGame());
    std::string rule(73, '#');
    // The order matters as much as the words: the working folder is set first, then options.ini is
    // looked for beside the game, and the game file is read after that.
    EXPECT_EQ(c.Text(), rule + "\n####!!!!$$$$$$ pwd - " + m_Dir.Path() + "\n" + rule +
                            "\nTrundorLoadGame() - " + path + "\nChecking if INIFile " + m_Dir.Path() +
                            "/options.ini Exists\n!!!!No INI File " + m_Dir.Path() +
                            "/options.ini\nReading File " + path + "\nLoaded File " + path +
                            "\nIFF wad found\n");
    EXPECT_EQ(GameFile_Reader().size, std::filesystem::file_size(path));
    // The memory figure is the file's size plus a fixed 128 bytes.
    EXPECT_EQ(Overlay_MemoryFigure, static_cast<int32_t>(GameFile_Reader().size) + 128);
}

TEST_F(LoadGame, TheDebugSideFileIsUsedUntilTheResetReleasesIt)
{
    std::string path = MakeGame();
    // The side file is found by the game file's name with another extension: game.win leads to
    // game.qxdebug. No debug option is given here.
    GameFileBuilder side;
    side.WriteStringChunk(false);
    // The table has one entry, an offset to the source text. The length 7 is the six characters of
    // the text and its terminating zero.
    side.Chunk("SCPT",
               [](vl_test::ChunkWriter& w)
               {
                   w.Table({[](vl_test::ChunkWriter& e) { e.Offset("source"); }});
                   w.Label("source");
                   w.Bytes("x = 1;", 7);
               });
    ASSERT_TRUE(side.WriteTo(m_Dir / "game.qxdebug"));
    GameFileName = VL_STRDUP(path.c_str());
    ConsoleCapture c;
    ASSERT_TRUE(TrundorLoadGame());
    EXPECT_TRUE(Code_HasDebugInfo()) << c.Text();
    // The side file's bytes are released here; nothing may still read them.
    Trundor_Reset();
    EXPECT_FALSE(Code_HasDebugInfo());
}

TEST_F(LoadGame, MagicIsAnnouncedInEitherByteOrderOnly)
{
    // The magic is compared as four raw bytes, so the last entry is four zero bytes and not an
    // empty name.
    for (const char* magic : {"FORM", "MROF", "FROM", "\0\0\0\0"})
    {
        Game_Reset();
        GameFileBuilder b;
        std::vector<uint8_t> f = b.Build();
        GameFileBuilder::SetMagic(f, magic);
        std::string path = m_Dir / "m.win";
        vl_test::WriteFile(path, f);
        GameFileName = VL_STRDUP(path.c_str());
        ConsoleCapture c;
        // Loading succeeds for all four: an unknown magic goes unannounced, but this step does not
        // reject the file.
        ASSERT_TRUE(TrundorLoadGame());
        bool expected = std::memcmp(magic, "FORM", 4) == 0 || std::memcmp(magic, "MROF", 4) == 0;
        EXPECT_EQ(c.Has("IFF wad found\n"), expected) << magic;
    }
}

TEST_F(LoadGame, AFileThatCannotBeReadSaysSo)
{
    std::string path = m_Dir / "missing.win";
    GameFileName = VL_STRDUP(path.c_str());
    ConsoleCapture c;
    EXPECT_FALSE(TrundorLoadGame());
    EXPECT_TRUE(c.Has("Unable to read the game file " + path + "\n"));
}

TEST_F(LoadGame, NoGameFileAndNoDialogEndsWithExitCode1)
{
    ConsoleCapture c;
    try
    {
        // With no file name set and no dialog to ask for one, the call must not return. Reaching
        // the next line is the failure.
        TrundorLoadGame();
        FAIL() << "expected the process to end";
    }
    catch (const ProcessExit& e)
    {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_EQ(c.Text(), "") << "it ends before anything is announced";
}

TEST_F(LoadGame, OptionsIniSetsDebugAndTraceInBothDirections)
{
    // The ini file has the last word over the command line, to switch on as well as off: Debug=0
    // cancels -debug. A key that is absent or stands in another section leaves the command line's
    // value. Numbers are read up to the first character that does not fit and stored as 0 or 1, so
    // -3x and 7 both become 1.
    struct Case
    {
        const char* ini;
        const char* commandLine;
        uint8_t debug, trace;
    } cases[] = {
        {"[DEFAULT]\r\nDebug=1\r\n", "p", 1, 0},
        {"[DEFAULT]\r\nDebug=0\r\n", "p -debug", 0, 0},
        {"[DEFAULT]\r\nDebug=-3x\r\nTrace=7\r\n", "p", 1, 1},
        {"[DEFAULT]\r\nDebug=abc\r\n", "p -debug", 0, 0}, // no digits reads as 0
        {"[OTHER]\r\nDebug=1\r\n", "p -debug", 1, 0},     // only section DEFAULT counts
        {"[DEFAULT]\r\nTrace=0\r\n", "p -trace", 0, 0},
    };
    for (const Case& k : cases)
    {
        Game_Reset();
        std::string path = MakeGame();
        WriteText(m_Dir / "options.ini", k.ini);
        // The command line is parsed before the load, as the ini file is read during the load and
        // has to override it.
        ParseCommandLine(k.commandLine);
        GameFileName = VL_STRDUP(path.c_str());
        ConsoleCapture c;
        ASSERT_TRUE(TrundorLoadGame());
        EXPECT_FALSE(c.Has("!!!!No INI File")) << k.ini;
        EXPECT_EQ(DebugMode, k.debug) << k.ini << k.commandLine;
        EXPECT_EQ(TraceMode, k.trace) << k.ini << k.commandLine;
        EXPECT_NE(Trundor_OptionsIni(), nullptr);
        if (k.debug)
        {
            EXPECT_EQ(OverlayFlags, 2);
        }
        // The option reset does not clear the trace, so it is put back by hand: the third row
        // leaves 1 and the fourth expects 0.
        TraceMode = 0;
    }
}

// ---- the whole program in this process ----

class WholeProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Statics_Init();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
    }
    void TearDown() override
    {
        // One test makes the host refuse windows; undoing it here works even if that test stopped
        // at a failed assertion.
        HostWindow_RefuseCreate(false);
        Game_Reset();
    }
    // Runs the program with a quit already waiting, so it ends as soon as it is ready.
    int Run(const std::string& program, const std::string& line)
    {
        HostWindow_PostQuit(0);
        return Vantaloom_Main(program.c_str(), line.c_str());
    }
    TempDir m_Dir;
};

TEST_F(WholeProgram, DataWinBesideTheProgramWinsOverTheCommandLine)
{
    GameFileBuilder b;
    b.Header({});
    ASSERT_TRUE(b.WriteTo(m_Dir / "data.win"));
    ASSERT_TRUE(b.WriteTo(m_Dir / "other.win"));
    // No such program file exists; its path serves to name the folder that is searched for
    // data.win.
    std::string program = m_Dir / "vantaloom";
    ConsoleCapture c;
    EXPECT_EQ(Run(program, program + " -debug -noaudio -game " + (m_Dir / "other.win")), 0);
    EXPECT_TRUE(c.Has("TrundorLoadGame() - " + (m_Dir / "data.win") + "\n")) << c.Text();
    EXPECT_EQ(DebugMode, 0) << "the command line is not read";
    EXPECT_EQ(NoAudio, 0);
    EXPECT_EQ(CRT_GetSeed(), 2101988u) << "the game's generator is seeded before the game data are read";

    // The options file beside the game still applies.
    Game_Reset();
    // The second run has no options on its command line, so a debug mode of 1 can come from this
    // file alone.
    WriteText(m_Dir / "options.ini", "[DEFAULT]\r\nDebug=1\r\n");
    EXPECT_EQ(Run(program, program), 0);
    EXPECT_EQ(DebugMode, 1);
}

TEST_F(WholeProgram, AFolderNamedDataWinBesideTheProgramIsNoGameFile)
{
    GameFileBuilder b;
    b.Header({});
    ASSERT_TRUE(b.WriteTo(m_Dir / "other.win"));
    // A mere check that the name exists would take this folder for the game and leave the command
    // line unread.
    std::filesystem::create_directory(m_Dir / "data.win");
    std::string program = m_Dir / "vantaloom";
    ConsoleCapture c;
    EXPECT_EQ(Run(program, program + " -noaudio -game " + (m_Dir / "other.win")), 0);
    EXPECT_TRUE(c.Has("TrundorLoadGame() - " + (m_Dir / "other.win") + "\n")) << c.Text();
    EXPECT_EQ(NoAudio, 1) << "the command line is read";
}

TEST_F(WholeProgram, ALongCommandLineIsCutBeforeItIsRead)
{
    GameFileBuilder b;
    b.Header({});
    ASSERT_TRUE(b.WriteTo(m_Dir / "g.win"));
    std::string program = m_Dir / "bin/vantaloom";
    std::string head = program + " -game " + (m_Dir / "g.win") + " ";
    // The option with its leading space adds 9 bytes, so the lines are 8190 and 8195 bytes long.
    // The first is read whole; the second loses the end of -noaudio, and what is left is an
    // unknown token. The unsigned subtraction needs the head to stay well below 8191 bytes.
    for (size_t filler : {8191 - head.size() - 10, 8191 - head.size() - 5})
    {
        Game_Reset();
        std::string line = head + std::string(filler, 'x') + " -noaudio";
        Run(program, line);
        // "-noaudio" ends at byte 8,191 + 1 in the first line and is cut in the second.
        EXPECT_EQ(NoAudio, filler == 8191 - head.size() - 10 ? 1 : 0) << line.size();
    }
}

TEST_F(WholeProgram, AWindowThatCannotBeMadeTakesTheFailedLoadPath)
{
    GameFileBuilder b;
    b.Header({});
    ASSERT_TRUE(b.WriteTo(m_Dir / "g.win"));
    HostWindow_RefuseCreate(true);
    ConsoleCapture c;
    // A load that fails in this way still ends the program with exit code 0, so the console text
    // is what tells the two apart.
    EXPECT_EQ(Run(m_Dir / "vantaloom", "p -game " + (m_Dir / "g.win")), 0);
    EXPECT_TRUE(
        c.Has("CreateWindowEx\nWindow creation failed: refused\nUnable to create the game window\nFailed to "
              "load the game\n"))
        << c.Text();
    EXPECT_FALSE(c.Has("Init Graphics"));
}

TEST_F(WholeProgram, InAWindowForcesTheFullScreenOptionOff)
{
    vl_test::OptionsDesc o;
    // The first option word is the full-screen switch. Both runs read it as 1 from the file, and
    // -inawindow then overrides it.
    o.words[0] = 1;
    for (bool inWindow : {false, true})
    {
        Game_Reset();
        GameFileBuilder b;
        b.Header({}).Options(o);
        ASSERT_TRUE(b.WriteTo(m_Dir / "g.win"));
        Run(m_Dir / "vantaloom",
            std::string("p -game ") + (m_Dir / "g.win") + (inWindow ? " -inawindow" : ""));
        EXPECT_EQ(g_GameOptions.fullScreen, inWindow ? 0 : 1);
    }
}

TEST_F(WholeProgram, NoAudioOpensNoDevice)
{
    for (bool noAudio : {true, false})
    {
        Game_Reset();
        ParseCommandLine(noAudio ? "p -noaudio" : "p");
        // The run with audio shows that the device does open here, so the closed one in the other
        // run is due to the option.
        Sound_InitHardware();
        EXPECT_EQ(Sound_HardwareOpen(), !noAudio);
        Sound_Quit();
        EXPECT_FALSE(Sound_HardwareOpen());
    }
}
// A clock that moves on by itself; the sleeps are counted.
int64_t g_FakeNow = 0;
std::vector<int32_t> g_Sleeps;
// Time is in microseconds. Each reading moves it on by 50, so a loop that spins until some moment
// comes to an end although no real time passes.
int64_t FakeNow()
{
    return g_FakeNow += 50;
}
// Adds the full sleep to the clock and returns at once, which keeps the splash tests fast.
void FakeSleep(int32_t ms)
{
    g_FakeNow += int64_t(ms) * 1000;
    g_Sleeps.push_back(ms);
}

TEST_F(WholeProgram, OnlySplashModeOneWaitsBetweenItsFrames)
{
    // The bits 0x200, 0x400 and 0x800 select the modes 1, 2 and 3. With several set the highest
    // decides, so 0xE00 gives 3, the same as with none set.
    struct Case
    {
        const char* chunk;
        uint8_t version;
        uint32_t flags;
        int32_t mode;
        size_t waits;
    };
    const Case cases[] = {
        {"GEN8", 8, 0x2, 3, 0},           // no splash bit: the default mode
        {"GEN8", 8, 0x200, 1, 4},         // each frame after the first waits
        {"GEN8", 8, 0x400, 2, 0},         //
        {"GEN8", 8, 0x800, 3, 0},         //
        {"GEN8", 8, 0x200 | 0x400, 2, 0}, // the highest bit wins
        {"GEN8", 8, 0xE00, 3, 0},         //
        {"GEN7", 7, 0x200, 1, 4},         // splash bits are read for every version
    };
    for (const Case& k : cases)
    {
        Game_Reset();
        Timer_SetSource(FakeNow, FakeSleep);
        g_Sleeps.clear();
        vl_test::HeaderDesc h;
        h.chunkName = k.chunk;
        h.version = k.version;
        h.windowFlags = k.flags;
        GameFileBuilder b;
        b.Header(h);
        ASSERT_TRUE(b.WriteTo(m_Dir / "g.win"));
        ConsoleCapture c;
        EXPECT_EQ(Run(m_Dir / "vantaloom", "p -noaudio -game " + (m_Dir / "g.win")), 0);
        ASSERT_TRUE(c.Has("Run_Start\n")) << c.Text();
        EXPECT_EQ(SplashMode, k.mode) << std::hex << k.flags;
        EXPECT_EQ(g_Sleeps.size(), k.waits) << std::hex << k.flags;
        // A wait of 500 ms sleeps for 499 and reads the clock for the rest, about 20 readings of
        // 50 microseconds each.
        for (int32_t ms : g_Sleeps) EXPECT_EQ(ms, 499) << "half a second, the last millisecond spun";
    }
    Timer_SetSource(nullptr, nullptr);
}
TEST_F(WholeProgram, AFailingPrepareStepShowsItsMessageAndTheGameDoesNotStart)
{
    vl_test::RoomDesc room;
    room.name = "rm_bad";
    // The doubled equals sign is a syntax error, so preparing the rooms fails when this code is
    // compiled.
    room.code.text = "x = = 1";
    GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Rooms({room});
    ASSERT_TRUE(b.WriteTo(m_Dir / "g.win"));
    ConsoleCapture c;
    EXPECT_EQ(Run(m_Dir / "vantaloom", "p -noaudio -game " + (m_Dir / "g.win")), 0);
    std::string out = c.Text();
    // The positions are kept and not just tested for presence, because the message has to follow
    // the step that caused it.
    size_t step = out.find("Room_Prepare() \n");
    size_t message = out.find("Failed to compile the actions in the objects.\n");
    ASSERT_NE(step, std::string::npos) << out;
    EXPECT_NE(message, std::string::npos) << out;
    EXPECT_GT(message, step);
    // Nothing after the failing step runs, and the program ends through its shutdown.
    EXPECT_EQ(out.find("Sound_Prepare()"), std::string::npos) << out;
    EXPECT_EQ(out.find("Run_Start"), std::string::npos) << out;
}
} // namespace
