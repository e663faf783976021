/*
 * Checks a calendar value that counts ticks of 100 nanoseconds from 0001-01-01 and carries a kind,
 * such as Utc or Local. The tests cover calendar fields, refused dates, arithmetic, zone
 * conversion, formatting, two ways of parsing and a 64-bit stored form. Conversions to and from
 * local time depend on the process time zone, so the fixture sets it around each test and some
 * tests switch it midway. Many cases sit at the ends of the calendar, years 1 and 9999, where an
 * offset can push a value out of range.
 */
#include "cslib/utility/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "tests/support/TestEnvironment.h"

using CSLib::Utility::DateTime;
using CSLib::Utility::DateTimeKind;
using CSLib::Utility::TimeSpan;

namespace {

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { UseZone("Asia/Shanghai"); }
    // Runs even when an ASSERT ends a test early, so a zone chosen midway does not carry over into
    // later tests.
    void TearDown() override { UseZone("Asia/Shanghai"); }
    static void UseZone(const char* zone) { TestSupport::UseTimeZone(zone); }
};

TEST_F(DateTimeTest, CalendarFieldsFromTicks)
{
    struct Case {
        int year, month, day, dayOfWeek, dayOfYear;
    };
    // Weekdays count from Sunday as 0. The years 1600 and 2000 have a 29 February while 1900 has
    // not, so 1 March 1900 is day 31 + 28 + 1 = 60, the same number as 29 February 2000.
    const Case cases[] = {
        {1, 1, 1, 1, 1},        {1600, 2, 29, 2, 60},   {1753, 1, 1, 1, 1},     {1900, 3, 1, 4, 60},
        {1970, 1, 1, 4, 1},     {2000, 2, 29, 2, 60},   {2024, 3, 3, 0, 63},    {2024, 3, 9, 6, 69},
        {2024, 12, 31, 2, 366}, {2026, 12, 23, 3, 357}, {9999, 12, 31, 5, 365},
    };
    for (const Case& c : cases) {
        // The time of day is not midnight, which shows that the date fields ignore it and that
        // Date() removes it.
        const DateTime value(c.year, c.month, c.day, 13, 45, 30, 250);
        EXPECT_EQ(value.Year(), c.year);
        EXPECT_EQ(value.Month(), c.month);
        EXPECT_EQ(value.Day(), c.day);
        EXPECT_EQ(value.DayOfWeek(), c.dayOfWeek) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(value.DayOfYear(), c.dayOfYear) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(value.Hour(), 13);
        EXPECT_EQ(value.Minute(), 45);
        EXPECT_EQ(value.Second(), 30);
        EXPECT_EQ(value.Millisecond(), 250);
        EXPECT_EQ(value.Date(), DateTime(c.year, c.month, c.day));
    }
    // 719162 days lie between 0001-01-01 and this date; times 864,000,000,000 ticks a day that
    // gives the number.
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), 621'355'968'000'000'000);
    EXPECT_EQ(DateTime(DateTime::MaxTicks).ToString("yyyy-MM-dd HH:mm:ss.fffffff"), "9999-12-31 23:59:59.9999999");
}

TEST_F(DateTimeTest, ImpossibleDatesAreRejected)
{
    EXPECT_FALSE(DateTime::TryCreate(2023, 2, 29));
    // A year divisible by 100 is a leap year only if 400 divides it too, so 1900 fails and 2000
    // passes.
    EXPECT_FALSE(DateTime::TryCreate(1900, 2, 29));
    EXPECT_TRUE(DateTime::TryCreate(2000, 2, 29));
    EXPECT_FALSE(DateTime::TryCreate(0, 1, 1));
    EXPECT_FALSE(DateTime::TryCreate(10000, 1, 1));
    EXPECT_FALSE(DateTime::TryCreate(2024, 13, 1));
    EXPECT_FALSE(DateTime::TryCreate(2024, 4, 31));
    EXPECT_FALSE(DateTime::TryCreate(2024, 1, 1, 24));
    EXPECT_FALSE(DateTime::FromTicks(-1));
    EXPECT_FALSE(DateTime::FromTicks(DateTime::MaxTicks + 1));
    // The constructors throw for values that TryCreate and FromTicks report as an empty result.
    EXPECT_THROW(DateTime(2024, 2, 30), std::out_of_range);
    EXPECT_THROW(DateTime(-5), std::out_of_range);
}

