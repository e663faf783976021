#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include "cslib/utility/Convert.h"
#include "cslib/utility/Value.h"

namespace CSLib::Utility {

template <typename E>
struct EnumMember {
    E value;
    std::string_view name;
};

// An enumeration declares its member names once by specialising this trait with a `members`
// array, usually through CSLIB_ENUM_NAMES at global namespace scope:
//
//   CSLIB_ENUM_NAMES(CSLib::Utility::ELogType, E_LOG_TYPE_MESSAGE, E_LOG_TYPE_WARNING)
//   ParseEnum<ELogType>("e_log_type_warning");   // ELogType::E_LOG_TYPE_WARNING
//
// Enumerations without a specialisation still convert from and to their numbers.
template <typename E>
struct EnumNames {
};

template <typename E>
concept HasEnumNames = std::is_enum_v<E> && requires
{
    EnumNames<E>::members;
};

// The member name of `value`, when the enumeration declares names and one member has exactly
// this value (the first such member).
template <typename E>
requires std::is_enum_v<E> std::optional<std::string_view> EnumName(E value)
{
    if constexpr (HasEnumNames<E>) {
        for (const EnumMember<E>& member : EnumNames<E>::members) {
            if (member.value == value) {
                return member.name;
            }
        }
    }
    return std::nullopt;
}

namespace EnumDetail {

inline bool IsBlank(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

inline char LowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

inline bool EqualsIgnoreCase(std::string_view left, std::string_view right)
{
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (LowerAscii(left[index]) != LowerAscii(right[index])) {
            return false;
        }
    }
    return true;
}

inline std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

template <typename E>
std::optional<E> FindMember(std::string_view name)
{
    if constexpr (HasEnumNames<E>) {
        // An exact spelling wins over a match in other letter case.
        for (const EnumMember<E>& member : EnumNames<E>::members) {
            if (member.name == name) {
                return member.value;
            }
        }
        for (const EnumMember<E>& member : EnumNames<E>::members) {
            if (EqualsIgnoreCase(member.name, name)) {
                return member.value;
            }
        }
    }
    return std::nullopt;
}

}  // namespace EnumDetail

// A member name in any letter case, a number of the underlying type, or a comma-separated list
// of member names (a flag set, the members' values or-ed together); blanks around the text and
// around each name are allowed. Any unknown name fails the whole text.
template <typename E>
std::optional<E> ParseEnum(std::string_view text)
{
    using Underlying = std::underlying_type_t<E>;
    const std::string_view trimmed = EnumDetail::TrimBlanks(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const char first = trimmed[0];
    if ((first >= '0' && first <= '9') || first == '-' || first == '+') {
        const std::optional<Underlying> number = Convert::To<Underlying>(trimmed);
        return number ? std::optional<E>(static_cast<E>(*number)) : std::nullopt;
    }
    Underlying combined{};
    std::size_t start = 0;
    while (start <= trimmed.size()) {
        const std::size_t comma = trimmed.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? trimmed.size() : comma;
        const std::optional<E> member =
            EnumDetail::FindMember<E>(EnumDetail::TrimBlanks(trimmed.substr(start, end - start)));
        if (!member) {
            return std::nullopt;
        }
        combined = static_cast<Underlying>(combined | static_cast<Underlying>(*member));
        start = end + 1;
    }
    return static_cast<E>(combined);
}

template <typename E>
requires std::is_enum_v<E> Value::Value(E value)
{
    if (const std::optional<std::string_view> name = EnumName(value)) {
        m_storage = std::string(*name);
    } else if constexpr (std::is_signed_v<std::underlying_type_t<E>>) {
        m_storage = static_cast<std::int64_t>(value);
    } else {
        m_storage = static_cast<std::uint64_t>(value);
    }
}

}  // namespace CSLib::Utility

// CSLIB_ENUM_NAMES(Enum, MEMBER_A, MEMBER_B, ...) writes the EnumNames specialisation of Enum
// (a scoped or unscoped enumeration, fully qualified) with one entry per member, named as
// written. Use it at global namespace scope, after the enumeration.
#define CSLIB_ENUM_NAMES(Enum, ...)                                                 \
    template <>                                                                     \
    struct CSLib::Utility::EnumNames<Enum> {                                        \
        static constexpr ::CSLib::Utility::EnumMember<Enum> members[] = {           \
            CSLIB_ENUM_NAMES_FOR_EACH(CSLIB_ENUM_NAMES_MEMBER, Enum, __VA_ARGS__)}; \
    };

#define CSLIB_ENUM_NAMES_MEMBER(Enum, member) ::CSLib::Utility::EnumMember<Enum>{Enum::member, #member},

// A preprocessor loop over a few hundred arguments.
#define CSLIB_ENUM_NAMES_PARENS ()
#define CSLIB_ENUM_NAMES_EXPAND(...) \
    CSLIB_ENUM_NAMES_EXPAND4(CSLIB_ENUM_NAMES_EXPAND4(CSLIB_ENUM_NAMES_EXPAND4(CSLIB_ENUM_NAMES_EXPAND4(__VA_ARGS__))))
#define CSLIB_ENUM_NAMES_EXPAND4(...) \
    CSLIB_ENUM_NAMES_EXPAND3(CSLIB_ENUM_NAMES_EXPAND3(CSLIB_ENUM_NAMES_EXPAND3(CSLIB_ENUM_NAMES_EXPAND3(__VA_ARGS__))))
#define CSLIB_ENUM_NAMES_EXPAND3(...) \
    CSLIB_ENUM_NAMES_EXPAND2(CSLIB_ENUM_NAMES_EXPAND2(CSLIB_ENUM_NAMES_EXPAND2(CSLIB_ENUM_NAMES_EXPAND2(__VA_ARGS__))))
#define CSLIB_ENUM_NAMES_EXPAND2(...) \
    CSLIB_ENUM_NAMES_EXPAND1(CSLIB_ENUM_NAMES_EXPAND1(CSLIB_ENUM_NAMES_EXPAND1(CSLIB_ENUM_NAMES_EXPAND1(__VA_ARGS__))))
#define CSLIB_ENUM_NAMES_EXPAND1(...) __VA_ARGS__
#define CSLIB_ENUM_NAMES_FOR_EACH(macro, Enum, ...) \
    __VA_OPT__(CSLIB_ENUM_NAMES_EXPAND(CSLIB_ENUM_NAMES_FOR_EACH_STEP(macro, Enum, __VA_ARGS__)))
#define CSLIB_ENUM_NAMES_FOR_EACH_STEP(macro, Enum, member, ...) \
    macro(Enum, member) __VA_OPT__(CSLIB_ENUM_NAMES_FOR_EACH_AGAIN CSLIB_ENUM_NAMES_PARENS(macro, Enum, __VA_ARGS__))
#define CSLIB_ENUM_NAMES_FOR_EACH_AGAIN() CSLIB_ENUM_NAMES_FOR_EACH_STEP
