/*
 * Checks Convert::To, which turns a text into a requested type and gives nullopt when the text
 * does not fit that type. Numbers are tried at the limits of their widths and with malformed
 * spellings, followed by booleans, characters, decimals, dates and enumerations. One test switches
 * the process to a locale with a decimal comma through a helper object, which restores the
 * environment afterwards. Enumerations convert by name only if their names were registered;
 * numbers work without that.
 */
#include "cslib/utility/Convert.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <stdlib.h>

#include "cslib/utility/EnumNames.h"
#include "tests/support/TestEnvironment.h"

namespace CSLib::Utility {
// The values are single bits, so names can be combined, and the unsigned underlying type leaves no
// room for "-1".
enum class EFlag : unsigned { NONE = 0, READ = 1, WRITE = 2, EXEC = 4 };
// Has no registered names, so it converts from a number but not from the text "UNNAMED_ONE", and
// EnumName gives nullopt.
enum EUnnamed : int { UNNAMED_ONE = 1 };
}  // namespace CSLib::Utility

CSLIB_ENUM_NAMES(CSLib::Utility::EFlag, NONE, READ, WRITE, EXEC)

namespace CSLib::Utility {
namespace {

TEST(ConvertTest, IntegersOfEveryWidth)
{
    EXPECT_EQ(Convert::To<int>("12"), 12);
    EXPECT_EQ(Convert::To<int>(" \t-7\n"), -7);
    EXPECT_EQ(Convert::To<int>("+5"), 5);
    // The 8-bit types are read as numbers, although they are character types in C++; only plain
    // char takes a single character.
    EXPECT_EQ(Convert::To<std::int8_t>("-128"), -128);
    EXPECT_EQ(Convert::To<std::int8_t>("128"), std::nullopt);
    EXPECT_EQ(Convert::To<std::uint8_t>("255"), 255);
    EXPECT_EQ(Convert::To<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(Convert::To<std::int16_t>("-32769"), std::nullopt);
    EXPECT_EQ(Convert::To<std::uint16_t>("65535"), 65535);
    EXPECT_EQ(Convert::To<std::int32_t>("3000000000"), std::nullopt);
    EXPECT_EQ(Convert::To<std::uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(Convert::To<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Convert::To<std::int64_t>("9223372036854775808"), std::nullopt);
    EXPECT_EQ(Convert::To<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(Convert::To<std::uint64_t>("18446744073709551616"), std::nullopt);
    // The value decides, not the sign: minus zero fits an unsigned type and minus one does not.
    EXPECT_EQ(Convert::To<unsigned>("-0"), 0u);
    EXPECT_EQ(Convert::To<unsigned>("-1"), std::nullopt);
    // Leading zeros do not count towards overflow, however many digits the text has.
    EXPECT_EQ(Convert::To<long long>("0000000000000000000000042"), 42);
    // The whole text must be one plain decimal integer. Commas, exponents, hexadecimal prefixes,
    // inner blanks and digits outside ASCII are refused, even where the floating-point conversion
    // accepts some of them.
    for (const char* text : {"", " ", "-", "+", "12.5", "1,000", "1e3", "0x10", "1 2", "١٢"}) {
        EXPECT_EQ(Convert::To<int>(text), std::nullopt) << text;
    }
}

TEST(ConvertTest, FloatingPointTexts)
{
    EXPECT_EQ(Convert::To<double>("1.5"), 1.5);
    // The comma is dropped and the exponent applied: -1234.5 times 100 gives -123450.
    EXPECT_EQ(Convert::To<double>(" -1,234.5e2 "), -123450.0);
    EXPECT_EQ(Convert::To<double>("+.5"), 0.5);
    EXPECT_EQ(Convert::To<double>("5."), 5.0);
    EXPECT_EQ(Convert::To<double>("1E-3"), 0.001);
    EXPECT_EQ(Convert::To<double>("0.1"), 0.1);
    EXPECT_EQ(Convert::To<float>("0.1"), 0.1f);
    // 16777217 is 2^24 + 1, which a float cannot hold. It lies halfway between two floats and
    // rounds to the even one, 16777216.
    EXPECT_EQ(Convert::To<float>("16777217"), 16777216.0f);
    EXPECT_EQ(Convert::To<double>("Infinity"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Convert::To<float>("-infinity"), -std::numeric_limits<float>::infinity());
    // NaN compares unequal to itself, so EXPECT_EQ could not be used.
    EXPECT_TRUE(std::isnan(*Convert::To<double>("NaN")));
    // A comma is refused at the start or end of the number and after the decimal point. "inf"
    // fails although "Infinity" is accepted, and 1e999 is beyond the range of a double.
    for (const char* text : {"", ".", "e5", "1e", "1e+", "1.2.3", "--1", "1,", ",1", "1.5,0", "inf", "nan(1)", "0x1p3",
                             "1e999", "3.4e39f", "1 .5"}) {
        EXPECT_EQ(Convert::To<double>(text), std::nullopt) << text;
    }
    // The largest float is about 3.4e38, so this overflows although it would fit a double.
    EXPECT_EQ(Convert::To<float>("3.5e38"), std::nullopt);
}

// A locale with a decimal comma, compiled from the system's locale sources into a private
// folder (LOCPATH), so the test needs no locale installed on the machine.
class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        const std::string folder = (m_dir.Path() / "de_DE.UTF-8").string();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + folder + "' 2>&1";
        m_ok = std::system(command.c_str()) == 0;
        if (const char* previous = std::getenv("LOCPATH")) {
            // Copied into a string because the following setenv may invalidate the pointer that
            // getenv returned.
            m_previous = previous;
        }
        setenv("LOCPATH", m_dir.Path().c_str(), 1);
    }
    ~DecimalCommaLocale()
    {
        // Leaves the compiled locale before the members, including its folder object, are
        // destroyed, and keeps later tests from running with a decimal comma.
        std::setlocale(LC_ALL, "C");
        // A variable that was not set before is removed again rather than left empty.
        m_previous ? setenv("LOCPATH", m_previous->c_str(), 1) : unsetenv("LOCPATH");
    }
    // A copy would restore the environment a second time.
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Compiled() const { return m_ok; }
    static const char* Name() { return "de_DE.UTF-8"; }

private:
    TestSupport::TemporaryDirectory m_dir{"locale"};
    bool m_ok = false;
    std::optional<std::string> m_previous;
};

TEST(ConvertTest, IgnoresTheCLocale)
{
    DecimalCommaLocale locale;
    ASSERT_TRUE(locale.Compiled())
        << "localedef cannot build de_DE.UTF-8: scripts/setup.sh installs the locales package";
    ASSERT_NE(std::setlocale(LC_ALL, DecimalCommaLocale::Name()), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Proves that the locale is really in force; otherwise the checks below would pass without
    // showing anything.
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);  // the C library now reads the comma
    // A locale with a decimal comma must not change how "1.5" reads.
    EXPECT_EQ(Convert::To<double>("1.5"), 1.5);
    // The comma separates groups of digits whatever the locale says, so this reads as 15 and not
    // as 1.5.
    EXPECT_EQ(Convert::To<double>("1,5"), 15.0);
    EXPECT_EQ(Convert::To<float>("2.25"), 2.25f);
}

TEST(ConvertTest, OtherKinds)
{
    EXPECT_EQ(Convert::To<bool>(" true "), true);
    EXPECT_EQ(Convert::To<bool>("FALSE"), false);
    EXPECT_EQ(Convert::To<bool>("1"), std::nullopt);
    EXPECT_EQ(Convert::To<bool>("yes"), std::nullopt);
    EXPECT_EQ(Convert::To<char>("x"), 'x');
    EXPECT_EQ(Convert::To<char>("xy"), std::nullopt);
    EXPECT_EQ(Convert::To<char>(""), std::nullopt);
    // One character means one code point: this one takes three bytes in UTF-8. The two-byte text
    // below is the same character cut short, and it is refused.
    EXPECT_EQ(Convert::To<char32_t>("中"), U'中');
    EXPECT_EQ(Convert::To<char32_t>("中文"), std::nullopt);
    EXPECT_EQ(Convert::To<char32_t>("\xE4\xB8"), std::nullopt);
    // Strings pass through with their blanks, unlike the kinds above that ignore them.
    EXPECT_EQ(Convert::To<std::string>(" as is "), " as is ");
    EXPECT_EQ(Convert::To<Decimal>("1,234.50")->ToString(), "1234.50");
    EXPECT_EQ(Convert::To<Decimal>("1e3"), std::nullopt);
    const std::optional<DateTime> when = Convert::To<DateTime>("2026-12-23 10:20:30");
    ASSERT_TRUE(when.has_value());
    EXPECT_EQ(when->ToString(), "2026-12-23 10:20:30");
    EXPECT_EQ(Convert::To<DateTime>("not a date"), std::nullopt);
}

TEST(ConvertTest, EnumerationsByNameNumberOrFlagList)
{
    EXPECT_EQ(Convert::To<EFlag>("WRITE"), EFlag::WRITE);
    EXPECT_EQ(Convert::To<EFlag>(" write "), EFlag::WRITE);
    // The listed flags are combined: 1 | 4 = 5. Letter case and the blank after the comma do not
    // matter.
    EXPECT_EQ(Convert::To<EFlag>("Read, Exec"), static_cast<EFlag>(5));
    EXPECT_EQ(Convert::To<EFlag>("4"), EFlag::EXEC);
    // A number needs no matching name: 9 contains bit 8, which no enumerator has.
    EXPECT_EQ(Convert::To<EFlag>("9"), static_cast<EFlag>(9));
    EXPECT_EQ(Convert::To<EFlag>("-1"), std::nullopt);  // outside the unsigned underlying type
    // An empty item makes the whole list fail instead of being skipped.
    EXPECT_EQ(Convert::To<EFlag>("READ,"), std::nullopt);
    EXPECT_EQ(Convert::To<EFlag>("MISSING"), std::nullopt);
    EXPECT_EQ(Convert::To<EFlag>(""), std::nullopt);
    EXPECT_EQ(Convert::To<EUnnamed>("1"), UNNAMED_ONE);
    EXPECT_EQ(Convert::To<EUnnamed>("UNNAMED_ONE"), std::nullopt);
    EXPECT_EQ(EnumName(EFlag::EXEC), "EXEC");
    // 3 is READ and WRITE together, and a combination has no name of its own.
    EXPECT_EQ(EnumName(static_cast<EFlag>(3)), std::nullopt);
    EXPECT_EQ(EnumName(UNNAMED_ONE), std::nullopt);
}

}  // namespace
}  // namespace CSLib::Utility
