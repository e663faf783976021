/*
 * Turns a stored value into text, either in its plain form or under a format string. For a format,
 * numeric kinds are first brought to a NumberText, so one function serves integers, floating point
 * and decimals; date-times handle their own format. A missing result (nullopt) means the format
 * does not apply, and it travels back up to Value::ToString, which then gives the plain text
 * instead.
 */
#include "cslib/utility/Value.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "cslib/utility/NumberText.h"
#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

namespace {

// Precisions above this are not meaningful for any kind here and would only let a format text
// ask for huge outputs.
constexpr int MaxPrecision = 100;

// Joins several lambdas into one callable by inheriting from each and exposing their call
// operators together, so std::visit picks the lambda by the stored type.
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// A float arrives widened to double, which is exact, and isFloat narrows it back so the shortest
// digits are sought among floats: 0.1f gives "0.1", not the longer digits of its double value. NaN
// and infinities are handled first because NumberText cannot hold them.
std::string FloatingText(double value, bool isFloat)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    const NumberText number =
        isFloat ? NumberText::FromFloatShortest(static_cast<float>(value)) : NumberText::FromDoubleShortest(value);
    return number.ToGeneral();
}

// A standard numeric format: one letter and an optional precision of up to three digits.
struct StandardFormat {
    char letter = 0;
    // Absent differs from 0: "F" shows two decimals, "F0" none.
    std::optional<int> precision;
};

// The format must not be empty, since its first character is read at once. On nullopt the caller
// tries the text as a custom pattern: "F2" parses here, while "0.0%" starts with no letter and is
// passed on.
std::optional<StandardFormat> ParseStandard(std::string_view format)
{
    const char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) || format.size() > 4) {
        return std::nullopt;
    }
    StandardFormat result{letter, std::nullopt};
    if (format.size() > 1) {
        int precision = 0;
        // The whole rest must be digits. The parser would accept a minus sign, so "F-1" has to be
        // refused separately.
        const auto parsed = std::from_chars(format.data() + 1, format.data() + format.size(), precision);
        if (parsed.ec != std::errc() || parsed.ptr != format.data() + format.size() || format[1] == '-' ||
            format[1] == '+') {
            return std::nullopt;
        }
        result.precision = std::min(precision, MaxPrecision);
    }
    return result;
}

// The digits of an integer in hexadecimal; negative values as their 64-bit two's complement.
std::string HexText(std::uint64_t bits, bool upper, int width)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string result;
    // Digits come from the low end and go to the front: 42 yields "A", then "2A". The loop body
    // runs once even for zero, giving "0".
    do {
        result.insert(result.begin(), digits[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    // Width only pads; a longer number keeps all its digits.
    if (static_cast<int>(result.size()) < width) {
        result.insert(0, static_cast<std::size_t>(width) - result.size(), '0');
    }
    return result;
}

// integerBits is set for integers alone, and D and X need it, so a double with "D" ends up as
// plain text. A letter with no case here also returns nullopt and is not tried as a custom
// pattern.
std::optional<std::string> FormatNumber(const NumberText& number, std::string_view format,
                                        std::optional<std::uint64_t> integerBits)
{
    if (const std::optional<StandardFormat> standard = ParseStandard(format)) {
        // This default serves F, N and P; D and X use their own default of 0.
        const int precision = standard->precision.value_or(2);
        switch (standard->letter) {
        case 'F':
        case 'f':
            return number.ToFixed(precision, false);
        case 'N':
        case 'n':
            return number.ToFixed(precision, true);
        case 'P':
        case 'p': {
            NumberText percent = number;
            // Moving the point two places multiplies by 100 without touching the digits: 0.1234
            // becomes "12.34 %". Zero has no digits, so its point stays put.
            if (!percent.IsZero()) {
                percent.pointPosition += 2;
            }
            return percent.ToFixed(precision, false) + " %";
        }
        case 'D':
        case 'd': {
            if (!integerBits) {
                return std::nullopt;
            }
            // The sign is taken off before padding so that zeros go between it and the digits: -42
            // with "D5" is "-00042".
            std::string digits = number.ToFixed(0, false);
            const bool negative = digits[0] == '-';
            if (negative) {
                digits.erase(0, 1);
            }
            const int width = standard->precision.value_or(0);
            if (static_cast<int>(digits.size()) < width) {
                digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
            }
            return (negative ? "-" : "") + digits;
        }
        case 'X':
        case 'x':
            if (!integerBits) {
                return std::nullopt;
            }
            return HexText(*integerBits, standard->letter == 'X', standard->precision.value_or(0));
        default:
            return std::nullopt;
        }
    }
    return number.ToCustom(format);
}

}  // namespace

std::string Value::ToString() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](bool value) { return std::string(value ? "True" : "False"); },
                          [](char32_t value) { return Utf8::Encode(value); },
                          [](std::int64_t value) { return std::to_string(value); },
                          [](std::uint64_t value) { return std::to_string(value); },
                          [](float value) { return FloatingText(value, true); },
                          [](double value) { return FloatingText(value, false); },
                          [](const Decimal& value) { return value.ToString(); },
                          [](const DateTime& value) { return value.ToString(); },
                          [](const std::string& value) { return value; },
                      },
                      m_storage);
}

std::string Value::ToString(std::string_view format) const
{
    if (format.empty()) {
        return ToString();
    }
    try {
        // Null, booleans, characters and texts fall to the generic last lambda, which ignores the
        // format. The typed lambdas win over it; a new storage type without its own lambda would
        // compile and show plain text.
        std::optional<std::string> text = std::visit(
            Overloaded{
                [&](std::int64_t value) {
                    // The cast keeps the bit pattern, so -1 with "X" gives sixteen F digits.
                    return FormatNumber(NumberText::FromSigned(value), format, static_cast<std::uint64_t>(value));
                },
                [&](std::uint64_t value) { return FormatNumber(NumberText::FromUnsigned(value), format, value); },
                [&](float value) -> std::optional<std::string> {
                    if (!std::isfinite(value)) {
                        return std::nullopt;
                    }
                    // Uses the exact binary value, not the shortest digits, so rounding sees the
                    // true number: 0.1f with "F10" is 0.1000000015.
                    return FormatNumber(NumberText::FromDouble(value), format, std::nullopt);
                },
                [&](double value) -> std::optional<std::string> {
                    if (!std::isfinite(value)) {
                        return std::nullopt;
                    }
                    return FormatNumber(NumberText::FromDouble(value), format, std::nullopt);
                },
                [&](const Decimal& value) {
                    // The three parts form one 96-bit coefficient, and the scale then moves the
                    // point left: 12345 with scale 2 goes from point position 5 to 3, which is
                    // 123.45.
                    NumberText number =
                        NumberText::FromUnsigned((static_cast<UInt128>(value.High()) << 64) |
                                                     (static_cast<UInt128>(value.Middle()) << 32) | value.Low(),
                                                 value.IsNegative());
                    if (!number.IsZero()) {
                        number.pointPosition -= value.Scale();
                    }
                    return FormatNumber(number, format, std::nullopt);
                },
                [&](const DateTime& value) -> std::optional<std::string> { return value.ToString(format); },
                [](const auto&) -> std::optional<std::string> { return std::nullopt; },
            },
            m_storage);
        return text ? std::move(*text) : ToString();
    } catch (...) {
        // Formatting never throws; a value that cannot be formatted shows its plain text.
    }
    // Building the plain text can fail too, for instance when memory runs out; the empty string is
    // the last resort.
    try {
        return ToString();
    } catch (...) {
        return std::string();
    }
}

}  // namespace CSLib::Utility
