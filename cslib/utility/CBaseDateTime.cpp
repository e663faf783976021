/*
 * Converts between text and date-times, tests expiry, counts remaining seconds and computes
 * calendar periods. The overloads without a reference moment take it from the clock once and hand
 * it on, so each result rests on a single reading and the arithmetic lives in the overloads that
 * receive the moment. The period methods cut that moment to midnight, step back to the first day
 * of the period and derive the end from there. No state is kept between calls.
 */
#include "cslib/utility/CBaseDateTime.h"

#include <limits>

namespace CSLib::Utility {

DateTime CBaseDateTime::GetDateTime(std::string_view strDateTime, std::string_view strFormat)
{
    const std::optional<DateTime> parsed = DateTime::ParseExact(strDateTime, strFormat);
    if (!parsed) {
        throw FormatError("the text \"" + std::string(strDateTime) + "\" is not a date-time in the format \"" +
                          std::string(strFormat) + "\"");
    }
    return *parsed;
}

std::string CBaseDateTime::GetString(const DateTime& dtDateTime)
{
    // The time of day is dropped and the separators differ from Format, so CalLeftSecond cannot
    // read this text back.
    return dtDateTime.ToString(FormatShortDate);
}

bool CBaseDateTime::IsExpired(const DateTime& dtExpired)
{
    return IsExpired(dtExpired, DateTime::Now());
}

// With an expiry of 12:00:00, a now of 12:00:00.9 gives false and 12:00:01 gives true.
bool CBaseDateTime::IsExpired(const DateTime& dtExpired, const DateTime& now)
{
    // Compared in whole seconds like CalLeftSecond, so that reading the clock a second time here
    // cannot turn "now" into the past.
    return (now - dtExpired).ticks >= TimeSpan::TicksPerSecond;
}

std::int32_t CBaseDateTime::CalLeftSecond(std::string_view strDateTime)
{
    return CalLeftSecond(strDateTime, DateTime::Now());
}

std::int32_t CBaseDateTime::CalLeftSecond(std::string_view strDateTime, const DateTime& now)
{
    // Text that does not match Format leaves here as a FormatError.
    const DateTime target = GetDateTime(strDateTime, Format);
    // Whole seconds toward zero, computed on ticks so no floating rounding creeps in.
    const std::int64_t seconds = (target - now).ticks / TimeSpan::TicksPerSecond;
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    // The clamp must come before the narrowing cast: a target 100 years ahead is over 3.1 billion
    // seconds away and yields 2147483647 instead of a wrapped value.
    return static_cast<std::int32_t>(seconds < lowest ? lowest : (seconds > highest ? highest : seconds));
}

bool CBaseDateTime::GetCurWeek(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today)
{
    // Copied before the outputs are written, so `today` may be the same object as either of them.
    const DateTime day = today.Date();
    const int dayOfWeek = day.DayOfWeek();
    // Relies on Sunday counting as 0: Wednesday the 15th has dayOfWeek 3, which gives Sunday the
    // 12th and, 7 - 3 = 4 days on, Sunday the 19th.
    dtDateBegin = day.AddDays(-dayOfWeek);
    dtDateEnd = day.AddDays(7 - dayOfWeek);
    return true;
}

bool CBaseDateTime::GetPreWeek(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today)
{
    const DateTime day = today.Date();
    const DateTime sunday = day.AddDays(-day.DayOfWeek());
    dtDateBegin = sunday.AddDays(-7);
    dtDateEnd = sunday;
    return true;
}

bool CBaseDateTime::GetCurMonth(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today)
{
    const DateTime day = today.Date();
    // Day() counts from 1, so on the 31st this adds -30 days and lands on the 1st.
    dtDateBegin = day.AddDays(1 - day.Day());
    dtDateEnd = dtDateBegin.AddMonths(1);
    return true;
}

bool CBaseDateTime::GetPreMonth(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today)
{
    const DateTime day = today.Date();
    // Going to the 1st before stepping back matters, because 31 March has no counterpart in
    // February. Here 31 March becomes 1 March, then 1 February.
    dtDateBegin = day.AddDays(1 - day.Day()).AddMonths(-1);
    dtDateEnd = dtDateBegin.AddMonths(1);
    return true;
}

bool CBaseDateTime::GetCurYear(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today)
{
    const DateTime day = today.Date();
    // DayOfYear() counts from 1: 1 February is day 32, and adding -31 days reaches 1 January.
    dtDateBegin = day.AddDays(1 - day.DayOfYear());
    dtDateEnd = dtDateBegin.AddMonths(12);
    return true;
}

bool CBaseDateTime::GetPreYear(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today)
{
    const DateTime day = today.Date();
    // The step back is a calendar year from 1 January, so leap years need no special case.
    dtDateBegin = day.AddDays(1 - day.DayOfYear()).AddYears(-1);
    dtDateEnd = dtDateBegin.AddMonths(12);
    return true;
}

bool CBaseDateTime::GetCurWeek(DateTime& dtDateBegin, DateTime& dtDateEnd)
{
    return GetCurWeek(dtDateBegin, dtDateEnd, DateTime::Today());
}

bool CBaseDateTime::GetPreWeek(DateTime& dtDateBegin, DateTime& dtDateEnd)
{
    return GetPreWeek(dtDateBegin, dtDateEnd, DateTime::Today());
}

bool CBaseDateTime::GetCurMonth(DateTime& dtDateBegin, DateTime& dtDateEnd)
{
    return GetCurMonth(dtDateBegin, dtDateEnd, DateTime::Today());
}

bool CBaseDateTime::GetPreMonth(DateTime& dtDateBegin, DateTime& dtDateEnd)
{
    return GetPreMonth(dtDateBegin, dtDateEnd, DateTime::Today());
}

bool CBaseDateTime::GetCurYear(DateTime& dtDateBegin, DateTime& dtDateEnd)
{
    return GetCurYear(dtDateBegin, dtDateEnd, DateTime::Today());
}

bool CBaseDateTime::GetPreYear(DateTime& dtDateBegin, DateTime& dtDateEnd)
{
    return GetPreYear(dtDateBegin, dtDateEnd, DateTime::Today());
}

}  // namespace CSLib::Utility
