// The date_* functions of game code: creating, testing, changing, taking apart,
// comparing and printing date-time values, through the C library's local time.
#include "Files/Function/Function_Date.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Local.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
const int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int32_t MonthLength(int64_t month, int64_t year)
{
    return month == 2 && DateTime_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

// Seconds of x with half a second taken off, rounded half up. Values carry half a
// second more than their seconds, and double arithmetic puts some just below:
// truncating would read those one second early.
int64_t WholeSeconds(double x)
{
    const double s = std::floor((x - 0.5) + 0.5);
    if (!(s >= -9.2e18 && s <= 9.2e18)) return INT64_MIN;
    return static_cast<int64_t>(s);
}
} // namespace

double DateTime_FromUnix(int64_t seconds)
{
    return (static_cast<double>(seconds) + 0.5) / kDateTime_DaySeconds + kDateTime_UnixDay;
}

int64_t DateTime_ToUnix(double value)
{
    if (value < kDateTime_UnixDay) return WholeSeconds(value * kDateTime_DaySeconds);
    return WholeSeconds((value - kDateTime_UnixDay) * kDateTime_DaySeconds);
}

double DateTime_FromSeconds(int64_t seconds)
{
    return (static_cast<double>(seconds) + 0.5) / kDateTime_DaySeconds;
}

int64_t DateTime_ToSeconds(double value)
{
    return WholeSeconds(value * kDateTime_DaySeconds);
}

bool DateTime_IsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool DateTime_IsValidDate(int64_t day, int64_t month, int64_t year)
{
    if (year < 0 || month < 1 || month > 12) return false;
    return day >= 1 && day <= MonthLength(month, year);
}

int32_t DateTime_SecondsOfYear(int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                               int32_t second)
{
    if (year < 0) return 0;
    int32_t s = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m) s += MonthLength(m, year);
    return ((s + day) * 24 + hour - 24) * 3600 + minute * 60 + second;
}

namespace
{
// ---- The C library's local time ----

// The local broken-down time of the seconds; false when the library has none.
bool Local(int64_t seconds, std::tm* out)
{
    if (seconds == INT64_MIN) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    const std::tm* tm = std::localtime(&t);
    if (!tm) return false;
    *out = *tm;
    return true;
}

// How a broken-down time converts back.
enum Back
{
    BACK_DATE, // dates: nothing before 1970, as the date functions always had it
    BACK_TIME, // times of day, counted from the day of 1 January 1970 in either direction
};

// The seconds of a local broken-down time whose fields may lie out of range;
// -1 when they cannot be represented.
int64_t ToSecondsLocal(std::tm tm, Back back)
{
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && errno != 0) return -1;
    if (back == BACK_DATE && t < 0) return -1;
    return static_cast<int64_t>(t);
}

// A field plus an amount; false when the sum leaves the field's range.
bool AddToField(int* field, int64_t amount)
{
    const int64_t v = static_cast<int64_t>(*field) + amount;
    if (v < INT_MIN || v > INT_MAX) return false;
    *field = static_cast<int>(v);
    return true;
}

std::tm BrokenDown(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                   bool* ok)
{
    std::tm tm = {};
    // The library decides whether summer time applies: a time built as standard
    // time in summer would read back an hour late.
    tm.tm_isdst = -1;
    *ok = AddToField(&tm.tm_year, year - 1900) && AddToField(&tm.tm_mon, month - 1) &&
          AddToField(&tm.tm_mday, day) && AddToField(&tm.tm_hour, hour) && AddToField(&tm.tm_min, minute) &&
          AddToField(&tm.tm_sec, second);
    return tm;
}

#define DATE_FN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

int64_t Int(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgInt(argc, args, i);
}

// ---- Current time and creation ----

DATE_FN(F_DateCurrent)
{
    (void)argc;
    (void)args;
    Function_SetReal(result, DateTime_FromUnix(static_cast<int64_t>(std::time(nullptr))));
}

DATE_FN(F_DateCreateDateTime)
{
    bool ok;
    std::tm tm = BrokenDown(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3),
                            Int(argc, args, 4), Int(argc, args, 5), &ok);
    Function_SetReal(result, DateTime_FromUnix(ok ? ToSecondsLocal(tm, BACK_DATE) : -1));
}

