// Every registered script function against hostile arguments: 0 to 16 of
// them, reals (NaN, infinities, huge values, the edges of the 32-bit range)
// and texts (empty, very long, invalid UTF-8, names leaving the folder, names
// with a NUL), all of one kind and mixed, on one running world per shard. A
// call must come back (a watchdog ends the run naming it), within a bound,
// and leave nothing outside the sandbox.
//
// Nothing is skipped. The effects that would reach past the test are switched
// off or caught instead: ending or restarting the game and fatal errors go
// through the exit seam; dialogs answer at once headless; the browser is
// switched off by VANTALOOM_NO_BROWSER; programs are looked up on a PATH that
// holds none, and the hostile names never name a program of the sandbox.
// Waits (sleep, action_sleep, waiting for a program) run on MakeWorld's instant
// clock, installed through the timer's sleep seam, so they return at once.
#include "ScriptCalls.h"
#include "support/Runner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace script_calls;

namespace
{
constexpr int32_t kShards = 8;
constexpr int32_t kMaxArguments = 16;
constexpr double kCallBoundSeconds = 5;  // a slower call fails the test
constexpr int32_t kWatchdogSeconds = 60; // a call this long ends the run
// A function that grows what it is given (path_append of a path to itself)
// doubles it on every call; past this much managed memory the world is made
// afresh, so that a shard stays small.
constexpr uint32_t kWorldBytes = 64u << 20;
// Functions that create instances add one a call; a moving or place test then
// visits them all on each of its up to 100,000 steps. Past this many the world
// is made afresh too, so that a shard stays fast.
constexpr int32_t kWorldInstances = 16;

// The call in progress, for the watchdog's message.
struct Progress
{
    std::atomic<int32_t> id{-1};
    std::atomic<int32_t> argc{0};
    std::atomic<int32_t> pattern{0};
    std::atomic<int64_t> startedMs{0};
};
Progress s_Progress;

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class Watchdog
{
public:
    Watchdog()
        : m_Thread(
              [this]
              {
                  std::unique_lock<std::mutex> lock(m_Mutex);
                  while (!m_Stop)
                  {
                      m_Wake.wait_for(lock, std::chrono::seconds(1));
                      int64_t started = s_Progress.startedMs.load();
                      int32_t id = s_Progress.id.load();
                      if (id >= 0 && started > 0 && NowMs() - started > kWatchdogSeconds * 1000)
                      {
                          std::fprintf(stderr, "hung: %s with %d arguments, pattern %d\n",
                                       g_FunctionTable[id].name, s_Progress.argc.load(),
                                       s_Progress.pattern.load());
                          std::abort();
                      }
                  }
              })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stop = false;
    std::thread m_Thread;
};

// The patterns of one argument count: every hostile real and every hostile
// text as all the arguments, then two mixes of both.
int32_t PatternCount()
{
    return int32_t(HostileReals().size() + HostileStrings().size()) + 2;
}

std::vector<ScriptValue> Arguments(int32_t argc, int32_t pattern, uint32_t salt)
{
    const auto& reals = HostileReals();
    const auto& texts = HostileStrings();
    std::vector<ScriptValue> args;
    for (int32_t i = 0; i < argc; ++i)
    {
        int32_t p = pattern;
        if (p < int32_t(reals.size()))
            args.push_back(ScriptValue{VALUE_REAL, nullptr, reals[size_t(p)]});
        else if ((p -= int32_t(reals.size())) < int32_t(texts.size()))
            args.push_back(TextValue(texts[size_t(p)]));
        else
        {
            // Alternating kinds, the first a real in one mix and a text in the other.
            uint32_t pick = (salt + uint32_t(i) * 7u + uint32_t(p) * 3u);
            if ((i + p) % 2 == 0)
                args.push_back(ScriptValue{VALUE_REAL, nullptr, reals[pick % reals.size()]});
            else
                args.push_back(TextValue(texts[pick % texts.size()]));
        }
    }
    return args;
}

std::string Describe(int32_t id, int32_t argc, int32_t pattern)
{
    std::ostringstream s;
    s << g_FunctionTable[id].name << " with " << argc << " arguments, pattern " << pattern;
    return s.str();
}

class HostileArguments : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        m_OldCwd = fs::current_path();
        const std::string cwd = m_Root / "a/b/cwd";
        fs::create_directories(cwd);
        fs::create_directories(m_Root / "a/b/data");
        fs::create_directories(m_Root / "a/b/bin");
        setenv("XDG_DATA_HOME", (m_Root / "a/b/data").c_str(), 1);
        setenv("TMPDIR", (m_Root / "a/b/data").c_str(), 1);
        setenv("PATH", (m_Root / "a/b/bin").c_str(), 1);
        setenv("VANTALOOM_NO_BROWSER", "1", 1);
        fs::current_path(cwd);
        ASSERT_TRUE(MakeWorld());
    }
    void TearDown() override
    {
        Game_Reset();
        g_pConsole = &g_Console;
        g_pDebugConsole = &g_Console;
        fs::current_path(m_OldCwd);
    }

    vl_test::TempDir m_Dir;
    fs::path m_Root = m_Dir.Path();
    fs::path m_OldCwd;
};

