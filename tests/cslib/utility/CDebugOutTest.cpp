/*
 * Sends lines through the static logging functions of CDebugOut, then checks the files and
 * callbacks they end in. The default output, the current directory, the application format and the
 * source of today's date are shared by the whole process, so tests set the ones they depend on.
 * Building an output resets the directory, which makes the order of setup matter: construct first,
 * set the directory next, then log. RecordingOut sits between the logging calls and the base
 * class, so a test can tell a line that was filtered out from one that was displayed but not
 * written.
 */
#include "cslib/utility/CDebugOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LogTestDirectory.h"

using CSLib::Utility::CDebugOut;
using CSLib::Utility::DateTime;
using CSLib::Utility::Value;
using LEVEL = CDebugOut::LEVEL;
using LogTest::LogTestDirectory;

namespace {

// An output that records what reaches its _DisplayMsg override and then writes as the base does.
class RecordingOut : public CDebugOut {
public:
    using CDebugOut::_DeleteOverdueFiles;
    using CDebugOut::CDebugOut;
    using CDebugOut::SetTodaySource;

    // One "title|format" entry per displayed line, with placeholders left unexpanded. The vector
    // has no lock of its own.
    std::vector<std::string> seen;

protected:
    // Records before delegating, so an entry appears even when the base class writes no file.
    void _DisplayMsg(bool bPopUp, LEVEL iLevel, const std::string& strTitle, const Value& strFormat,
                     const std::vector<Value>& aArgs) override
    {
        seen.push_back(strTitle + "|" + strFormat.ToString());
        CDebugOut::_DisplayMsg(bPopUp, iLevel, strTitle, strFormat, aArgs);
    }
};

// Installs a fresh default output writing into `folder`.
std::shared_ptr<RecordingOut> InstallOutput(const std::filesystem::path& folder, const std::string& name = "T")
{
    // Construction resets the current directory, so the output must exist before SetCurDirectory
    // is called; in the other order the folder would be lost and the lines would land in the
    // default one.
    auto out = std::make_shared<RecordingOut>(name);
    CDebugOut::SetCurDirectory(folder.string());
    CDebugOut::SetDefault(out);
    return out;
}

std::string Text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        // The stamp "2024-01-31 15:30:00" has 19 characters and a space follows, so the text
        // starts at index 20. A line shorter than that makes substr throw std::out_of_range.
        text += line.substr(20) + "\n";  // without the time stamp
    }
    return text;
}

}  // namespace

TEST(CDebugOutTest, LevelFilterAndFilesPerLevel)
{
    struct Case {
        void (*log)(const Value&);
        const char* normal;
        const char* warning;
        const char* error;
    };
    // With the threshold at WARNING only the Infor line is dropped. Warnings and errors are
    // written twice, to the normal file and to their own, while System and Stack lines reach the
    // normal file alone.
    const Case cases[] = {
        {&CDebugOut::LogInfor, "", "", ""},
        {&CDebugOut::LogWarning, "Warning : m\n", "Warning : m\n", ""},
        {&CDebugOut::LogError, "Error : m\n", "", "Error : m\n"},
        {&CDebugOut::LogSystem, "System : m\n", "", ""},
        {&CDebugOut::LogStack, "Stack : m\n", "", ""},
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps the files of the previous level out of the counts.
        LogTestDirectory dir;
        auto out = InstallOutput(dir.Root() / "logs");
        out->SetLevel(LEVEL::WARNING);
        c.log("m");
        const auto folder = dir.Root() / "logs";
        SCOPED_TRACE(c.normal);
        EXPECT_EQ(Text(LogTestDirectory::Lines(folder, "_N.Log")), c.normal);
        EXPECT_EQ(Text(LogTestDirectory::Lines(folder, "_W.Log")), c.warning);
        EXPECT_EQ(Text(LogTestDirectory::Lines(folder, "_E.Log")), c.error);
    }
}

