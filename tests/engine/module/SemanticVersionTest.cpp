/*
 * Checks how version texts are parsed, printed, taken apart and ordered. A table sends each text
 * through the lenient and the strict parser and compares the printed result, so parsing and
 * ToString are tested together. Later tests read single parts, search refusal messages for key
 * words and compare a sorted list pairwise. Build metadata needs the most care: it takes part in
 * equality but not in order.
 */
#include "engine/module/SemanticVersion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Engine::SemanticVersion;

namespace {

// One input with two expected printings. The row for "1.2" holds "1.2.0" and null: the lenient
// parser fills in the patch part, the strict one refuses.
struct ParseCase {
    const char* text;
    const char* lenient;  // the text form after a lenient parse, or null when refused
    const char* strict;   // the same for a strict parse
};

// Folds a refusal into an empty optional, which differs from every printed text, so one comparison
// covers both the verdict and the printed form.
std::optional<std::string> Text(const std::optional<SemanticVersion>& version)
{
    return version ? std::optional<std::string>(version->ToString()) : std::nullopt;
}

// The null check comes first because building a std::string from a null pointer is undefined.
std::optional<std::string> Expected(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

TEST(SemanticVersionTest, LenientAndStrictParsing)
{
    // Lenient results print in normal form, not as typed: "1.0.0-00.010" becomes "1.0.0-0.10",
    // where each numeric identifier loses its extra zeros but keeps at least one digit. Build
    // metadata is left as typed, so "+001" survives in both columns.
    const ParseCase cases[] = {
        {"1.2.3", "1.2.3", "1.2.3"},
        {"0.0.1", "0.0.1", "0.0.1"},
        {"1.2.0+10", "1.2.0+10", "1.2.0+10"},
        {"1.3.0-rc.1+build.11", "1.3.0-rc.1+build.11", "1.3.0-rc.1+build.11"},
        {"1.0.0-x-y-z.--", "1.0.0-x-y-z.--", "1.0.0-x-y-z.--"},
        {"1.0.0+001", "1.0.0+001", "1.0.0+001"},  // leading zeros are fine in build metadata
        {"1.0.0+abc", "1.0.0+abc", "1.0.0+abc"},
        // Only the lenient reading forgives these.
        {"1.2", "1.2.0", nullptr},
        {"7", "7.0.0", nullptr},
        {"v1.2.3", "1.2.3", nullptr},
        {"V2.0", "2.0.0", nullptr},
        {"  1.2.3 \n", "1.2.3", nullptr},
        {"1.2.3\n", "1.2.3", nullptr},  // a file's trailing line break
        {"01.002.3", "1.2.3", nullptr},
        {"1.0.0-alpha.01", "1.0.0-alpha.1", nullptr},
        {"1.0.0-00.010", "1.0.0-0.10", nullptr},
        {"1.2-beta+7", "1.2.0-beta+7", nullptr},
        // Refused by both.
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"v", nullptr, nullptr},
        {"1.2.3.4", nullptr, nullptr},
        {"1..3", nullptr, nullptr},
        {"1.2.", nullptr, nullptr},
        {".1.2", nullptr, nullptr},
        {"1.2.x", nullptr, nullptr},
        {"-1.2.3", nullptr, nullptr},
        {"1.2.3-", nullptr, nullptr},
        {"1.2.3+", nullptr, nullptr},
        {"1.2.3-a..b", nullptr, nullptr},
        {"1.2.3+a..b", nullptr, nullptr},
        {"1.2.3-a_b", nullptr, nullptr},
        {"1.2.3+a+b", nullptr, nullptr},
        {"1.2.3+build 7", nullptr, nullptr},
        {"1.2 .3", nullptr, nullptr},
        {"vv1.2.3", nullptr, nullptr},
        {"18446744073709551616.0.0", nullptr, nullptr},  // one past the largest part
        {"1.2.3-\xE4\xB8\xAD", nullptr, nullptr},
    };
    for (const ParseCase& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        // Two optionals are equal when both are empty or both hold the same text, so a text that
        // is wrongly accepted fails here as surely as a wrong printing.
        EXPECT_EQ(Text(SemanticVersion::ParseLenient(testCase.text)), Expected(testCase.lenient));
        EXPECT_EQ(Text(SemanticVersion::ParseStrict(testCase.text)), Expected(testCase.strict));
    }
}

TEST(SemanticVersionTest, PartsBaseVersionAndBuildMetadata)
{
    // The major part is 2^64 - 1, the largest an unsigned 64-bit integer holds. The table above
    // refuses the number one higher, so the two tests pin the limit from both sides.
    const std::optional<SemanticVersion> version = SemanticVersion::ParseStrict("18446744073709551615.2.3-rc.1+10.x");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->Major(), 18446744073709551615ull);
    EXPECT_EQ(version->Minor(), 2u);
    EXPECT_EQ(version->Patch(), 3u);
    EXPECT_EQ(version->Prerelease(), "rc.1");
    // The prerelease is split at its dots and the "1" stays text. The extra parentheses keep the
    // macro from taking the comma inside the braces as an argument separator.
    EXPECT_EQ(version->PrereleaseIdentifiers(), (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(version->BuildMetadata(), "10.x");
    EXPECT_TRUE(version->IsPrerelease());
    // The base version drops the prerelease as well as the build metadata.
    EXPECT_EQ(version->BaseVersion().ToString(), "18446744073709551615.2.3");
    EXPECT_FALSE(version->BaseVersion().IsPrerelease());
    EXPECT_EQ(version->BaseVersion().BuildMetadata(), "");

    // The package/persistent comparison reads two build texts of the same base version.
    const auto package = SemanticVersion::ParseLenient("1.2.0+abc");
    const auto persistent = SemanticVersion::ParseStrict("1.2.0+0");
    ASSERT_TRUE(package && persistent);
    // Comparing the whole versions would give unequal, since == also looks at "abc" and "0"; the
    // base versions leave only 1.2.0 on both sides.
    EXPECT_EQ(package->BaseVersion(), persistent->BaseVersion());
    EXPECT_EQ(package->BuildMetadata(), "abc");
    EXPECT_EQ(persistent->BuildMetadata(), "0");

    EXPECT_EQ(SemanticVersion().ToString(), "0.0.0");
    EXPECT_EQ(SemanticVersion(0, 0, 1).ToString(), "0.0.1");
}

TEST(SemanticVersionTest, RefusalsSayWhy)
{
    // One string serves all three calls. Each search wants words particular to its own refusal, so
    // a message left over from the call before would not pass.
    std::string why;
    EXPECT_FALSE(SemanticVersion::ParseStrict("1.02.3", &why));
    EXPECT_NE(why.find("leading zero"), std::string::npos) << why;
    EXPECT_FALSE(SemanticVersion::ParseStrict("1.2", &why));
    EXPECT_NE(why.find("three parts"), std::string::npos) << why;
    EXPECT_FALSE(SemanticVersion::ParseLenient("1.2.3-a..b", &why));
    EXPECT_NE(why.find("empty prerelease"), std::string::npos) << why;
}

TEST(SemanticVersionTest, PrecedenceOrder)
{
    // Each version has lower precedence than the next one.
    const char* ascending[] = {
        "0.9.99",
        "1.0.0-0",
        "1.0.0-2",
        "1.0.0-10",
        "1.0.0-99999999999999999999",
        "1.0.0-alpha",
        "1.0.0-alpha.1",
        "1.0.0-alpha.beta",
        "1.0.0-beta",
        "1.0.0-beta.2",
        "1.0.0-beta.11",
        "1.0.0-rc.1",
        "1.0.0",
        "1.0.1",
        "1.1.0",
        "1.10.0",
        "2.0.0",
        "10.0.0",
    };
    // The list mixes numeric and text identifiers on purpose. 99999999999999999999 does not fit in
    // 64 bits, yet must still rank above 10 and below "alpha".
    std::vector<SemanticVersion> versions;
    for (const char* text : ascending) {
        const std::optional<SemanticVersion> version = SemanticVersion::ParseStrict(text);
        ASSERT_TRUE(version) << text;
        versions.push_back(*version);
    }
    // Every pair is compared in both directions and each version with itself, so an order that is
    // right one way round but not the other is caught.
    for (std::size_t low = 0; low < versions.size(); ++low) {
        for (std::size_t high = 0; high < versions.size(); ++high) {
            SCOPED_TRACE(std::string(ascending[low]) + " vs " + ascending[high]);
            // For "1.0.0-2" (index 2) against "1.0.0-10" (index 3) this gives -1, although "10"
            // sorts before "2" as plain text.
            const int expected = low < high ? -1 : (low > high ? 1 : 0);
            const int order = versions[low].ComparePrecedence(versions[high]);
            // Only the sign counts, so ComparePrecedence may return any negative or positive
            // number.
            EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), expected);
            EXPECT_EQ(versions[low] < versions[high], low < high);
        }
    }
}

TEST(SemanticVersionTest, BuildMetadataIsIgnoredInOrderButNotInEquality)
{
    const auto ten = *SemanticVersion::ParseStrict("1.2.0+10");
    const auto twelve = *SemanticVersion::ParseStrict("1.2.0+12");
    EXPECT_TRUE(ten.PrecedenceEquals(twelve));
    // The ordering is weak because two versions can rank the same without being equal, as the next
    // check shows.
    EXPECT_EQ(ten <=> twelve, std::weak_ordering::equivalent);
    EXPECT_FALSE(ten == twelve);
    EXPECT_TRUE(ten == *SemanticVersion::ParseLenient(" v1.2.0+10 "));
    // Numeric prerelease identifiers compare by value, so a lenient "01" ranks with "1".
    EXPECT_TRUE(
        SemanticVersion::ParseLenient("1.0.0-rc.01")->PrecedenceEquals(*SemanticVersion::ParseStrict("1.0.0-rc.1")));
    // The prerelease decides before build metadata could: rc.1 ranks below the release even though
    // "zzz" sorts after "aaa".
    EXPECT_LT(*SemanticVersion::ParseStrict("1.0.0-rc.1+zzz"), *SemanticVersion::ParseStrict("1.0.0+aaa"));
}
