#pragma once

#include <cctype>
#include <string_view>

#include "cslib/utility/TextEncoding.h"

namespace CSLib::Security {

// Calls visit with the bytes of UTF-8 text in the named encoding and says whether it could. UTF-8
// itself passes the text through as it is, so the encoding forms agree with the UTF-8 forms for
// every input. Shared by CMd5 and CHash; not part of the public interface.
template <typename Visit>
bool VisitEncodedBytes(std::string_view text, std::string_view encoding, Visit&& visit)
{
    const auto equalsIgnoringCase = [encoding](std::string_view name) {
        if (encoding.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(encoding[i])) != name[i]) {
                return false;
            }
        }
        return true;
    };
    if (equalsIgnoringCase("UTF-8") || equalsIgnoringCase("UTF8")) {
        visit(text);
        return true;
    }
    const auto bytes = Utility::TextEncoding::FromUtf8(text, encoding);
    if (!bytes) {
        return false;
    }
    visit(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return true;
}

}  // namespace CSLib::Security
