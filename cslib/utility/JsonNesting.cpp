/*
 * Measures bracket depth with a counter instead of recursion, so the check itself uses constant
 * stack.
 */
#include "cslib/utility/JsonNesting.h"

namespace CSLib::Utility {

bool JsonNesting::Within(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With limit 1, "[[1]]" fails at its second bracket.
            if (++depth > limit) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::string JsonNesting::TooDeepText(std::size_t limit)
{
    return "it nests deeper than " + std::to_string(limit) + " levels";
}

}  // namespace CSLib::Utility
