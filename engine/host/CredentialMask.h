#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine {

// Hides credentials in a payload before it reaches a log line. In a JSON text, the values of keys
// that carry credentials (token, session, password, sign, ticket, secret, cookie, auth... in any
// case, also inside longer names like "accessToken") become "***", at any depth, and JSON texts
// nested inside string values are masked too. Other text (and JSON too deep to parse safely) is
// masked by its key=value and key:value pairs, quoted or bare, in one pass over the text. What is
// returned is at most kMaxShownBytes of the masked text: a longer one keeps its start and its end
// around " ... (N bytes) ... ", N being the payload's length.
//
//   Engine::CredentialMask::Mask(R"({"uid":7,"token":"abc"})");   // {"token":"***","uid":7}
class CredentialMask {
public:
    CredentialMask() = delete;

    static constexpr std::string_view kMask = "***";
    static constexpr std::size_t kMaxShownBytes = 4096;

    static std::string Mask(std::string_view payload);
    // Whether a key's name marks its value as a credential.
    static bool IsCredentialKey(std::string_view key);
};

}  // namespace Engine
