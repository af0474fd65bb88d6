/*
 * Checks the date_ functions: building values from parts, reading parts and texts back, validity,
 * increments, spans and comparisons. A date value is a real whose whole part counts days, with
 * 25569 for 1 January 1970, and whose fraction is the time of day. The fixture sets the process
 * time zone to UTC and restores it afterwards, so expected values can be written as constants.
 * Most tests build a value with Make and take it apart again with Parts or a single date_
 * function.
 */
#include "Files/Function/Function_Date.h"
#include "FunctionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
using vl_test::Arg;

// The local time of these tests is UTC, whatever the machine's zone.
class Dates : public vl_test::FunctionTest
{
protected:
    void SetUp() override
    {
        FunctionTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Remembers whether TZ was set at all, since an unset zone and an empty one are restored
        // differently.
        m_HadZone = tz != nullptr;
        // Copied before setenv, which may invalidate the pointer from getenv.
        if (tz) m_Zone = tz;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed variable; TearDown needs the same call after
        // restoring it.
        tzset();
    }
    void TearDown() override
    {
        if (m_HadZone)
            setenv("TZ", m_Zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        FunctionTest::TearDown();
    }
    double Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Real("date_create_datetime", {y, mo, d, h, mi, s});
    }
    // year-month-day hour:minute:second of a value, read back through the parts.
    std::string Parts(double v)
    {
        char b[80];
        std::snprintf(b, sizeof b, "%.0f-%.0f-%.0f %.0f:%.0f:%.0f", Real("date_get_year", {v}),
                      Real("date_get_month", {v}), Real("date_get_day", {v}), Real("date_get_hour", {v}),
                      Real("date_get_minute", {v}), Real("date_get_second", {v}));
        return b;
    }

private:
    bool m_HadZone = false;
    std::string m_Zone;
};

