/*
 * Holds a number as a 96-bit coefficient, a sign and a scale from 0 to 28, its value being the
 * coefficient divided by 10 to the scale. Parse and FromDouble both reduce their input to a digit
 * string and a scale, which FromDigits rounds to fit. FromParts, also used by FromBits, then
 * checks the scale. Input that cannot be represented gives std::nullopt. The scale is kept as
 * supplied, so 1.5 and 1.50 print differently yet compare equal.
 */
#include "cslib/utility/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cslib/utility/NumberText.h"

namespace CSLib::Utility {

namespace {

using U128 = UInt128;

// 79,228,162,514,264,337,593,543,950,335, a number of 29 digits, which is where the limit of 29 in
// FromDigits and FromDouble comes from.
constexpr U128 MaxCoefficient = (static_cast<U128>(1) << 96) - 1;

// Exact up to an exponent of 38, the last power of ten below 2^128. The callers here pass 0 to 28.
U128 PowerOfTen(int exponent)
{
    U128 result = 1;
    for (int index = 0; index < exponent; ++index) {
        result *= 10;
    }
    return result;
}

bool IsBlank(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' ||
           character == '\f';
}

// Builds a decimal from significant digits and a scale, dropping fractional digits (rounding half
// away from zero) until the coefficient has 96 bits and the scale is at most 28.
std::optional<Decimal> FromDigits(std::string_view digits, int scale, bool negative)
{
    std::size_t leading = 0;
    while (leading < digits.size() && digits[leading] == '0') {
        ++leading;
    }
    // Leading zeros carry no value but their places still count towards the scale.
    const std::string_view significant = digits.substr(leading);
    int drop = std::max(0, scale - Decimal::MaxScale);
    const int tooLong = static_cast<int>(significant.size()) - 29;
    // Starts with the fewest dropped places that could satisfy both limits. Capping at `scale`
    // means that only fractional digits are ever given up.
    drop = std::max(drop, std::min(tooLong, scale));
    for (; drop <= scale; ++drop) {
        // The first dropped place may lie before the significant digits (an implicit zero).
        const long firstDropped = static_cast<long>(significant.size()) - drop;
        const std::size_t keep = static_cast<std::size_t>(std::max(0L, firstDropped));
        // Reached when the integer part alone has more than 29 digits. The loop then runs out and
        // the result is std::nullopt.
        if (keep > 29) {
            continue;
        }
        U128 coefficient = 0;
        for (std::size_t index = 0; index < keep; ++index) {
            coefficient = coefficient * 10 + static_cast<U128>(significant[index] - '0');
        }
        // Rounding looks at the first dropped digit only, taken from the original text on each
        // pass, so a retry does not round twice. The digit "5" at scale 29 drops one place and
        // becomes 1 at scale 28; at scale 30 the first dropped place is an implicit zero and the
        // result is 0.
        const bool roundUp = firstDropped >= 0 && keep < significant.size() && significant[keep] >= '5';
        if (roundUp) {
            ++coefficient;
        }
        // Twenty-nine digits may still exceed 96 bits, as may a carry from rounding; the loop then
        // drops one more place. 8 followed by 28 decimals, the last being 1, does not fit at scale
        // 28 and is stored as 8 with scale 27.
        if (coefficient <= MaxCoefficient) {
            return Decimal::FromParts(static_cast<std::uint32_t>(coefficient),
                                      static_cast<std::uint32_t>(coefficient >> 32),
                                      static_cast<std::uint32_t>(coefficient >> 64), negative, scale - drop);
        }
    }
    return std::nullopt;
}

U128 CoefficientOf(const Decimal& value)
{
    return (static_cast<U128>(value.High()) << 64) | (static_cast<U128>(value.Middle()) << 32) | value.Low();
}

NumberText ToNumberText(const Decimal& value)
{
    NumberText number = NumberText::FromUnsigned(CoefficientOf(value), value.IsNegative());
    if (!number.IsZero()) {
        // Moves the point left by the scale: 1234 with scale 2 stands for 12.34.
        number.pointPosition -= value.Scale();
    }
    return number;
}

}  // namespace

Decimal::Decimal(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating the smallest int64 directly would overflow. Adding one first gives 2^63 - 1 after
    // negation, and the final one is added in unsigned arithmetic.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    m_low = static_cast<std::uint32_t>(magnitude);
    m_middle = static_cast<std::uint32_t>(magnitude >> 32);
    m_negative = negative;
}

Decimal::Decimal(std::uint64_t value)
{
    m_low = static_cast<std::uint32_t>(value);
    m_middle = static_cast<std::uint32_t>(value >> 32);
}

std::optional<Decimal> Decimal::FromBits(const std::array<std::int32_t, 4>& bits)
{
    const auto flags = static_cast<std::uint32_t>(bits[3]);
    // Only bit 31, the sign, and bits 16 to 23, the scale, may be set. Flags of 0x80020000 with a
    // low word of 12345 mean -123.45; a scale above 28 passes here but is refused by FromParts.
    if ((flags & ~0x80FF0000u) != 0) {
        return std::nullopt;
    }
    return FromParts(static_cast<std::uint32_t>(bits[0]), static_cast<std::uint32_t>(bits[1]),
                     static_cast<std::uint32_t>(bits[2]), (flags & 0x80000000u) != 0,
                     static_cast<int>((flags >> 16) & 0xFF));
}

std::optional<Decimal> Decimal::FromParts(std::uint32_t low, std::uint32_t middle, std::uint32_t high, bool negative,
                                          int scale)
{
    if (scale < 0 || scale > MaxScale) {
        return std::nullopt;
    }
    Decimal result;
    result.m_low = low;
    result.m_middle = middle;
    result.m_high = high;
    result.m_negative = negative;
    result.m_scale = scale;
    return result;
}

std::optional<Decimal> Decimal::FromDouble(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // The shortest digits that read back as the same double: 0.1 becomes 0.1, not the binary
    // value's 55 digits.
    const NumberText number = NumberText::FromDoubleShortest(value);
    if (number.IsZero()) {
        return Decimal();
    }
    // `pointPosition` counts the digits before the point. 0.05 has the digit "5" and position -1,
    // giving scale 2; 1500 has "15" and position 4, giving scale 0 and two zeros to append.
    const int scale = std::max(0, static_cast<int>(number.digits.size()) - number.pointPosition);
    std::string digits = number.digits;
    if (number.pointPosition > static_cast<int>(digits.size())) {
        // More than 29 integer digits cannot fit in 96 bits, so this stops before building a
        // string of up to several hundred zeros.
        if (number.pointPosition > 29) {
            return std::nullopt;
        }
        digits.append(static_cast<std::size_t>(number.pointPosition) - digits.size(), '0');
    } else if (number.pointPosition < 0) {
        digits.insert(0, static_cast<std::size_t>(-number.pointPosition), '0');
    }
    std::optional<Decimal> result = FromDigits(digits, scale, number.negative);
    // A tiny negative value such as -1e-40 rounds to zero and must not keep its sign.
    if (result && result->IsZero()) {
        result->m_negative = false;
    }
    return result;
}

std::optional<Decimal> Decimal::Parse(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);

