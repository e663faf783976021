#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "cslib/utility/DateTime.h"
#include "cslib/utility/Decimal.h"

namespace CSLib::Utility {

// One argument of a composite format or a log call: "any value whose text is used". Holds
// null, a boolean, a character, a signed or unsigned integer, a float, a double, a decimal, a
// date-time or a text. Enumerations become their member name when the enumeration declares
// its names (see EnumNames.h), otherwise their number.
class Value {
public:
    using Storage = std::variant<std::monostate, bool, char32_t, std::int64_t, std::uint64_t, float, double, Decimal,
                                 DateTime, std::string>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_storage(value) {}
    Value(char value) : m_storage(static_cast<char32_t>(static_cast<unsigned char>(value))) {}
    Value(char32_t value) : m_storage(value) {}
    template <std::signed_integral T>
    requires(!std::is_same_v<T, char> && !std::is_same_v<T, bool>) Value(T value)
        : m_storage(static_cast<std::int64_t>(value))
    {
    }
    template <std::unsigned_integral T>
    requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, char>) Value(T value)
        : m_storage(static_cast<std::uint64_t>(value))
    {
    }
    Value(float value) : m_storage(value) {}
    Value(double value) : m_storage(value) {}
    Value(const Decimal& value) : m_storage(value) {}
    Value(const DateTime& value) : m_storage(value) {}
    Value(const char* value) : m_storage(value ? Storage(std::string(value)) : Storage()) {}
    Value(std::string value) : m_storage(std::move(value)) {}
    Value(std::string_view value) : m_storage(std::string(value)) {}
    template <typename E>
    requires std::is_enum_v<E> Value(E value);  // defined in EnumNames.h

    bool IsNull() const { return std::holds_alternative<std::monostate>(m_storage); }
    const Storage& Get() const { return m_storage; }

    // The value's own text: "True"/"False", integers in decimal, floating point as the shortest
    // text that reads back the same value ("0.1", "1E+20", "NaN", "Infinity"), date-times in
    // their general form, null as the empty text.
    std::string ToString() const;
    // The text for a format item's format part ("F2", "0%", "yyyy-MM-dd", ...); an empty format is
    // ToString(). A format that does not apply to the value falls back to ToString().
    std::string ToString(std::string_view format) const;

private:
    Storage m_storage;
};

}  // namespace CSLib::Utility
