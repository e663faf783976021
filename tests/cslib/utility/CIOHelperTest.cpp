/*
 * Checks the choice of the oldest file, the facts FileInfo reports and the lookup of the program's
 * own directory. The fixture writes real files and sets their modification times relative to the
 * current clock, so no test has to wait for files to age.
 */
#include "cslib/utility/CIOHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cslib/utility/CPathHelper.h"
#include "tests/support/TestEnvironment.h"

namespace CSLib::Utility {
namespace {

namespace fs = std::filesystem;

class CIOHelperTest : public ::testing::Test {
protected:
    // A fixed zone that differs from UTC makes a mix-up of local and universal time visible in the
    // write time test.
    void SetUp() override { TestSupport::UseTimeZone("Asia/Shanghai"); }

    // A file last written `age` before now (negative: in the future).
    FileInfo Write(const std::string& name, std::chrono::seconds age)
    {
        const fs::path path = m_root / name;
        std::ofstream(path) << name;
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return FileInfo(path);
    }

    TestSupport::TemporaryDirectory m_temp{"ciohelper"};
    const fs::path m_root = m_temp.Path();
};

TEST_F(CIOHelperTest, OldestFileAmongThoseWrittenBeforeNow)
{
    EXPECT_EQ(CIOHelper::GetOldestFile({}), "");

    const FileInfo recent = Write("recent.xml", std::chrono::hours(1));
    const FileInfo oldest = Write("oldest.xml", std::chrono::hours(48));
    const FileInfo future = Write("future.xml", -std::chrono::hours(48));
    EXPECT_EQ(CIOHelper::GetOldestFile({recent, oldest, future}), (m_root / "oldest.xml").string());
    // Files dated in the future are never candidates, so a list holding nothing else gives the
    // same empty text as an empty list.
    EXPECT_EQ(CIOHelper::GetOldestFile({future}), "");
}

TEST_F(CIOHelperTest, FirstOfEqualTimesWins)
{
    const FileInfo first = Write("first.xml", std::chrono::hours(5));
    const FileInfo second(m_root / "second.xml");
    std::ofstream(second.Path()) << "2";
    // The time is copied from the first file because two calls to Write would read the clock twice
    // and give slightly different times. Swapping the list below then shows that position alone
    // decides a tie.
    fs::last_write_time(second.Path(), fs::last_write_time(first.Path()));
    EXPECT_EQ(CIOHelper::GetOldestFile({first, second}), first.FullName());
    EXPECT_EQ(CIOHelper::GetOldestFile({second, first}), second.FullName());
}

TEST_F(CIOHelperTest, FileInfoReportsNameExistenceAndLocalWriteTime)
{
    const FileInfo file = Write("Log_1.xml", std::chrono::seconds(0));
    EXPECT_EQ(file.Name(), "Log_1.xml");
    EXPECT_EQ(file.FullName(), (m_root / "Log_1.xml").string());
    EXPECT_TRUE(file.Exists());
    EXPECT_EQ(file.LastWriteTime().Kind(), DateTimeKind::Local);
    const TimeSpan difference = DateTime::Now() - file.LastWriteTime();
    // Shanghai is eight hours ahead of UTC, so a zone error would show as 28800 seconds, far
    // beyond the 600 allowed for a slow run.
    EXPECT_LT(std::abs(difference.TotalSeconds()), 600.0);

    const FileInfo missing(m_root / "missing.xml");
    EXPECT_FALSE(missing.Exists());
    // A missing file gives a write time of zero ticks and does not throw.
    EXPECT_EQ(missing.LastWriteTime().Ticks(), 0);
    // An existing directory does not count as an existing file.
    EXPECT_FALSE(FileInfo(m_root).Exists());
}

TEST(CPathHelperTest, ApplicationPathIsTheExecutablesDirectory)
{
    const std::string path = CPathHelper::GetCurrentApplicationPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    // This ties the test to its build: the executable must be named CIOHelperTest.
    EXPECT_TRUE(fs::exists(fs::path(path) / "CIOHelperTest"));
    // Equal addresses show that both calls return the same object.
    EXPECT_EQ(&CPathHelper::Instance(), &CPathHelper::Instance());
}

}  // namespace
}  // namespace CSLib::Utility
