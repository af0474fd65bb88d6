// Debug mode by the real player headless: the debugger's window opens beside
// the game, is drawn every frame, and its layout is saved when the game ends.
#include "support/EventGame.h"
#include "support/GameFileBuilder.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Runs a small game with -debug and checks the player's output and the Debug.ini left behind. The
// game ends itself: n goes from 0 to 5, one per step, so the fifth step prints its line and calls
// game_end. The test then searches its temporary directory for the saved layout.
std::vector<uint8_t> CountingGame()
{
    vl_test::GameFileBuilder b;
    b.Header({.roomOrder = {0}});
    b.Options({});
    vl_test::ObjectEventDesc create, step;
    create.type = 0;
    create.text = "global.n = 0;";
    step.type = 3;
    step.text = "global.n += 1; if (global.n >= 5) { show_debug_message('> done'); game_end(); }";
    b.Objects({vl_test::EventObject("obj_main", {create, step})});
    vl_test::RoomInstanceDesc placed;
    placed.object = 0;
    placed.id = 100001;
    b.Rooms({vl_test::EventRoom("rm_main", {placed})});
    return b.Build();
}

std::string FindAndRead(const std::string& root, const std::string& name)
{
    std::error_code ec;
    // The error code keeps a root that cannot be opened from throwing; the loop then has nothing
    // to visit.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root, ec))
        if (e.path().filename() == name)
        {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            return s.str();
        }
    // A missing file and an empty one look the same to the caller, whose searches for the layout
    // keys then fail.
    return "";
}

TEST(DebugMode, TheDebuggerRunsBesideTheGameAndSavesItsLayout)
{
    vl_test::TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", CountingGame()));
    vl_test::RunOptions o;
    o.args = {"-game", "game.win", "-debug"};
    o.workingDirectory = dir.Path();
    // The data folder lies under dir, so the search from dir.Path() reaches whatever the player
    // saves there.
    o.dataHome = dir / "data";
    o.timeoutMs = 30000;
    vl_test::RunResult r = vl_test::RunPlayer(o);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Create Debug Form\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("The debugger window cannot open"), std::string::npos) << r.out;
    EXPECT_EQ(vl_test::Said(r.out), (std::vector<std::string>{"done"})) << r.out;
    std::string ini = FindAndRead(dir.Path(), "Debug.ini");
    EXPECT_NE(ini.find("[DebugForm]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("NumWatches=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FPSVisible=true"), std::string::npos) << ini;
}
} // namespace
