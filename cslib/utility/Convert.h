#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "cslib/utility/DateTime.h"
#include "cslib/utility/Decimal.h"

namespace CSLib::Utility {

template <typename E>
std::optional<E> ParseEnum(std::string_view text);

// Text to value, culture-independent (never the C locale) and without exceptions: every failure
// is std::nullopt.
//
//   std::optional<int> count = Convert::To<int>(" -12 ");        // -12
//   std::optional<double> size = Convert::To<double>("1,234.5e2"); // 123450
//
// Integers: decimal digits, an optional sign, optional surrounding white space; out of range
// fails. float/double: also a decimal point, "," thousands separators in the integer part, an
// exponent, and "NaN", "Infinity", "-Infinity" (any letter case). Decimal: as float without the
// exponent. bool: "True"/"False" in any case, blanks around. char: exactly one byte; char32_t:
// exactly one code point. std::string: the text itself. DateTime: DateTime::Parse.
// Enumerations: see ParseEnum in EnumNames.h.
class Convert {
public:
    template <typename T>
    static std::optional<T> To(std::string_view text);

    static std::optional<std::int64_t> ToSigned(std::string_view text, std::int64_t minimum, std::int64_t maximum);
    static std::optional<std::uint64_t> ToUnsigned(std::string_view text, std::uint64_t maximum);
    static std::optional<float> ToFloat(std::string_view text);
    static std::optional<double> ToDouble(std::string_view text);
    static std::optional<Decimal> ToDecimal(std::string_view text);
    static std::optional<bool> ToBool(std::string_view text);
    static std::optional<char> ToChar(std::string_view text);
    static std::optional<char32_t> ToChar32(std::string_view text);
    static std::optional<DateTime> ToDateTime(std::string_view text);

    Convert() = delete;

private:
    template <typename>
    static constexpr bool Unsupported = false;
};

template <typename T>
std::optional<T> Convert::To(std::string_view text)
{
    if constexpr (std::is_same_v<T, bool>) {
        return ToBool(text);
    } else if constexpr (std::is_same_v<T, char>) {
        return ToChar(text);
    } else if constexpr (std::is_same_v<T, char32_t>) {
        return ToChar32(text);
    } else if constexpr (std::is_enum_v<T>) {
        return ParseEnum<T>(text);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        const auto value = ToSigned(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    } else if constexpr (std::is_integral_v<T>) {
        const auto value = ToUnsigned(text, std::numeric_limits<T>::max());
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    } else if constexpr (std::is_same_v<T, float>) {
        return ToFloat(text);
    } else if constexpr (std::is_same_v<T, double>) {
        return ToDouble(text);
    } else if constexpr (std::is_same_v<T, Decimal>) {
        return ToDecimal(text);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return ToDateTime(text);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::string(text);
    } else {
        static_assert(Unsupported<T>, "Convert::To has no conversion from text to this type");
    }
}

}  // namespace CSLib::Utility

// Enumerations need ParseEnum's definition wherever Convert::To is used.
#include "cslib/utility/EnumNames.h"
