/*
 * Parses JSON text whose nesting depth is checked first, and turns a parser exception into a
 * failed Result that begins with the caller's name for the text.
 */
#include "tools/content/JsonText.h"

#include "cslib/utility/JsonNesting.h"

namespace PelagoContent {

Result ParseJsonText(std::string_view text, const std::string& what, nlohmann::json& document)
{
    if (!CSLib::Utility::JsonNesting::Within(text)) {
        return Result::Fail(what + " is not valid JSON: " + CSLib::Utility::JsonNesting::TooDeepText());
    }
    try {
        document = nlohmann::json::parse(text);
        return Result::Success();
    } catch (const nlohmann::json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 2, column 5: ..." without its tag.
        std::string reason = error.what();
        // For "[json.exception.parse_error.101] parse error" the "]" is at index 31, so 33
        // characters go.
        if (const std::size_t tagEnd = reason.find("] ");
            reason.starts_with("[json.exception") && tagEnd != std::string::npos) {
            reason.erase(0, tagEnd + 2);
        }
        return Result::Fail(what + " is not valid JSON: " + reason);
    }
}

}  // namespace PelagoContent
