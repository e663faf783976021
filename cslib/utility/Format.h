#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cslib/utility/Value.h"

namespace CSLib::Utility {

// Composite formatting: format items {index[,alignment][:format]} replaced by the arguments'
// texts, "{{" and "}}" for literal braces.
//
//   Format("{0:F}MB({1}B)", 1.5, 1572864)   // "1.50MB(1572864B)"
//   Format("{0,-6}|", "ab")                 // "ab    |"
//
// Never throws: a format item whose index has no argument, or that is malformed, is left in the
// text as written.
std::string Format(std::string_view format, std::span<const Value> args);
std::string Format(std::string_view format, std::initializer_list<Value> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args)
{
    const Value values[] = {Value(args)..., Value()};
    return Format(format, std::span<const Value>(values, sizeof...(Args)));
}

}  // namespace CSLib::Utility
