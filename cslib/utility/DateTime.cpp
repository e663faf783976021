/*
 * Implements a calendar value held as a count of 100-nanosecond ticks since 0001-01-01 plus a
 * kind: Utc, Local or Unspecified. Date parts are derived from the ticks on demand through a
 * day-number algorithm, and arithmetic builds a new value from changed ticks. The constructors and
 * the arithmetic throw when a result leaves the calendar, the optional-returning factories return
 * nothing, and zone conversions clamp to its ends. Zone offsets come from the operating system
 * through localtime_r and mktime, and the binary form packs ticks and kind into 64 bits.
 */
#include "cslib/utility/DateTime.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace CSLib::Utility {

namespace {

constexpr std::int64_t TicksPerDay = TimeSpan::TicksPerDay;
constexpr std::int64_t TicksPerSecond = TimeSpan::TicksPerSecond;
// 1970-01-01 00:00:00 in ticks, the origin of the operating system's clock.
constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;
// The low 62 bits of the binary form hold the ticks and the top two hold the kind.
constexpr std::int64_t BinaryTicksMask = 0x3FFF'FFFF'FFFF'FFFF;
constexpr std::int64_t BinaryTicksCeiling = 0x4000'0000'0000'0000;
constexpr std::uint64_t BinaryLocalBit = 0x8000'0000'0000'0000ULL;
constexpr std::uint64_t BinaryUtcBit = 0x4000'0000'0000'0000ULL;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithm), valid for any
// year the calendar may need, independent of the range of time_t.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the very end of a year.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // The factor 153/5 reproduces the run of 31 and 30 day months from March on: March 1 gives 0,
    // April 1 gives 31 and January 1 gives 306.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // A 400-year era has 146097 days, and 719468 is the day number of 1970-01-01 counted from
    // March 1 of year 0. For 1970-01-01 the sum is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, using the same eras and March-based years.
constexpr Civil CivilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. For the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399, where a plain division would give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t EpochDayOffset = -DaysFromCivil(1, 1, 1);
// Checks at compile time that the day algorithm and the tick constant agree: 719162 days of
// 864000000000 ticks each.
static_assert(EpochDayOffset * TicksPerDay == UnixEpochTicks);

Civil CivilFromTicks(std::int64_t ticks)
{
    return CivilFromDays(ticks / TicksPerDay - EpochDayOffset);
}

std::int64_t TicksFromCivil(int year, int month, int day)
{
    return (DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + EpochDayOffset) *
           TicksPerDay;
}

bool ValidTicks(std::int64_t ticks)
{
    return ticks >= 0 && ticks <= DateTime::MaxTicks;
}

std::int64_t CheckedTicks(std::int64_t ticks)
{
    if (!ValidTicks(ticks)) {
        throw std::out_of_range("DateTime: ticks outside 0001-01-01 ... 9999-12-31");
    }
    return ticks;
}

// Rounds down for a positive divisor, where plain division rounds toward zero. One tick before
// 1970 must fall in second -1, not in second 0.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) {
        --quotient;
    }
    return quotient;
}

// The range of seconds the OS conversions are asked about. A 64-bit time_t covers the whole calendar;
// with a narrower one, moments outside it use the offset at the nearest representable moment.
constexpr std::int64_t MinSystemSeconds =
    std::numeric_limits<std::time_t>::digits >= 63 ? -62'135'596'800 : std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t MaxSystemSeconds =
    std::numeric_limits<std::time_t>::digits >= 63 ? 253'402'300'799 : std::numeric_limits<std::int32_t>::max();

std::int64_t ClampSystemSeconds(std::int64_t seconds)
{
    return seconds < MinSystemSeconds ? MinSystemSeconds : (seconds > MaxSystemSeconds ? MaxSystemSeconds : seconds);
}

