// The bundled demo game, packed by the demo packer, played by the real player
// headless until it is told to stop.
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using vl_test::RunOptions;
using vl_test::RunPlayer;
using vl_test::RunResult;
using vl_test::TempDir;

namespace
{
int Pack(const std::string& folder, const std::string& out)
{
    std::string command = std::string("'") + VL_DEMO_PACK_PATH + "' '" + folder + "' '" + out + "' 2>&1";
    return std::system(command.c_str());
}

TEST(PlayerDemo, PlaysWithoutErrorsUntilTerminated)
{
    TempDir dir;
    ASSERT_EQ(Pack(VL_SOURCE_DIR "/demo", dir / "data.win"), 0);
    RunOptions o;
    o.args = {"-game", "data.win"};
    o.workingDirectory = dir.Path();
    o.dataHome = dir / "data";
    o.terminateAfterMs = 4000;
    RunResult r = RunPlayer(o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Entering main loop.\n"), std::string::npos) << r.out;
    // Every event and the room's creation code compiled and ran.
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Failed"), std::string::npos) << r.out;
}

} // namespace