TEST_F(DateTimeTest, ArithmeticClampsDaysAndRejectsOverflow)
{
    const DateTime endOfJanuary(2024, 1, 31, 10, 0, 0);
    // February 2024 has no day 31, so the day drops to 29 while the time of day stays. Two months
    // back crosses the year and lands on 30 November.
    EXPECT_EQ(endOfJanuary.AddMonths(1), DateTime(2024, 2, 29, 10, 0, 0));
    EXPECT_EQ(endOfJanuary.AddMonths(-2), DateTime(2023, 11, 30, 10, 0, 0));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
    // One and a half days are 36 hours, from 10:00 on 31 January to 22:00 on 1 February.
    EXPECT_EQ(endOfJanuary.AddDays(1.5), DateTime(2024, 2, 1, 22, 0, 0));
    // Half a second back from 10:00:00 is 09:59:59.500, so the milliseconds read 500 and not -500.
    EXPECT_EQ(endOfJanuary.AddSeconds(-0.5).Millisecond(), 500);
    EXPECT_EQ(endOfJanuary.AddHours(-10).AddMinutes(90), DateTime(2024, 1, 31, 1, 30, 0));
    EXPECT_EQ(DateTime(2024, 3, 1) - DateTime(2024, 2, 1), TimeSpan::FromDays(29));

    EXPECT_THROW(DateTime(9999, 12, 31).AddDays(1), std::out_of_range);
    EXPECT_THROW(DateTime(1, 1, 1).AddTicks(-1), std::out_of_range);
    EXPECT_THROW(DateTime(9999, 1, 1).AddMonths(12), std::out_of_range);
    // Counted in months, this many years exceeds 32 bits, so the range check must not rely on a
    // product that has already wrapped.
    EXPECT_THROW(DateTime(2024, 1, 1).AddYears(2'000'000'000), std::out_of_range);
    // Converting a double that is too large to an integer is undefined in C++, so the range has to
    // be tested while the value is still a double.
    EXPECT_THROW(DateTime(2024, 1, 1).AddDays(1e300), std::out_of_range);
    // NaN makes every ordered comparison false, so a check written only as "too small or too
    // large" would let it through.
    EXPECT_THROW(DateTime(2024, 1, 1).AddSeconds(std::numeric_limits<double>::quiet_NaN()), std::out_of_range);
}

TEST_F(DateTimeTest, LocalConversionFollowsTheZoneIncludingDaylightSaving)
{
    const DateTime utcNoon(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    // The expected value has no Local kind and still compares equal: equality looks at the ticks
    // and not at the kind, which is why the kind is checked separately.
    EXPECT_EQ(utcNoon.ToLocalTime(), DateTime(2024, 3, 1, 20, 0, 0));
    EXPECT_EQ(utcNoon.ToLocalTime().Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime(2024, 3, 1, 20, 0, 0, 0, DateTimeKind::Local).ToUniversalTime(), utcNoon);

    UseZone("America/New_York");
    const DateTime winter(2024, 1, 15, 12, 0, 0, 0, DateTimeKind::Local);
    const DateTime summer(2024, 7, 15, 12, 0, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(DateTime::LocalUtcOffset(winter).ticks, -5 * TimeSpan::TicksPerHour);
    EXPECT_EQ(DateTime::LocalUtcOffset(summer).ticks, -4 * TimeSpan::TicksPerHour);
    // Noon in New York is 16:00 UTC in July, when the offset is -4 hours; in January it is -5.
    EXPECT_EQ(summer.ToUniversalTime(), DateTime(2024, 7, 15, 16, 0, 0));
    EXPECT_EQ(DateTime(2024, 7, 15, 16, 0, 0, 0, DateTimeKind::Utc).ToLocalTime(), summer);
    // Moments at the ends of the calendar still convert, with the offset of the nearest known moment.
    EXPECT_NO_THROW(DateTime(1, 1, 1, 0, 0, 0, 0, DateTimeKind::Local).ToUniversalTime());
    // New York is behind UTC, so the local time would fall before 0001-01-01. The result stops at
    // tick 0 instead of failing.
    EXPECT_EQ(DateTime(1, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).ToLocalTime().Ticks(), 0);
    // Here the conversion adds hours to the last tick of the calendar, and the result must still
    // stay within year 9999.
    EXPECT_EQ(DateTime(DateTime::MaxTicks, DateTimeKind::Local).ToUniversalTime().Year(), 9999);
}

TEST_F(DateTimeTest, NowIsLocalWithSubSecondPrecision)
{
    // UTC is read before the local time, so the difference between them cannot fall below eight
    // hours unless the clock is set back.
    const DateTime utc = DateTime::UtcNow();
    const DateTime local = DateTime::Now();
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    // Shanghai has no daylight saving: local is UTC + 8 h, give or take the time between the calls.
    const std::int64_t offset = (local - utc).ticks - 8 * TimeSpan::TicksPerHour;
    EXPECT_GE(offset, 0);
    EXPECT_LT(offset, 60 * TimeSpan::TicksPerSecond);
    EXPECT_EQ(DateTime::Today(), DateTime::Now().Date());
    EXPECT_GT(utc.Year(), 2000);
    bool sawFraction = false;
    // A single reading may fall exactly on a whole second, so up to 100 are tried and one with a
    // fraction is enough.
    for (int i = 0; i < 100 && !sawFraction; ++i) {
        sawFraction = DateTime::UtcNow().Ticks() % TimeSpan::TicksPerSecond != 0;
    }
    EXPECT_TRUE(sawFraction);
}

TEST_F(DateTimeTest, CustomPatterns)
{
    // 1,230,400 ticks are 0.12304 seconds. The zero inside and the zeros at the end show how the
    // fraction patterns differ.
    const DateTime value = DateTime(2024, 3, 5, 7, 8, 9, 0).AddTicks(1'230'400);
    struct Case {
        const char* pattern;
        const char* text;
    };
    // A small f prints a fixed number of digits and cuts off the rest, while a capital F also
    // drops trailing zeros: seven places give "1230400" and "12304". A longer run of y pads the
    // year with zeros. Quoted or escaped letters are copied, and so are z, Z and the exclamation
    // mark.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-03-05 07:08:09"},
        {"yyMMdd_HHmmss", "240305_070809"},
        {"yy-MM-dd HH:mm:ss", "24-03-05 07:08:09"},
        {"yyyyMMddHHmmss", "20240305070809"},
        {"yyyy-MM-dd", "2024-03-05"},
        {"y/M/d H:m:s", "24/3/5 7:8:9"},
        {"hh:mm tt", "07:08 AM"},
        {"h t", "7 A"},
        {"fffffff|fff|f", "1230400|123|1"},
        {"FFFFFFF|FFF|F", "12304|123|1"},
        {"ss.FFFF", "09.123"},
        {"yyyyy", "02024"},
        {"'yyyy' \"MM\" \\d", "yyyy MM d"},
        {"ddd dddd MMM MMMM", "Tue Tuesday Mar March"},
        {"HH:mm:ss zZ!", "07:08:09 zZ!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value.ToString(c.pattern), c.text) << c.pattern;
    }
    // Starts at midnight despite its name; the afternoon values come from AddHours. On the 12-hour
    // clock hours 0 and 12 both print as 12, and only AM or PM tells them apart.
    const DateTime afternoon(2024, 3, 5, 0, 0, 0);
    EXPECT_EQ(afternoon.ToString("hh tt"), "12 AM");
    EXPECT_EQ(afternoon.AddHours(12).ToString("hh tt"), "12 PM");
    EXPECT_EQ(afternoon.AddHours(13).ToString("h:mm tt"), "1:00 PM");
    // An optional fraction that is all zeros drops its separating point.
    EXPECT_EQ(afternoon.ToString("HH:mm:ss.FFF"), "00:00:00");
    EXPECT_EQ(DateTime(5, 1, 1).ToString("yyyy yy y"), "0005 05 5");
    // The default pattern has no fraction, so the ticks below a second are not printed.
    EXPECT_EQ(value.ToString(), "2024-03-05 07:08:09");
}

TEST_F(DateTimeTest, ParseExactMatchesTheWholeText)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool ok;
        const char* expected;  // as "yyyy-MM-dd HH:mm:ss.fffffff"
    };
    // Doubled letters demand two digits, while a single M or d takes one or two. "fff" needs
    // exactly three digits, but "FFF" accepts fewer. Two-digit years fall in different centuries:
    // 24 is 2024 and 99 is 1999. With hh, the hour 13 is refused and 12 am means hour 0. A weekday
    // name must agree with the date, so "Sat" fails for Friday 1 March 2024.
    const Case cases[] = {
        {"2024-03-01", "yyyy-MM-dd", true, "2024-03-01 00:00:00.0000000"},
        {"2024-3-1", "yyyy-MM-dd", false, ""},
        {"2024-3-1", "yyyy-M-d", true, "2024-03-01 00:00:00.0000000"},
        {"2024-12-31", "yyyy-M-d", true, "2024-12-31 00:00:00.0000000"},
        {"2024-03-01 12:30:45", "yyyy-MM-dd HH:mm:ss", true, "2024-03-01 12:30:45.0000000"},
        {"2024-03-01 12:30:45 ", "yyyy-MM-dd HH:mm:ss", false, ""},
        {"2024-03-01 12:30", "yyyy-MM-dd HH:mm:ss", false, ""},
        {"240301_123045", "yyMMdd_HHmmss", true, "2024-03-01 12:30:45.0000000"},
        {"990301", "yyMMdd", true, "1999-03-01 00:00:00.0000000"},
        {"20240301123045", "yyyyMMddHHmmss", true, "2024-03-01 12:30:45.0000000"},
        {"2023-02-29", "yyyy-MM-dd", false, ""},
        {"2024-13-01", "yyyy-MM-dd", false, ""},
        {"2024-03-01 24:00:00", "yyyy-MM-dd HH:mm:ss", false, ""},
        {"03/01/2024 01:05 PM", "MM/dd/yyyy hh:mm tt", true, "2024-03-01 13:05:00.0000000"},
        {"03/01/2024 12:05 am", "MM/dd/yyyy hh:mm tt", true, "2024-03-01 00:05:00.0000000"},
        {"03/01/2024 13:05 PM", "MM/dd/yyyy hh:mm tt", false, ""},
        {"12:30:45.123", "yyyy-MM-dd", false, ""},
        {"2024-03-01 12:30:45.1234567", "yyyy-MM-dd HH:mm:ss.fffffff", true, "2024-03-01 12:30:45.1234567"},
        {"2024-03-01 12:30:45.12", "yyyy-MM-dd HH:mm:ss.fff", false, ""},
        {"2024-03-01 12:30:45.12", "yyyy-MM-dd HH:mm:ss.FFF", true, "2024-03-01 12:30:45.1200000"},
        {"at 2024-03-01", "'at' yyyy-MM-dd", true, "2024-03-01 00:00:00.0000000"},
        {"Fri 1 Mar 2024", "ddd d MMM yyyy", true, "2024-03-01 00:00:00.0000000"},
        {"Sat 1 Mar 2024", "ddd d MMM yyyy", false, ""},
        {"2024", "yyyy", true, "2024-01-01 00:00:00.0000000"},
        {"", "yyyy-MM-dd", false, ""},
        {"2024-03-01", "", false, ""},
        {"12345-03-01", "yyyy-MM-dd", false, ""},
        {"002024-03-01", "yyyyyy-MM-dd", true, "2024-03-01 00:00:00.0000000"},
        // Twelve digits would wrap to 2024 in 32 bits; they must read as an impossible year.
        {"004294969320", "yyyyyyyyyyyy", false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> parsed = DateTime::ParseExact(c.text, c.pattern);
        // Has to be an ASSERT, because the next step dereferences the result whenever success is
        // expected.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text << " / " << c.pattern;
        if (c.ok) {
            EXPECT_EQ(parsed->ToString("yyyy-MM-dd HH:mm:ss.fffffff"), c.expected) << c.text;
        }
    }
    // A pattern with only a time takes today's date, whereas a pattern with only a year, as in the
    // table above, takes 1 January.
    EXPECT_EQ(DateTime::ParseExact("12:30", "HH:mm")->Date(), DateTime::Today());
    EXPECT_EQ(DateTime::ParseExact("2024-03-01", "yyyy-MM-dd", DateTimeKind::Local)->Kind(), DateTimeKind::Local);
}

TEST_F(DateTimeTest, LenientParse)
{
    struct Case {
        const char* text;
        const char* expected;  // empty: must fail
    };
    // One-digit parts, outer blanks and either date separator are accepted, but the two separators
    // must be the same. An hour needs its minutes, and a blank or a T must stand between date and
    // time.
    const Case cases[] = {
        {"1753-1-1 0:00:00", "1753-01-01 00:00:00.0000000"},
        {"9999-12-31 0:00:00", "9999-12-31 00:00:00.0000000"},
        {"2024/03/01 12:30", "2024-03-01 12:30:00.0000000"},
        {"  2024-3-1  ", "2024-03-01 00:00:00.0000000"},
        {"2024-03-01T08:09:10.5", "2024-03-01 08:09:10.5000000"},
        {"2024-03-01 08:09:10.1234567", "2024-03-01 08:09:10.1234567"},
        {"2024-03/01", ""},
        {"2024-02-30", ""},
        {"2024-03-01 25:00", ""},
        {"2024-03-01 12", ""},
        {"2024-03-01 12:30 x", ""},
        {"2024-03-0112:30", ""},
        {"", ""},
        {"hello", ""},
    };
    for (const Case& c : cases) {
        const std::optional<DateTime> parsed = DateTime::Parse(c.text);
        if (*c.expected == '\0') {
            EXPECT_FALSE(parsed.has_value()) << c.text;
        } else {
            ASSERT_TRUE(parsed.has_value()) << c.text;
            EXPECT_EQ(parsed->ToString("yyyy-MM-dd HH:mm:ss.fffffff"), c.expected) << c.text;
        }
    }
}

TEST_F(DateTimeTest, BinaryFormKeepsKindAndStoresLocalAsUtc)
{
    // The three values differ in kind, yet the UTC and the local one are the same moment: 20:00 in
    // Shanghai is 12:00 UTC.
    const DateTime unspecified(2024, 3, 1, 12, 0, 0);
    const DateTime utc(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    const DateTime local(2024, 3, 1, 20, 0, 0, 0, DateTimeKind::Local);
    // 2024-03-01 12:00 is 638448912000000000 ticks (738945 days and 12 hours since 0001-01-01).
    constexpr std::uint64_t noon = 638448912000000000ULL;
    // The low 62 bits hold the ticks and the top two bits the kind. With neither bit set, the
    // number is just the ticks; bit 62 marks UTC.
    EXPECT_EQ(static_cast<std::uint64_t>(unspecified.ToBinary()), noon);
    EXPECT_EQ(static_cast<std::uint64_t>(utc.ToBinary()), noon | 0x4000'0000'0000'0000ULL);
    // Local 20:00 at UTC+8 is stored as 12:00 UTC with bit 63.
    EXPECT_EQ(static_cast<std::uint64_t>(local.ToBinary()), noon | 0x8000'0000'0000'0000ULL);

    for (const DateTime& value :
         {unspecified, utc, local, DateTime(0), DateTime(DateTime::MaxTicks, DateTimeKind::Utc)}) {
        const std::optional<DateTime> back = DateTime::FromBinary(value.ToBinary());
        ASSERT_TRUE(back.has_value());
        // Ticks and kind are compared separately, since equality of two values would not notice a
        // lost kind.
        EXPECT_EQ(back->Ticks(), value.Ticks());
        EXPECT_EQ(back->Kind(), value.Kind());
    }

    // The offset is the one in force at the moment: daylight saving in summer.
    UseZone("America/New_York");
    const DateTime summer(2024, 7, 1, 8, 0, 0, 0, DateTimeKind::Local);
    // The mask clears the two kind bits and leaves the UTC ticks: 08:00 at UTC-4 is stored as
    // 12:00.
    EXPECT_EQ(summer.ToBinary() & 0x3FFF'FFFF'FFFF'FFFF, DateTime(2024, 7, 1, 12, 0, 0).Ticks());
    EXPECT_EQ(DateTime::FromBinary(summer.ToBinary())->Ticks(), summer.Ticks());
    // Must come before the next ToBinary, which has to convert 20:00 with Shanghai's offset and
    // not New York's.
    UseZone("Asia/Shanghai");

    // A local value read on a machine in another zone comes back as that zone's local time.
    const std::int64_t stored = local.ToBinary();
    UseZone("UTC");
    EXPECT_EQ(*DateTime::FromBinary(stored), DateTime(2024, 3, 1, 12, 0, 0));
}

TEST_F(DateTimeTest, BinaryFormAtTheEdgesOfTheCalendar)
{
    // Local midnight of 0001-01-01 at UTC+8 lies before the calendar in UTC: it wraps below 2^62.
    const DateTime first(0, DateTimeKind::Local);
    const std::int64_t stored = first.ToBinary();
    // Before 1901 the zone's rules give Shanghai's local mean time, UTC+8:05:43.
    constexpr std::int64_t offset = (8 * 3600 + 5 * 60 + 43) * 10'000'000LL;
    // Tick 0 minus the offset is negative, and cut to 62 bits it appears as 2^62 minus the offset.
    // The offset is 29143 seconds, or 291,430,000,000 ticks.
    EXPECT_EQ(stored & 0x3FFF'FFFF'FFFF'FFFF, (std::int64_t{1} << 62) - offset);
    const std::optional<DateTime> back = DateTime::FromBinary(stored);
    ASSERT_TRUE(back.has_value());
    // Reading in the same zone adds the offset again and arrives back at tick 0, so the wrap loses
    // nothing.
    EXPECT_EQ(back->Ticks(), 0);
    EXPECT_EQ(back->Kind(), DateTimeKind::Local);

    // A negative UTC moment read where the offset is smaller gets one day added instead of failing.
    UseZone("UTC");
    const std::optional<DateTime> shifted = DateTime::FromBinary(stored);
    ASSERT_TRUE(shifted.has_value());
    // A day less 8:05:43 leaves 15:54:17, so the value reads as that time on 0001-01-01.
    EXPECT_EQ(shifted->Ticks(), 864'000'000'000 - offset);  // one day of ticks

    struct Case {
        std::uint64_t data;
        bool ok;
    };
    // Without the local bit, the low 62 bits must lie between 0 and MaxTicks, so all ones there is
    // too large and not negative. With the local bit, values near 2^62 stand for moments before
    // the calendar. The last entry has both kind bits set and is read as local. The zone is still
    // UTC here, so no offset shifts these limits.
    const Case cases[] = {
        {static_cast<std::uint64_t>(DateTime::MaxTicks), true},
        {static_cast<std::uint64_t>(DateTime::MaxTicks) + 1, false},
        {(std::uint64_t{1} << 62) | static_cast<std::uint64_t>(DateTime::MaxTicks + 1), false},
        {0x3FFF'FFFF'FFFF'FFFFULL, false},
        {0x8000'0000'0000'0000ULL | static_cast<std::uint64_t>(DateTime::MaxTicks + TimeSpan::TicksPerDay), false},
        {0xFFFF'FFFF'FFFF'FFFFULL, true},  // local -1 tick, one day added
    };
    for (const Case& c : cases) {
        // The cast keeps the bit pattern, and std::hex prints a failing value so that its kind
        // bits can be read off.
        EXPECT_EQ(DateTime::FromBinary(static_cast<std::int64_t>(c.data)).has_value(), c.ok) << std::hex << c.data;
    }
}

}  // namespace