    bool negative = false;
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position] == '-';
        ++position;
    }
    std::string digits;
    int scale = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; position < text.size(); ++position) {
        const char character = text[position];
        if (character >= '0' && character <= '9') {
            digits.push_back(character);
            seenDigit = true;
            // Trailing zeros count too, so "1.50" is stored as 150 with scale 2 and prints as
            // "1.50" again.
            scale += seenPoint ? 1 : 0;
        } else if (character == '.' && !seenPoint) {
            seenPoint = true;
        } else if (character == ',' && !seenPoint && seenDigit && position + 1 < text.size() &&
                   text[position + 1] >= '0' && text[position + 1] <= '9') {
            // Thousands separator: accepted between integer digits.
        } else {
            return std::nullopt;
        }
    }
    // Rejects an empty text, a lone sign and a lone point, while "5." and ".5" both pass.
    if (!seenDigit) {
        return std::nullopt;
    }
    return FromDigits(digits, scale, negative);
}

std::array<std::int32_t, 4> Decimal::GetBits() const
{
    const std::uint32_t flags = (static_cast<std::uint32_t>(m_scale) << 16) | (m_negative ? 0x80000000u : 0u);
    return {static_cast<std::int32_t>(m_low), static_cast<std::int32_t>(m_middle), static_cast<std::int32_t>(m_high),
            static_cast<std::int32_t>(flags)};
}

