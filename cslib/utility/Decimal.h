#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CSLib::Utility {

// A decimal number: a 96-bit unsigned coefficient, a scale 0-28 (the power of ten dividing it)
// and a sign. 1.50 keeps its scale 2 (text "1.50") and equals 1.5.
//
//   auto price = Decimal::Parse("1,234.50");          // std::optional<Decimal>
//   std::array<std::int32_t, 4> words = price->GetBits();
class Decimal {
public:
    static constexpr int MaxScale = 28;

    constexpr Decimal() = default;
    Decimal(std::int64_t value);
    Decimal(std::uint64_t value);
    Decimal(int value) : Decimal(static_cast<std::int64_t>(value)) {}

    // Built from the four binary words (low, middle, high, flags); flags with any bit outside
    // 16-23 and 31, or a scale above 28, give std::nullopt.
    static std::optional<Decimal> FromBits(const std::array<std::int32_t, 4>& bits);
    static std::optional<Decimal> FromParts(std::uint32_t low, std::uint32_t middle, std::uint32_t high, bool negative,
                                            int scale);
    // Nearest decimal with at most 28 significant digits; NaN, infinities and values beyond the
    // 96-bit range give std::nullopt.
    static std::optional<Decimal> FromDouble(double value);

    // Decimal digits with optional sign, surrounding white space, one decimal point and thousands
    // separators (","); no exponent. Too many digits round to 28 fractional digits at most; values
    // beyond the 96-bit range give std::nullopt.
    static std::optional<Decimal> Parse(std::string_view text);

    std::array<std::int32_t, 4> GetBits() const;
    std::uint32_t Low() const { return m_low; }
    std::uint32_t Middle() const { return m_middle; }
    std::uint32_t High() const { return m_high; }
    int Scale() const { return m_scale; }
    bool IsNegative() const { return m_negative; }
    bool IsZero() const { return m_low == 0 && m_middle == 0 && m_high == 0; }

    double ToDouble() const;
    // Invariant text: "-12.340" (scale kept, no exponent, "." as decimal point).
    std::string ToString() const;
    // Fixed point "F"/"Fn" (n decimals, default 2, rounding half away from zero); other formats
    // fall back to ToString().
    std::string ToString(std::string_view format) const;

    friend bool operator==(const Decimal& left, const Decimal& right);
    friend std::strong_ordering operator<=>(const Decimal& left, const Decimal& right);

private:
    std::uint32_t m_low = 0;
    std::uint32_t m_middle = 0;
    std::uint32_t m_high = 0;
    int m_scale = 0;
    bool m_negative = false;
};

}  // namespace CSLib::Utility
