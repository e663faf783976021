#include "engine/host/CredentialMask.h"

#include <array>
#include <cctype>

#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"

namespace Engine {

namespace {

constexpr std::array<std::string_view, 12> kCredentialWords = {"token",  "session", "password",   "passwd",
                                                               "pwd",    "sign",    "ticket",     "secret",
                                                               "cookie", "auth",    "credential", "privatekey"};

constexpr int kMaxNesting = 8;
constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kShownTailBytes = 1024;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// --- JSON documents: masked by key, at any depth the depth rule lets through.

void MaskJson(nlohmann::json& value, int depth);

void MaskNestedText(nlohmann::json& value, int depth)
{
    const std::string& text = value.get_ref<const std::string&>();
    if (depth >= kMaxNesting || text.empty() || (text.front() != '{' && text.front() != '[') ||
        !CSLib::Utility::JsonNesting::Within(text)) {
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

// --- Other text: key=value and key: value pairs, as in query strings and free text, and the quoted
// pairs of JSON that does not parse (cut off or damaged), also with escaped quotes when the JSON
// was nested in a string. A key is a run of letters and '_' naming a credential; no step looks
// back, so the work per byte is bounded whatever the text.

bool IsKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool EndsBareValue(char c)
{
    return c == '&' || c == ',' || c == ';' || IsBlank(c);
}

// Where the value after a key starts: past an optional (escaped) closing quote of the key, blanks,
// '=' or ':' and blanks; kNone when no separator follows.
std::size_t ValueStart(std::string_view text, std::size_t at)
{
    if (at < text.size() && text[at] == '\\') {
        ++at;
    }
    if (at < text.size() && text[at] == '"') {
        ++at;
    }
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    if (at >= text.size() || (text[at] != '=' && text[at] != ':')) {
        return kNone;
    }
    ++at;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

// Where the value ends: a quoted text (opening and closing quote possibly escaped) or, when no
// closing quote comes, a bare run up to '&', ',', ';' or a blank; kNone when the value is empty.
// A quoted value without its closing quote means no quote follows at all, so that long scan
// happens at most once per text.
std::size_t ValueEnd(std::string_view text, std::size_t at)
{
    std::size_t open = at;
    if (open < text.size() && text[open] == '\\') {
        ++open;
    }
    if (open < text.size() && text[open] == '"') {
        for (std::size_t i = open + 1; i < text.size();) {
            if (text[i] == '"') {
                return i + 1;
            }
            if (text[i] == '\\') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    return i + 2;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    std::size_t end = at;
    while (end < text.size() && !EndsBareValue(text[end])) {
        ++end;
    }
    return end > at ? end : kNone;
}

std::string MaskPairs(std::string_view text)
{
    std::string masked;
    masked.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (!IsKeyChar(text[at])) {
            masked += text[at++];
            continue;
        }
        std::size_t keyEnd = at;
        while (keyEnd < text.size() && IsKeyChar(text[keyEnd])) {
            ++keyEnd;
        }
        const std::string_view key = text.substr(at, keyEnd - at);
        masked.append(key);
        at = keyEnd;
        if (!CredentialMask::IsCredentialKey(key)) {
            continue;
        }
        const std::size_t valueStart = ValueStart(text, keyEnd);
        const std::size_t valueEnd = valueStart == kNone ? kNone : ValueEnd(text, valueStart);
        if (valueEnd == kNone) {
            continue;
        }
        masked.append(text.substr(keyEnd, valueStart - keyEnd));
        masked.append(CredentialMask::kMask);
        at = valueEnd;
    }
    return masked;
}

// A log line shows the start and the end of a long payload (where a failure's reason is appended)
// and how long it was, cut on character boundaries.
std::string Shown(std::string masked, std::size_t payloadSize)
{
    if (masked.size() <= CredentialMask::kMaxShownBytes) {
        return masked;
    }
    const auto isContinuation = [&masked](std::size_t at) {
        return (static_cast<unsigned char>(masked[at]) & 0xC0U) == 0x80U;
    };
    std::size_t headEnd = CredentialMask::kMaxShownBytes - kShownTailBytes;
    while (headEnd > 0 && isContinuation(headEnd)) {
        --headEnd;
    }
    std::size_t tailStart = masked.size() - kShownTailBytes;
    while (tailStart < masked.size() && isContinuation(tailStart)) {
        ++tailStart;
    }
    return masked.substr(0, headEnd) + " ... (" + std::to_string(payloadSize) + " bytes) ... " +
           masked.substr(tailStart);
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
    if (CSLib::Utility::JsonNesting::Within(payload)) {
        nlohmann::json document = nlohmann::json::parse(payload, nullptr, false);
        if (!document.is_discarded() && (document.is_object() || document.is_array() || document.is_string())) {
            MaskJson(document, 0);
            return Shown(document.dump(), payload.size());
        }
    }
    return Shown(MaskPairs(payload), payload.size());
}

}  // namespace Engine