TEST(CDebugOutTest, LineHasStampTitleAndText)
{
    LogTestDirectory dir;
    InstallOutput(dir.Root() / "logs", "Default");
    CDebugOut::Log("hello");
    const auto names = LogTestDirectory::FileNames(dir.Root() / "logs");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(Default_\d{6}_\d{6}_N\.Log)"))) << names[0];
    const std::string content = LogTestDirectory::ReadFile(dir.Root() / "logs" / names[0]);
    // regex_match has to cover the whole content, so this also proves that the file holds exactly
    // one line and that it ends in a bare "\n".
    EXPECT_TRUE(std::regex_match(content, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Debug : hello\n)"))) << content;
}

TEST(CDebugOutTest, FormattingOnlyWithArguments)
{
    struct Case {
        std::vector<Value> args;
        bool withArgs;
        const char* expected;
    };
    // An empty argument list behaves like no list at all: "{0}" stays as written. Surplus
    // arguments are ignored, so {"x", 2.5} gives "axb".
    const Case cases[] = {
        {{1}, true, "Debug : a1b\n"},
        {{}, true, "Debug : a{0}b\n"},
        {{}, false, "Debug : a{0}b\n"},
        {{"x", 2.5}, true, "Debug : axb\n"},
    };
    for (const Case& c : cases) {
        LogTestDirectory dir;
        InstallOutput(dir.Root() / "logs");
        if (c.withArgs) {
            CDebugOut::Log("a{0}b", c.args);
        } else {
            CDebugOut::Log("a{0}b");
        }
        EXPECT_EQ(Text(LogTestDirectory::Lines(dir.Root() / "logs", "_N.Log")), c.expected);
    }
}

TEST(CDebugOutTest, VariadicFormAndNonTextFormat)
{
    LogTestDirectory dir;
    InstallOutput(dir.Root() / "logs");
    CDebugOut::LogWarning("{0} of {1}", 3, "five");
    // The format is a Value, so a plain number is accepted and logged as its text.
    CDebugOut::Log(42);
    CDebugOut::Log("{0", {1});  // malformed: left as written
    EXPECT_EQ(Text(LogTestDirectory::Lines(dir.Root() / "logs", "_N.Log")),
              "Warning : 3 of five\nDebug : 42\nDebug : {0\n");
}

TEST(CDebugOutTest, WriteFileFalseKeepsFilterAndDisplayLog)
{
    LogTestDirectory dir;
    auto out = InstallOutput(dir.Root() / "logs");
    out->SetWriteFile(false);
    // The Debug line ranks below INFOR and never reaches the override, which shows that the level
    // filter still runs when file writing is off.
    out->SetLevel(LEVEL::INFOR);
    CDebugOut::Log("filtered");
    CDebugOut::LogInfor("shown");
    CDebugOut::LogError("also");
    EXPECT_EQ(out->seen, (std::vector<std::string>{"Infor|shown", "Error|also"}));
    EXPECT_FALSE(std::filesystem::exists(dir.Root() / "logs"));
}

TEST(CDebugOutTest, DisplayLogReplacedOrClearedAndNeverThrows)
{
    LogTestDirectory dir;
    auto out = InstallOutput(dir.Root() / "logs");
    std::vector<std::string> received;
    out->SetDisplayLog(
        [&](bool popUp, LEVEL level, const std::string& title, const Value& format, const std::vector<Value>& args) {
            // The pieces join to "01Tracet2": popUp 0, level 1, title "Trace", format "t" and 2
            // arguments.
            received.push_back(std::to_string(popUp) + std::to_string(static_cast<int>(level)) + title +
                               format.ToString() + std::to_string(args.size()));
        });
    CDebugOut::LogTrace("t", {1, 2});
    EXPECT_EQ(received, std::vector<std::string>{"01Tracet2"});
    // A replaced callback takes the place of the override, so nothing is recorded there.
    EXPECT_TRUE(out->seen.empty());

    // Clearing the callback drops the line silently; the count of 1 below is still the earlier
    // Trace line.
    out->SetDisplayLog(nullptr);
    CDebugOut::LogError("nothing");
    EXPECT_EQ(received.size(), 1u);

    // The unary plus turns the captureless lambda into a plain function pointer, so this call
    // passes a pointer where the first one passed a closure.
    out->SetDisplayLog(+[](bool, LEVEL, const std::string&, const Value&, const std::vector<Value>&) {
        throw std::runtime_error("sink failed");
    });
    EXPECT_NO_THROW(CDebugOut::LogError("boom"));
    // File writing happens behind the default callback, so none of the three calls above creates
    // the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.Root() / "logs"));
}

TEST(CDebugOutTest, BaseConstructorBindsTheOverride)
{
    LogTestDirectory dir;
    auto out = InstallOutput(dir.Root() / "logs");
    CDebugOut::LogSystem("via slot");
    // The callback is bound while the base part is being constructed, yet it must dispatch
    // virtually when called; a binding to the base version would leave this list empty.
    EXPECT_EQ(out->seen, std::vector<std::string>{"System|via slot"});
}

TEST(CDebugOutTest, CurDirectoryIsNormalised)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    // Slashes become backslashes and one trailing separator is added unless it is already there.
    // Empty text stays empty, because a lone "\" would mean the root.
    const Case cases[] = {{"logs/x", "logs\\x\\"}, {"logs\\x", "logs\\x\\"}, {"logs/x/", "logs\\x\\"}, {"", ""}};
    LogTestDirectory dir;
    for (const Case& c : cases) {
        CDebugOut::SetCurDirectory(c.input);
        EXPECT_EQ(CDebugOut::CurDirectory(), c.expected) << c.input;
    }
}

