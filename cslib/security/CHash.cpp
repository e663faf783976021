/*
 * Folds a text's bytes into a 31-bit number; the encoding overload converts the text first and
 * hands the bytes to the plain one.
 */
#include "cslib/security/CHash.h"

#include "cslib/security/EncodedBytes.h"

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

std::uint32_t CHash::GetBKDRHash(std::string_view strValue, std::string_view encoding)
{
    // Stays 0 when the conversion fails, because the visitor is then never called.
    std::uint32_t hash = 0;
    VisitEncodedBytes(strValue, encoding, [&hash](std::string_view bytes) { hash = GetBKDRHash(bytes); });
    return hash;
}

}  // namespace CSLib::Security
