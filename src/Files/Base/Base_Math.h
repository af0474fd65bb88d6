// The numeric conventions every module shares: the run time's pi, degrees to
// radians, and the rounding of reals to 32-bit integers.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

// Pi as the run time has it: rounded to single precision, carried as a double.
constexpr double kPi = static_cast<double>(3.14159265358979323846f);

// Degrees to radians, computed in double and stored in single precision.
inline float Math_DegreesToRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kPi / 180.0);
}

// To nearest, ties to even; outside the int32 range (NaN included) the
// integer-indefinite value INT32_MIN, as the processor's conversion gives it.
inline int32_t Math_RoundToInt(double v)
{
    const double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Toward zero, with the same out-of-range value.
inline int32_t Math_TruncToInt(double v)
{
    const double r = std::trunc(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}
