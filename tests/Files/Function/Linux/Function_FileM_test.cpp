// Programs started by game code: an argument vector, never a shell, and a
// wait that ends when the program ends whatever its exit code.
#include "Files/Function/FileFunctionFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace
{
using Programs = vl_test::FileFunctionTest;

TEST_F(Programs, ArgumentsAreWordsAndNeverReachAShell)
{
    const std::string marker = cwd + "/made-by-a-shell";
    const std::string text = "a; touch " + marker + " && touch " + marker;
    EXPECT_EQ(Real("execute_program", {"echo", text.c_str(), 1}), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(Programs, WaitingEndsWithTheProgramWhateverItsExitCode)
{
    for (const char* code : {"0", "3", "259"}) // 259 is what the games' platform called still running
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string script = std::string("\"sleep 0.2; exit ") + code + "\"";
        EXPECT_EQ(Real("execute_program", {"sh", ("-c " + script).c_str(), 1}), 0) << code;
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(200)) << code;
        EXPECT_LT(waited, std::chrono::seconds(10)) << code;
    }
    // Without waiting the call returns at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Real("execute_program", {"sh", "-c \"sleep 2\"", 0}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(Real("execute_program", {"/no/such/program", "", 1}), -1);
}
} // namespace
