// DateTime's text forms: custom patterns for output, exact parsing against a pattern, and the lenient
// parse of "y-M-d H:m:s" texts. Calendar arithmetic lives in DateTime.cpp.
#include <array>
#include <cctype>

#include "cslib/utility/DateTime.h"

namespace CSLib::Utility {

namespace {

// Indexed by month minus one, both for output and for parsing. The first three letters of an entry
// double as its MMM form.
constexpr std::array<const char*, 12> MonthNames = {"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};
// The order has to agree with DayOfWeek(), where Sunday is 0: ToString indexes the table with that
// number, and BuildParsed compares it with an index found here.
constexpr std::array<const char*, 7> DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Counts how often the character at `pos` repeats without a break: in "yyyy-MM" that is 4 at
// position 0 and 1 at the dash. ToString and ParseElement both take an element's width from it.
// For a `pos` inside the pattern the result is at least 1, so stepping by it makes progress.
int RunLength(std::string_view pattern, std::size_t pos)
{
    std::size_t end = pos;
    while (end < pattern.size() && pattern[end] == pattern[pos]) {
        ++end;
    }
    return static_cast<int>(end - pos);
}

// Pads with zeros up to `minDigits` but never cuts: 7 with two digits gives "07", 2024 with two
// digits gives "2024". The value must not be negative, because the digits come from the remainder
// of a division by ten.
void AppendNumber(std::string& out, std::int64_t value, int minDigits)
{
    char digits[24];
    int count = 0;
    // The body runs once even for 0, so zero still yields a digit. Digits arrive lowest first and
    // are written out backwards below.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = count; pad < minDigits; ++pad) {
        out.push_back('0');
    }
    while (count > 0) {
        out.push_back(digits[--count]);
    }
}

// The literal text of a quoted section starting at `pos` (on the quote); `pos` ends after the closing
// quote. A backslash inside escapes the next character. An unclosed quote runs to the end.
std::string QuotedText(std::string_view pattern, std::size_t& pos)
{
    const char quote = pattern[pos++];
    std::string text;
    while (pos < pattern.size() && pattern[pos] != quote) {
        // The backslash itself is dropped and the next character copied unchecked, which lets a
        // quote character stand inside its own quotes. A backslash that ends the pattern has
        // nothing to escape and is kept as text.
        if (pattern[pos] == '\\' && pos + 1 < pattern.size()) {
            ++pos;
        }
        text.push_back(pattern[pos++]);
    }
    // Steps over the closing quote, if there is one. With an unclosed quote `pos` is already at
    // the end and must not pass it.
    if (pos < pattern.size()) {
        ++pos;
    }
    return text;
}

// A prefix test rather than full equality: true when `text` begins with `word`, whatever follows.
// Callers pass the whole rest of the input and then advance by the length of the word themselves.
bool EqualsIgnoreCase(std::string_view text, std::string_view word)
{
    if (text.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The casts are needed because std::tolower is undefined for negative values other than
        // EOF, which a plain char may hold.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

// Reads between minDigits and maxDigits decimal digits at `pos`. Long runs saturate at a value no
// field accepts, so a pattern like "yyyyyyyyyyyy" cannot wrap into a valid year.
bool ReadDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, std::int64_t& value)
{
    constexpr std::int64_t saturated = 999'999'999;
    value = 0;
    int count = 0;
    while (count < maxDigits && pos < text.size() && IsDigit(text[pos])) {
        // Once the value has reached 99,999,999 another digit sets it to 999,999,999, which still
        // fits the int fields it is later cast to. Leading zeros do not count towards this, so
        // "000000002024" still reads as 2024.
        value = value >= saturated / 10 ? saturated : value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    // On failure `pos` has already moved past the digits that were read, so a caller must give up
    // rather than try another reading from there.
    return count >= minDigits;
}

// Matches one of the names (or its first three letters when `abbreviated`); answers its index or -1.
template <std::size_t N>
int ReadName(std::string_view text, std::size_t& pos, const std::array<const char*, N>& names, bool abbreviated)
{
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view name = abbreviated ? std::string_view(names[i]).substr(0, 3) : names[i];
        if (EqualsIgnoreCase(text.substr(pos), name)) {
            pos += name.size();
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Collects what the elements found before anything is checked as a date. In the date parts and the
// meridiem -1 means "not given", which BuildParsed relies on to fill gaps; a missing time part is
// simply zero. If an element occurs twice, the later one overwrites the earlier.
struct ParsedFields {
    int year = -1;
    int month = -1;
    int day = -1;
    int dayOfWeek = -1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t fraction = 0;  // in ticks
    int meridiem = -1;          // 0 AM, 1 PM
    bool twelveHour = false;
};

// Scales the digits after the decimal point to 100-ns ticks, of which seven places make a second.
// "25" has count 2 and is multiplied by ten five times, giving 2,500,000 ticks or 0.25 s. The
// count matters because "5" and "005" have the same numeric value.
std::int64_t FractionTicks(std::int64_t digits, int count)
{
    for (int i = count; i < 7; ++i) {
        digits *= 10;
    }
    return digits;
}

// Applies one pattern element at `pos` of the pattern to the text; false on a mismatch.
bool ParseElement(std::string_view text, std::size_t& textPos, std::string_view pattern, std::size_t& pos,
                  ParsedFields& fields)
{
    // Each case moves `pos` past its element and `textPos` past the text it matched. Matching is
    // greedy and never backtracks: pattern "Md" on "111" reads month 11 and day 1. `textPos`
    // advances only over matched characters, so it stays within the text and the substr calls
    // below cannot throw.
    const char c = pattern[pos];
    const int run = RunLength(pattern, pos);
    std::int64_t value = 0;
    switch (c) {
    case 'y':
        pos += static_cast<std::size_t>(run);
        if (run <= 2) {
            if (!ReadDigits(text, textPos, run, 2, value)) {
                return false;
            }
            // Two-digit years fall into 1950 ... 2049.
            fields.year = static_cast<int>(value < 50 ? 2000 + value : 1900 + value);
            return true;
        }
        // Three or more letters demand exactly that many digits. With "yyyy", the text "12024"
        // yields 1202 and leaves the 4 for the next element.
        if (!ReadDigits(text, textPos, run, run, value)) {
            return false;
        }
        fields.year = static_cast<int>(value);
        return true;
    case 'M':
    case 'd':
        pos += static_cast<std::size_t>(run);
        // Three letters stand for the short name, four or more for the full one. A day name goes
        // into `dayOfWeek`, not `day`, and serves only as a cross-check in BuildParsed.
        if (run >= 3) {
            const int index =
                c == 'M' ? ReadName(text, textPos, MonthNames, run == 3) : ReadName(text, textPos, DayNames, run == 3);
            if (index < 0) {
                return false;
            }
            (c == 'M' ? fields.month : fields.dayOfWeek) = c == 'M' ? index + 1 : index;
            return true;
        }
        if (!ReadDigits(text, textPos, run, 2, value)) {
            return false;
        }
        (c == 'M' ? fields.month : fields.day) = static_cast<int>(value);
        return true;
    case 'H':
    case 'h':
    case 'm':
    case 's': {
        pos += static_cast<std::size_t>(run);
        // Runs longer than two count as two. Range checks wait until BuildParsed, so "99" is
        // accepted here as an hour.
        const int digits = run >= 2 ? 2 : 1;
        if (!ReadDigits(text, textPos, digits, 2, value)) {
            return false;
        }
        const int number = static_cast<int>(value);
        if (c == 'H' || c == 'h') {
            fields.hour = number;
            // The flag sticks once an h has been seen, so a later H in the same pattern does not
            // lift the 1 to 12 limit.
            fields.twelveHour = fields.twelveHour || c == 'h';
        } else {
            (c == 'm' ? fields.minute : fields.second) = number;
        }
        return true;
    }
    case 'f':
    case 'F': {
        pos += static_cast<std::size_t>(run);
        // Seven places are the resolution of a tick, so a longer run is refused, whereas ToString
        // shortens it to seven.
        if (run > 7) {
            return false;
        }
        const std::size_t start = textPos;
        // f needs exactly `run` digits, while F takes from none up to `run`. The scaling therefore
        // uses the number of digits really read: "FFF" on "5" gives 5,000,000 ticks.
        if (!ReadDigits(text, textPos, c == 'f' ? run : 0, run, value)) {
            return false;
        }
        fields.fraction = FractionTicks(value, static_cast<int>(textPos - start));
        return true;
    }
    case 't':
        pos += static_cast<std::size_t>(run);
        if (EqualsIgnoreCase(text.substr(textPos), run == 1 ? "A" : "AM")) {
            fields.meridiem = 0;
        } else if (EqualsIgnoreCase(text.substr(textPos), run == 1 ? "P" : "PM")) {
            fields.meridiem = 1;
        } else {
            return false;
        }
        textPos += run == 1 ? 1 : 2;
        return true;
    case '\'':
    case '"': {
        const std::string literal = QuotedText(pattern, pos);
        if (text.substr(textPos, literal.size()) != literal) {
            return false;
        }
        textPos += literal.size();
        return true;
    }
    case '\\':
        // Skips the backslash and falls into the plain comparison, so the escaped character must
        // appear in the text as itself even if it is a format letter.
        ++pos;
        if (pos >= pattern.size()) {
            return false;
        }
        [[fallthrough]];
    default:
        if (textPos >= text.size() || text[textPos] != pattern[pos]) {
            return false;
        }
        ++textPos;
        ++pos;
        return true;
    }
}

// Turns the collected fields into a date: first the 12-hour clock, then missing date parts, then
// the range check by TryCreate, and last the weekday and the fraction. The hour must be converted
// before TryCreate sees it.
std::optional<DateTime> BuildParsed(ParsedFields fields, DateTimeKind kind)
{
    if (fields.twelveHour || fields.meridiem >= 0) {
        if (fields.twelveHour && (fields.hour < 1 || fields.hour > 12)) {
            return std::nullopt;
        }
        // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. An hour above 12 read with H is
        // left alone, so "15 PM" stays 15.
        if (fields.meridiem == 0 && fields.hour == 12) {
            fields.hour = 0;
        } else if (fields.meridiem == 1 && fields.hour < 12) {
            fields.hour += 12;
        }
    }
    if (fields.year < 0 || fields.month < 0 || fields.day < 0) {
        // Read once, so that year, month and day cannot come from two different days around
        // midnight.
        const DateTime today = DateTime::Now();
        // With no date part at all today's date is used, and a year alone means 1 January.
        // Otherwise a missing year is the current one and a missing month or day is 1: "2024-03"
        // with "yyyy-MM" gives 2024-03-01.
        if (fields.month < 0 && fields.day < 0) {
            if (fields.year < 0) {
                fields.year = today.Year();
                fields.month = today.Month();
                fields.day = today.Day();
            } else {
                fields.month = 1;
                fields.day = 1;
            }
        } else {
            fields.year = fields.year < 0 ? today.Year() : fields.year;
            fields.month = fields.month < 0 ? 1 : fields.month;
            fields.day = fields.day < 0 ? 1 : fields.day;
        }
    }
    std::optional<DateTime> result =
        DateTime::TryCreate(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second, 0, kind);
    if (!result) {
        return std::nullopt;
    }
    // A weekday name must fit the date, including one filled in from today.
    if (fields.dayOfWeek >= 0 && result->DayOfWeek() != fields.dayOfWeek) {
        return std::nullopt;
    }
    // Added as ticks because TryCreate takes nothing finer than milliseconds. The fraction is
    // below one second, so even 9999-12-31 23:59:59 stays within MaxTicks.
    return result->AddTicks(fields.fraction);
}

void SkipSpace(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) {
        ++pos;
    }
}

}  // namespace

std::string DateTime::ToString() const
{
    return ToString("yyyy-MM-dd HH:mm:ss");
}

std::string DateTime::ToString(std::string_view pattern) const
{
    std::string out;
    out.reserve(pattern.size() + 8);
    const int year = Year();
    const int month = Month();
    const int day = Day();
    const int hour = Hour();
    const std::int64_t fraction = m_ticks % TimeSpan::TicksPerSecond;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        const int run = RunLength(pattern, pos);
        // Width for the time fields, where a run beyond two letters adds no further zeros.
        const int two = run >= 2 ? 2 : 1;
        switch (c) {
        case 'y':
            if (run <= 2) {
                AppendNumber(out, year % 100, run);
            } else {
                AppendNumber(out, year, run);
            }
            break;
        case 'M':
            if (run >= 3) {
                const std::string_view name = MonthNames[static_cast<std::size_t>(month - 1)];
                out += run == 3 ? name.substr(0, 3) : name;
            } else {
                AppendNumber(out, month, run);
            }
            break;
        case 'd':
            if (run >= 3) {
                const std::string_view name = DayNames[static_cast<std::size_t>(DayOfWeek())];
                out += run == 3 ? name.substr(0, 3) : name;
            } else {
                AppendNumber(out, day, run);
            }
            break;
        case 'H':
            AppendNumber(out, hour, two);
            break;
        case 'h':
            // Hours 0 and 12 both print as 12, and 13 prints as 1.
            AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, two);
            break;
        case 'm':
            AppendNumber(out, Minute(), two);
            break;
        case 's':
            AppendNumber(out, Second(), two);
            break;
        case 'f':
        case 'F': {
            const int digits = run > 7 ? 7 : run;
            std::int64_t value = fraction;
            // Cuts off the places not asked for without rounding: 1,239,999 ticks with "fff" gives
            // "123". Rounding up could carry into the seconds, which may already be written.
            for (int i = digits; i < 7; ++i) {
                value /= 10;
            }
            std::string text;
            AppendNumber(text, value, digits);
            if (c == 'F') {
                while (!text.empty() && text.back() == '0') {
                    text.pop_back();
                }
                // An empty optional fraction takes its separating point with it.
                if (text.empty() && !out.empty() && out.back() == '.') {
                    out.pop_back();
                }
            }
            out += text;
            break;
        }
        case 't':
            out += run == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
            break;
        case '\'':
        case '"':
            out += QuotedText(pattern, pos);
            // QuotedText has already moved `pos` past the section, so the step by `run` at the
            // foot of the loop must be skipped. The escape and default cases do the same, since
            // they consume characters one by one.
            continue;
        case '\\':
            if (pos + 1 < pattern.size()) {
                out.push_back(pattern[pos + 1]);
                pos += 2;
            } else {
                out.push_back('\\');
                ++pos;
            }
            continue;
        default:
            out.push_back(c);
            ++pos;
            continue;
        }
        pos += static_cast<std::size_t>(run);
    }
    return out;
}

std::optional<DateTime> DateTime::ParseExact(std::string_view text, std::string_view pattern, DateTimeKind kind)
{
    // Without this check an empty text would match an empty pattern and come out as today's date.
    if (pattern.empty()) {
        return std::nullopt;
    }
    ParsedFields fields;
    std::size_t textPos = 0;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        if (!ParseElement(text, textPos, pattern, pos, fields)) {
            return std::nullopt;
        }
    }
    // Text left over after the last element is a mismatch, trailing blanks included.
    if (textPos != text.size()) {
        return std::nullopt;
    }
    return BuildParsed(fields, kind);
}

std::optional<DateTime> DateTime::Parse(std::string_view text, DateTimeKind kind)
{
    std::size_t pos = 0;
    SkipSpace(text, pos);
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    // The year is taken as written: "24-1-31" means the year 24, without the 1950 to 2049 window
    // that ParseExact applies to yy.
    if (!ReadDigits(text, pos, 1, 4, year) || pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) {
        return std::nullopt;
    }
    const char separator = text[pos++];
    // The second separator must equal the first, so "2024-01/31" fails.
    if (!ReadDigits(text, pos, 1, 2, month) || pos >= text.size() || text[pos++] != separator ||
        !ReadDigits(text, pos, 1, 2, day)) {
        return std::nullopt;
    }
    ParsedFields fields;
    fields.year = static_cast<int>(year);
    fields.month = static_cast<int>(month);
    fields.day = static_cast<int>(day);

    const std::size_t afterDate = pos;
    SkipSpace(text, pos);
    bool separated = pos > afterDate;
    if (!separated && pos < text.size() && text[pos] == 'T') {
        ++pos;
        separated = true;
    }
    if (pos < text.size()) {
        // A time must be set off by white space or a capital T; otherwise "2024-01-3112:00" would
        // pass.
        if (!separated) {
            return std::nullopt;
        }
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        std::int64_t second = 0;
        if (!ReadDigits(text, pos, 1, 2, hour) || pos >= text.size() || text[pos++] != ':' ||
            !ReadDigits(text, pos, 1, 2, minute)) {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadDigits(text, pos, 1, 2, second)) {
                return std::nullopt;
            }
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                const std::size_t start = pos;
                std::int64_t digits = 0;
                // At most seven digits are taken. An eighth stays unread and makes the end-of-text
                // check below fail, so extra precision is refused rather than cut.
                if (!ReadDigits(text, pos, 1, 7, digits)) {
                    return std::nullopt;
                }
                fields.fraction = FractionTicks(digits, static_cast<int>(pos - start));
            }
        }
        fields.hour = static_cast<int>(hour);
        fields.minute = static_cast<int>(minute);
        fields.second = static_cast<int>(second);
    }
    SkipSpace(text, pos);
    if (pos != text.size()) {
        return std::nullopt;
    }
    return BuildParsed(fields, kind);
}

}  // namespace CSLib::Utility
