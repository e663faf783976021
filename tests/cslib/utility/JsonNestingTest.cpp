#include "cslib/utility/JsonNesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CSLib::Utility::JsonNesting;

TEST(JsonNestingTest, CountsBracketsOutsideStringsOnly)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        std::string text;
        std::size_t limit;
        bool within;
    } cases[] = {
        {"", 0, true},
        {"7", 0, true},
        {"[]", 0, false},
        {"[[]]", 2, true},
        {"[[[]]]", 2, false},
        {R"({"a":[{"b":[]}]})", 4, true},
        {R"({"a":[{"b":[]}]})", 3, false},
        {R"(["[[[[", "{{{{"])", 1, true},
        // An escaped quote does not end the string, an escaped backslash does not escape the quote.
        {R"(["\"[[[["])", 1, true},
        {R"(["\\", [[]]])", 2, false},
        // Siblings do not add up; stray closers do not buy depth.
        {"[[],[],[]]", 2, true},
        {"]]]][[[", 2, false},
        {deep, JsonNesting::kMaxDepth, false},
        {"[" + std::string(JsonNesting::kMaxDepth - 1, '[') + std::string(JsonNesting::kMaxDepth, ']'),
         JsonNesting::kMaxDepth, true},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(JsonNesting::Within(item.text, item.limit), item.within)
            << item.text.substr(0, 40) << " / " << item.limit;
    }
    EXPECT_EQ(JsonNesting::TooDeepText(), "it nests deeper than 256 levels");
}

}  // namespace
