/*
 * Checks decimal numbers through text: a value is built by parsing, from its four 32-bit words or
 * from a double, and most checks then compare the printed text, which shows scale and sign as well
 * as size. Factories that can fail give an optional, so rejected input is tested with has_value()
 * and accepted input is dereferenced. The limits tested throughout are a 96-bit magnitude, at most
 * 79228162514264337593543950335, and a scale from 0 to 28. No state is shared between the tests.
 */
#include "cslib/utility/Decimal.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace CSLib::Utility {
namespace {

// The scale is the number of fractional digits as written, so "1.50" keeps scale 2 and its
// trailing zero, while "5." has scale 0. Outer spaces, a leading plus and grouping commas are
// dropped from the printed text.
TEST(DecimalTest, ParseKeepsScaleAndSign)
{
    struct Case {
        const char* text;
        const char* expected;
        int scale;
    };
    const Case cases[] = {
        {"0", "0", 0},
        {"1.50", "1.50", 2},
        {"  -12.340 ", "-12.340", 3},
        {"+7", "7", 0},
        {"1,234.5", "1234.5", 1},
        {".5", "0.5", 1},
        {"5.", "5", 0},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001", 28},
        {"79228162514264337593543950335", "79228162514264337593543950335", 0},
        {"-79228162514264337593543950335", "-79228162514264337593543950335", 0},
        // More digits than fit: fractional places are rounded off, half away from zero.
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002", 28},
        {"0.000000000000000000000000000049", "0.0000000000000000000000000000", 28},
        {"1.23456789012345678901234567895", "1.2345678901234567890123456790", 28},
        {"7922816251426433759354395033.56", "7922816251426433759354395034", 0},  // .6 would overflow
    };
    for (const Case& testCase : cases) {
        const std::optional<Decimal> value = Decimal::Parse(testCase.text);
        // ASSERT leaves the test at the first text that fails to parse, because the two lines
        // below dereference the optional.
        ASSERT_TRUE(value.has_value()) << testCase.text;
        EXPECT_EQ(value->ToString(), testCase.expected) << testCase.text;
        EXPECT_EQ(value->Scale(), testCase.scale) << testCase.text;
    }
}

TEST(DecimalTest, ParseRejectsMalformedAndOverflowingTexts)
{
    // 79228162514264337593543950336 is one above the largest magnitude and has no fractional
    // digits to round away, so parsing has to fail. A comma needs digits on both sides and may not
    // stand after the point.
    for (const char* text : {"", " ", "-", ".", "1e5", "1.2.3", ",1", "1,", "1,.5", "1.2,3", "12a", "--1", "0x10",
                             "1 2", "79228162514264337593543950336", "100000000000000000000000000000"}) {
        EXPECT_FALSE(Decimal::Parse(text).has_value()) << text;
    }
}

TEST(DecimalTest, ComparesNumerically)
{
    // Equality ignores scale: 15 at scale 1 equals 1500 at scale 3, although the two print
    // differently.
    EXPECT_EQ(*Decimal::Parse("1.5"), *Decimal::Parse("1.500"));
    EXPECT_EQ(*Decimal::Parse("-0.00"), Decimal());
    EXPECT_LT(*Decimal::Parse("-2"), *Decimal::Parse("-1.999"));
    EXPECT_LT(*Decimal::Parse("0.0000000000000000000000000001"), *Decimal::Parse("0.000000000000000000000000001"));
    // Both sides have the digits 79228162514264337593543950335 and differ just in scale, 0 against
    // 1. Bringing the left one to scale 1 would need more than 96 bits, so the comparison must
    // cope with a wider intermediate.
    EXPECT_GT(*Decimal::Parse("79228162514264337593543950335"), *Decimal::Parse("7922816251426433759354395033.5"));
    EXPECT_LT(*Decimal::Parse("-79228162514264337593543950335"), Decimal(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(Decimal(std::numeric_limits<std::uint64_t>::max()).ToString(), "18446744073709551615");
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).ToString(), "-9223372036854775808");
}

TEST(DecimalTest, BinaryWordsRoundTripAndAreValidated)
{
    const Decimal value = *Decimal::Parse("-1234567890123456789012.345");
    const std::array<std::int32_t, 4> bits = value.GetBits();
    // The fourth word holds the sign in bit 31 and the scale in bits 16 to 23: negative with three
    // fractional digits gives 0x80000000 + 0x00030000.
    EXPECT_EQ(bits[3], static_cast<std::int32_t>(0x80030000u));
    const std::optional<Decimal> back = Decimal::FromBits(bits);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ToString(), "-1234567890123456789012.345");

    // 0x1C is 28, the largest scale accepted, so a magnitude of 1 becomes the smallest positive
    // value.
    EXPECT_EQ(Decimal::FromBits({1, 0, 0, 0x001C0000})->ToString(), "0.0000000000000000000000000001");
    EXPECT_FALSE(Decimal::FromBits({1, 0, 0, 0x001D0000}).has_value());  // scale 29
    EXPECT_FALSE(Decimal::FromBits({1, 0, 0, 0x00000001}).has_value());  // a bit outside 16-23 and 31
    EXPECT_FALSE(Decimal::FromBits({1, 0, 0, 0x40000000}).has_value());
    EXPECT_FALSE(Decimal::FromParts(1, 0, 0, false, -1).has_value());
}

TEST(DecimalTest, DoubleConversions)
{
    EXPECT_EQ(Decimal::FromDouble(0.1)->ToString(), "0.1");
    EXPECT_EQ(Decimal::FromDouble(-2.5)->ToString(), "-2.5");
    EXPECT_EQ(Decimal::FromDouble(1e20)->ToString(), "100000000000000000000");
    // Negative zero loses its sign on conversion.
    EXPECT_EQ(Decimal::FromDouble(-0.0)->ToString(), "0");
    // A value too small for 28 places becomes zero but keeps scale 28, whereas one too large, such
    // as 1e29, is refused.
    EXPECT_EQ(Decimal::FromDouble(1e-30)->ToString(), "0.0000000000000000000000000000");
    EXPECT_FALSE(Decimal::FromDouble(1e29).has_value());
    EXPECT_FALSE(Decimal::FromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(Decimal::FromDouble(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_EQ(Decimal::Parse("0.1")->ToDouble(), 0.1);
    EXPECT_EQ(Decimal::Parse("-79228162514264337593543950335")->ToDouble(), -7.922816251426434e28);
}

TEST(DecimalTest, FixedPointFormat)
{
    const Decimal value = *Decimal::Parse("1234.5678");
    // Without a digit count "F" means two places.
    EXPECT_EQ(value.ToString("F"), "1234.57");
    EXPECT_EQ(value.ToString("F0"), "1235");
    EXPECT_EQ(value.ToString("f6"), "1234.567800");
    EXPECT_EQ(Decimal::Parse("-0.005")->ToString("F2"), "-0.01");
    // Rounding to zero drops the minus sign, while -0.005 is a true half and goes away from zero
    // to -0.01.
    EXPECT_EQ(Decimal::Parse("-0.004")->ToString("F2"), "0.00");
    // A format that is not understood yields the plain text instead of an error.
    EXPECT_EQ(value.ToString("X"), "1234.5678");
    EXPECT_EQ(value.ToString("Fx"), "1234.5678");
}

}  // namespace
}  // namespace CSLib::Utility
