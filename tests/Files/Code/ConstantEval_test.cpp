// The game's constants evaluated while the game is prepared, and its code run
// from source text on either executor, by the real player headless.
#include "support/EventGame.h"
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using vl_test::EventObject;
using vl_test::EventRoom;
using vl_test::GameFileBuilder;
using vl_test::OptionsDesc;
using vl_test::RunOptions;
using vl_test::RunPlayer;
using vl_test::RunResult;
using vl_test::Said;
using vl_test::TempDir;

namespace
{
using Pairs = std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>;

// One object whose create event (source text, no precompiled code) runs once in the first room.
std::vector<uint8_t> SourceGame(const Pairs& constants, const std::string& create)
{
    GameFileBuilder b;
    // Index 0 is rm_main, the one room added below; the placed instance likewise refers to
    // obj_main as object 0.
    b.Header({.roomOrder = {0}});
    OptionsDesc o;
    o.pairs = constants;
    b.Options(o);
    vl_test::ObjectEventDesc e;
    e.type = 0;
    e.subtype = 0;
    e.text = create;
    b.Objects({EventObject("obj_main", {e})});
    vl_test::RoomInstanceDesc placed;
    placed.object = 0;
    placed.id = 100001;
    b.Rooms({EventRoom("rm_main", {placed})});
    return b.Build();
}

// Writes the image to a temporary directory and makes that the player's working directory, so the
// bare name game.win resolves there. The directory object lives until RunPlayer has returned its
// result.
RunResult RunGame(const std::vector<uint8_t>& game, bool oldExec)
{
    TempDir dir;
    EXPECT_TRUE(vl_test::WriteFile(dir / "game.win", game));
    RunOptions o;
    o.args = {"-game", "game.win"};
    if (oldExec) o.args.push_back("-oldexec");
    o.workingDirectory = dir.Path();
    o.timeoutMs = 20000;
    return RunPlayer(o);
}

// NEXT has to be 20 for the loop to add 0 to 19, which is 190. The leading "> " is left out of
// what Said returns, so the expected lines hold just the text after it. Without game_end the run
// would go on until the timeout.
const char* kCreate = "var i, t, n; t = 0; for (i = 0; i < NEXT; i += 1) t += i;\n"
                      "show_debug_message('> ' + string(t) + ' ' + GREETING);\n"
                      "n = 0; repeat (3.5) n += 1;\n"
                      "show_debug_message('> ' + string(n));\n"
                      "game_end();";

TEST(GameConstants, AreDefinedInOrderAndReadByCodeOnBothExecutors)
{
    // A value may use the names before it: NEXT reads LIMIT and becomes 20. The blanks around NEXT
    // must be trimmed, or the script would not find it under its plain name.
    const Pairs constants = {{"LIMIT", "19"}, {" NEXT ", "LIMIT + 1"}, {"GREETING", "'hi' + \"!\""}};
    std::vector<uint8_t> game = SourceGame(constants, kCreate);
    // The machine truncates the repeat count, the tree interpreter rounds it.
    const struct
    {
        bool oldExec;
        std::vector<std::string> said;
    } runs[] = {{false, {"190 hi!", "3"}}, {true, {"190 hi!", "4"}}};
    for (const auto& run : runs)
    {
        RunResult r = RunGame(game, run.oldExec);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("Code_Constant_Prepare()"), std::string::npos) << r.out;
        EXPECT_EQ(Said(r.out), run.said) << r.out;
    }
}

TEST(GameConstants, ABadConstantStopsThePreparation)
{
    const struct
    {
        Pairs constants;
        const char* message;
    } cases[] = {
        {{{"GOOD", "1"}, {"BAD", "GOOD +"}}, "Value for constant BAD  is not valid."},
        {{{"9lives", "1"}}, "Constant name 9lives  is not valid."},
        // A value that fails while it runs on the tree interpreter.
        {{{"ZERO", "0"}, {"RATIO", "1 / (ZERO + never_set)"}}, "Value for constant RATIO  is not valid."},
    };
    for (const auto& c : cases)
    {
        // The old executor is chosen so the values run on the tree interpreter, which the RATIO
        // case is about.
        RunResult r = RunGame(SourceGame(c.constants, "show_debug_message('> ran'); game_end();"), true);
        EXPECT_FALSE(r.timedOut);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Failed to define the constants."), std::string::npos) << r.out;
        // An empty list shows that the create event did not run. The exit code is 0 although
        // preparation failed, so it is the output that tells a failure apart.
        EXPECT_TRUE(Said(r.out).empty()) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
}
} // namespace