DATE_FN(F_DateCreateDate)
{
    bool ok;
    std::tm tm = BrokenDown(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), 0, 0, 0, &ok);
    Function_SetReal(result, DateTime_FromUnix(ok ? ToSecondsLocal(tm, BACK_DATE) : -1));
}

// A bare time of day: its fraction, as the hour, minute and second functions read it.
DATE_FN(F_DateCreateTime)
{
    bool ok;
    std::tm tm = BrokenDown(1970, 1, 1, Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), &ok);
    Function_SetReal(result, DateTime_FromSeconds(ok ? ToSecondsLocal(tm, BACK_TIME) : -1));
}

// ---- Validity ----

// The arguments as whole numbers: exactly count reals without fractions.
bool WholeArguments(int32_t argc, const ScriptValue* args, int32_t count, int64_t* out)
{
    if (argc != count) return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const double v = args[i].real;
        if (args[i].kind != VALUE_REAL || !(std::fabs(v) < 1e15) || v != std::trunc(v)) return false;
        out[i] = static_cast<int64_t>(v);
    }
    return true;
}

bool ValidTime(const int64_t* hms)
{
    return hms[0] >= 0 && hms[0] <= 23 && hms[1] >= 0 && hms[1] <= 59 && hms[2] >= 0 && hms[2] <= 59;
}

DATE_FN(F_DateValidDateTime)
{
    int64_t n[6];
    Function_SetReal(result, WholeArguments(argc, args, 6, n) && DateTime_IsValidDate(n[2], n[1], n[0]) &&
                                 ValidTime(n + 3));
}
DATE_FN(F_DateValidDate)
{
    int64_t n[3];
    Function_SetReal(result, WholeArguments(argc, args, 3, n) && DateTime_IsValidDate(n[2], n[1], n[0]));
}
DATE_FN(F_DateValidTime)
{
    int64_t n[3];
    Function_SetReal(result, WholeArguments(argc, args, 3, n) && ValidTime(n));
}

// ---- Increments ----

// Adds Times the amount to one field; Time: through the seconds without the
// epoch shift (hours, minutes, seconds).
template <int std::tm::*Field, int64_t Times, bool Time> DATE_FN(F_DateInc)
{
    const double value = Function_ArgReal(argc, args, 0);
    const int64_t amount = Int(argc, args, 1) * Times;
    const Back back = Time ? BACK_TIME : BACK_DATE;
    std::tm tm;
    int64_t s = -1;
    if (Local(Time ? DateTime_ToSeconds(value) : DateTime_ToUnix(value), &tm) &&
        AddToField(&(tm.*Field), amount))
        s = ToSecondsLocal(tm, back);
    Function_SetReal(result, Time ? DateTime_FromSeconds(s) : DateTime_FromUnix(s));
}

// ---- Parts of a value ----

// The local broken-down time of a value, by the date path or the time path.
bool TakeApart(int32_t argc, const ScriptValue* args, bool time, std::tm* tm)
{
    const double value = Function_ArgReal(argc, args, 0);
    return Local(time ? DateTime_ToSeconds(value) : DateTime_ToUnix(value), tm);
}

int32_t SecondsOfYear(const std::tm& tm, int32_t extraDays)
{
    return DateTime_SecondsOfYear(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday + extraDays, tm.tm_hour,
                                  tm.tm_min, tm.tm_sec);
}

enum Part
{
    PART_YEAR,
    PART_MONTH,
    PART_WEEK,
    PART_DAY,
    PART_WEEKDAY,
    PART_HOUR,
    PART_MINUTE,
    PART_SECOND,
    PART_DAY_OF_YEAR,
    PART_HOUR_OF_YEAR,
    PART_MINUTE_OF_YEAR,
    PART_SECOND_OF_YEAR,
};

