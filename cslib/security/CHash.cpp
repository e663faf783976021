#include "cslib/security/CHash.h"

namespace CSLib::Security {

std::uint32_t CHash::GetBKDRHash(std::string_view strValue)
{
    constexpr std::uint32_t seed = 131;
    std::uint32_t hash = 0;
    for (const char c : strValue) {
        // Unsigned arithmetic wraps, which keeps exactly the low 32 bits.
        hash = hash * seed + static_cast<unsigned char>(c);
    }
    return hash & 0x7FFFFFFFu;
}

}  // namespace CSLib::Security
