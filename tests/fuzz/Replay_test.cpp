// Every fuzz target over its committed inputs (seeds and the inputs of mended
// faults), once each, through the targets' own code built as ordinary code.
#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Gathers the regular files directly inside a target's two folders, without descending further. A
// folder that does not exist is skipped, so a target with no crashes yet still works.
std::vector<fs::path> Inputs(const std::string& target)
{
    std::vector<fs::path> inputs;
    for (const char* kind : {"corpus", "crashes"})
    {
        fs::path folder = fs::path(VL_FUZZ_DIR) / kind / target;
        if (!fs::is_directory(folder)) continue;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) inputs.push_back(e.path());
    }
    // Directory iteration has no defined order; sorting makes every run replay the inputs in the
    // same sequence.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// Stream buffer iterators copy raw bytes without skipping whitespace. A file that cannot be opened
// yields an empty vector.
std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TargetNames()
{
    std::vector<std::string> names;
    for (const auto& t : Fuzz_Targets()) names.push_back(t.first);
    return names;
}

class FuzzReplay : public ::testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplay, EveryCommittedInputIsReadCleanly)
{
    FuzzEntry run = Fuzz_FindTarget(GetParam());
    // Stops here, because the loop below would otherwise call through a null pointer.
    ASSERT_NE(run, nullptr);
    std::vector<fs::path> inputs = Inputs(GetParam());
    ASSERT_FALSE(inputs.empty()) << "no seeds for " << GetParam() << " (make fuzz-seeds)";
    for (const fs::path& p : inputs)
    {
        SCOPED_TRACE(p.string());
        std::vector<uint8_t> bytes = ReadAll(p);
        EXPECT_EQ(run(bytes.data(), bytes.size()), 0);
    }
    EXPECT_EQ(run(nullptr, 0), 0) << "the empty input";
}

// The target name becomes the test name suffix, so it may hold only letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// Guards the reverse direction: inputs in a folder that matches no target would never be replayed
// by the suite above.
TEST(FuzzCorpus, EveryFolderNamesATarget)
{
    for (const char* kind : {"corpus", "crashes"})
    {
        fs::path folder = fs::path(VL_FUZZ_DIR) / kind;
        if (!fs::is_directory(folder)) continue;
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(Fuzz_FindTarget(e.path().filename().string()), nullptr) << e.path();
    }
}
} // namespace
