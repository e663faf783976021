/*
 * Converts numbers to decimal digits and lays those digits out as text. The value is 0.DIGITS
 * times ten to the power pointPosition, with the sign held apart, so 123.4 is "1234" with point
 * position 3. The From functions build this form and trim it; rounding and layout then work on the
 * digits alone, without further binary arithmetic. ToGeneral and ToCustom both rely on ToFixed,
 * which rounds a copy.
 */
#include "cslib/utility/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace CSLib::Utility {

namespace {

// Parses the output of std::to_chars in scientific form: "-d.ddde+XX".
NumberText FromScientific(std::string_view text)
{
    NumberText number;
    std::size_t position = 0;
    if (position < text.size() && text[position] == '-') {
        number.negative = true;
        ++position;
    }
    int exponent = 0;
    while (position < text.size()) {
        const char character = text[position];
        if (character >= '0' && character <= '9') {
            number.digits.push_back(character);
        } else if (character == 'e') {
            // std::from_chars accepts a minus sign but no plus, so a '+' is skipped first.
            std::from_chars(text.data() + position + (text[position + 1] == '+' ? 2 : 1), text.data() + text.size(),
                            exponent);
            break;
        }
        ++position;
    }
    // Scientific form has one digit before the point: "1.25e+02" gives digits "125" and point
    // position 3, which is 125.
    number.pointPosition = exponent + 1;
    return number;
}

}  // namespace

// Brings the digits to a single form without changing the value. Dropping a leading zero moves the
// point, dropping a trailing one does not: "0050" with point position 3 becomes "5" with 1. Zero
// ends up as no digits and point position 0; the sign is left alone.
void NumberText::Trim()
{
    std::size_t leading = 0;
    while (leading < digits.size() && digits[leading] == '0') {
        ++leading;
    }
    digits.erase(0, leading);
    pointPosition -= static_cast<int>(leading);
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
    if (digits.empty()) {
        pointPosition = 0;
    }
}

NumberText NumberText::FromUnsigned(UInt128 magnitude, bool negative)
{
    NumberText number;
    number.negative = negative;
    while (magnitude != 0) {
        number.digits.insert(number.digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    // Set before trimming, so 1200 becomes "12" but keeps point position 4.
    number.pointPosition = static_cast<int>(number.digits.size());
    number.Trim();
    return number;
}

NumberText NumberText::FromSigned(std::int64_t value)
{
    const bool negative = value < 0;
    // Adding 1 before negating keeps the smallest 64-bit value from overflowing: -5 goes to -4,
    // then 4, then 5.
    const auto magnitude = negative ? static_cast<UInt128>(-(value + 1)) + 1 : static_cast<UInt128>(value);
    return FromUnsigned(magnitude, negative);
}

NumberText NumberText::FromDouble(double value)
{
    // A double has at most 767 significant decimal digits, so this precision is exact.
    char buffer[800];
    // Precision 770 writes 771 digits; with sign, point and exponent that still fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific, 770);
    NumberText number = FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    number.Trim();
    return number;
}

NumberText NumberText::FromDoubleShortest(double value)
{
    char buffer[64];
    // Without a precision, std::to_chars writes the fewest digits that read back as the same
    // double, so 0.1 gives just "1".
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    NumberText number = FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    number.Trim();
    return number;
}

NumberText NumberText::FromFloatShortest(float value)
{
    char buffer[64];
    // The float overload matters: widened to double, 0.1f would need the digits of
    // 0.10000000149011612.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    NumberText number = FromScientific(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
    number.Trim();
    return number;
}

void NumberText::RoundToDecimals(int decimals)
{
    // Number of leading digits that survive. It can be zero or negative when the value starts
    // behind the last kept decimal.
    const long keep = static_cast<long>(pointPosition) + decimals;
    if (keep >= static_cast<long>(digits.size())) {
        return;
    }
    // The first dropped place is then a zero in front of the digits, so the value rounds to zero:
    // 0.004 to one decimal.
    if (keep < 0) {
        digits.clear();
        Trim();
        return;
    }
    // The first dropped digit alone decides, and since the digits carry no sign, halves round away
    // from zero. With keep 0 this still works: 0.5 to no decimals becomes 1.
    const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
        std::size_t index = digits.size();
        // Carries through nines: 9.96 to one decimal keeps "99", turns it into "00", then gains a
        // leading 1 and moves the point, giving 10.
        while (index > 0 && digits[index - 1] == '9') {
            digits[--index] = '0';
        }
        if (index == 0) {
            digits.insert(digits.begin(), '1');
            ++pointPosition;
        } else {
            ++digits[index - 1];
        }
    }
    Trim();
}

std::string NumberText::ToFixed(int decimals, bool group) const
{
    NumberText rounded = *this;
    rounded.RoundToDecimals(decimals);

    std::string integerPart;
    // Places beyond the stored digits are trimmed zeros: "12" with point position 4 prints 1200.
    for (int index = 0; index < rounded.pointPosition; ++index) {
        integerPart.push_back(static_cast<std::size_t>(index) < rounded.digits.size() ? rounded.digits[index] : '0');
    }
    if (integerPart.empty()) {
        integerPart.push_back('0');
    }
    if (group) {
        // Works from the right so that earlier insertions do not shift later positions: 1234567
        // becomes 1234,567, then 1,234,567.
        for (long index = static_cast<long>(integerPart.size()) - 3; index > 0; index -= 3) {
            integerPart.insert(static_cast<std::size_t>(index), 1, ',');
        }
    }

    // The sign is decided after rounding, so -0.004 with two decimals prints "0.00".
    std::string result = rounded.negative && !rounded.IsZero() ? "-" : "";
    result += integerPart;
    if (decimals > 0) {
        result.push_back('.');
        for (int index = 0; index < decimals; ++index) {
            // The index is negative for zeros between the point and the first digit: 0.05 has
            // point position -1 and reads '0', then '5'.
            const long digitIndex = static_cast<long>(rounded.pointPosition) + index;
            const bool present = digitIndex >= 0 && digitIndex < static_cast<long>(rounded.digits.size());
            result.push_back(present ? rounded.digits[static_cast<std::size_t>(digitIndex)] : '0');
        }
    }
    return result;
}

std::string NumberText::ToGeneral() const
{
    if (IsZero()) {
        return negative ? "-0" : "0";
    }
    std::string result = negative ? "-" : "";
    const int exponent = pointPosition - 1;
    // Fixed notation covers exponents -4 to 14: 0.0001 stays as it is, 0.00001 becomes "1E-05" and
    // 10^15 becomes "1E+15".
    if (exponent >= 15 || exponent < -4) {
        result.push_back(digits[0]);
        if (digits.size() > 1) {
            result.push_back('.');
            result.append(digits, 1);
        }
        const int magnitude = std::abs(exponent);
        result += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10) {
            result.push_back('0');
        }
        return result + std::to_string(magnitude);
    }
    // Exactly as many decimals as there are digits behind the point, so ToFixed rounds nothing
    // away.
    const int decimals = std::max(0, static_cast<int>(digits.size()) - pointPosition);
    return ToFixed(decimals, false);
}

