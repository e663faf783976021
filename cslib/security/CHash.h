#pragma once

#include <cstdint>
#include <string_view>

namespace CSLib::Security {

// The BKDR string hash (seed 131) of a text's bytes, as a non-negative 31-bit number, for the game
// code's own tables. Not a cryptographic hash.
//
//   std::uint32_t h = CHash::GetBKDRHash("abc");  // 1677554
class CHash {
public:
    // Hash of the UTF-8 bytes of strValue.
    static std::uint32_t GetBKDRHash(std::string_view strValue);
    // Hash of strValue's bytes in the named encoding ("GB2312", "UTF-16LE", ...; see TextEncoding).
    // A text the encoding cannot hold, or an unknown encoding, gives 0, the default value.
    static std::uint32_t GetBKDRHash(std::string_view strValue, std::string_view encoding);
};

}  // namespace CSLib::Security
