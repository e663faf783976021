/*
 * Builds each boundary date-time through one helper, which turns a failed parse into
 * std::logic_error.
 */
#include "cslib/utility/CDateTime.h"

#include <stdexcept>

namespace CSLib::Utility {

namespace {

DateTime ParseFixed(std::string_view text)
{
    const std::optional<DateTime> value = DateTime::Parse(text);
    if (!value) {
        throw std::logic_error("CDateTime: boundary text does not parse");
    }
    return *value;
}

}  // namespace

DateTime CDateTime::Invalid()
{
    return ParseFixed("1753-1-1 0:00:00");
}

DateTime CDateTime::MixValue()
{
    // Same text as Invalid(), so a value equal to this minimum also compares equal to Invalid().
    return ParseFixed("1753-1-1 0:00:00");
}

DateTime CDateTime::MaxValue()
{
    return ParseFixed("9999-12-31 0:00:00");
}

}  // namespace CSLib::Utility