double Decimal::ToDouble() const
{
    // Through the text, so the result is the double nearest to the exact decimal value.
    const std::string text = ToString();
    double result = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

std::string Decimal::ToString() const
{
    std::string digits;
    for (U128 coefficient = CoefficientOf(*this); coefficient != 0; coefficient /= 10) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(coefficient % 10)));
    }
    // Guarantees at least one digit before the point. 5 with scale 3 is padded to "0005" and
    // becomes "0.005"; a zero coefficient starts from an empty string and with scale 2 gives
    // "0.00".
    if (digits.size() <= static_cast<std::size_t>(m_scale)) {
        digits.insert(0, static_cast<std::size_t>(m_scale) + 1 - digits.size(), '0');
    }
    if (m_scale > 0) {
        digits.insert(digits.size() - static_cast<std::size_t>(m_scale), 1, '.');
    }
    // Zero prints without a minus sign, even if the sign flag is set.
    return (m_negative && !IsZero() ? "-" : "") + digits;
}

std::string Decimal::ToString(std::string_view format) const
{
    if (format.empty() || (format[0] != 'F' && format[0] != 'f') || format.size() > 3) {
        return ToString();
    }
    // "F" alone means two decimals. Other formats, such as "N2", fall back to the plain form.
    int decimals = 2;
    if (format.size() > 1) {
        const auto result = std::from_chars(format.data() + 1, format.data() + format.size(), decimals);
        if (result.ec != std::errc() || result.ptr != format.data() + format.size()) {
            return ToString();
        }
    }
    return ToNumberText(*this).ToFixed(decimals, false);
}

// Goes through the ordering rather than the fields, because 1.0 and 1.00 have different
// coefficients and scales but the same value.
bool operator==(const Decimal& left, const Decimal& right)
{
    return (left <=> right) == std::strong_ordering::equal;
}

std::strong_ordering operator<=>(const Decimal& left, const Decimal& right)
{
    const bool leftZero = left.IsZero();
    const bool rightZero = right.IsZero();
    if (leftZero && rightZero) {
        return std::strong_ordering::equal;
    }
    // A zero with its sign flag set must not rank below a positive number, nor count as negative
    // beside one.
    const bool leftNegative = left.IsNegative() && !leftZero;
    const bool rightNegative = right.IsNegative() && !rightZero;
    if (leftNegative != rightNegative) {
        return leftNegative ? std::strong_ordering::less : std::strong_ordering::greater;
    }

    // Compare magnitudes: integer parts first, then the fractions brought to scale 28, which
    // keeps every product below 10^28 and so inside 128 bits.
    const U128 leftDivisor = PowerOfTen(left.Scale());
    const U128 rightDivisor = PowerOfTen(right.Scale());
    const U128 leftCoefficient = CoefficientOf(left);
    const U128 rightCoefficient = CoefficientOf(right);
    std::strong_ordering magnitude = (leftCoefficient / leftDivisor) <=> (rightCoefficient / rightDivisor);
    if (magnitude == std::strong_ordering::equal) {
        // For 1.5 and 1.25 the integer parts tie, and the fractions become 5 * 10^27 and 2.5 *
        // 10^27, so 1.5 is greater.
        const U128 leftFraction = (leftCoefficient % leftDivisor) * PowerOfTen(Decimal::MaxScale - left.Scale());
        const U128 rightFraction = (rightCoefficient % rightDivisor) * PowerOfTen(Decimal::MaxScale - right.Scale());
        magnitude = leftFraction <=> rightFraction;
    }
    if (leftNegative) {
        // Reverses the order, since of two negative numbers the one with the larger magnitude is
        // the smaller: -1.5 sorts before -1.25.
        return 0 <=> magnitude;
    }
    return magnitude;
}

}  // namespace CSLib::Utility
