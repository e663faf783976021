#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CSLib::Utility {

enum class DateTimeKind : int { Unspecified = 0, Utc = 1, Local = 2 };

// A length of time in 100-ns ticks.
struct TimeSpan {
    std::int64_t ticks = 0;

    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    static constexpr TimeSpan FromSeconds(double seconds)
    {
        return {static_cast<std::int64_t>(seconds * TicksPerSecond)};
    }
    static constexpr TimeSpan FromDays(std::int64_t days) { return {days * TicksPerDay}; }
    constexpr double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }
    constexpr auto operator<=>(const TimeSpan&) const = default;
};

// A date and time: a count of 100-ns ticks since 0001-01-01 00:00:00 and a kind. Local values are
// converted to and from UTC through the operating system's time zone (TZ).
//
//   DateTime when = DateTime::Now();
//   std::string stamp = when.ToString("yyMMdd_HHmmss");
//   std::optional<DateTime> parsed = DateTime::ParseExact("2024-01-31", "yyyy-MM-dd");
//
// Values are always valid: constructors given an impossible date throw std::out_of_range (a
// programming error); the Try/Parse forms answer std::nullopt instead.
class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static std::optional<DateTime> FromTicks(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static std::optional<DateTime> TryCreate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                             int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTime Now();     // local
    static DateTime UtcNow();  // UTC
    static DateTime Today();   // local, at 00:00

    std::int64_t Ticks() const { return m_ticks; }
    DateTimeKind Kind() const { return m_kind; }

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfWeek() const;  // Sunday 0 ... Saturday 6
    int DayOfYear() const;
    DateTime Date() const;  // the same day at 00:00, same kind
    TimeSpan TimeOfDay() const;

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // The Add forms clamp nothing: a result outside 0001-01-01 ... 9999-12-31 throws std::out_of_range.
    DateTime Add(TimeSpan span) const;
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddMilliseconds(double milliseconds) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddHours(double hours) const;
    DateTime AddDays(double days) const;
    DateTime AddMonths(int months) const;  // day clamped to the target month's length
    DateTime AddYears(int years) const;

    DateTime ToUniversalTime() const;  // Unspecified is taken as local
    DateTime ToLocalTime() const;      // Unspecified is taken as UTC
    // The local zone's UTC offset at the local moment `local` (DST-aware, through the OS).
    static TimeSpan LocalUtcOffset(const DateTime& local);

    // The 64-bit binary form used by the binary stream: ticks in bits 0-61, kind in bits 62-63,
    // local values stored as their UTC equivalent.
    std::int64_t ToBinary() const;
    static std::optional<DateTime> FromBinary(std::int64_t data);

    // Custom formats: yyyy yy y MM M dd d HH H hh h mm m ss s f... F... (1-7 digits; F drops trailing
    // zeros) tt t, MMM MMMM ddd dddd (English names), 'literal' or "literal", and \x escapes; every
    // other character stands for itself.
    std::string ToString(std::string_view pattern) const;
    // The general form: "yyyy-MM-dd HH:mm:ss".
    std::string ToString() const;

    // Exact parse against a custom pattern; the whole text must match. Two-letter fields need two
    // digits, one-letter fields take one or two; two-digit years fall into 1950-2049; a pattern without
    // a date takes today's.
    static std::optional<DateTime> ParseExact(std::string_view text, std::string_view pattern,
                                              DateTimeKind kind = DateTimeKind::Unspecified);
    // Lenient parse of "y-M-d[ H:m[:s[.f]]]" (also with '/'), surrounding white space allowed.
    static std::optional<DateTime> Parse(std::string_view text, DateTimeKind kind = DateTimeKind::Unspecified);

    // Comparison is by ticks only, whatever the kinds.
    friend bool operator==(const DateTime& left, const DateTime& right) { return left.m_ticks == right.m_ticks; }
    friend std::strong_ordering operator<=>(const DateTime& left, const DateTime& right)
    {
        return left.m_ticks <=> right.m_ticks;
    }
    friend TimeSpan operator-(const DateTime& left, const DateTime& right) { return {left.m_ticks - right.m_ticks}; }

private:
    std::int64_t m_ticks = 0;
    DateTimeKind m_kind = DateTimeKind::Unspecified;
};

}  // namespace CSLib::Utility