TEST(CDebugOutTest, ConstructionResetsDirectoryAndLaterChangesAffectNewWriters)
{
    LogTestDirectory dir;
    CDebugOut::SetDefault(nullptr);
    CDebugOut::SetCurDirectory((dir.Root() / "early").string());
    CDebugOut::SetAppFormat(CDebugOut::APPFORMAT::IOSAPP);
    CDebugOut::Log("first");  // creates the default output, which resets both
    EXPECT_EQ(CDebugOut::CurDirectory(), "..\\Log\\");
    EXPECT_EQ(CDebugOut::AppFormat(), CDebugOut::APPFORMAT::WINAPP);
    EXPECT_EQ(CDebugOut::Default()->FileName(), "Default");
    EXPECT_FALSE(std::filesystem::exists(dir.Root() / "early"));

    // The normal writer is already open in the default folder and stays there, so "second" joins
    // "first" in it. The warning writer is first needed after the change and therefore opens in
    // "late".
    CDebugOut::SetCurDirectory((dir.Root() / "late").string());
    CDebugOut::LogWarning("second");
    EXPECT_EQ(Text(LogTestDirectory::Lines(dir.DefaultLogFolder(), "_N.Log")), "Debug : first\nWarning : second\n");
    EXPECT_EQ(Text(LogTestDirectory::Lines(dir.Root() / "late", "_W.Log")), "Warning : second\n");
}

TEST(CDebugOutTest, DeletesFilesDatedBeforeOverdueDate)
{
    LogTestDirectory dir;
    const auto folder = dir.DefaultLogFolder();
    std::filesystem::create_directories(folder / "D_240101_000000");
    // The cutoff is 240124. Files dated 240123, 231231 and 240110 go, whatever their prefix and
    // even without the .Log ending. Month 13, five digits or a letter in the date do not count as
    // a date, so those files stay, as does the directory D_240101_000000.
    const char* files[] = {
        "Default_240123_101010_N.Log", "Default_240124_101010_N.Log", "Foo.Log",      "Default_24012_1.Log",
        "Other_231231_235959_E.Log",   "Bad_241340_000000_N.Log",     "Plain_240110", "Default_2401a3_101010_N.Log"};
    for (const char* name : files) {
        std::ofstream(folder / name) << "x";
    }
    // The constructor asks for today and sweeps the folder at once, so the date must be fixed
    // before `out` is built. It is cleared straight afterwards because the source is shared with
    // later tests.
    RecordingOut::SetTodaySource([] { return DateTime(2024, 1, 31, 15, 30); });
    RecordingOut out;
    RecordingOut::SetTodaySource(nullptr);
    // Seven days before January 31, with the 15:30 dropped: a file dated on the cutoff day itself
    // is kept.
    EXPECT_EQ(out.OverdueDate(), DateTime(2024, 1, 24));
    EXPECT_EQ(LogTestDirectory::FileNames(folder),
              (std::vector<std::string>{"Bad_241340_000000_N.Log", "D_240101_000000", "Default_240124_101010_N.Log",
                                        "Default_24012_1.Log", "Default_2401a3_101010_N.Log", "Foo.Log"}));
}

// Runs `body` in a child process that root's power over permissions does not reach (as root it
// becomes "nobody" and owns `tree`), so a read-only folder holds; the child's failures fail the test.
template <typename Body>
void RunWithoutRootPower(const std::filesystem::path& tree, Body body)
{
    constexpr uid_t nobody = 65534;
    // The child works on a copy of the parent's memory, so what `body` changes in captured objects
    // is lost; only changes to the file system and the exit status come back.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0) {
            std::error_code error;
            // The entries change owner while the process is still root. lchown acts on a link
            // itself and not on its target, so nothing outside the tree is touched.
            for (auto it = std::filesystem::recursive_directory_iterator(tree, error);
                 !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
                ::lchown(it->path().c_str(), nobody, nobody);
            }
            // The order matters: groups and group ID must be changed before setuid, since
            // afterwards the process no longer has the right to change them.
            if (::chown(tree.c_str(), nobody, nobody) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 ||
                ::setuid(nobody) != 0) {
                std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
                ::_exit(3);
            }
        }
        // A failed ASSERT only returns from `body`, so the result is turned into an exit status
        // here. _exit ends the child without running exit handlers or static destructors inherited
        // from the parent.
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit; a child killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are above";
}

