#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cslib/utility/Convert.h"
#include "cslib/utility/Decimal.h"

namespace CSLib::Utility {

// A text argument that may be absent, distinct from the empty text. Built from a text, a view,
// a C string (a null pointer is absent), a pointer to a text (null is absent), an optional
// text, or std::nullopt / nullptr. It only views its source, which must outlive the call.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(std::nullptr_t) {}
    OptionalText(const char* text)
        : m_present(text != nullptr), m_text(text != nullptr ? std::string_view(text) : std::string_view())
    {
    }
    OptionalText(std::string_view text) : m_present(true), m_text(text) {}
    OptionalText(const std::string& text) : m_present(true), m_text(text) {}
    OptionalText(const std::string* text)
        : m_present(text != nullptr), m_text(text != nullptr ? std::string_view(*text) : std::string_view())
    {
    }
    OptionalText(const std::optional<std::string>& text)
        : m_present(text.has_value()), m_text(text ? std::string_view(*text) : std::string_view())
    {
    }

    bool HasValue() const { return m_present; }
    bool IsAbsentOrEmpty() const { return !m_present || m_text.empty(); }
    std::string_view Text() const { return m_text; }

private:
    bool m_present = false;
    std::string_view m_text;
};

// Conversions with a fallback default and splitting of delimited configuration text. Nothing
// here throws for bad input: a conversion that fails in any way answers its default.
//
//   int count = CStringHelper::ToInt32(" 12 ", 0);                      // 12
//   std::map<int, std::vector<int>> rows;
//   CStringHelper::Split<int>("1,2;;3", ';', ',', rows);                // {0: [1, 2], 2: [3]}
class CStringHelper {
public:
    static constexpr char SEPARATOR_COMMA = ',';
    static constexpr char SEPARATOR_VERTICAL_LINE = '|';
    static constexpr char SEPARATOR_COLON = ':';
    static constexpr char SEPARATOR_SEMICOLON = ';';
    static constexpr char BRACKET_LEFT = '(';
    static constexpr char BRACKET_RIGHT = ')';

    static std::uint8_t ToByte(OptionalText strValue, std::uint8_t defaultValue);
    static std::int16_t ToInt16(OptionalText strValue, std::int16_t defaultValue);
    static std::uint16_t ToUInt16(OptionalText strValue, std::uint16_t defaultValue);
    static std::int32_t ToInt32(OptionalText strValue, std::int32_t defaultValue);
    static std::uint32_t ToUInt32(OptionalText strValue, std::uint32_t defaultValue);
    static std::int64_t ToInt64(OptionalText strValue, std::int64_t defaultValue);
    static std::uint64_t ToUInt64(OptionalText strValue, std::uint64_t defaultValue);
    static float ToSingle(OptionalText strValue, float defaultValue);
    static double ToDouble(OptionalText strValue, double defaultValue);
    static Decimal ToDecimal(OptionalText strValue, const Decimal& defaultValue);

    // Any type Convert::To knows: the numbers above, bool, char, char32_t, std::string,
    // DateTime and enumerations.
    template <typename T>
    static T ToValue(OptionalText strValue, const T& defaultValue)
    {
        if (!strValue.HasValue()) {
            return defaultValue;
        }
        std::optional<T> value = Convert::To<T>(strValue.Text());
        return value ? std::move(*value) : defaultValue;
    }
    template <typename T>
    static T Convert2Value(OptionalText strValue, const T& defaultValue)
    {
        return ToValue<T>(strValue, defaultValue);
    }

    // A member name in any letter case, a number, or a comma-separated list of names (flags).
    template <typename T>
    static T ToEnum(OptionalText strValue, T defaultValue)
    {
        if (!strValue.HasValue()) {
            return defaultValue;
        }
        return ParseEnum<T>(strValue.Text()).value_or(defaultValue);
    }
    template <typename T>
    static T Convert2Enum(OptionalText strValue, T defaultValue)
    {
        return ToEnum<T>(strValue, defaultValue);
    }