// The local zone's UTC offset in seconds at the UTC moment given in seconds since 1970.
std::int64_t OffsetAtUtcSeconds(std::int64_t utcSeconds)
{
    const auto when = static_cast<std::time_t>(ClampSystemSeconds(utcSeconds));
    std::tm local{};
    // localtime_r fills a caller-owned buffer, so threads do not share a result. When it fails,
    // the zone is treated as UTC.
    if (localtime_r(&when, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

std::int64_t OffsetAtUtcTicks(std::int64_t utcTicks)
{
    return OffsetAtUtcSeconds(FloorDiv(utcTicks - UnixEpochTicks, TicksPerSecond)) * TicksPerSecond;
}

// Used for clock readings and zone conversions, where an offset may push a moment past either end;
// those stop at the end instead of throwing as CheckedTicks does.
std::int64_t ClampToRange(std::int64_t ticks)
{
    return ticks < 0 ? 0 : (ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks);
}

std::int64_t TicksFromDouble(double value, std::int64_t scale)
{
    const double ticks = value * static_cast<double>(scale);
    const double limit = static_cast<double>(DateTime::MaxTicks) + 1.0;
    // NaN, infinities and values beyond the calendar must be refused before llround, whose result
    // is unspecified when it does not fit. Smaller values round to the nearest tick.
    if (!std::isfinite(ticks) || ticks >= limit || ticks <= -limit) {
        throw std::out_of_range("DateTime: added value outside the calendar range");
    }
    return std::llround(ticks);
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : m_ticks(CheckedTicks(ticks)), m_kind(kind) {}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
{
    const std::optional<DateTime> created = TryCreate(year, month, day, hour, minute, second, millisecond, kind);
    if (!created) {
        throw std::out_of_range("DateTime: impossible date or time");
    }
    *this = *created;
}

std::optional<DateTime> DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind)
{
    // Checked here first so that the constructor below, which throws on the same condition, does
    // not.
    if (!ValidTicks(ticks)) {
        return std::nullopt;
    }
    return DateTime(ticks, kind);
}

std::optional<DateTime> DateTime::TryCreate(int year, int month, int day, int hour, int minute, int second,
                                            int millisecond, DateTimeKind kind)
{
    // The month test has to come before DaysInMonth, which throws for a month outside 1 to 12.
    // Second 60 is refused, so leap seconds cannot be expressed.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        return std::nullopt;
    }
    const std::int64_t ticks = TicksFromCivil(year, month, day) + hour * TimeSpan::TicksPerHour +
                               minute * TimeSpan::TicksPerMinute + second * TicksPerSecond +
                               millisecond * TimeSpan::TicksPerMillisecond;
    return DateTime(ticks, kind);
}

DateTime DateTime::UtcNow()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // A tick is 100 nanoseconds, and the clock counts from 1970, so the epoch is added to count
    // from year 1.
    const std::int64_t ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100 + UnixEpochTicks;
    return DateTime(ClampToRange(ticks), DateTimeKind::Utc);
}

DateTime DateTime::Now()
{
    // Reads the clock once and looks up the offset at that same moment, so the time and its offset
    // match across a daylight saving change.
    const DateTime utc = UtcNow();
    return DateTime(ClampToRange(utc.m_ticks + OffsetAtUtcTicks(utc.m_ticks)), DateTimeKind::Local);
}

DateTime DateTime::Today()
{
    return Now().Date();
}

int DateTime::Year() const
{
    return CivilFromTicks(m_ticks).year;
}

int DateTime::Month() const
{
    return CivilFromTicks(m_ticks).month;
}

int DateTime::Day() const
{
    return CivilFromTicks(m_ticks).day;
}

int DateTime::Hour() const
{
    // Ticks are never negative, so whole hours since year 1 modulo 24 give the hour; the smaller
    // units below work alike.
    return static_cast<int>(m_ticks / TimeSpan::TicksPerHour % 24);
}

int DateTime::Minute() const
{
    return static_cast<int>(m_ticks / TimeSpan::TicksPerMinute % 60);
}

int DateTime::Second() const
{
    return static_cast<int>(m_ticks / TicksPerSecond % 60);
}

int DateTime::Millisecond() const
{
    return static_cast<int>(m_ticks / TimeSpan::TicksPerMillisecond % 1000);
}

// Sunday is 0 and Saturday is 6: day 0 gives (0 + 1) % 7 = 1, a Monday.
int DateTime::DayOfWeek() const
{
    // 0001-01-01 was a Monday.
    return static_cast<int>((m_ticks / TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const
{
    const Civil civil = CivilFromTicks(m_ticks);
    // The division drops the time of day, and adding 1 makes January 1 day 1.
    return static_cast<int>((m_ticks - TicksFromCivil(civil.year, 1, 1)) / TicksPerDay) + 1;
}

DateTime DateTime::Date() const
{
    return DateTime(m_ticks - m_ticks % TicksPerDay, m_kind);
}

TimeSpan DateTime::TimeOfDay() const
{
    return {m_ticks % TicksPerDay};
}

bool DateTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month)
{
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        throw std::out_of_range("DateTime: month outside 1 ... 12");
    }
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

DateTime DateTime::Add(TimeSpan span) const
{
    return AddTicks(span.ticks);
}

// Works on the stored ticks alone and keeps the kind, so adding hours to a Local value does not
// take daylight saving changes into account.
DateTime DateTime::AddTicks(std::int64_t ticks) const
{
    // Both operands lie within +-MaxTicks-ish bounds only when checked first, so compare before adding.
    if (ticks > MaxTicks - m_ticks || ticks < -m_ticks) {
        throw std::out_of_range("DateTime: result outside 0001-01-01 ... 9999-12-31");
    }
    return DateTime(m_ticks + ticks, m_kind);
}

DateTime DateTime::AddMilliseconds(double milliseconds) const
{
    return AddTicks(TicksFromDouble(milliseconds, TimeSpan::TicksPerMillisecond));
}

DateTime DateTime::AddSeconds(double seconds) const
{
    return AddTicks(TicksFromDouble(seconds, TicksPerSecond));
}

DateTime DateTime::AddMinutes(double minutes) const
{
    return AddTicks(TicksFromDouble(minutes, TimeSpan::TicksPerMinute));
}

DateTime DateTime::AddHours(double hours) const
{
    return AddTicks(TicksFromDouble(hours, TimeSpan::TicksPerHour));
}

DateTime DateTime::AddDays(double days) const
{
    return AddTicks(TicksFromDouble(days, TicksPerDay));
}

DateTime DateTime::AddMonths(int months) const
{
    const Civil civil = CivilFromTicks(m_ticks);
    // Counts months in 64 bits, so no int argument can overflow. 2024-01-31 plus 1 month gives
    // 24289, which splits into year 2024 and month 2.
    const std::int64_t monthIndex = static_cast<std::int64_t>(civil.year) * 12 + (civil.month - 1) + months;
    const std::int64_t year = FloorDiv(monthIndex, 12);
    if (year < 1 || year > 9999) {
        throw std::out_of_range("DateTime: result outside 0001-01-01 ... 9999-12-31");
    }
    const int month = static_cast<int>(monthIndex - year * 12) + 1;
    const int yearValue = static_cast<int>(year);
    // A day the target month lacks becomes its last day, so that January 31 ends up on February
    // 29, 2024. The time of day is kept.
    const int day = civil.day < DaysInMonth(yearValue, month) ? civil.day : DaysInMonth(yearValue, month);
    return DateTime(TicksFromCivil(yearValue, month, day) + m_ticks % TicksPerDay, m_kind);
}

DateTime DateTime::AddYears(int years) const
{
    // No result within the calendar needs a larger step, and the bound keeps years * 12 within
    // int.
    if (years < -10000 || years > 10000) {
        throw std::out_of_range("DateTime: result outside 0001-01-01 ... 9999-12-31");
    }
    return AddMonths(years * 12);
}

TimeSpan DateTime::LocalUtcOffset(const DateTime& local)
{
    const Civil civil = CivilFromTicks(local.m_ticks);
    const std::int64_t localSeconds = FloorDiv(local.m_ticks - UnixEpochTicks, TicksPerSecond);
    const std::int64_t secondOfDay = (local.m_ticks % TicksPerDay) / TicksPerSecond;

    // mktime resolves the local wall time with the zone's rules, gaps and overlaps included.
    std::tm wall{};
    wall.tm_year = civil.year - 1900;
    wall.tm_mon = civil.month - 1;
    wall.tm_mday = civil.day;
    wall.tm_hour = static_cast<int>(secondOfDay / 3600);
    wall.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    wall.tm_sec = static_cast<int>(secondOfDay % 60);
    // A negative value leaves it to mktime to decide whether daylight saving applies.
    wall.tm_isdst = -1;
    // The two-day margin keeps the moment within the limits once the zone offset has been applied.
    const bool inRange = localSeconds > MinSystemSeconds + 2 * 86400 && localSeconds < MaxSystemSeconds - 2 * 86400;
    if (inRange) {
        errno = 0;
        const std::time_t utc = std::mktime(&wall);
        // -1 is also the valid result for one second before 1970, so only -1 together with a
        // changed errno counts as failure; errno is cleared above for that reason.
        if (utc != static_cast<std::time_t>(-1) || errno == 0) {
            return {OffsetAtUtcSeconds(utc) * TicksPerSecond};
        }
    }
    // Outside what the OS converts: the offset at the nearest representable moment, refined once so a
    // zone with DST still lands on the offset that applies at the local moment.
    const std::int64_t guess = OffsetAtUtcSeconds(localSeconds);
    return {OffsetAtUtcSeconds(localSeconds - guess) * TicksPerSecond};
}

DateTime DateTime::ToUniversalTime() const
{
    // Only Utc is returned as is, so an Unspecified value is taken to be local time.
    if (m_kind == DateTimeKind::Utc) {
        return *this;
    }
    return DateTime(ClampToRange(m_ticks - LocalUtcOffset(*this).ticks), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    // Here an Unspecified value is taken to be UTC, the opposite of ToUniversalTime.
    if (m_kind == DateTimeKind::Local) {
        return *this;
    }
    return DateTime(ClampToRange(m_ticks + OffsetAtUtcTicks(m_ticks)), DateTimeKind::Local);
}

std::int64_t DateTime::ToBinary() const
{
    if (m_kind == DateTimeKind::Local) {
        // A Local value is stored as its UTC moment, so reading it under another zone keeps the
        // moment and changes the wall time.
        std::int64_t utcTicks = m_ticks - LocalUtcOffset(*this).ticks;
        // Early on 0001-01-01 in a zone ahead of UTC the moment lies before tick 0. Adding 2^62
        // fits it into the 62 tick bits: midnight at UTC+2 is stored as 2^62 - 72000000000.
        if (utcTicks < 0) {
            utcTicks += BinaryTicksCeiling;
        }
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(utcTicks) | BinaryLocalBit);
    }
    const std::uint64_t kindBits = m_kind == DateTimeKind::Utc ? BinaryUtcBit : 0;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(m_ticks) | kindBits);
}

std::optional<DateTime> DateTime::FromBinary(std::int64_t data)
{
    const auto bits = static_cast<std::uint64_t>(data);
    // The Local bit is tested first, so it decides the kind even when the Utc bit is set too.
    if ((bits & BinaryLocalBit) != 0) {
        std::int64_t ticks = data & BinaryTicksMask;
        // Values within a day of 2^62 lie far above the last calendar tick, so they can only be
        // the wrapped negative moments that ToBinary writes.
        if (ticks > BinaryTicksCeiling - TicksPerDay) {
            ticks -= BinaryTicksCeiling;
        }
        // The offset of the stored UTC moment, taken at the nearest end of the calendar when outside it.
        ticks += OffsetAtUtcTicks(ClampToRange(ticks));
        // A smaller offset than at writing can leave the result before year 1. Midnight stored at
        // UTC+2 and read at UTC gives -2 hours, which becomes 22:00 on 0001-01-01.
        if (ticks < 0) {
            ticks += TicksPerDay;
        }
        return FromTicks(ticks, DateTimeKind::Local);
    }
    const DateTimeKind kind = (bits & BinaryUtcBit) != 0 ? DateTimeKind::Utc : DateTimeKind::Unspecified;
    // Tick bits beyond the calendar's end give an empty result through FromTicks.
    return FromTicks(data & BinaryTicksMask, kind);
}

}  // namespace CSLib::Utility