double PartOf(const std::tm& tm, Part part)
{
    switch (part)
    {
        case PART_YEAR:
            return tm.tm_year + 1900.0;
        case PART_MONTH:
            return tm.tm_mon + 1;
        case PART_WEEK:
            return tm.tm_yday / 7;
        case PART_DAY:
            return tm.tm_mday;
        case PART_WEEKDAY:
            return tm.tm_wday;
        case PART_HOUR:
            return tm.tm_hour;
        case PART_MINUTE:
            return tm.tm_min;
        case PART_SECOND:
            return tm.tm_sec;
        case PART_DAY_OF_YEAR:
            return SecondsOfYear(tm, 1) / 86400;
        case PART_HOUR_OF_YEAR:
            return SecondsOfYear(tm, 0) / 3600;
        case PART_MINUTE_OF_YEAR:
            return SecondsOfYear(tm, 0) / 60;
        case PART_SECOND_OF_YEAR:
            return SecondsOfYear(tm, 0);
    }
    return 0;
}

// A value the library cannot take apart has no parts: the answer stays 0.
template <Part P> DATE_FN(F_DateGet)
{
    const bool time = P == PART_HOUR || P == PART_MINUTE || P == PART_SECOND;
    std::tm tm;
    if (TakeApart(argc, args, time, &tm)) Function_SetReal(result, PartOf(tm, P));
}

// ---- Spans and comparisons ----

// The divisor in whole seconds: every span unit is one (and compilers take integer template arguments).
template <int64_t Divisor> DATE_FN(F_DateSpan)
{
    const int64_t a = DateTime_ToUnix(Function_ArgReal(argc, args, 0));
    const int64_t b = DateTime_ToUnix(Function_ArgReal(argc, args, 1));
    const double difference = std::fabs(static_cast<double>(a) - static_cast<double>(b));
    Function_SetReal(result, difference / static_cast<double>(Divisor));
}

double Compare(double a, double b)
{
    return a == b ? 0 : (a > b ? 1 : -1);
}
double Fraction(double v)
{
    return v - std::trunc(v);
}

DATE_FN(F_DateCompareDateTime)
{
    Function_SetReal(result, Compare(Function_ArgReal(argc, args, 0), Function_ArgReal(argc, args, 1)));
}
DATE_FN(F_DateCompareDate)
{
    Function_SetReal(result, Compare(std::trunc(Function_ArgReal(argc, args, 0)),
                                     std::trunc(Function_ArgReal(argc, args, 1))));
}
DATE_FN(F_DateCompareTime)
{
    Function_SetReal(result, Compare(Fraction(Function_ArgReal(argc, args, 0)),
                                     Fraction(Function_ArgReal(argc, args, 1))));
}
DATE_FN(F_DateDateOf)
{
    Function_SetReal(result, std::trunc(Function_ArgReal(argc, args, 0)));
}
DATE_FN(F_DateTimeOf)
{
    Function_SetReal(result, Fraction(Function_ArgReal(argc, args, 0)));
}

// ---- Strings and the calendar ----

template <bool Time>
void DateString(ScriptValue* result, int32_t argc, const ScriptValue* args, const char* format)
{
    ScriptValue_SetString(result, "");
    std::tm tm;
    if (!TakeApart(argc, args, Time, &tm)) return;
    char text[128];
    if (std::strftime(text, sizeof text, format, &tm) == 0) return;
    ScriptValue_SetString(result, text);
}

DATE_FN(F_DateDateTimeString)
{
    DateString<false>(result, argc, args, "%d/%m/%Y %H:%M:%S");
}
DATE_FN(F_DateDateString)
{
    DateString<false>(result, argc, args, "%d/%m/%Y");
}
DATE_FN(F_DateTimeString)
{
    DateString<true>(result, argc, args, "%H:%M:%S");
}

DATE_FN(F_DateDaysInMonth)
{
    std::tm tm;
    if (TakeApart(argc, args, false, &tm))
        Function_SetReal(result, MonthLength(tm.tm_mon + 1, tm.tm_year + 1900LL));
}
DATE_FN(F_DateDaysInYear)
{
    std::tm tm;
    if (TakeApart(argc, args, false, &tm))
        Function_SetReal(result, DateTime_IsLeapYear(tm.tm_year + 1900LL) ? 366 : 365);
}
DATE_FN(F_DateLeapYear)
{
    std::tm tm;
    if (TakeApart(argc, args, false, &tm))
        Function_SetReal(result, DateTime_IsLeapYear(tm.tm_year + 1900LL) ? 1 : 0);
}
DATE_FN(F_DateIsToday)
{
    std::tm day, today;
    if (!TakeApart(argc, args, false, &day) || !Local(static_cast<int64_t>(std::time(nullptr)), &today))
        return;
    Function_SetReal(result, day.tm_year == today.tm_year && day.tm_mon == today.tm_mon &&
                                 day.tm_yday == today.tm_yday);
}
#undef DATE_FN

