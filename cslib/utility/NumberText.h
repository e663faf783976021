#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CSLib::Utility {

// 128-bit arithmetic for 96-bit decimal coefficients (a compiler extension of GCC and clang).
__extension__ typedef unsigned __int128 UInt128;

// A number as a run of decimal digits and the position of the decimal point, the common form
// behind the fixed-point, grouped, percent and custom formats of every numeric kind. Rounding
// works on the digits, so it is exact for integers, decimals and the exact value of a binary
// floating-point number alike.
//
//   NumberText number = NumberText::FromDouble(2.675);   // exactly 2.67499999999999982236431605997495353221893310546875
//   number.ToFixed(2, false);                             // "2.67"
struct NumberText {
    bool negative = false;
    // Significant digits without leading or trailing zeros; empty for zero.
    std::string digits;
    // The value is 0.<digits> x 10^pointPosition: "12345" with 3 is 123.45, "1" with -2 is 0.001.
    int pointPosition = 0;

    static NumberText FromUnsigned(UInt128 magnitude, bool negative = false);
    static NumberText FromSigned(std::int64_t value);
    // Every digit of the binary value; NaN and infinities are not numbers here (check first).
    static NumberText FromDouble(double value);
    // The shortest digits that read back as the same double.
    static NumberText FromDoubleShortest(double value);
    static NumberText FromFloatShortest(float value);

    bool IsZero() const { return digits.empty(); }

    // Keeps `decimals` digits after the point, rounding half away from zero.
    void RoundToDecimals(int decimals);
    // Fixed point with exactly `decimals` digits after the point, "," between thousands when
    // `group`; a value that rounds to zero has no sign.
    std::string ToFixed(int decimals, bool group) const;
    // The general form of a floating-point value: plain digits for exponents from -4 to 14,
    // otherwise "d.dddE+XX" with at least two exponent digits ("1E+20", "1E-05").
    std::string ToGeneral() const;

    // A custom numeric pattern such as "0%", "0.0%", "#,##0.00" or "000": digit placeholders
    // '0' (always shown) and '#' (shown when significant), '.' and ',' (grouping), '%'
    // (value x 100), quoted or backslash-escaped literals. nullopt when the pattern has no
    // digit placeholder.
    std::optional<std::string> ToCustom(std::string_view pattern) const;

private:
    void Trim();
};

}  // namespace CSLib::Utility