TEST_F(Dates, ADateBuiltFromPartsGivesThePartsBack)
{
    const double d = Real("date_create_date", {2012, 12, 17});
    // 15691 days after 1970 plus 25569 is 41260. The extra half second keeps the cut to whole
    // seconds from landing one second early when the fraction is slightly inexact.
    EXPECT_EQ(d, 41260 + 0.5 / 86400);
    EXPECT_EQ(Parts(d), "2012-12-17 0:0:0");
    EXPECT_EQ(Real("date_get_weekday", {d}), 1); // a Monday
    EXPECT_EQ(Str("date_datetime_string", {d}), "17/12/2012 00:00:00");
    EXPECT_EQ(Str("date_date_string", {d}), "17/12/2012");

    // Every second of a day, and days across the calendar: none reads back a second early.
    int wrong = 0;
    // A step of 7 shares no factor with 60, so the samples run through the different second values
    // and not the same few.
    for (int s = 0; s < 86400; s += 7)
    {
        const int h = s / 3600, mi = s / 60 % 60, se = s % 60;
        const double v = Make(2012, 12, 17, h, mi, se);
        // 1355702400 is midnight of 17 December 2012 in seconds since 1970.
        if (DateTime_ToUnix(v) != 1355702400 + s) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // The years reach past the 32-bit limit in 2038 and include 2100, which is not a leap year,
    // and 2400, which is. Day 28 exists in every month.
    for (int y : {1970, 1999, 2000, 2038, 2100, 2400, 9999})
        for (int mo : {1, 2, 7, 12})
        {
            const double v = Make(y, mo, 28, 23, 59, 59);
            EXPECT_EQ(Parts(v), std::to_string(y) + "-" + std::to_string(mo) + "-28 23:59:59");
        }
    EXPECT_EQ(Parts(Make(2012, 13, 1)), "2013-1-1 0:0:0"); // fields out of range carry over
    // Day 0 of March is the last day of February, the 29th in 2012.
    EXPECT_EQ(Parts(Make(2012, 3, 0)), "2012-2-29 0:0:0");
    EXPECT_EQ(Str("date_datetime_string", {Make(2012, 12, 17, 13, 45, 30)}), "17/12/2012 13:45:30");
}

TEST_F(Dates, DatesBefore1970AndBareTimes)
{
    // A date the conversion cannot represent is built from -1 seconds.
    const double before = DateTime_FromUnix(-1);
    EXPECT_EQ(Real("date_create_date", {1960, 1, 1}), before);
    EXPECT_EQ(Real("date_create_date", {3e9, 1, 1}), before); // the year field cannot hold it
    EXPECT_LT(before, 25569);
    // Values below 25569 count as days after 1 January 1970.
    EXPECT_EQ(Parts(365.5), "1971-1-1 12:0:0");
    // A time is a fraction of a day, read back by the hour, minute and second functions.
    const double t = Real("date_create_time", {12, 30, 15});
    // 12:30:15 is 43200 + 1800 + 15 = 45015 seconds, with the same half second added.
    EXPECT_EQ(t, (45015 + 0.5) / 86400);
    EXPECT_EQ(Real("date_get_hour", {t}), 12);
    EXPECT_EQ(Real("date_get_minute", {t}), 30);
    EXPECT_EQ(Real("date_get_second", {t}), 15);
    EXPECT_EQ(Str("date_time_string", {t}), "12:30:15");
    // Compared with a tolerance because a value near 41260 has fewer bits left for its fraction
    // than a bare time.
    EXPECT_NEAR(Real("date_time_of", {Make(2012, 12, 17, 12, 30, 15)}), t, 1e-9); // the same fraction
    // Values beyond 64-bit seconds have no parts and no text.
    EXPECT_EQ(Real("date_get_year", {1e300}), 0);
    EXPECT_EQ(Str("date_date_string", {1e300}), "");
    // An increment on a value without parts ends at the same fallback as a date that cannot be
    // built.
    EXPECT_EQ(Real("date_inc_day", {1e300, 1}), before);
    EXPECT_EQ(Real("date_get_year", {std::nan("")}), 0);
}

TEST_F(Dates, ValidityNeedsWholeRealsOfTheRightCount)
{
    struct Case
    {
        const char* name;
        std::initializer_list<Arg> args;
        double out;
    } cases[] = {
        {"date_valid_date", {2012, 2, 29}, 1},
        {"date_valid_date", {2011, 2, 29}, 0},
        {"date_valid_date", {1900, 2, 29}, 0},
        {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {2012, 2, 28.5}, 0},
        {"date_valid_date", {2012, 4, 31}, 0},
        {"date_valid_date", {2012, 13, 1}, 0},
        {"date_valid_date", {2012, 0, 1}, 0},
        {"date_valid_date", {-1, 1, 1}, 0},
        {"date_valid_date", {0, 1, 1}, 1},
        {"date_valid_date", {"2012", 1, 1}, 0},
        {"date_valid_date", {2012, 1}, 0},
        {"date_valid_date", {2012, 1, 1, 0}, 0},
        {"date_valid_date", {1e300, 1, 1}, 0},
        {"date_valid_time", {24, 0, 0}, 0},
        {"date_valid_time", {23, 59, 59}, 1},
        {"date_valid_time", {0, 60, 0}, 0},
        {"date_valid_time", {0, 0, -1}, 0},
        {"date_valid_datetime", {2012, 2, 29, 23, 59, 59}, 1},
        {"date_valid_datetime", {2012, 2, 29, 23, 59, 60}, 0},
        {"date_valid_datetime", {2012, 2, 30, 0, 0, 0}, 0},
    };
    // The argument count is printed because several rows share a name and differ in how many
    // values they pass.
    for (const Case& k : cases) EXPECT_EQ(Real(k.name, k.args), k.out) << k.name << " " << k.args.size();
}

TEST_F(Dates, IncrementsNormaliseThroughTheCalendar)
{
    const double d = Make(2012, 12, 17, 6, 30, 0);
    EXPECT_NEAR(Real("date_inc_day", {d, 1}) - d, 1, 1e-9);
    EXPECT_NEAR(Real("date_inc_week", {d, 2}) - d, 14, 1e-9);
    EXPECT_EQ(Parts(Real("date_inc_day", {d, 15})), "2013-1-1 6:30:0");
    // 31 January plus a month is 31 February, which runs two days past the 29th to 2 March.
    EXPECT_EQ(Parts(Real("date_inc_month", {Make(2012, 1, 31), 1})), "2012-3-2 0:0:0");
    EXPECT_EQ(Parts(Real("date_inc_month", {d, -12})), "2011-12-17 6:30:0");
    EXPECT_EQ(Parts(Real("date_inc_year", {Make(2012, 2, 29), 1})), "2013-3-1 0:0:0");
    EXPECT_EQ(Parts(Real("date_inc_hour", {d, 18})), "2012-12-18 0:30:0");
    // 6:30 is 390 minutes into the day, so 391 back is 23:59 of the day before.
    EXPECT_EQ(Parts(Real("date_inc_minute", {d, -391})), "2012-12-16 23:59:0");
    EXPECT_EQ(Parts(Real("date_inc_second", {d, 59.5})), "2012-12-17 6:31:0"); // the amount is rounded
    // Half a day rounds to 0, the even neighbour, and the date stays; the 59.5 above becomes 60.
    EXPECT_EQ(Parts(Real("date_inc_day", {d, 0.5})), "2012-12-17 6:30:0");
    // A field that would leave its range, and a date before 1970, give the value of -1 seconds.
    EXPECT_EQ(Real("date_inc_year", {d, 2147483647.0}), DateTime_FromUnix(-1));
    EXPECT_EQ(Real("date_inc_year", {d, -100}), DateTime_FromUnix(-1));
}

TEST_F(Dates, PartsOfTheYearSpansAndComparisons)
{
    struct Case
    {
        const char* name;
        double value;
        double out;
    } cases[] = {
        {"date_get_week", Make(2012, 1, 1), 0},
        {"date_get_week", Make(2012, 1, 7, 23, 59, 59), 0},
        {"date_get_week", Make(2012, 1, 8), 1},
        {"date_get_day_of_year", Make(2012, 1, 1), 1},
        {"date_get_day_of_year", Make(2012, 12, 31, 23), 366},
        {"date_get_day_of_year", Make(2011, 3, 1), 60},
        {"date_get_hour_of_year", Make(2012, 1, 1, 5), 5},
        {"date_get_hour_of_year", Make(2012, 2, 1, 5, 59), 31 * 24 + 5},
        {"date_get_minute_of_year", Make(2012, 1, 2, 0, 1), 24 * 60 + 1},
        {"date_get_second_of_year", Make(2012, 1, 1, 0, 1, 2), 62},
        {"date_days_in_month", Make(2012, 2, 10), 29},
        {"date_days_in_month", Make(2011, 2, 10), 28},
        {"date_days_in_month", Make(2011, 4, 10), 30},
        {"date_days_in_year", Make(2000, 6, 1), 366},
        {"date_days_in_year", Make(2011, 6, 1), 365},
        {"date_days_in_year", Make(2100, 6, 1), 365},
        {"date_leap_year", Make(2012, 6, 1), 1},
        {"date_leap_year", Make(2013, 6, 1), 0},
        {"date_date_of", 41260.9, 41260},
        {"date_time_of", -1.25, -0.25},
    };
    // Weeks count from 0 in blocks of seven days from 1 January, so the 8th opens week 1, while
    // the day of the year counts from 1. The time of -1.25 keeps its sign and is -0.25.
    for (const Case& k : cases) EXPECT_EQ(Real(k.name, {k.value}), k.out) << k.name << " " << k.value;

    const double a = Make(2012, 1, 1), b = Make(2013, 1, 1);
    EXPECT_EQ(Real("date_day_span", {a, b}), 366);
    // Spans have no sign: swapping the ends gives the same 366 days of the leap year 2012.
    EXPECT_EQ(Real("date_day_span", {b, a}), 366);
    EXPECT_EQ(Real("date_year_span", {a, b}), 366 / 365.25);
    EXPECT_EQ(Real("date_month_span", {a, b}), 366 / 30.4375);
    EXPECT_EQ(Real("date_week_span", {a, b}), 366 / 7.0);
    EXPECT_EQ(Real("date_hour_span", {a, Real("date_inc_day", {a, 1})}), 24);
    // Both ends carry the same extra half second, so it cancels out and the span is exact.
    EXPECT_EQ(Real("date_minute_span", {a, Make(2012, 1, 1, 0, 1, 30)}), 1.5);
    EXPECT_EQ(Real("date_second_span", {a, Make(2012, 1, 1, 0, 1, 30)}), 90);

    EXPECT_EQ(Real("date_compare_date", {41260.9, 41260.1}), 0);
    EXPECT_EQ(Real("date_compare_time", {41260.9, 41260.1}), 1);
    // The first value is the later date, but its time of day, .1, is before .9.
    EXPECT_EQ(Real("date_compare_time", {41260.1, 41259.9}), -1);
    EXPECT_EQ(Real("date_compare_datetime", {41260.1, 41260.1}), 0);
    EXPECT_EQ(Real("date_compare_datetime", {41260.1, 41260.2}), -1);
}

TEST_F(Dates, TheCurrentTimeIsToday)
{
    const double now = Real("date_current_datetime");
    // Taken after the script's reading, so the two may differ slightly; two seconds are allowed.
    const double expected = DateTime_FromUnix(static_cast<int64_t>(std::time(nullptr)));
    EXPECT_NEAR(now, expected, 2.0 / 86400);
    // Neither strips anything: both are the current date and time.
    EXPECT_NEAR(Real("date_current_date"), now, 2.0 / 86400);
    EXPECT_NEAR(Real("date_current_time"), now, 2.0 / 86400);
    EXPECT_EQ(Real("date_is_today", {now}), 1);
    EXPECT_EQ(Real("date_is_today", {now - 1}), 0);
    // When no 29 February lies between, this is the same day and month a year on, so the year has
    // to be compared too.
    EXPECT_EQ(Real("date_is_today", {now + 365}), 0); // about a year later
}

TEST_F(Dates, GameCodeBuildsAndPrintsDates)
{
    // A month on from Monday 17 December 2012 is 17 January 2013, a Thursday, which is weekday 4
    // with Monday as 1.
    EXPECT_EQ(
        Run("var d; d = date_create_datetime(2012, 12, 17, 13, 45, 30);"
            "d = date_inc_month(d, 1); return date_datetime_string(d) + ' ' + string(date_get_weekday(d))"),
        "'17/01/2013 13:45:30 4'");
}
} // namespace