TEST(CDebugOutTest, FailedDeletionIsReportedOnceDisplayLogIsBound)
{
    LogTestDirectory dir;
    const auto folder = dir.DefaultLogFolder();
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Default_200101_000000_N.Log") << "x";
    RecordingOut out;  // deletes the file
    ASSERT_FALSE(std::filesystem::exists(folder / "Default_200101_000000_N.Log"));

    RunWithoutRootPower(dir.Root(), [&] {
        std::ofstream(folder / "Default_200101_000000_N.Log") << "x";
        // Deleting a file needs write permission on its folder, not on the file, so mode 0555 is
        // what makes the deletion fail.
        chmod(folder.c_str(), 0555);
        // With writing off, the report goes through the display callback alone and needs no log
        // file in the read-only folder.
        out.SetWriteFile(false);
        out._DeleteOverdueFiles();
        // Write permission comes back before the checks, so a failing one cannot leave a folder
        // that resists cleanup.
        chmod(folder.c_str(), 0755);
        EXPECT_TRUE(std::filesystem::exists(folder / "Default_200101_000000_N.Log"));
        ASSERT_EQ(out.seen.size(), 1u);
        // rfind with position 0 tests for a prefix; the rest of the message is left open.
        EXPECT_EQ(out.seen[0].rfind("Error|cannot delete ", 0), 0u) << out.seen[0];
    });
}

TEST(CDebugOutTest, SetLineCntReachesWritersCreatedLater)
{
    LogTestDirectory dir;
    auto out = InstallOutput(dir.Root() / "logs");
    out->SetLineCnt(2);
    CDebugOut::LogWarning("1");
    CDebugOut::LogWarning("2");
    CDebugOut::LogWarning("3");
    // Each writer opened a second file after two lines (the same name within one second, then
    // appended); no line is lost either way.
    EXPECT_EQ(Text(LogTestDirectory::Lines(dir.Root() / "logs", "_W.Log")), "Warning : 1\nWarning : 2\nWarning : 3\n");
}

TEST(CDebugOutTest, LinesFromSeveralThreadsAreAllWritten)
{
    LogTestDirectory dir;
    // A plain CDebugOut is used because RecordingOut would append to its unguarded vector on
    // behalf of several threads.
    auto out = std::make_shared<CDebugOut>("T");
    CDebugOut::SetCurDirectory((dir.Root() / "logs").string());
    CDebugOut::SetDefault(out);
    out->SetLineCnt(7);  // many rotations while the threads write
    constexpr int threadCount = 4;
    constexpr int linesPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // `t` is captured by value, since the loop changes it while the threads are running.
        threads.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i) {
                CDebugOut::LogError("thread {0} line {1}", t, i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each error goes to the normal and the error file, so both must hold 4 * 200 = 800 lines.
    EXPECT_EQ(LogTestDirectory::Lines(dir.Root() / "logs", "_N.Log").size(), std::size_t{threadCount * linesPerThread});
    EXPECT_EQ(LogTestDirectory::Lines(dir.Root() / "logs", "_E.Log").size(), std::size_t{threadCount * linesPerThread});
}

TEST(CDebugOutTest, ThreadsLoggingFirstBuildOneDefault)
{
    LogTestDirectory dir;
    CDebugOut::SetDefault(nullptr);
    std::atomic<int> built{0};
    // Each construction asks for today once; the pause holds the first one open while the other
    // threads arrive.
    RecordingOut::SetTodaySource([&built] {
        ++built;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return DateTime(2024, 1, 31);
    });
    std::vector<std::shared_ptr<CDebugOut>> seen(4);
    std::vector<std::thread> threads;
    // Each thread fills its own element. The vector has its full size from the start, so these
    // references stay valid.
    for (std::shared_ptr<CDebugOut>& out : seen) {
        threads.emplace_back([&out] {
            CDebugOut::Log("first line");
            out = CDebugOut::Default();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The source refers to the local `built`, so it must be removed before the test returns, and
    // only after the threads are joined.
    RecordingOut::SetTodaySource(nullptr);
    // A count of 1 means the late threads waited for the first construction and did not start
    // their own.
    EXPECT_EQ(built.load(), 1);
    for (const std::shared_ptr<CDebugOut>& out : seen) {
        EXPECT_EQ(out, seen.front());
    }
    EXPECT_EQ(LogTestDirectory::Lines(dir.DefaultLogFolder(), "_N.Log").size(), 4u);

    // A held default stays usable after it has been replaced.
    std::shared_ptr<CDebugOut> held = CDebugOut::Default();
    CDebugOut::SetDefault(nullptr);
    EXPECT_EQ(held->FileName(), "Default");
    held->SetLevel(LEVEL::WARNING);
    EXPECT_NE(CDebugOut::Default(), held);
}
