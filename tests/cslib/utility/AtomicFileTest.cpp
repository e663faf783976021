#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cslib/utility/AtomicFile.h"
#include "tests/support/TestEnvironment.h"

using CSLib::Utility::AtomicFile;

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t EntryCount(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(AtomicFileTest, ReplacesTheContentWithTheModeAndLeavesNoTemporaryFile)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "deep" / "AppConfig.txt";
    std::string whyNot;
    ASSERT_TRUE(AtomicFile::Replace(target.string(), "first", whyNot)) << whyNot;
    ASSERT_TRUE(AtomicFile::Replace(target.string(), "second", whyNot, 0600)) << whyNot;
    EXPECT_EQ(ReadText(target), "second");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(EntryCount(target.parent_path()), 1u);
}

TEST(AtomicFileTest, TheTemporaryFileOfAKilledWriterIsTakenOverByTheNextReplace)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path target = dir.Path() / "settings.json";
    std::ofstream(dir.Path() / ".settings.json.tmp") << "half of a longer document that was being written";
    std::string whyNot;
    ASSERT_TRUE(AtomicFile::Replace(target.string(), "new", whyNot)) << whyNot;
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

TEST(AtomicFileTest, AFailureKeepsTheOldContentAndSaysWhy)
{
    TestSupport::TemporaryDirectory dir("atomicfile");
    const std::filesystem::path blocker = dir.Path() / "file";
    std::ofstream(blocker) << "old";
    std::string whyNot;
    // A folder cannot be created where a file stands.
    EXPECT_FALSE(AtomicFile::Replace((blocker / "child.txt").string(), "new", whyNot));
    EXPECT_NE(whyNot, "");
    EXPECT_EQ(ReadText(blocker), "old");
    // A folder cannot be renamed over by a file.
    std::filesystem::create_directory(dir.Path() / "folder");
    whyNot.clear();
    EXPECT_FALSE(AtomicFile::Replace((dir.Path() / "folder").string(), "new", whyNot));
    EXPECT_NE(whyNot, "");
    EXPECT_EQ(EntryCount(dir.Path()), 2u) << "no temporary file is left behind";
}

}  // namespace
