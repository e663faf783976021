/*
 * Checks decoding, encoding, repair, cutting and padding of UTF-8, with code points and not bytes
 * as the unit. Ill-formed input does not fail: broken sequences turn into U+FFFD, and decoding,
 * counting and repairing must agree on how many of them appear.
 */
#include "cslib/utility/Utf8.h"

#include <gtest/gtest.h>

namespace CSLib::Utility {
namespace {

TEST(Utf8Test, DecodesWellFormedText)
{
    EXPECT_EQ(Utf8::Decode("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), std::u32string(U"a\u00E9\u4E2D\U0001F600"));
    EXPECT_EQ(Utf8::CountCodePoints("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), 4u);
    // A correctly encoded U+FFFD is valid text, so finding one after decoding does not prove that
    // the input was broken.
    EXPECT_TRUE(Utf8::IsWellFormed("\xEF\xBF\xBD plain U+FFFD"));
}

TEST(Utf8Test, IllFormedSequencesBecomeOneReplacementPerMaximalSubpart)
{
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    // E4 B8 is a valid beginning of a character and gives one replacement. E0 80 80 gives three,
    // because 80 may not follow E0 and each byte is then judged alone. Some literals are split
    // because a hex escape would otherwise take in a following letter such as a or b.
    const Case cases[] = {
        {"\x80", U"\uFFFD"},
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong lead
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE4\xB8", U"\uFFFD"},                            // truncated: one subpart
        {"\xE4\xB8"
         "a",
         U"\uFFFDa"},  // the breaking byte starts again
        {"\xF0\x9F\x98", U"\uFFFD"},
        {"\xF0\x9F\x98"
         "\xE4\xB8\xAD",
         U"\uFFFD\u4E2D"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},
        {std::string("\0x", 2), std::u32string(U"\0x", 2)},
    };
    // Ties the functions together: the count equals the decoded length, and repairing equals
    // decoding and encoding again.
    for (const Case& testCase : cases) {
        EXPECT_EQ(Utf8::Decode(testCase.bytes), testCase.expected);
        EXPECT_EQ(Utf8::CountCodePoints(testCase.bytes), testCase.expected.size());
        EXPECT_EQ(Utf8::MakeWellFormed(testCase.bytes), Utf8::Encode(testCase.expected));
        EXPECT_TRUE(Utf8::IsWellFormed(Utf8::MakeWellFormed(testCase.bytes)));
    }
    EXPECT_FALSE(Utf8::IsWellFormed("\xE4\xB8"));
}

TEST(Utf8Test, EncodesCodePointsAndReplacesInvalidOnes)
{
    // The values sit on the borders between lengths: 7F is the last one-byte code, 80 to 7FF take
    // two bytes, and 800 starts three.
    EXPECT_EQ(Utf8::Encode(U'\u007F'), "\x7F");
    EXPECT_EQ(Utf8::Encode(U'\u0080'), "\xC2\x80");
    EXPECT_EQ(Utf8::Encode(U'\u07FF'), "\xDF\xBF");
    EXPECT_EQ(Utf8::Encode(U'\u0800'), "\xE0\xA0\x80");
    EXPECT_EQ(Utf8::Encode(U'\U0010FFFF'), "\xF4\x8F\xBF\xBF");
    // Surrogates and values above 10FFFF are not characters and are encoded as U+FFFD.
    EXPECT_EQ(Utf8::Encode(static_cast<char32_t>(0xD800)), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8::Encode(static_cast<char32_t>(0x110000)), "\xEF\xBF\xBD");
}

TEST(Utf8Test, CutAndPadCountCodePoints)
{
    EXPECT_EQ(Utf8::Left("中文abc", 3), "中文a");
    EXPECT_EQ(Utf8::Left("ab", 5), "ab");
    EXPECT_EQ(Utf8::Left("ab", 0), "");
    EXPECT_EQ(Utf8::PadRight("中", 3), "中  ");
    EXPECT_EQ(Utf8::PadRight("abcd", 2), "abcd");
    EXPECT_EQ(Utf8::PadRight("", 2, U'0'), "00");
    EXPECT_EQ(Utf8::PadLeft("7", 3, U'0'), "007");
    // The two leftover bytes become one replacement character, which counts as one towards the
    // width, so one space follows.
    EXPECT_EQ(Utf8::PadRight("\xE4\xB8", 2), "\xEF\xBF\xBD ");
}

}  // namespace
}  // namespace CSLib::Utility
