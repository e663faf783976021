/*
 * Supplies the non-template conversions and text scans of the helper. The numeric functions fix
 * the target type and leave the work to ToValue, while the array Split and the header's typed
 * splits build on the list Split here. Input arrives as a view, so parts are copied into owning
 * strings before they are handed back.
 */
#include "cslib/utility/CStringHelper.h"

#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

std::uint8_t CStringHelper::ToByte(OptionalText strValue, std::uint8_t defaultValue)
{
    // An absent text answers the default at once; an empty text counts as present and still goes
    // through Convert::To.
    return ToValue<std::uint8_t>(strValue, defaultValue);
}

std::int16_t CStringHelper::ToInt16(OptionalText strValue, std::int16_t defaultValue)
{
    return ToValue<std::int16_t>(strValue, defaultValue);
}

std::uint16_t CStringHelper::ToUInt16(OptionalText strValue, std::uint16_t defaultValue)
{
    return ToValue<std::uint16_t>(strValue, defaultValue);
}

std::int32_t CStringHelper::ToInt32(OptionalText strValue, std::int32_t defaultValue)
{
    return ToValue<std::int32_t>(strValue, defaultValue);
}

std::uint32_t CStringHelper::ToUInt32(OptionalText strValue, std::uint32_t defaultValue)
{
    return ToValue<std::uint32_t>(strValue, defaultValue);
}

std::int64_t CStringHelper::ToInt64(OptionalText strValue, std::int64_t defaultValue)
{
    return ToValue<std::int64_t>(strValue, defaultValue);
}

std::uint64_t CStringHelper::ToUInt64(OptionalText strValue, std::uint64_t defaultValue)
{
    return ToValue<std::uint64_t>(strValue, defaultValue);
}

float CStringHelper::ToSingle(OptionalText strValue, float defaultValue)
{
    return ToValue<float>(strValue, defaultValue);
}

double CStringHelper::ToDouble(OptionalText strValue, double defaultValue)
{
    return ToValue<double>(strValue, defaultValue);
}

Decimal CStringHelper::ToDecimal(OptionalText strValue, const Decimal& defaultValue)
{
    return ToValue<Decimal>(strValue, defaultValue);
}

bool CStringHelper::Split(OptionalText strValue, char cSeparator, std::optional<std::vector<std::string>>& arrResult)
{
    arrResult.reset();
    std::vector<std::string> parts;
    if (!Split(strValue, cSeparator, parts)) {
        return false;
    }
    arrResult = std::move(parts);
    return true;
}

bool CStringHelper::Split(OptionalText strValue, char cSeparator, std::vector<std::string>& listResult)
{
    // Cleared before the text is read, so strValue must not view an element of listResult.
    listResult.clear();
    if (strValue.IsAbsentOrEmpty()) {
        return false;
    }
    const std::string_view text = strValue.Text();
    std::size_t start = 0;
    // Each separator closes one part and the rest forms the last, so n separators give n + 1
    // parts: "a,,b," yields "a", "", "b" and "". After a trailing separator start equals the
    // text's size, which substr accepts.
    while (true) {
        const std::size_t separator = text.find(cSeparator, start);
        if (separator == std::string_view::npos) {
            listResult.emplace_back(text.substr(start));
            return true;
        }
        listResult.emplace_back(text.substr(start, separator - start));
        start = separator + 1;
    }
}

bool CStringHelper::ContainUnicode(OptionalText text)
{
    const std::string_view bytes = text.Text();
    std::size_t position = 0;
    while (position < bytes.size()) {
        // DecodeNext moves position forward, which is what ends the loop. U+00E9 does not count,
        // U+20AC does; an absent text has nothing to decode and gives false.
        if (Utf8::DecodeNext(bytes, position) > 0xFF) {
            return true;
        }
    }
    return false;
}

bool CStringHelper::GetStringFromBrackets(OptionalText strValue, std::string& strResult)
{
    if (!strValue.HasValue()) {
        strResult.clear();
        return false;
    }
    const std::string_view text = strValue.Text();
    const std::size_t bracket = text.find_first_of("()");
    // "10(5)" gives "10", and "(5)" gives an empty result with true, so true does not prove that
    // anything preceded the bracket. Without a bracket, npos makes substr take the whole text.
    strResult = std::string(text.substr(0, bracket));
    return true;
}

}  // namespace CSLib::Utility
