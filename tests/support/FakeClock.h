// A clock for tests that run frames: every read moves it 50 µs and a sleep
// moves it by its length at once, so frame pacing never waits.
#pragma once

#include "Files/Support/Support_File.h"

#include <cstdint>

namespace vl_test
{
inline int64_t& FakeClockMicroseconds()
{
    static int64_t now = 0;
    return now;
}
inline int64_t FakeClockRead()
{
    return FakeClockMicroseconds() += 50;
}
inline void FakeClockSleep(int32_t ms)
{
    FakeClockMicroseconds() += int64_t(ms) * 1000;
}
inline void UseFakeClock()
{
    Timer_SetSource(FakeClockRead, FakeClockSleep);
}
} // namespace vl_test
