#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CSLib::Utility {

// The depth rule for JSON documents from outside (packages, scene documents, SDK messages,
// configuration, tool inputs): checked on the text before it is parsed. The parser does not
// recurse, but dumping, copying, comparing and walking the parsed value recurse once per level,
// so a document of 100,000 nested arrays would overflow the stack long after it was accepted.
//
//   if (!JsonNesting::Within(text)) { return Fail("app.json is not valid JSON: " + JsonNesting::TooDeepText()); }
class JsonNesting {
public:
    JsonNesting() = delete;

    static constexpr std::size_t kMaxDepth = 256;

    // True when arrays and objects nest no deeper than `limit`; brackets inside strings do not
    // count. One pass over the text, stopping at the first bracket past the limit; whether the
    // text is otherwise valid JSON is left to the parser.
    static bool Within(std::string_view text, std::size_t limit = kMaxDepth);
    // "it nests deeper than 256 levels", for the reader's own error text.
    static std::string TooDeepText(std::size_t limit = kMaxDepth);
};

}  // namespace CSLib::Utility
