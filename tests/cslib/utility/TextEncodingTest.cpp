/*
 * Converts UTF-8 text into a named character set and compares the exact bytes. The result is an
 * optional: a conversion succeeds as a whole or gives nothing, with no partial output or
 * substitute characters. The later tests cover output longer than the input and the lookup of
 * encoding names.
 */
#include "cslib/utility/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using CSLib::Utility::TextEncoding;
using Bytes = std::vector<std::uint8_t>;

TEST(TextEncodingTest, EncodesIntoNamedCharacterSets)
{
    struct Case {
        std::string text;
        const char* encoding;
        // nullopt means failure and differs from an empty byte list, which is the correct result
        // for empty text.
        std::optional<Bytes> expected;
    };
    // Names match in upper or lower case. "Unicode" and "UTF-16" both mean little-endian here:
    // U+7EDF is stored as DF 7E. The text's own length counts, so an embedded zero byte is
    // converted and does not end it.
    const Case cases[] = {
        {"abc", "ASCII", Bytes{0x61, 0x62, 0x63}},
        {"abc", "utf-8", Bytes{0x61, 0x62, 0x63}},
        {"\xC3\xA9", "ISO-8859-1", Bytes{0xE9}},
        {"\xE7\xBB\x9F\xE8\xAE\xA1", "GB2312", Bytes{0xCD, 0xB3, 0xBC, 0xC6}},  // 统计
        {"a : 3", "gb2312", Bytes{0x61, 0x20, 0x3A, 0x20, 0x33}},
        {"\xE7\xBB\x9F", "UTF-16LE", Bytes{0xDF, 0x7E}},
        {"A", "Unicode", Bytes{0x41, 0x00}},
        {"A", "UTF-16", Bytes{0x41, 0x00}},  // no byte-order mark
        {"A", "UTF8", Bytes{0x41}},
        {"\xF0\x9F\x98\x80", "UTF-16LE", Bytes{0x3D, 0xD8, 0x00, 0xDE}},  // a surrogate pair
        {"", "GB2312", Bytes{}},
        {std::string("a\0b", 3), "ASCII", Bytes{0x61, 0x00, 0x62}},
        // Characters the encoding cannot hold, bad or cut-off UTF-8, unknown encodings.
        {"\xC3\xA9", "ASCII", std::nullopt},
        {"\xF0\x9F\x98\x80", "GB2312", std::nullopt},
        {"\xE7\xBB\x9F", "ISO-8859-1", std::nullopt},
        {"\xFF", "UTF-8", std::nullopt},
        {"ab\xE7\xBB", "GB2312", std::nullopt},
        {"\xC0\xAF", "UTF-16LE", std::nullopt},
        {"abc", "NO-SUCH-ENCODING", std::nullopt},
        {"abc", "", std::nullopt},
        {"\xC3\xA9", "ASCII//TRANSLIT", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextEncoding::FromUtf8(c.text, c.encoding), c.expected) << c.encoding << " / " << c.text;
    }
}

TEST(TextEncodingTest, LongTextGrowsTheOutput)
{
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "\xE7\xBB\x9F";  // three UTF-8 bytes, two GB2312 bytes, two UTF-16 bytes
    }
    EXPECT_EQ(TextEncoding::FromUtf8(text, "GB2312")->size(), 10000u);
    // 5000 characters at four bytes give 20000 bytes from 15000 bytes of input, so an output
    // buffer of the input's size would not be enough.
    EXPECT_EQ(TextEncoding::FromUtf8(text, "UTF-32LE")->size(), 20000u);
}

TEST(TextEncodingTest, KnowsItsEncodings)
{
    for (const char* name : {"UTF-8", "GB2312", "UTF-16LE", "ASCII", "ISO-8859-1", "Unicode"}) {
        EXPECT_TRUE(TextEncoding::IsSupported(name)) << name;
    }
    EXPECT_FALSE(TextEncoding::IsSupported("NO-SUCH-ENCODING"));
}
