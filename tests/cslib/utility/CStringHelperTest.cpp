/*
 * Feeds literal texts to the conversion and splitting functions of CStringHelper and compares what
 * comes back. The conversions take a text and a fallback, so the fallbacks here differ from the
 * value a correct parse gives wherever the two must be told apart. The splits return a bool and
 * fill a container passed in; several containers hold stale data first, to show that a call
 * replaces or empties them. Parsing an enum by name also needs the name list registered ahead of
 * the tests.
 */
#include "cslib/utility/CStringHelper.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cslib/utility/EnumNames.h"

namespace CSLib::Utility {
enum class EServerMode { E_SERVER_MODE_TEST = 0, E_SERVER_MODE_RELEASE = 1 };
}  // namespace CSLib::Utility

// Stands at global scope and names the enum in full, so the namespace is closed above and reopened
// below. Text such as "e_server_mode_release" can be matched only through this list.
CSLIB_ENUM_NAMES(CSLib::Utility::EServerMode, E_SERVER_MODE_TEST, E_SERVER_MODE_RELEASE)

namespace CSLib::Utility {
namespace {

using Strings = std::vector<std::string>;

TEST(CStringHelperTest, Int32ConversionFallsBackToTheDefault)
{
    struct Case {
        OptionalText text;
        int expected;
    };
    // A named string rather than a temporary, so its characters stay alive for the whole table
    // even if OptionalText only refers to them.
    const std::string twelve = "12";
    // None of the texts spells 99, so a 99 in the result can only be the fallback. "12.5" is
    // refused rather than cut to 12, and "3000000000" exceeds the int maximum of 2147483647. The
    // casts on nullptr select which kind of null pointer is passed.
    const Case cases[] = {
        {twelve, 12},
        {"-7", -7},
        {" 8 ", 8},
        {"12.5", 99},
        {"3000000000", 99},
        {"", 99},
        {std::nullopt, 99},
        {static_cast<const char*>(nullptr), 99},
        {static_cast<const std::string*>(nullptr), 99},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(CStringHelper::ToInt32(testCase.text, 99), testCase.expected) << testCase.text.Text();
    }
}

TEST(CStringHelperTest, AbsentAndPresentTextSources)
{
    // Texts longer than any small-string buffer, so a dangling view would be caught.
    const std::string text = "                                                  42";
    const std::optional<std::string> optionalText = text;
    const std::optional<std::string> absent;
    EXPECT_EQ(CStringHelper::ToInt32(&text, 0), 42);
    EXPECT_EQ(CStringHelper::ToInt32(optionalText, 0), 42);
    EXPECT_EQ(CStringHelper::ToInt32(absent, 7), 7);
    EXPECT_EQ(CStringHelper::ToInt32(std::string_view(text), 0), 42);
    EXPECT_EQ(CStringHelper::ToInt32(text.c_str(), 0), 42);
    // Empty text still counts as present; only a missing source counts as absent.
    EXPECT_TRUE(OptionalText("").HasValue());
    EXPECT_FALSE(OptionalText(absent).HasValue());
}

TEST(CStringHelperTest, EveryTypedConversion)
{
    // The integer texts sit at or just past the limits of their types. 65536 is one more than 16
    // unsigned bits hold: wrapping would give 0, while the check demands the fallback 1.
    EXPECT_EQ(CStringHelper::ToByte("255", 1), 255);
    EXPECT_EQ(CStringHelper::ToByte("-1", 1), 1);
    EXPECT_EQ(CStringHelper::ToInt16("-32768", 1), -32768);
    EXPECT_EQ(CStringHelper::ToUInt16("65536", 1), 1);
    EXPECT_EQ(CStringHelper::ToUInt32("4294967295", 1), 4294967295u);
    EXPECT_EQ(CStringHelper::ToInt64("-9223372036854775808", 1), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(CStringHelper::ToUInt64("18446744073709551615", 1), std::numeric_limits<std::uint64_t>::max());
    // Commas between digits are accepted here, and 1024.5 is exact in a float, so plain equality
    // works.
    EXPECT_EQ(CStringHelper::ToSingle("1,024.5", 0.0f), 1024.5f);
    EXPECT_EQ(CStringHelper::ToDouble("2.5e-3", 0.0), 0.0025);
    EXPECT_EQ(CStringHelper::ToDouble("x", -1.0), -1.0);
    // The decimal keeps its trailing zero, so "1.50" does not become "1.5".
    EXPECT_EQ(CStringHelper::ToDecimal("1.50", Decimal()).ToString(), "1.50");
    EXPECT_EQ(CStringHelper::ToDecimal(std::nullopt, Decimal(3)).ToString(), "3");
    EXPECT_EQ(CStringHelper::ToValue<bool>("TRUE", false), true);
    EXPECT_EQ(CStringHelper::Convert2Value<bool>("maybe", true), true);
    EXPECT_EQ(CStringHelper::ToValue<char>("c", '-'), 'c');
    EXPECT_EQ(CStringHelper::ToValue<std::string>("text", "default"), "text");
    EXPECT_EQ(CStringHelper::ToValue<std::string>(std::nullopt, "default"), "default");
}

TEST(CStringHelperTest, EnumConversion)
{
    EXPECT_EQ(CStringHelper::ToEnum("e_server_mode_release", EServerMode::E_SERVER_MODE_TEST),
              EServerMode::E_SERVER_MODE_RELEASE);
    EXPECT_EQ(CStringHelper::ToEnum("1", EServerMode::E_SERVER_MODE_TEST), EServerMode::E_SERVER_MODE_RELEASE);
    // The fallback is the enumerator with value 1, so a result that was merely zero-initialized
    // would fail.
    EXPECT_EQ(CStringHelper::Convert2Enum("UNKNOWN", EServerMode::E_SERVER_MODE_RELEASE),
              EServerMode::E_SERVER_MODE_RELEASE);
    EXPECT_EQ(CStringHelper::ToEnum<EServerMode>(std::nullopt, EServerMode::E_SERVER_MODE_RELEASE),
              EServerMode::E_SERVER_MODE_RELEASE);
    EXPECT_EQ(CStringHelper::ToValue<EServerMode>("E_SERVER_MODE_RELEASE", EServerMode::E_SERVER_MODE_TEST),
              EServerMode::E_SERVER_MODE_RELEASE);
}

TEST(CStringHelperTest, SplitTextKeepsEmptyParts)
{
    std::optional<Strings> array = Strings{"stale"};
    EXPECT_TRUE(CStringHelper::SplitByComma("a,,b", array));
    EXPECT_EQ(array, (Strings{"a", "", "b"}));
    // Empty and absent text both return false and reset the optional to nullopt; the plain vector
    // further down is emptied instead.
    EXPECT_FALSE(CStringHelper::SplitByComma("", array));
    EXPECT_EQ(array, std::nullopt);
    EXPECT_FALSE(CStringHelper::SplitByComma(std::nullopt, array));
    EXPECT_EQ(array, std::nullopt);

    Strings list{"stale"};
    EXPECT_FALSE(CStringHelper::SplitByVerticalLine("", list));
    EXPECT_TRUE(list.empty());
    // Two separators give three parts, and the outer two are empty but kept.
    EXPECT_TRUE(CStringHelper::SplitByVerticalLine("|x|", list));
    EXPECT_EQ(list, (Strings{"", "x", ""}));
    EXPECT_TRUE(CStringHelper::SplitByColon("k:v", list));
    EXPECT_EQ(list, (Strings{"k", "v"}));
    EXPECT_TRUE(CStringHelper::SplitBySemicolon("one", list));
    EXPECT_EQ(list, (Strings{"one"}));
    EXPECT_TRUE(CStringHelper::Split("a#b", '#', list));
    EXPECT_EQ(list, (Strings{"a", "b"}));
    // The separator is one ASCII byte, which never occurs inside a multi-byte UTF-8 character, so
    // both characters stay whole.
    EXPECT_TRUE(CStringHelper::SplitByComma("中,文", list));
    EXPECT_EQ(list, (Strings{"中", "文"}));
}

TEST(CStringHelperTest, TypedSplitGivesDefaultsForEmptyAndBadParts)
{
    std::vector<int> list{42};
    // Four parts give four elements: the empty one and "x" become 0 instead of being dropped, so
    // positions still match the text.
    EXPECT_TRUE(CStringHelper::SplitByComma<int>("1,,x,3", list));
    EXPECT_EQ(list, (std::vector<int>{1, 0, 0, 3}));
    EXPECT_FALSE(CStringHelper::SplitByComma<int>("", list));
    EXPECT_TRUE(list.empty());

    std::optional<std::vector<double>> array;
    // Blanks around the 2 are ignored, and the empty part after the last semicolon becomes 0.0.
    EXPECT_TRUE(CStringHelper::SplitBySemicolon<double>("1.5; 2 ;", array));
    EXPECT_EQ(array, (std::vector<double>{1.5, 2.0, 0.0}));
    EXPECT_FALSE(CStringHelper::SplitBySemicolon<double>(std::nullopt, array));
    EXPECT_EQ(array, std::nullopt);

    std::vector<bool> flags;
    EXPECT_TRUE(CStringHelper::SplitByVerticalLine<bool>("true|False|x", flags));
    EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));

