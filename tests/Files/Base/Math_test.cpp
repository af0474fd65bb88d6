/*
 * Pins how doubles become 32-bit integers, by rounding and by truncation, and how degrees become
 * radians. One table runs the same inputs through both integer conversions, with NaN, the
 * infinities and the edges of the int32 range among them. The checks on pi and the angles compare
 * exactly, so a constant of another precision fails.
 */
#include "Files/Base/Base_Math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
TEST(BaseMath, RealsRoundToNearestEvenAndOutOfRangeGivesTheIndefiniteValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double v;
        int32_t round, trunc;
    } cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -2},
        {-2.7, -3, -2},
        {0.49999999999999994, 0, 0},
        {2147483647.0, INT32_MAX, INT32_MAX},
        {2147483647.4, INT32_MAX, INT32_MAX},
        {2147483647.5, INT32_MIN, INT32_MAX}, // rounds to 2^31: out of range
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {-2147483649.0, INT32_MIN, INT32_MIN},
        {1e10, INT32_MIN, INT32_MIN},
        {nan, INT32_MIN, INT32_MIN},
        {inf, INT32_MIN, INT32_MIN},
        {-inf, INT32_MIN, INT32_MIN},
    };
    // 0.49999999999999994 is the largest double below 0.5: adding 0.5 and flooring would give 1,
    // where rounding has to give 0.
    for (const Case& c : cases)
    {
        EXPECT_EQ(Math_RoundToInt(c.v), c.round) << c.v;
        EXPECT_EQ(Math_TruncToInt(c.v), c.trunc) << c.v;
    }
}

TEST(BaseMath, PiIsTheSinglePrecisionValueAndAnglesKeepIt)
{
    // Games see pi rounded to single precision; full precision would move every rotation.
    EXPECT_EQ(kPi, static_cast<double>(static_cast<float>(M_PI)));
    EXPECT_NE(kPi, M_PI);
    EXPECT_EQ(Math_DegreesToRadians(180.0f), static_cast<float>(kPi));
    // Exact equality, so the conversion has to be symmetric about zero.
    EXPECT_EQ(Math_DegreesToRadians(-90.0f), -Math_DegreesToRadians(90.0f));
    EXPECT_EQ(Math_DegreesToRadians(0.0f), 0.0f);
}
} // namespace
