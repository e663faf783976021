#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cslib/utility/DateTime.h"

namespace CSLib::Utility {

// The game's date-time conventions: one text format for date-times and one for dates, expiry tests,
// the seconds left until a moment, and the begin and end (the first moment after) of the current and
// previous week (Sunday to Saturday), month and year, all in local time from today at 00:00.
//
//   DateTime begin, end;
//   CBaseDateTime::GetCurWeek(begin, end);   // this week's Sunday and next Sunday
//
// A text that does not match its pattern throws CBaseDateTime::FormatError (a std::invalid_argument).
// Parsed values have the unspecified kind: they are wall-clock readings compared with local time.
class CBaseDateTime {
public:
    class FormatError : public std::invalid_argument {
    public:
        using std::invalid_argument::invalid_argument;
    };

    static constexpr std::string_view Format = "yyyy-MM-dd HH:mm:ss";
    static constexpr std::string_view FormatDate = "yyyy-MM-dd";
    // The short date form GetString uses.
    static constexpr std::string_view FormatShortDate = "yyyy/M/d";

    static DateTime GetDateTime(std::string_view strDateTime, std::string_view strFormat);
    static std::string GetString(const DateTime& dtDateTime);
    // True when now is later than `dtExpired` by a whole second or more, the resolution of
    // Format: exactly when CalLeftSecond of that moment would be negative. So the current instant,
    // read by the caller a moment before, is not expired.
    static bool IsExpired(const DateTime& dtExpired);
    // Seconds from now until `strDateTime` (in Format), truncated toward zero, negative for the past;
    // beyond the 32-bit range the result stops at its bounds.
    static std::int32_t CalLeftSecond(std::string_view strDateTime);

    static bool GetCurWeek(DateTime& dtDateBegin, DateTime& dtDateEnd);
    static bool GetPreWeek(DateTime& dtDateBegin, DateTime& dtDateEnd);
    static bool GetCurMonth(DateTime& dtDateBegin, DateTime& dtDateEnd);
    static bool GetPreMonth(DateTime& dtDateBegin, DateTime& dtDateEnd);
    static bool GetCurYear(DateTime& dtDateBegin, DateTime& dtDateEnd);
    static bool GetPreYear(DateTime& dtDateBegin, DateTime& dtDateEnd);

    // The same periods around a given day (its time of day is ignored) instead of today.
    static bool GetCurWeek(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today);
    static bool GetPreWeek(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today);
    static bool GetCurMonth(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today);
    static bool GetPreMonth(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today);
    static bool GetCurYear(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today);
    static bool GetPreYear(DateTime& dtDateBegin, DateTime& dtDateEnd, const DateTime& today);

    // IsExpired against a given `now` instead of the clock.
    static bool IsExpired(const DateTime& dtExpired, const DateTime& now);
    // Seconds from `now` until the moment `strDateTime`, as CalLeftSecond computes them.
    static std::int32_t CalLeftSecond(std::string_view strDateTime, const DateTime& now);
};

}  // namespace CSLib::Utility
