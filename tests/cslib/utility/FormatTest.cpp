/*
 * Checks how single values turn into text and how format strings with numbered items are filled
 * in. The first group runs tables of value, format and expected text through one helper; the
 * second calls Format, whose items combine an argument index, an optional width and an optional
 * value format. Both follow the same rule for input they cannot use: a format that does not fit a
 * value gives its plain text, and a malformed item stays in the output as written.
 */
#include "cslib/utility/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "cslib/utility/CConstant.h"
#include "cslib/utility/EnumNames.h"

namespace CSLib::Utility {
// Its names are registered by the macro below, which stands at global scope with a fully qualified
// type; that is why the namespace is closed and opened again around it.
enum class ETestColor { RED = 1, GREEN = 2 };
// Has no registered names, so it shows its number. With unsigned char underneath, 7 must come out
// as the digit and not as the character with that code.
enum EPlain : unsigned char { PLAIN_A = 7 };
}  // namespace CSLib::Utility

CSLIB_ENUM_NAMES(CSLib::Utility::ETestColor, RED, GREEN)

namespace CSLib::Utility {
namespace {

struct ValueCase {
    Value value;
    std::string format;
    std::string expected;
};

// An empty format asks for the plain text. A failure message also shows that plain text, which
// helps to identify the row.
void ExpectTexts(const std::vector<ValueCase>& cases)
{
    for (const ValueCase& testCase : cases) {
        EXPECT_EQ(testCase.value.ToString(testCase.format), testCase.expected)
            << "value " << testCase.value.ToString() << " format '" << testCase.format << "'";
    }
}

TEST(ValueTest, PlainTextPerKind)
{
    // Floating values use the shortest digits that identify them in their own type, so 0.1f gives
    // "0.1" and not the longer digits of the widened double. Exponent form starts at 1E+15 and
    // below 0.0001, with a sign and at least two exponent digits. A null character pointer counts
    // as empty text.
    ExpectTexts({
        {Value(), "", ""},
        {Value(true), "", "True"},
        {Value(false), "", "False"},
        {Value('x'), "", "x"},
        {Value(U'\u4E2D'), "", "\xE4\xB8\xAD"},
        {Value(-42), "", "-42"},
        {Value(std::numeric_limits<std::int64_t>::min()), "", "-9223372036854775808"},
        {Value(std::numeric_limits<std::uint64_t>::max()), "", "18446744073709551615"},
        {Value(0.1), "", "0.1"},
        {Value(0.1f), "", "0.1"},
        {Value(1.0 / 3.0), "", "0.3333333333333333"},
        {Value(1e20), "", "1E+20"},
        {Value(1.5e-7), "", "1.5E-07"},
        {Value(123456789012345.0), "", "123456789012345"},
        {Value(1e15), "", "1E+15"},
        {Value(0.0001), "", "0.0001"},
        {Value(0.00001), "", "1E-05"},
        {Value(-2.5), "", "-2.5"},
        {Value(std::nan("")), "", "NaN"},
        {Value(std::numeric_limits<double>::infinity()), "", "Infinity"},
        {Value(-std::numeric_limits<float>::infinity()), "", "-Infinity"},
        {Value(*Decimal::Parse("-12.340")), "", "-12.340"},
        {Value(DateTime(2026, 12, 23, 8, 5, 9)), "", "2026-12-23 08:05:09"},
        {Value("text"), "", "text"},
        {Value(static_cast<const char*>(nullptr)), "", ""},
    });
}

TEST(ValueTest, FloatingTextReadsBackTheSameValue)
{
    // Compares with exact equality, so a single lost digit fails. 5e-324 is the smallest positive
    // double.
    for (double value : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e300, 5e-324, 123.456, -9.87654321e-12, 1e21}) {
        EXPECT_EQ(std::strtod(Value(value).ToString().c_str(), nullptr), value) << Value(value).ToString();
    }
}

TEST(ValueTest, FixedPointRoundsHalfAwayFromZero)
{
    // Rounding looks at the exact stored value: the double 1.005 lies under the half and goes
    // down, while the decimal 2.345 is a real half and becomes 2.35. Rounding comes before
    // grouping, so 999.999 carries into a new digit and gains a comma: "1,000.00". A result of
    // zero has no minus sign.
    ExpectTexts({
        {Value(1.5), "F", "1.50"},
        {Value(1.005), "F2", "1.00"},  // the binary value is just below 1.005
        {Value(0.125), "F2", "0.13"},  // exactly representable: a true half
        {Value(-0.125), "F2", "-0.13"},
        {Value(2.5), "F0", "3"},
        {Value(-2.5), "f0", "-3"},
        {Value(1024.0), "f1", "1024.0"},
        {Value(0.96f), "f1", "1.0"},
        {Value(-0.001), "F2", "0.00"},
        {Value(12), "F", "12.00"},
        {Value(std::uint64_t{7}), "F3", "7.000"},
        {Value(*Decimal::Parse("2.345")), "F2", "2.35"},
        {Value(*Decimal::Parse("-2.345")), "F", "-2.35"},
        {Value(1e20), "F1", "100000000000000000000.0"},
        {Value(1234567.891), "N", "1,234,567.89"},
        {Value(-1234), "N0", "-1,234"},
        {Value(999.999), "N2", "1,000.00"},
    });
}

TEST(ValueTest, PercentPatterns)
{
    // The value is multiplied by 100 and then rounded to the places in the pattern: 0.12345
    // becomes 12.345, shown as 12.3% or 12.35%. "P" differs by its two default places and the
    // space before the sign.
    ExpectTexts({
        {Value(0.456), "0%", "46%"},
        {Value(0.455f), "0%", "46%"},
        {Value(1.0), "0%", "100%"},
        {Value(0.0), "0%", "0%"},
        {Value(0.12345), "0.0%", "12.3%"},
        {Value(0.12345), "0.00%", "12.35%"},
        {Value(1), "0%", "100%"},
        {Value(0.5), "P", "50.00 %"},
        {Value(-0.256), "0%", "-26%"},
    });
}

TEST(ValueTest, CustomNumericPatterns)
{
    // A 0 prints a digit even where the number has none, a # leaves it out: 3.0 under "0.##" loses
    // its point as well, and 0.5 under "#.#" has no leading zero. Text in single quotes is copied.
    ExpectTexts({
        {Value(5), "000", "005"},
        {Value(1234567), "#,##0", "1,234,567"},
        {Value(3.14159), "0.##", "3.14"},
        {Value(3.1), "0.##", "3.1"},
        {Value(3.0), "0.##", "3"},
        {Value(0.5), "#.#", ".5"},
        {Value(42), "'n='0", "n=42"},
    });
}

TEST(ValueTest, IntegerFormats)
{
    // The count after D is a minimum of digits without the sign, so -42 with d4 gives "-0042". The
    // letter case of X sets the case of the hex digits, and a negative number shows its two's
    // complement bits, 16 digits for a 64-bit -1.
    ExpectTexts({
        {Value(42), "D5", "00042"},
        {Value(-42), "d4", "-0042"},
        {Value(42), "D", "42"},
        {Value(255), "X", "FF"},
        {Value(255), "x4", "00ff"},
        {Value(std::int64_t{-1}), "X", "FFFFFFFFFFFFFFFF"},
        // Integer-only formats do not apply to other kinds.
        {Value(2.5), "D3", "2.5"},
        {Value(2.5), "X", "2.5"},
    });
}

TEST(ValueTest, FormatsThatDoNotApplyFallBack)
{
    ExpectTexts({
        {Value(true), "F2", "True"},
        {Value("abc"), "0%", "abc"},
        {Value('c'), "D3", "c"},
        {Value(), "F", ""},
        {Value(std::nan("")), "F2", "NaN"},
        {Value(12), "Q", "12"},
        {Value(12), "F-1", "12"},
        {Value(12), "hello", "12"},
        {Value(1.5), "G", "1.5"},
    });
}

TEST(ValueTest, DateTimePatterns)
{
    // Month and minute differ here, 12 and 5, so mixing up MM and mm in a pattern would show.
    const DateTime when(2026, 12, 23, 8, 5, 9);
    ExpectTexts({
        {Value(when), "yyyyMMddHHmmss", "20261223080509"},
        {Value(when), "yyyy-MM-dd", "2026-12-23"},
        {Value(when), "yyMMdd_HHmmss", "261223_080509"},
    });
}

TEST(ValueTest, EnumerationsShowTheirNamesOrNumbers)
{
    EXPECT_EQ(Value(ETestColor::GREEN).ToString(), "GREEN");
    // 3 belongs to no enumerator, so the number stands in for the missing name.
    EXPECT_EQ(Value(static_cast<ETestColor>(3)).ToString(), "3");
    EXPECT_EQ(Value(PLAIN_A).ToString(), "7");
}

TEST(FormatTest, ItemsOfEveryKind)
{
    const DateTime when(2026, 1, 2, 3, 4, 5);
    // The format texts come from CConstant, so changing one of those constants breaks these lines.
    // 1572864 is 1.5 * 1024 * 1024.
    EXPECT_EQ(Format(CConstant::STRING_FILESIZE_FORMAT_1, 1.5, 1572864), "1.50MB(1572864B)");
    EXPECT_EQ(Format(CConstant::STRING_FILESIZE_FORMAT_2, 0.3333), "0.33MB");
    // The argument is already a percentage and is just rounded, unlike the 0% pattern further
    // down, which multiplies by 100.
    EXPECT_EQ(Format(CConstant::STRING_FILEPERCENT_FORMAT, 99.999), "100.00%");
    EXPECT_EQ(Format("{0:f1}MB", 1024.0f), "1024.0MB");
    EXPECT_EQ(Format("({0:0%})", 0.456), "(46%)");
    EXPECT_EQ(Format("version_{0}/{1}?v={2:yyyyMMddHHmmss}", 3, "files.txt", when),
              "version_3/files.txt?v=20260102030405");
    EXPECT_EQ(Format("{0} {1} {2} {3} {4}", true, 'c', -7, 0.25, "s"), "True c -7 0.25 s");
    // Items pick arguments by index, so they may appear in another order and more than once.
    EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
    EXPECT_EQ(Format("CLR首包检测: {0} 首包文件数量： {1}", false, 12), "CLR首包检测: False 首包文件数量： 12");
}

TEST(FormatTest, AlignmentPadsByCodePoints)
{
    EXPECT_EQ(Format("[{0,5}]", "ab"), "[   ab]");
    EXPECT_EQ(Format("[{0,-5}]", "ab"), "[ab   ]");
    // Two characters but six UTF-8 bytes: width 4 adds two spaces, whereas counting bytes would
    // add none.
    EXPECT_EQ(Format("[{0,4}]", "中文"), "[  中文]");
    // The width is a minimum; longer text is not cut.
    EXPECT_EQ(Format("[{0,2}]", "long"), "[long]");
    // The value format is applied before padding: 2.25 becomes "2.3", then three spaces fill it to
    // six.
    EXPECT_EQ(Format("[{0, 6:F1}]", 2.25), "[   2.3]");
    EXPECT_EQ(Format("[{0 ,-4 }]", 1), "[1   ]");
}

TEST(FormatTest, BracesAndMalformedItemsStayAsWritten)
{
    struct Case {
        const char* format;
        const char* expected;
    };
    // The single argument is 7 at index 0, so {5} and {1:F2} refer to nothing and remain. The very
    // long numbers do not fit the usual integer types and must not wrap round to a valid index or
    // width. A broken item does not undo earlier ones, as "{0}{" shows.
    const Case cases[] = {
        {"{{0}}", "{0}"},
        {"a{{b", "a{b"},
        {"}}", "}"},
        {"{5}", "{5}"},
        {"x{1:F2}y", "x{1:F2}y"},
        {"{0", "{0"},
        {"{", "{"},
        {"}", "}"},
        {"{x}", "{x}"},
        {"{-1}", "{-1}"},
        {"{0,}", "{0,}"},
        {"{0,abc}", "{0,abc}"},
        {"{0:F{1}}", "{0:F{1}}"},
        {"{99999999999999999999}", "{99999999999999999999}"},
        {"{0,99999999999}", "{0,99999999999}"},
        {"{}", "{}"},
        {"{0}{", "7{"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(Format(testCase.format, 7), testCase.expected) << testCase.format;
    }
}

TEST(FormatTest, NoArgumentsLeavesItems)
{
    // With no arguments, whether left out or passed as an empty span, the item stays; a braced
    // list of values fills it.
    EXPECT_EQ(Format("a{0}b"), "a{0}b");
    EXPECT_EQ(Format("a{0}b", std::span<const Value>()), "a{0}b");
    EXPECT_EQ(Format("a{0}b", {Value(1)}), "a1b");
}

}  // namespace
}  // namespace CSLib::Utility
