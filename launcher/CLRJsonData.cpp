/*
 * Turns text from outside into a JSON value held behind a shared implementation object. Parse
 * works in stages, and any of them can end it with an empty optional: the size limit, then the
 * nesting limit on the converted text, then the parser itself. The type queries read the value
 * that a successful Parse stored.
 */
#include "launcher/CLRJsonData.h"

#include "launcher/CLRJsonDataImpl.h"
#include "launcher/CLRText.h"

namespace {

// The deepest nesting of arrays and objects, brackets inside strings not counted; stops counting
// once past the limit.
bool NestingWithin(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so the quote in "a\"[" does not end the string and
                // the bracket after it is not counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket must not wrap the unsigned depth; reporting the syntax error
            // is left to the parser.
            --depth;
        }
    }
    return true;
}

}  // namespace

std::optional<CLRJsonData> CLRJsonData::Parse(std::string_view text)
{
    if (text.size() > kMaxBytes) {
        return std::nullopt;
    }
    const std::string wellFormed = CLRText::FromOutside(text);
    if (!NestingWithin(wellFormed, kMaxDepth)) {
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->json = nlohmann::json::parse(wellFormed, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error comes back as a discarded value instead of a throw.
    if (impl->json.is_discarded()) {
        return std::nullopt;
    }
    return CLRJsonData(std::move(impl));
}

bool CLRJsonData::IsObject() const { return m_impl->json.is_object(); }
bool CLRJsonData::IsNull() const { return m_impl->json.is_null(); }
