/*
 * Converts text to numbers, truth values, characters and dates, reporting failure as an empty
 * optional. Integers go through one digit parser that yields a sign and a 64-bit magnitude, and
 * the signed and unsigned conversions then check that magnitude against the limits their caller
 * passes in. Floating-point text is first checked and rewritten into the plain form that
 * std::from_chars accepts. Decimals and dates are handed to the parsers of their own types.
 */
#include "cslib/utility/Convert.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

namespace {

using EnumDetail::EqualsIgnoreCase;
using EnumDetail::TrimBlanks;

// The magnitude of a run of decimal digits with an optional sign; nullopt for anything else or
// for a magnitude beyond 64 bits.
std::optional<std::uint64_t> ParseMagnitude(std::string_view text, bool& negative)
{
    negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Empty text and a lone sign both end here, so neither is read as zero.
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (char character : text) {
        if (character < '0' || character > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(character - '0');
        // Tests before multiplying, since unsigned overflow would wrap unnoticed. With
        // 1844674407370955161 read so far, a next digit 5 still fits and gives the 64-bit maximum,
        // while 6 is refused.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    return magnitude;
}

// Checks the floating-point syntax and writes the text without thousands separators, so that
// std::from_chars (which knows neither signs "+" nor separators) can read it.
std::optional<std::string> CleanFloatingText(std::string_view text, bool allowExponent)
{
    std::string clean;
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        if (text[position] == '-') {
            clean.push_back('-');
        }
        ++position;
    }
    bool seenDigit = false;
    bool seenPoint = false;
    for (; position < text.size(); ++position) {
        const char character = text[position];
        if (character >= '0' && character <= '9') {
            clean.push_back(character);
            seenDigit = true;
        } else if (character == '.' && !seenPoint) {
            clean.push_back('.');
            seenPoint = true;
        } else if (character == ',' && !seenPoint && seenDigit && position + 1 < text.size() &&
                   text[position + 1] >= '0' && text[position + 1] <= '9') {
            // Thousands separator between integer digits.
        } else {
            // Stops at the first character that cannot belong to the number; the code below
            // accepts only an exponent there. The size of digit groups is not checked, so "1,2"
            // becomes "12", but "1,,2" and "1," stop at a comma and fail.
            break;
        }
    }
    if (!seenDigit) {
        return std::nullopt;
    }
    if (position < text.size() && allowExponent && (text[position] == 'e' || text[position] == 'E')) {
        clean.push_back('e');
        ++position;
        if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
            if (text[position] == '-') {
                clean.push_back('-');
            }
            ++position;
        }
        const std::size_t exponentStart = position;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            clean.push_back(text[position]);
            ++position;
        }
        // An exponent needs at least one digit, so "1e" and "1e+" fail.
        if (position == exponentStart) {
            return std::nullopt;
        }
    }
    // Anything left over, such as the "x" in "12x", makes the whole text fail instead of giving
    // its leading number.
    if (position != text.size()) {
        return std::nullopt;
    }
    return clean;
}

// Handles the named values first, because the cleaning step knows only digits, signs, separators
// and exponents. "NaN" is compared with its sign still attached, so "-NaN" fails, while "Infinity"
// is compared without it and may carry either sign.
template <typename Floating>
std::optional<Floating> ParseFloating(std::string_view text)
{
    text = TrimBlanks(text);
    std::string_view unsignedText = text;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        unsignedText.remove_prefix(1);
    }
    if (EqualsIgnoreCase(text, "NaN")) {
        return std::numeric_limits<Floating>::quiet_NaN();
    }
    if (EqualsIgnoreCase(unsignedText, "Infinity")) {
        return negative ? -std::numeric_limits<Floating>::infinity() : std::numeric_limits<Floating>::infinity();
    }
    const std::optional<std::string> clean = CleanFloatingText(text, true);
    if (!clean) {
        return std::nullopt;
    }
    Floating value{};
    const auto result = std::from_chars(clean->data(), clean->data() + clean->size(), value);
    if (result.ec != std::errc() || result.ptr != clean->data() + clean->size()) {
        // Also a value beyond the type's range: the text does not fit, like an integer would not.
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> Convert::ToSigned(std::string_view text, std::int64_t minimum, std::int64_t maximum)
{
    bool negative = false;
    const std::optional<std::uint64_t> magnitude = ParseMagnitude(TrimBlanks(text), negative);
    if (!magnitude) {
        return std::nullopt;
    }
    if (negative) {
        // The magnitude of the lowest value, computed without negating minimum itself, which would
        // overflow for the lowest 64-bit integer. For a minimum of -128 this is -(-127) + 1 = 128.
        const auto limit = static_cast<std::uint64_t>(-(minimum + 1)) + 1;
        if (*magnitude > limit) {
            return std::nullopt;
        }
        // Subtracts one before the cast and again after negating, so the lowest 64-bit value never
        // passes through a positive number that does not fit. For magnitude 128 this is -127 - 1 =
        // -128. Zero is split off because *magnitude - 1 would wrap.
        return *magnitude == 0 ? 0 : -static_cast<std::int64_t>(*magnitude - 1) - 1;
    }
    if (*magnitude > static_cast<std::uint64_t>(maximum)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*magnitude);
}

std::optional<std::uint64_t> Convert::ToUnsigned(std::string_view text, std::uint64_t maximum)
{
    bool negative = false;
    const std::optional<std::uint64_t> magnitude = ParseMagnitude(TrimBlanks(text), negative);
    // "-0" is zero; any other negative number is out of range.
    if (!magnitude || (negative && *magnitude != 0) || *magnitude > maximum) {
        return std::nullopt;
    }
    return *magnitude;
}

std::optional<float> Convert::ToFloat(std::string_view text)
{
    return ParseFloating<float>(text);
}

std::optional<double> Convert::ToDouble(std::string_view text)
{
    return ParseFloating<double>(text);
}

std::optional<Decimal> Convert::ToDecimal(std::string_view text)
{
    return Decimal::Parse(text);
}

std::optional<bool> Convert::ToBool(std::string_view text)
{
    const std::string_view trimmed = TrimBlanks(text);
    if (EqualsIgnoreCase(trimmed, "True")) {
        return true;
    }
    if (EqualsIgnoreCase(trimmed, "False")) {
        return false;
    }
    return std::nullopt;
}

std::optional<char> Convert::ToChar(std::string_view text)
{
    // Blanks are not trimmed here, so a single space converts to itself.
    if (text.size() != 1) {
        return std::nullopt;
    }
    return text[0];
}

std::optional<char32_t> Convert::ToChar32(std::string_view text)
{
    // The encoding is checked first, so the decoder below runs only on well-formed, non-empty
    // text.
    if (text.empty() || !Utf8::IsWellFormed(text)) {
        return std::nullopt;
    }
    std::size_t position = 0;
    const char32_t codePoint = Utf8::DecodeNext(text, position);
    // Bytes remaining after the first code point mean there was more than one: "ab" leaves the
    // position at 1 of 2 and fails.
    if (position != text.size()) {
        return std::nullopt;
    }
    return codePoint;
}

std::optional<DateTime> Convert::ToDateTime(std::string_view text)
{
    // DateTime::Parse reports bad text by throwing, so the exception is turned into the empty
    // result the other conversions give.
    try {
        return DateTime::Parse(text);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace CSLib::Utility
