#include "tools/content/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PelagoContent::ParseJsonText;

// Every JSON input of the tool (--extra, --build-settings, bundle documents) is read here; one
// nested too deep is refused before the tool copies or prints it, which would recurse per level.
TEST(JsonTextTest, OutsideDocumentsAreParsedOrRefusedWithTheirName)
{
    const struct {
        std::string text;
        const char* error;  // empty when the text parses
    } cases[] = {
        {R"({"a":[1,{"b":2}]})", ""},
        {std::string(256, '[') + std::string(256, ']'), ""},
        {"{\"a\": ", "--extra is not valid JSON: parse error at line 1, column 7"},
        {std::string(21000, '[') + std::string(21000, ']'),
         "--extra is not valid JSON: it nests deeper than 256 levels"},
        {"{\"x\":" + std::string(170000, '[') + std::string(170000, ']') + "}",
         "--extra is not valid JSON: it nests deeper than 256 levels"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text.substr(0, 30));
        nlohmann::json document;
        const PelagoContent::Result parsed = ParseJsonText(item.text, "--extra", document);
        EXPECT_EQ(parsed.Ok(), std::string(item.error).empty());
        EXPECT_EQ(parsed.error.rfind(item.error, 0), 0U) << parsed.error;
    }
}

}  // namespace
