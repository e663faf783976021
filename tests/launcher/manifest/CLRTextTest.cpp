/*
 * Checks the launcher's text helpers with pairs of input and expected output: trimming of blanks,
 * replacement of invalid UTF-8, and percent-encoding for URL paths.
 */
#include "launcher/manifest/CLRText.h"

#include <gtest/gtest.h>

namespace {

TEST(CLRTextTest, Trim)
{
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // Trimming also removes blanks outside ASCII, but an invalid byte such as \xFF counts as
    // content and is kept.
    for (const Case& c :
         {Case{"", ""}, Case{" \t\r\n\v\f", ""}, Case{" a b ", "a b"}, Case{"\xC2\xA0x\xC2\xA0", "x"},
          Case{"\xE3\x80\x80中\xE3\x80\x80", "中"}, Case{"\xE2\x80\x83y\xE2\x80\xA8", "y"}, Case{" \xFF ", "\xFF"},
          Case{"\xE2\x80\x8B"
               "z",
               "\xE2\x80\x8B"
               "z"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CLRText::Trim(c.text), c.trimmed);
    }
}

TEST(CLRTextTest, FromOutside)
{
    EXPECT_EQ(CLRText::FromOutside("\xEF\xBB\xBF"
                                   "abc"),
              "abc");
    EXPECT_EQ(CLRText::FromOutside("a\xFF"
                                   "b"),
              "a\xEF\xBF\xBD"
              "b");
    // The explicit length carries the zero byte through; a plain literal would end at "a".
    EXPECT_EQ(CLRText::FromOutside(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(CLRTextTest, EscapePathSegment)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Dots are encoded only when they make up the whole segment, so ".." changes and "a..b" does
    // not.
    for (const Case& c : {Case{"3091", "3091"}, Case{"_beta-1.2~", "_beta-1.2~"}, Case{"a/b", "a%2Fb"},
                          Case{"..", "%2E%2E"}, Case{".", "%2E"}, Case{"a..b", "a..b"}, Case{"x?y#z", "x%3Fy%23z"},
                          Case{"列", "%E5%88%97"}, Case{"a b%", "a%20b%25"}, Case{"", ""}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CLRText::EscapePathSegment(c.text), c.escaped);
    }
    // The path form keeps slashes as separators and escapes each segment between them.
    EXPECT_EQ(CLRText::EscapePath("数据/a b/../x#"), "%E6%95%B0%E6%8D%AE/a%20b/%2E%2E/x%23");
    EXPECT_EQ(CLRText::EscapePath("a//b/"), "a//b/");
}

}  // namespace