    std::vector<EServerMode> modes;
    EXPECT_TRUE(CStringHelper::SplitByColon<EServerMode>("E_SERVER_MODE_RELEASE:0", modes));
    EXPECT_EQ(modes, (std::vector<EServerMode>{EServerMode::E_SERVER_MODE_RELEASE, EServerMode::E_SERVER_MODE_TEST}));
}

TEST(CStringHelperTest, NestedSplitLeavesOutEmptyParts)
{
    std::map<int, std::vector<int>> map{{9, {9}}};
    // The map key is the position of the outer part. "1,2", "" and "3" stand at 0, 1 and 2; the
    // empty one adds no entry, yet "3" keeps key 2.
    EXPECT_TRUE(CStringHelper::Split<int>("1,2;;3", ';', ',', map));
    EXPECT_EQ(map, (std::map<int, std::vector<int>>{{0, {1, 2}}, {2, {3}}}));

    // The text is not empty, so the call succeeds although both outer parts are empty and the map
    // ends up with nothing. Empty text below returns false.
    EXPECT_TRUE(CStringHelper::Split<int>(";", ';', ',', map));
    EXPECT_TRUE(map.empty());
    map = {{9, {9}}};
    EXPECT_FALSE(CStringHelper::Split<int>("", ';', ',', map));
    EXPECT_TRUE(map.empty());

    std::map<int, std::vector<std::string>> texts;
    EXPECT_TRUE(CStringHelper::Split<std::string>("a:b|c", '|', ':', texts));
    EXPECT_EQ(texts, (std::map<int, std::vector<std::string>>{{0, {"a", "b"}}, {1, {"c"}}}));
}

TEST(CStringHelperTest, ContainUnicodeLooksForCharactersAboveLatin1)
{
    EXPECT_FALSE(CStringHelper::ContainUnicode("plain ascii"));
    // Bytes above 0x7F are not enough: the text is judged by decoded characters, and the limit
    // lies between U+00FF here and U+0100 below.
    EXPECT_FALSE(CStringHelper::ContainUnicode("caf\xC3\xA9 \xC3\xBF"));  // U+00E9, U+00FF
    EXPECT_FALSE(CStringHelper::ContainUnicode(""));
    EXPECT_FALSE(CStringHelper::ContainUnicode(std::nullopt));
    EXPECT_TRUE(CStringHelper::ContainUnicode("abc中"));
    EXPECT_TRUE(CStringHelper::ContainUnicode("\xC4\x80"));  // U+0100
}

TEST(CStringHelperTest, GetStringFromBrackets)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The result is the text before the first bracket of either kind, so "a)b(c" stops at the
    // closing one and gives "a". Without a bracket the whole text is returned.
    const Case cases[] = {{"abc(def)", "abc"}, {"(x)", ""}, {"plain", "plain"}, {"a)b(c", "a"}, {"", ""}};
    for (const Case& testCase : cases) {
        std::string result = "stale";
        EXPECT_TRUE(CStringHelper::GetStringFromBrackets(testCase.text, result)) << testCase.text;
        EXPECT_EQ(result, testCase.expected) << testCase.text;
    }
    std::string result = "stale";
    // Absent text is the failing case, and it still clears the stale result.
    EXPECT_FALSE(CStringHelper::GetStringFromBrackets(std::nullopt, result));
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace CSLib::Utility