TEST_P(HostileArguments, EveryFunctionReturnsInTimeAndStaysInsideTheSandbox)
{
    const int32_t shard = GetParam();
    ASSERT_GT(g_FunctionCount, 100) << "the registrars entered too few functions";
    // The table's entries, by name, so a function's shard does not move as others land.
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < g_FunctionCount; ++id)
        if (g_FunctionTable[id].function && NameHash(g_FunctionTable[id].name) % kShards == uint32_t(shard))
            ids.push_back(id);
    ASSERT_FALSE(ids.empty());

    Watchdog watchdog;
    std::vector<std::string> slow;
    for (int32_t id : ids)
    {
        const uint32_t salt = NameHash(g_FunctionTable[id].name);
        for (int32_t argc = 0; argc <= kMaxArguments; ++argc)
        {
            const int32_t patterns = argc == 0 ? 1 : PatternCount();
            for (int32_t pattern = 0; pattern < patterns; ++pattern)
            {
                std::vector<ScriptValue> args = Arguments(argc, pattern, salt);
                s_Progress.id = id;
                s_Progress.argc = argc;
                s_Progress.pattern = pattern;
                s_Progress.startedMs = NowMs();
                ScriptValue result = Call(id, args);
                const double seconds = double(NowMs() - s_Progress.startedMs.load()) / 1000;
                s_Progress.startedMs = 0;
                ScriptValue_FreeString(&result);
                for (ScriptValue& v : args) ScriptValue_FreeString(&v);
                if (seconds > kCallBoundSeconds) slow.push_back(Describe(id, argc, pattern));
                if (uint32_t(MemoryManager::g_BytesInUse) > kWorldBytes ||
                    ActiveInstances() > kWorldInstances)
                {
                    ASSERT_TRUE(MakeWorld());
                }
            }
        }
    }
    s_Progress.id = -1;
    EXPECT_TRUE(slow.empty()) << "slow: " << (slow.empty() ? "" : slow.front()) << " and " << slow.size() - 1
                              << " more";
    // Names leaving the folders land next to them, two levels up at most.
    for (const fs::path& up : {m_Root, m_Root / "a"})
        for (const auto& e : fs::directory_iterator(up))
            EXPECT_TRUE(e.path().filename() == "a" || e.path().filename() == "b") << "outside: " << e.path();
    EXPECT_TRUE(fs::is_empty(m_Root / "a/b/bin"));
}

// Calls that once overflowed a 32-bit sum: regions and buttons at the edges of the range.
TEST_F(HostileArguments, EdgeRegionsAndButtonsComeBackUnharmed)
{
    const double low = -2147483648.0, high = 2147483647.0;
    struct Case
    {
        const char* name;
        std::vector<std::string> texts; // the first arguments
        std::vector<double> reals;      // the rest
        double result;
    } cases[] = {
        {"virtual_key_add", {}, {low, low, low, low, 1}, 1},
        {"virtual_key_add", {}, {high, high, high, high, 2}, 2},
        {"screen_save_part", {"shot.png"}, {low, low, low, low}, 0},
        {"screen_save_part", {"shot.png"}, {low, 0, high, high}, 0},
    };
    for (const Case& c : cases)
    {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id)) << c.name;
        std::vector<ScriptValue> args;
        for (const std::string& t : c.texts) args.push_back(TextValue(t));
        for (double r : c.reals) args.push_back(ScriptValue{VALUE_REAL, nullptr, r});
        ScriptValue result = Call(id, args);
        EXPECT_EQ(result.kind, VALUE_REAL) << c.name;
        EXPECT_EQ(result.real, c.result) << c.name << " " << c.reals[0];
        ScriptValue_FreeString(&result);
        for (ScriptValue& v : args) ScriptValue_FreeString(&v);
    }
    EXPECT_FALSE(fs::exists("shot.png"));
}

INSTANTIATE_TEST_SUITE_P(Shards, HostileArguments, ::testing::Range(0, kShards));
} // namespace
