// A built game whose instance runs a time line, run by the real player headless.
#include "support/EventGame.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vl_test::EventGame;
using vl_test::EventObject;
using vl_test::EventRoom;
using vl_test::Placed;
using vl_test::RunOptions;
using vl_test::RunPlayer;
using vl_test::RunResult;
using vl_test::Said;
using vl_test::TempDir;
using vl_test::TimeLineDesc;

namespace
{
TEST(PlayerTimeLines, MomentsRunBetweenTheStepPhasesAndLoop)
{
    EventGame g;
    TimeLineDesc t;
    t.name = "tl_main";
    t.moments = {{0, "", g.Block("> moment 0")}, {2, "", g.Block("> moment 2|count 2")}};
    g.resources = [t](vl_test::GameFileBuilder& b) { b.TimeLines({t}); };
    std::vector<uint8_t> game = g.Build(
        {EventObject(
            "obj_runner",
            {g.Event(0, 0, "> create|set timeline_index 0,set timeline_running 1,set timeline_loop 1"),
             g.Event(3, 1, "> begin"), g.Event(3, 0, "> step")})},
        {EventRoom("rm", {Placed(0, 100001)}, 0, 60)}, {0});
    TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", game));
    RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.timeoutMs = 20000;
    RunResult r = RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Positions 0-1, 1-2, 2-3 (moment 2, then the loop back to 0), 0-1 again:
    // the second pass of moment 2 ends the game.
    const std::vector<std::string> expected = {
        "create", "begin", "moment 0", "step", "begin", "step", "begin", "moment 2",
        "step",   "begin", "moment 0", "step", "begin", "step", "begin", "moment 2"};
    EXPECT_EQ(Said(r.out), expected) << r.out;
}
} // namespace