constexpr double kDay = 60.0 * 60 * 24;
} // namespace

void Function_Date_Register()
{
    static const FunctionEntry kFunctions[] = {
        {"date_current_datetime", F_DateCurrent, 0},
        {"date_current_date", F_DateCurrent, 0},
        {"date_current_time", F_DateCurrent, 0},
        {"date_create_datetime", F_DateCreateDateTime, 6},
        {"date_create_date", F_DateCreateDate, 3},
        {"date_create_time", F_DateCreateTime, 3},
        {"date_valid_datetime", F_DateValidDateTime, 6},
        {"date_valid_date", F_DateValidDate, 3},
        {"date_valid_time", F_DateValidTime, 3},
        {"date_inc_year", F_DateInc<&std::tm::tm_year, 1, false>, 2},
        {"date_inc_month", F_DateInc<&std::tm::tm_mon, 1, false>, 2},
        {"date_inc_week", F_DateInc<&std::tm::tm_mday, 7, false>, 2},
        {"date_inc_day", F_DateInc<&std::tm::tm_mday, 1, false>, 2},
        {"date_inc_hour", F_DateInc<&std::tm::tm_hour, 1, true>, 2},
        {"date_inc_minute", F_DateInc<&std::tm::tm_min, 1, true>, 2},
        {"date_inc_second", F_DateInc<&std::tm::tm_sec, 1, true>, 2},
        {"date_get_year", F_DateGet<PART_YEAR>, 1},
        {"date_get_month", F_DateGet<PART_MONTH>, 1},
        {"date_get_week", F_DateGet<PART_WEEK>, 1},
        {"date_get_day", F_DateGet<PART_DAY>, 1},
        {"date_get_weekday", F_DateGet<PART_WEEKDAY>, 1},
        {"date_get_hour", F_DateGet<PART_HOUR>, 1},
        {"date_get_minute", F_DateGet<PART_MINUTE>, 1},
        {"date_get_second", F_DateGet<PART_SECOND>, 1},
        {"date_get_day_of_year", F_DateGet<PART_DAY_OF_YEAR>, 1},
        {"date_get_hour_of_year", F_DateGet<PART_HOUR_OF_YEAR>, 1},
        {"date_get_minute_of_year", F_DateGet<PART_MINUTE_OF_YEAR>, 1},
        {"date_get_second_of_year", F_DateGet<PART_SECOND_OF_YEAR>, 1},
        {"date_year_span", F_DateSpan<int64_t(kDay * 365.25)>, 2},
        {"date_month_span", F_DateSpan<int64_t(kDay * 30.4375)>, 2},
        {"date_week_span", F_DateSpan<int64_t(kDay * 7)>, 2},
        {"date_day_span", F_DateSpan<int64_t(kDay)>, 2},
        {"date_hour_span", F_DateSpan<3600>, 2},
        {"date_minute_span", F_DateSpan<60>, 2},
        {"date_second_span", F_DateSpan<1>, 2},
        {"date_compare_datetime", F_DateCompareDateTime, 2},
        {"date_compare_date", F_DateCompareDate, 2},
        {"date_compare_time", F_DateCompareTime, 2},
        {"date_date_of", F_DateDateOf, 1},
        {"date_time_of", F_DateTimeOf, 1},
        {"date_datetime_string", F_DateDateTimeString, 1},
        {"date_date_string", F_DateDateString, 1},
        {"date_time_string", F_DateTimeString, 1},
        {"date_days_in_month", F_DateDaysInMonth, 1},
        {"date_days_in_year", F_DateDaysInYear, 1},
        {"date_leap_year", F_DateLeapYear, 1},
        {"date_is_today", F_DateIsToday, 1},
    };
    Function_AddAll(kFunctions);
}
