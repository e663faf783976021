#include "cslib/utility/CLogFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "support/LogTestDirectory.h"

using CSLib::Utility::CDebugOut;
using CSLib::Utility::CLogFile;
using LogTest::LogTestDirectory;

namespace {

// The texts of all lines of the .Log files in `folder`, without their time stamps.
std::vector<std::string> Texts(const std::filesystem::path& folder)
{
    return LogTestDirectory::Texts(folder);
}

}  // namespace

TEST(CLogFileTest, NameLineFormatAndEncoding)
{
    LogTestDirectory dir;
    CLogFile file(dir.Root().string() + "/out/", "Default", "W");
    file.WriteLine("Warning : disk almost full 磁盘");
    ASSERT_EQ(LogTestDirectory::FileNames(dir.Root() / "out").size(), 1u);
    const std::string name = LogTestDirectory::FileNames(dir.Root() / "out")[0];
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Default_\d{6}_\d{6}_W\.Log)"))) << name;
    EXPECT_EQ(file.CurrentPath(), dir.Root().string() + "/out/" + name);
    const std::string content = LogTestDirectory::ReadFile(dir.Root() / "out" / name);
    // UTF-8 without a byte-order mark, one "\n" per line, flushed while the file stays open.
    EXPECT_TRUE(
        std::regex_match(content, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Warning : disk almost full "
                                             "\xE7\xA3\x81\xE7\x9B\x98\n")))
        << content;
}

TEST(CLogFileTest, BackslashDirectoryTextMapsToFolders)
{
    LogTestDirectory dir;
    CLogFile file("..\\Log\\deep\\", "P", "N");  // relative to the working directory <root>/work
    file.WriteLine("x");
    EXPECT_EQ(Texts(dir.Root() / "Log" / "deep"), std::vector<std::string>{"x"});
}

TEST(CLogFileTest, RotatesAfterLineCntWithoutLosingLines)
{
    LogTestDirectory dir;
    CLogFile file(dir.Root().string() + "/", "R", "N");
    file.SetLineCnt(2);
    file.WriteLine("1");
    const std::string first = file.CurrentPath();
    file.WriteLine("2");
    EXPECT_EQ(file.LineNum(), 0);  // the second line opened the next file
    file.WriteLine("3");
    EXPECT_EQ(file.LineNum(), 1);
    // Within one second the next file has the same name; it is continued, not emptied.
    const std::size_t files = LogTestDirectory::FileNames(dir.Root()).size() - 1;  // without work/
    EXPECT_TRUE(files == 1 || (files == 2 && file.CurrentPath() != first)) << files;
    EXPECT_EQ(Texts(dir.Root()), (std::vector<std::string>{"1", "2", "3"}));
    const std::string last = LogTestDirectory::ReadFile(file.CurrentPath());
    EXPECT_EQ(last.substr(last.size() - 2), "3\n");
}

TEST(CLogFileTest, ClosedFileLosesLinesUntilRotation)
{
    LogTestDirectory dir;
    CLogFile file(dir.Root().string() + "/", "C", "N");
    file.SetLineCnt(3);
    file.WriteLine("a");
    file.Close();
    file.WriteLine("b");  // lost
    file.WriteLine("c");  // lost; the count reaches 3 and the next file opens
    file.WriteLine("d");
    EXPECT_EQ(Texts(dir.Root()), (std::vector<std::string>{"a", "d"}));
}

// The log file and the debug output that writes through it: a folder that cannot be made loses
// the line, and the failed opening is retried at the next line.
TEST(CLogFileTest, AnUnmakeableFolderLosesTheLineAndTheNextLineIsWrittenOnceItCanBeMade)
{
    using Writer = LogTestDirectory::LineWriter;
    const struct {
        const char* name;
        std::function<Writer(const std::filesystem::path&)> makeWriter;
        std::vector<std::string> expected;
    } cases[] = {
        {"log file",
         [](const std::filesystem::path& folder) -> Writer {
             auto file = std::make_shared<CLogFile>(folder.string() + "/", "F", "N");
             EXPECT_FALSE(file->Create());
             return [file](const std::string& line) { file->WriteLine(line); };
         },
         {"kept"}},
        {"debug output",
         [](const std::filesystem::path& folder) -> Writer {
             CDebugOut::SetDefault(std::make_shared<CDebugOut>("T"));
             CDebugOut::SetCurDirectory(folder.string());
             return [](const std::string& line) { CDebugOut::LogError(line); };
         },
         {"Error : kept", "Error : kept"}},  // the error file and the normal file
    };
    for (const auto& c : cases) {
        LogTestDirectory dir;
        EXPECT_EQ(LogTestDirectory::ThroughAnUnmakeableFolder(dir.Root(), c.makeWriter), c.expected) << c.name;
    }
}

TEST(CLogFileTest, NonPositiveLineCntNeverRotates)
{
    LogTestDirectory dir;
    CLogFile file(dir.Root().string() + "/", "Z", "N");
    file.SetLineCnt(0);
    for (int i = 0; i < 5; ++i) {
        file.WriteLine(std::to_string(i));
    }
    EXPECT_EQ(file.LineNum(), 5);
    EXPECT_EQ(LogTestDirectory::FileNames(dir.Root()).size(), 2u);  // work/ and the one file
}

TEST(CLogFileTest, LimitLoweredBelowTheWrittenLinesRotatesAtTheNextLine)
{
    LogTestDirectory dir;
    CLogFile file(dir.Root().string() + "/", "L", "N");
    for (int i = 0; i < 4; ++i) {
        file.WriteLine(std::to_string(i));
    }
    file.SetLineCnt(2);
    file.WriteLine("4");
    EXPECT_EQ(file.LineNum(), 0);
    EXPECT_EQ(Texts(dir.Root()), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}
