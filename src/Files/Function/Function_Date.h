// Date-time values of game code: a real counting days since 30 December 1899,
// 00:00, the fraction being the time of day, and its conversions to the
// 64-bit seconds of the C library's time functions (since 1 January 1970, UTC).
#pragma once

#include <cstdint>

constexpr double kDateTime_UnixDay = 25569; // the value of 1 January 1970
constexpr double kDateTime_DaySeconds = 86400;

// (seconds + 0.5) / 86400 + 25569.
double DateTime_FromUnix(int64_t seconds);
// The seconds of a value: half a second taken off and rounded to the nearest
// second, so that a value made by DateTime_FromUnix gives its seconds back.
// Values below 25569 (bare times of day) count as days after 1 January 1970.
// A value too large for 64-bit seconds gives INT64_MIN.
int64_t DateTime_ToUnix(double value);
// As the two above without the shift of epoch.
double DateTime_FromSeconds(int64_t seconds);
int64_t DateTime_ToSeconds(double value);

bool DateTime_IsLeapYear(int64_t year);
// False for a negative year; else month 1 to 12 and day 1 to the month's length.
bool DateTime_IsValidDate(int64_t day, int64_t month, int64_t year);
// Seconds from 1 January, 00:00 to the given moment of the year (day counted
// from 1, month from 1); 0 for a negative year.
int32_t DateTime_SecondsOfYear(int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                               int32_t second);