// First scans the pattern into literals, place counts and flags, then adjusts the output of
// ToFixed to match. A pattern without a '0' or '#' placeholder gives std::nullopt.
std::optional<std::string> NumberText::ToCustom(std::string_view pattern) const
{
    // Only the first section of a pattern with ';' sections is used.
    std::string prefix;
    std::string suffix;
    int integerZeros = 0;
    int fractionZeros = 0;
    int fractionPlaces = 0;
    bool group = false;
    bool percent = false;
    bool seenPlaceholder = false;
    bool inFraction = false;
    bool afterNumber = false;

    for (std::size_t position = 0; position < pattern.size(); ++position) {
        const char character = pattern[position];
        // Literals go before or after the number depending on whether a placeholder has been seen.
        // One that follows a placeholder also ends the number, so later '0' or '#' characters are
        // copied as text.
        std::string& literal = seenPlaceholder ? suffix : prefix;
        if (character == ';') {
            break;
        }
        if (character == '\'' || character == '"') {
            const std::size_t close = pattern.find(character, position + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            literal.append(pattern.substr(position + 1, end - position - 1));
            position = end;
            afterNumber = seenPlaceholder;
            continue;
        }
        if (character == '\\' && position + 1 < pattern.size()) {
            literal.push_back(pattern[++position]);
            afterNumber = seenPlaceholder;
            continue;
        }
        const bool numberCharacter = character == '0' || character == '#' || character == '.' || character == ',';
        if (numberCharacter && !afterNumber) {
            if (character == '0' || character == '#') {
                seenPlaceholder = true;
                if (inFraction) {
                    ++fractionPlaces;
                    // Remembers the place of the last '0', so a '#' before it is mandatory too:
                    // "0.0#0" requires three decimals.
                    fractionZeros = character == '0' ? fractionPlaces : fractionZeros;
                } else if (character == '0' || integerZeros > 0) {
                    ++integerZeros;
                }
            } else if (character == '.') {
                inFraction = true;
            } else if (seenPlaceholder && !inFraction) {
                group = true;
            }
            continue;
        }
        if (character == '%') {
            percent = true;
        }
        afterNumber = seenPlaceholder;
        literal.push_back(character);
    }
    if (!seenPlaceholder) {
        return std::nullopt;
    }

    NumberText value = *this;
    if (percent && !value.IsZero()) {
        // Moving the point two places multiplies by 100 exactly: 0.125 with "0.0%" gives "12.5%".
        value.pointPosition += 2;
    }
    value.RoundToDecimals(fractionPlaces);
    std::string number = value.ToFixed(fractionPlaces, group);
    // The sign is taken off here and put back in front of the prefix, so -5 with "$0" reads "-$5".
    const bool negativeText = !number.empty() && number[0] == '-';
    if (negativeText) {
        number.erase(0, 1);
    }

    // Optional fraction places ('#') drop their trailing zeros.
    const std::size_t point = number.find('.');
    if (point != std::string::npos) {
        std::size_t keep = number.size();
        while (keep > point + 1 + static_cast<std::size_t>(fractionZeros) && number[keep - 1] == '0') {
            --keep;
        }
        // Drops the point as well when no decimals remain: 2 with "0.##" goes from "2.00" to "2".
        number.resize(keep == point + 1 ? point : keep);
    }
    // The integer part shows at least `integerZeros` digits; "#" alone shows nothing for zero.
    const std::size_t integerEnd = number.find('.') == std::string::npos ? number.size() : number.find('.');
    std::string integerPart = number.substr(0, integerEnd);
    const std::string rest = number.substr(integerEnd);
    // Thus 0.5 with "#.##" gives ".5".
    if (integerPart == "0" && integerZeros == 0) {
        integerPart.clear();
    }
    std::size_t integerDigits = 0;
    for (char character : integerPart) {
        // Group separators are not digits and must not count towards the minimum.
        integerDigits += character != ',' ? 1 : 0;
    }
    for (; integerDigits < static_cast<std::size_t>(integerZeros); ++integerDigits) {
        integerPart.insert(integerPart.begin(), '0');
    }
    return (negativeText ? "-" : "") + prefix + integerPart + rest + suffix;
}

}  // namespace CSLib::Utility