    // Array form: nullopt and false for an absent or empty text; otherwise every part, empty
    // parts kept, and true.
    static bool Split(OptionalText strValue, char cSeparator, std::optional<std::vector<std::string>>& arrResult);
    // List form: the list is always replaced; empty and false for an absent or empty text.
    static bool Split(OptionalText strValue, char cSeparator, std::vector<std::string>& listResult);

    // Typed forms: an empty part gives T{}, any other part Convert2Value<T>(part, T{}).
    template <typename T>
    static bool Split(OptionalText strValue, char cSeparator, std::optional<std::vector<T>>& arrResult)
    {
        arrResult.reset();
        std::vector<T> values;
        if (!Split<T>(strValue, cSeparator, values)) {
            return false;
        }
        arrResult = std::move(values);
        return true;
    }
    template <typename T>
    static bool Split(OptionalText strValue, char cSeparator, std::vector<T>& listResult)
    {
        listResult.clear();
        std::vector<std::string> parts;
        if (!Split(strValue, cSeparator, parts)) {
            return false;
        }
        listResult.reserve(parts.size());
        for (const std::string& part : parts) {
            listResult.push_back(part.empty() ? T{} : Convert2Value<T>(part, T{}));
        }
        return !listResult.empty();
    }

    // Nested form: split at cSeparator1; part i (counting every part from 0) split with the
    // typed form at cSeparator2 is stored under i, empty parts leave their index out. The map
    // is always replaced; false only for an absent or empty text.
    template <typename T>
    static bool Split(OptionalText strValue, char cSeparator1, char cSeparator2,
                      std::map<int, std::vector<T>>& dictResult)
    {
        dictResult.clear();
        std::vector<std::string> parts;
        if (!Split(strValue, cSeparator1, parts)) {
            return false;
        }
        for (std::size_t index = 0; index < parts.size(); ++index) {
            std::vector<T> values;
            if (Split<T>(parts[index], cSeparator2, values)) {
                dictResult.emplace(static_cast<int>(index), std::move(values));
            }
        }
        return true;
    }

#define CSLIB_STRING_HELPER_SPLIT_BY(Name, separator)                                           \
    static bool Name(OptionalText strValue, std::optional<std::vector<std::string>>& arrResult) \
    {                                                                                           \
        return Split(strValue, separator, arrResult);                                           \
    }                                                                                           \
    static bool Name(OptionalText strValue, std::vector<std::string>& listResult)               \
    {                                                                                           \
        return Split(strValue, separator, listResult);                                          \
    }                                                                                           \
    template <typename T>                                                                       \
    static bool Name(OptionalText strValue, std::optional<std::vector<T>>& arrResult)           \
    {                                                                                           \
        return Split<T>(strValue, separator, arrResult);                                        \
    }                                                                                           \
    template <typename T>                                                                       \
    static bool Name(OptionalText strValue, std::vector<T>& listResult)                         \
    {                                                                                           \
        return Split<T>(strValue, separator, listResult);                                       \
    }

    CSLIB_STRING_HELPER_SPLIT_BY(SplitByComma, SEPARATOR_COMMA)
    CSLIB_STRING_HELPER_SPLIT_BY(SplitByVerticalLine, SEPARATOR_VERTICAL_LINE)
    CSLIB_STRING_HELPER_SPLIT_BY(SplitByColon, SEPARATOR_COLON)
    CSLIB_STRING_HELPER_SPLIT_BY(SplitBySemicolon, SEPARATOR_SEMICOLON)
#undef CSLIB_STRING_HELPER_SPLIT_BY

    // True when the text has a character above U+00FF (ill-formed bytes count as U+FFFD).
    static bool ContainUnicode(OptionalText text);

    // strResult = the text before the first "(" or ")", the whole text when it has neither;
    // true. An absent text gives the empty result and false.
    static bool GetStringFromBrackets(OptionalText strValue, std::string& strResult);

    CStringHelper() = delete;
};

}  // namespace CSLib::Utility
