// A built game of two rooms run by the real player, headless, ending itself.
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

namespace
{
TEST(PlayerRooms, TwoRoomsRunTheirEventsInOrderAndTheGameEndsItself)
{
    EventGame g;
    std::vector<uint8_t> game = g.Build(
        {EventObject("obj_a",
                     {g.Event(0, 0, "> A create"), g.Event(3, 1, "> A begin"), g.Event(3, 0, "> A step"),
                      g.Event(3, 2, "> A end step|room_goto_next"), g.Event(7, 2, "> A game start"),
                      g.Event(7, 4, "> A room start"), g.Event(7, 5, "> A room end")}),
         EventObject("obj_p",
                     {g.Event(0, 0, "> P create"), g.Event(3, 0, "> P step"), g.Event(3, 2, "> P end step"),
                      g.Event(7, 4, "> P room start"), g.Event(7, 5, "> P room end")},
                     1),
         EventObject("obj_b", {g.Event(0, 0, "> B create"), g.Event(3, 1, "> B begin"),
                               g.Event(3, 0, "> B step"), g.Event(3, 2, "> B end step|game_end"),
                               g.Event(7, 5, "> B room end"), g.Event(7, 3, "> B game end")})},
        {EventRoom("rm_first", {Placed(0, 100001, g.Block("> A code")), Placed(1, 100002)}, 0, 60),
         EventRoom("rm_second", {Placed(2, 100003)}, 0, 60)},
        {0, 1});
    TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", game));
    RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.timeoutMs = 20000;
    RunResult r = RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {
        "P create", "A code", "A create", "A game start", "A room start", "P room start",
        // First frame: every phase; the end step that asks for the next room stops the rest of it.
        "A begin", "A step", "P step", "A end step", "A room end", "P room end",
        // The persistent instance comes along without being created again.
        "B create", "P room start", "B begin", "P step", "B step", "P end step", "B end step",
        // Game end: the room ends with its game-end event.
        "B room end", "P room end", "B game end"};
    EXPECT_EQ(Said(r.out), expected) << r.out;
    EXPECT_NE(r.out.find("Entering main loop.\n"), std::string::npos);
    // A game that ran reports its frame rates once, as it shuts down (fewer than 101 frames: the start
    // figures).
    EXPECT_NE(r.out.find("minFPS, maxFPS, avgFPS\n2147483647, -2147483648, 30\n"), std::string::npos)
        << r.out;
}
} // namespace
