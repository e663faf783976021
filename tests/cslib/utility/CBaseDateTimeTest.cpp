/*
 * Checks calendar periods, exact parsing, seconds left and expiry. A period runs from the midnight
 * of its first day to the midnight after its last day, and weeks begin on Sunday. Functions that
 * take a day are pinned by hand-worked dates; those that use the clock are then compared with
 * them. Expiry is tied to the seconds left: a moment has expired once that count is negative. The
 * fixture fixes the time zone before each test, so local readings do not depend on the machine.
 */
#include "cslib/utility/CBaseDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "cslib/utility/CDateTime.h"
#include "tests/support/TestEnvironment.h"

using CSLib::Utility::CBaseDateTime;
using CSLib::Utility::CDateTime;
using CSLib::Utility::DateTime;
using CSLib::Utility::DateTimeKind;

namespace {

class CBaseDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { TestSupport::UseTimeZone("Asia/Shanghai"); }
};

using RangeFunction = bool (*)(DateTime&, DateTime&, const DateTime&);

TEST_F(CBaseDateTimeTest, PeriodsAroundAGivenDay)
{
    struct Case {
        const char* name;
        // The pointer's type selects the three-argument overload wherever a function name below
        // has several.
        RangeFunction function;
        DateTime today;
        DateTime begin;
        DateTime end;
    };
    // The days are picked where plain arithmetic goes wrong. 3 March 2024 is a Sunday, so its week
    // starts that same day and the 15:30 is dropped. 31 March has no counterpart in February, and
    // 29 February 2024 has none in 2023. The January, December and New Year rows cross a year
    // boundary.
    const Case cases[] = {
        {"cur week on Sunday", &CBaseDateTime::GetCurWeek, DateTime(2024, 3, 3, 15, 30), DateTime(2024, 3, 3),
         DateTime(2024, 3, 10)},
        {"pre week on Sunday", &CBaseDateTime::GetPreWeek, DateTime(2024, 3, 3), DateTime(2024, 2, 25),
         DateTime(2024, 3, 3)},
        {"cur week on Saturday", &CBaseDateTime::GetCurWeek, DateTime(2024, 3, 9, 23, 59, 59), DateTime(2024, 3, 3),
         DateTime(2024, 3, 10)},
        {"cur week across a year", &CBaseDateTime::GetCurWeek, DateTime(2025, 1, 1), DateTime(2024, 12, 29),
         DateTime(2025, 1, 5)},
        {"pre month on the 31st", &CBaseDateTime::GetPreMonth, DateTime(2024, 3, 31), DateTime(2024, 2, 1),
         DateTime(2024, 3, 1)},
        {"cur month on the 31st", &CBaseDateTime::GetCurMonth, DateTime(2024, 3, 31), DateTime(2024, 3, 1),
         DateTime(2024, 4, 1)},
        {"pre month in January", &CBaseDateTime::GetPreMonth, DateTime(2024, 1, 15), DateTime(2023, 12, 1),
         DateTime(2024, 1, 1)},
        {"cur month in December", &CBaseDateTime::GetCurMonth, DateTime(2024, 12, 31), DateTime(2024, 12, 1),
         DateTime(2025, 1, 1)},
        {"cur year", &CBaseDateTime::GetCurYear, DateTime(2024, 3, 31), DateTime(2024, 1, 1), DateTime(2025, 1, 1)},
        {"pre year", &CBaseDateTime::GetPreYear, DateTime(2024, 3, 31), DateTime(2023, 1, 1), DateTime(2024, 1, 1)},
        {"pre year on a leap day", &CBaseDateTime::GetPreYear, DateTime(2024, 2, 29), DateTime(2023, 1, 1),
         DateTime(2024, 1, 1)},
    };
    for (const Case& c : cases) {
        DateTime begin;
        DateTime end;
        EXPECT_TRUE(c.function(begin, end, c.today)) << c.name;
        EXPECT_EQ(begin.ToString(), c.begin.ToString()) << c.name;
        EXPECT_EQ(end.ToString(), c.end.ToString()) << c.name;
    }
}

