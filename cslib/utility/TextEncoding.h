#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace CSLib::Utility {

// Conversion of UTF-8 text into the bytes of a named character encoding.
//
//   std::optional<std::vector<std::uint8_t>> bytes = TextEncoding::FromUtf8("统计", "GB2312");
//   if (!bytes) { /* the text has a character GB2312 cannot hold */ }
//
// Names are those of the system's converter ("UTF-8", "GB2312", "UTF-16LE", "ASCII",
// "ISO-8859-1", ...), in any letter case, plus "UTF8" and "Unicode" (UTF-16LE) as aliases.
// UTF-16 and UTF-32 names without a byte order give little-endian bytes without a byte-order mark.
class TextEncoding {
public:
    // The bytes, or std::nullopt when the text is not valid UTF-8, has a character the encoding
    // cannot hold, or the encoding is unknown.
    static std::optional<std::vector<std::uint8_t>> FromUtf8(std::string_view text, std::string_view encoding);

    // True when the encoding name is known.
    static bool IsSupported(std::string_view encoding);
};

}  // namespace CSLib::Utility
