/*
 * Builds small directory trees on disk and records which files CDirectoryInfo hands to its
 * callback, and in what order. The fixture creates the files and runs the walk, reporting paths
 * relative to its root so that expectations do not depend on where the temporary directory lies.
 * The wildcard matcher and the separator conversion are static functions and are tested on plain
 * strings.
 */
#include "cslib/utility/CDirectoryInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace CSLib::Utility {
namespace {

namespace fs = std::filesystem;

class CDirectoryInfoTest : public ::testing::Test {
protected:
    void Touch(const fs::path& relative)
    {
        // An ofstream does not create folders, so the parents have to be made first.
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative) << "x";
    }

    std::vector<std::string> Walk(bool recursion, std::string_view pattern)
    {
        std::vector<std::string> names;
        CDirectoryInfo directory(m_root.string());
        // Names are appended in the order of the calls, which lets the tests check the walk order
        // as well as the selection.
        directory.SetProcessFile(
            [&](const FileInfo& file) { names.push_back(fs::relative(file.FullName(), m_root).string()); });
        EXPECT_TRUE(directory.ProcessFiles(recursion, pattern));
        return names;
    }

    TestSupport::TemporaryDirectory m_temp{"cdirinfo"};
    // Members are initialised in declaration order, so m_temp has to stay above m_root, which
    // reads its path.
    const fs::path m_root = m_temp.Path();
};

TEST_F(CDirectoryInfoTest, WithoutHandlerOrDirectory)
{
    Touch("Log_1.xml");
    CDirectoryInfo withoutHandler(m_root.string());
    // A missing callback makes ProcessFiles return false, whereas a missing directory below counts
    // as success with no calls.
    EXPECT_FALSE(withoutHandler.ProcessFiles(true, "*"));

    int calls = 0;
    CDirectoryInfo missing((m_root / "missing").string());
    missing.SetProcessFile([&](const FileInfo&) { ++calls; });
    EXPECT_TRUE(missing.ProcessFiles(true, "*"));
    EXPECT_EQ(calls, 0);
}

TEST_F(CDirectoryInfoTest, MatchesThePatternAndWalksDepthFirst)
{
    Touch("Log_1.xml");
    Touch("Log_2.txt");
    Touch("other.xml");
    Touch("a/Log_3.xml");
    Touch("a/b/Log_4.xml");
    Touch("c/Log_5.xml");

    std::vector<std::string> top = Walk(false, "Log_*.xml");
    EXPECT_EQ(top, (std::vector<std::string>{"Log_1.xml"}));

    std::vector<std::string> all = Walk(true, "Log_*.xml");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], "Log_1.xml");
    // Each subdirectory's files come before its own subdirectories', whatever the order of a and c.
    const auto position = [&](const std::string& name) {
        return std::find(all.begin(), all.end(), name) - all.begin();
    };
    // The walk gives a/3, a/b/4, c/5 or c/5, a/3, a/b/4 after Log_1.xml. In both, the file in a/b
    // directly follows the one in a.
    EXPECT_EQ(position("a/b/Log_4.xml"), position("a/Log_3.xml") + 1);
}

TEST_F(CDirectoryInfoTest, LinkToAnAncestorDoesNotLoop)
{
    Touch("a/Log_1.xml");
    // Following this link would lead back to the root and find the same file again as
    // a/loop/a/Log_1.xml, so a single result proves the link is not entered.
    fs::create_directory_symlink(m_root, m_root / "a" / "loop");
    EXPECT_EQ(Walk(true, "*.xml"), (std::vector<std::string>{"a/Log_1.xml"}));
}

TEST_F(CDirectoryInfoTest, HandlerFailureReachesTheCaller)
{
    Touch("one.txt");
    CDirectoryInfo directory(m_root.string());
    directory.SetProcessFile(+[](const FileInfo&) { throw std::runtime_error("handler"); });
    EXPECT_THROW(directory.ProcessFiles(false, "*"), std::runtime_error);
}

TEST(CDirectoryInfoPatternTest, Wildcards)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // A star may match nothing, as in "Log_.xml", and case matters. "?" stands for one character,
    // not one byte: "中" takes three bytes in UTF-8 and still matches. In "abcbd" the second star
    // has to stretch over "cb". The last case has many stars and a tail that cannot match, which
    // would take very long with naive backtracking.
    const Case cases[] = {
        {"Log_1.xml", "Log_*.xml", true},
        {"Log_.xml", "Log_*.xml", true},
        {"Log_1.xmlx", "Log_*.xml", false},
        {"log_1.xml", "Log_*.xml", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"中.txt", "?.txt", true},
        {"anything", "*", true},
        {"", "*", true},
        {"abc", "a*b*c", true},
        {"abcbd", "a*b*d", true},
        {"ab", "a*b*c", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(CDirectoryInfo::MatchesPattern(testCase.name, testCase.pattern), testCase.matches)
            << testCase.name << " ~ " << testCase.pattern;
    }
}

TEST(CDirectoryInfoStandardizationTest, NormalisesSeparatorsAndEndsWithOne)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {{"", ""},    {"../Log", "..\\Log\\"}, {"..\\Log\\", "..\\Log\\"}, {"../Log/", "..\\Log\\"},
                          {"/", "\\"}, {"a\\b/c", "a\\b\\c\\"}};
    for (const Case& testCase : cases) {
        // Standardization edits its argument in place, so each case works on its own string.
        std::string path = testCase.path;
        CDirectoryInfo::Standardization(path);
        EXPECT_EQ(path, testCase.expected) << testCase.path;
    }
    // The way back to the host form turns every backslash into a slash and keeps the trailing
    // separator.
    EXPECT_EQ(CDirectoryInfo::ToHostPath("..\\Log\\deep\\"), "../Log/deep/");
}

}  // namespace
}  // namespace CSLib::Utility