TEST_F(CBaseDateTimeTest, PeriodsOfTodayStartFromLocalMidnight)
{
    // Each period of today must equal the same period around the day read from the clock just
    // before and just after it; a midnight in between makes the two readings differ, and the
    // reading is taken again instead of comparing against the wrong day. The periods around a
    // given day are pinned by hand-worked values above.
    struct Case {
        const char* name;
        // The two member types differ in their parameters, so the same function name listed twice
        // below yields the clock form first and the given-day form second.
        bool (*ofToday)(DateTime&, DateTime&);
        RangeFunction aroundDay;
    };
    const Case cases[] = {
        {"cur week", &CBaseDateTime::GetCurWeek, &CBaseDateTime::GetCurWeek},
        {"pre week", &CBaseDateTime::GetPreWeek, &CBaseDateTime::GetPreWeek},
        {"cur month", &CBaseDateTime::GetCurMonth, &CBaseDateTime::GetCurMonth},
        {"pre month", &CBaseDateTime::GetPreMonth, &CBaseDateTime::GetPreMonth},
        {"cur year", &CBaseDateTime::GetCurYear, &CBaseDateTime::GetCurYear},
        {"pre year", &CBaseDateTime::GetPreYear, &CBaseDateTime::GetPreYear},
    };
    for (const Case& c : cases) {
        DateTime begin;
        DateTime end;
        DateTime before;
        DateTime after;
        int readings = 0;
        do {
            before = DateTime::Today();
            ASSERT_TRUE(c.ofToday(begin, end)) << c.name;
            after = DateTime::Today();
        } while (before != after && ++readings < 3);
        // Reached with differing values after three rounds at most; without equal readings there
        // is no known day to compare with.
        ASSERT_EQ(before, after) << c.name;
        DateTime expectedBegin;
        DateTime expectedEnd;
        ASSERT_TRUE(c.aroundDay(expectedBegin, expectedEnd, before));
        // The clock forms must return local times, which the comparison with the expected begin is
        // not relied on to show.
        EXPECT_EQ(begin.Kind(), DateTimeKind::Local) << c.name;
        EXPECT_EQ(begin, expectedBegin) << c.name;
        EXPECT_EQ(end, expectedEnd) << c.name;
        EXPECT_LE(begin.TimeOfDay().ticks, 0) << c.name;  // local midnight
    }
}

TEST_F(CBaseDateTimeTest, GetDateTimeParsesExactlyOrThrows)
{
    EXPECT_EQ(CBaseDateTime::GetDateTime("2024-03-01", CBaseDateTime::FormatDate), DateTime(2024, 3, 1));
    EXPECT_EQ(CBaseDateTime::GetDateTime("2024-03-01 08:09:10", CBaseDateTime::Format), DateTime(2024, 3, 1, 8, 9, 10));
    // The pattern asks for two digits each for month and day, so "3" and "1" do not match it.
    EXPECT_THROW(CBaseDateTime::GetDateTime("2024-3-1", "yyyy-MM-dd"), CBaseDateTime::FormatError);
    // This text does fit the pattern, but February 2024 ends on the 29th, so the value is rejected
    // instead of rolling over into March.
    EXPECT_THROW(CBaseDateTime::GetDateTime("2024-02-30", "yyyy-MM-dd"), std::invalid_argument);
    // Parsing errors pass through CalLeftSecond to its caller.
    EXPECT_THROW(CBaseDateTime::CalLeftSecond("tomorrow"), std::invalid_argument);
    // The result holds the date alone, without leading zeros or time.
    EXPECT_EQ(CBaseDateTime::GetString(DateTime(2024, 3, 1, 12, 0, 0)), "2024/3/1");
}

