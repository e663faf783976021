#include "engine/host/CredentialMask.h"

#include <array>
#include <cctype>
#include <regex>

#include <nlohmann/json.hpp>

namespace Engine {

namespace {

constexpr std::array<std::string_view, 12> kCredentialWords = {
    "token", "session", "password", "passwd", "pwd", "sign", "ticket", "secret", "cookie", "auth", "credential",
    "privatekey"};

constexpr int kMaxNesting = 8;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

void MaskJson(nlohmann::json& value, int depth);

void MaskNestedText(nlohmann::json& value, int depth)
{
    const std::string& text = value.get_ref<const std::string&>();
    if (depth >= kMaxNesting || text.empty() || (text.front() != '{' && text.front() != '[')) {
        return;
    }
    nlohmann::json nested = nlohmann::json::parse(text, nullptr, false);
    if (nested.is_discarded()) {
        return;
    }
    MaskJson(nested, depth + 1);
    value = nested.dump();
}

void MaskJson(nlohmann::json& value, int depth)
{
    if (value.is_object()) {
        for (auto item = value.begin(); item != value.end(); ++item) {
            if (CredentialMask::IsCredentialKey(item.key())) {
                *item = std::string(CredentialMask::kMask);
            } else {
                MaskJson(*item, depth);
            }
        }
    } else if (value.is_array()) {
        for (nlohmann::json& element : value) {
            MaskJson(element, depth);
        }
    } else if (value.is_string()) {
        MaskNestedText(value, depth);
    }
}

}  // namespace

bool CredentialMask::IsCredentialKey(std::string_view key)
{
    const std::string lower = Lower(key);
    for (std::string_view word : kCredentialWords) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string CredentialMask::Mask(std::string_view payload)
{
    if (payload.empty()) {
        return std::string();
    }
    nlohmann::json document = nlohmann::json::parse(payload, nullptr, false);
    if (!document.is_discarded() && (document.is_object() || document.is_array() || document.is_string())) {
        MaskJson(document, 0);
        return document.dump();
    }
    // Not JSON: key=value or key: value pairs, as in query strings and free text, and the quoted
    // pairs of JSON that does not parse (cut off or damaged), also with escaped quotes when the
    // JSON was nested in a string.
    static const std::regex pair(
        R"(([A-Za-z_]*(?:token|session|password|passwd|pwd|sign|ticket|secret|cookie|auth|credential|privatekey)[A-Za-z_]*)(\\?"?\s*[=:]\s*)(\\?"(?:[^"\\]|\\[^"])*\\?"|[^&\s,;]+))",
        std::regex::icase);
    return std::regex_replace(std::string(payload), pair, "$1$2" + std::string(kMask));
}

}  // namespace Engine
