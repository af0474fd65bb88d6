// A game that carries included files, run by the real player headless: the
// files are written while the game is prepared and those meant to go are
// deleted at the end; the high-score table is saved at shutdown.
#include "support/EventGame.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::EventGame;
using vl_test::EventObject;
using vl_test::EventRoom;
using vl_test::GameFileBuilder;
using vl_test::Placed;
using vl_test::RunOptions;
using vl_test::RunPlayer;
using vl_test::RunResult;
using vl_test::TempDir;

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

TEST(PlayerIncludedFiles, AreWrittenAtTheStartAndRemovedAtTheEnd)
{
    EventGame g;
    g.resources = [](GameFileBuilder& b)
    {
        b.Chunk("DAFL",
                [](ChunkWriter& w)
                {
                    // name, export kind 2 (the game's folder), no folder, flags, length, bytes
                    w.Table({[](ChunkWriter& e)
                             { e.String("level.txt").U32(2).U32(0).U32(2 | 4).U32(3).Bytes("L1\n", 3); },
                             [](ChunkWriter& e)
                             { e.String("kept.txt").U32(2).U32(0).U32(0).U32(4).Bytes("keep", 4); }});
                });
    };
    std::vector<uint8_t> game = g.Build({EventObject("obj_a", {g.Event(0, 0, "> made|game_end")})},
                                        {EventRoom("rm", {Placed(0, 100001)})}, {0});
    TempDir dir;
    ASSERT_TRUE(vl_test::WriteFile(dir / "game.win", game));
    RunOptions o;
    o.args = {"-game", "game.win"};
    o.workingDirectory = dir.Path();
    o.dataHome = dir / "data";
    o.timeoutMs = 20000;
    RunResult r = RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("DataFile_Prepare() \n"), std::string::npos) << r.out;
    const std::string saves = dir / "data/vl_test_game/";
    EXPECT_EQ(ReadAll(saves + "kept.txt"), "keep"); // written, and asked to stay
    EXPECT_FALSE(Exists(saves + "level.txt"));      // written, and deleted at the end
    EXPECT_FALSE(Exists(dir / "level.txt"));        // never beside the game file
    EXPECT_EQ(ReadAll(saves + "hiscore.dat").substr(0, 4), "HISC");
}
} // namespace