TEST_F(CBaseDateTimeTest, SecondsLeftTruncateTowardZero)
{
    const DateTime now(2024, 3, 1, 12, 0, 0);
    // 90.9 s ahead of `now` is 12:01:30.9; the pattern has whole seconds, so shift `now` instead.
    EXPECT_EQ(CBaseDateTime::CalLeftSecond("2024-03-01 12:01:31", now.AddMilliseconds(100)), 90);
    // From 12:00:00.9 back to 11:58:30 is -90.9 s. Truncation gives -90, where rounding down would
    // give -91.
    EXPECT_EQ(CBaseDateTime::CalLeftSecond("2024-03-01 11:58:30", now.AddMilliseconds(900)), -90);
    EXPECT_EQ(CBaseDateTime::CalLeftSecond("2024-03-01 12:00:00", now), 0);
    // Nearly 8000 years is about 250 billion seconds, far beyond 32 bits, so the result is held at
    // the largest value. The next check does the same at the lower end.
    EXPECT_EQ(CBaseDateTime::CalLeftSecond("9999-12-31 00:00:00", now), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(CBaseDateTime::CalLeftSecond("0001-01-01 00:00:00", now), std::numeric_limits<std::int32_t>::min());

    // This form reads the real clock. Formatting drops the fraction of a second and some time
    // passes before the call, so the result can fall below 3600 but not exceed it; the lower bound
    // leaves room for a slow machine.
    const std::int32_t ahead =
        CBaseDateTime::CalLeftSecond(DateTime::Now().AddSeconds(3600).ToString(CBaseDateTime::Format));
    EXPECT_GE(ahead, 3500);
    EXPECT_LE(ahead, 3600);
}

TEST_F(CBaseDateTimeTest, ExpiryIsStrictlyLater)
{
    EXPECT_FALSE(CBaseDateTime::IsExpired(DateTime::Now().AddSeconds(60)));
    EXPECT_TRUE(CBaseDateTime::IsExpired(DateTime::Now().AddSeconds(-1)));
    // A moment just ahead of now is not expired yet.
    EXPECT_FALSE(CBaseDateTime::IsExpired(DateTime::Now().AddSeconds(1)));
    EXPECT_FALSE(CBaseDateTime::IsExpired(CDateTime::MaxValue()));
    // The invalid marker is a date in 1753, so it counts as long expired without special handling
    // by the caller.
    EXPECT_TRUE(CBaseDateTime::IsExpired(CDateTime::Invalid()));
    EXPECT_FALSE(CBaseDateTime::IsExpired(DateTime::Now())) << "the current instant is not expired";
}

TEST_F(CBaseDateTimeTest, ExpiryAgreesWithTheSecondsLeft)
{
    const DateTime now(2024, 3, 1, 12, 0, 0);
    struct Case {
        const char* moment;
        DateTime at;
        bool expired;
    };
    // At 999 ms past the moment, -0.999 s truncates to 0 and nothing has expired; at 1000 ms the
    // count is -1 and it has. The last row, -1.5 s, truncates to -1 and has expired too.
    const Case cases[] = {
        {"12:00:00", now, false},
        {"12:00:00", now.AddMilliseconds(999), false},
        {"12:00:00", now.AddMilliseconds(1000), true},
        {"12:00:01", now, false},
        {"11:59:59", now.AddMilliseconds(500), true},
    };
    for (const Case& c : cases) {
        const DateTime moment =
            CBaseDateTime::GetDateTime(std::string("2024-03-01 ") + c.moment, CBaseDateTime::Format);
        EXPECT_EQ(CBaseDateTime::IsExpired(moment, c.at), c.expired) << c.moment;
        // Both functions must reach the same verdict, so a caller may use either one.
        EXPECT_EQ(CBaseDateTime::CalLeftSecond(std::string("2024-03-01 ") + c.moment, c.at) < 0, c.expired) << c.moment;
    }
}

TEST_F(CBaseDateTimeTest, BoundaryValues)
{
    EXPECT_EQ(CDateTime::Invalid(), DateTime(1753, 1, 1));
    EXPECT_EQ(CDateTime::MixValue(), DateTime(1753, 1, 1));
    // The upper bound is the midnight that starts the last day, not the last instant of that day.
    EXPECT_EQ(CDateTime::MaxValue(), DateTime(9999, 12, 31));
    EXPECT_EQ(CDateTime::MaxValue().ToString(CDateTime::Format), "9999-12-31 00:00:00");
}

}  // namespace
