/*
 * Checks the timer's elapsed count and its waits, mainly on a fake microsecond clock that moves
 * only through pumps, sleeps and direct changes, so sleeps and pumps can be counted exactly. The
 * fixture installs that clock before each of its tests and removes it afterwards. The last test
 * runs on the system clock and therefore checks lower bounds.
 */
#include "Files/Support/Support_File.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A clock that moves only when told: each pump advances it by a step, a sleep
// by its length. Waits then become exact counts.
struct FakeClock
{
    static inline int64_t now = 0;
    static inline int64_t pumpStep = 400;
    static inline int pumps = 0;
    static inline std::vector<int32_t> sleeps;

    static void Install()
    {
        now = 1000000;
        pumpStep = 400;
        pumps = 0;
        sleeps.clear();
        // The callbacks capture nothing, which is why the clock's state is static.
        Timer_SetSource([] { return now; },
                        [](int32_t ms)
                        {
                            sleeps.push_back(ms);
                            now += static_cast<int64_t>(ms) * 1000;
                        });
        Timer_SetPumpHook(
            []
            {
                ++pumps;
                now += pumpStep;
            });
    }
    static void Remove()
    {
        // Null puts the system clock back, which the last test depends on.
        Timer_SetSource(nullptr, nullptr);
        Timer_SetPumpHook(nullptr);
    }
};

class TimerTest : public testing::Test
{
protected:
    void SetUp() override { FakeClock::Install(); }
    void TearDown() override { FakeClock::Remove(); }
};

TEST_F(TimerTest, StartAndGetCountFromTheStart)
{
    Timer_Start();
    EXPECT_EQ(Timer_Get(), 0);
    FakeClock::now += 1234;
    EXPECT_EQ(Timer_Get(), 1234);
    Timer_Start();
    EXPECT_EQ(Timer_Get(), 0);
}

TEST_F(TimerTest, SleepSleepsLongWaitsAndSpinsTheRest)
{
    struct Case
    {
        int64_t t;
        std::vector<int32_t> sleeps;
        int pumps;
    };
    // At 400 us a pump, 1500 takes 4 pumps (1600 us). For 10999 the sleep is 9999 / 1000 = 9 ms,
    // and the remaining 1999 us take 5 pumps.
    const Case cases[] = {
        {0, {}, 0},           {-5, {}, 0}, {1, {}, 1}, {1500, {}, 4}, // below 2 ms: spin only
        {2000, {1}, 3},       // (2000 - 1000) / 1000 ms, then spin the last 1000 us
        {10999, {9}, 5},      // integer division
        {5000000, {2999}, 3}, // capped at 3 s
        {3000000, {2999}, 3},
    };
    for (const Case& c : cases)
    {
        FakeClock::Install();
        Timer_Start();
        Timer_Sleep(c.t);
        EXPECT_EQ(FakeClock::sleeps, c.sleeps) << c.t;
        EXPECT_EQ(FakeClock::pumps, c.pumps) << c.t;
        if (c.t > 0)
        {
            EXPECT_GE(Timer_Get(), c.t < 3000000 ? c.t : 3000000) << c.t;
        }
    }
    FakeClock::Install();
    Timer_Delay(1500);
    EXPECT_EQ(FakeClock::pumps, 4) << "the frame wait is the same sleep";
}

TEST_F(TimerTest, SleepStopsWhenTheClockGoesBack)
{
    // Set after SetUp, which resets the step to 400. Time only moves backwards here, so waiting
    // for 1500 us to pass would never end.
    FakeClock::pumpStep = -50;
    Timer_Sleep(1500);
    EXPECT_EQ(FakeClock::pumps, 1);
}

TEST(TimerSystemClock, MonotonicAndSleepsAtLeastTheTime)
{
    int calls = 0;
    static int* counter = nullptr;
    // The hook captures nothing and reaches the local count through this static pointer, so it is
    // removed before calls goes out of scope.
    counter = &calls;
    Timer_SetPumpHook([] { ++*counter; });
    Timer_Start();
    int64_t a = Timer_Get();
    Timer_Sleep(3000);
    int64_t b = Timer_Get();
    Timer_Sleep(200);
    int64_t c = Timer_Get();
    Timer_SetPumpHook(nullptr);
    EXPECT_GE(a, 0);
    EXPECT_GE(b - a, 3000);
    EXPECT_GE(c - b, 200);
    EXPECT_GE(calls, 2) << "every wait pumps the messages";
}
} // namespace
