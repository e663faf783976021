/*
 * Checks that a fatal signal leaves one readable report and still kills the process. The crash
 * happens in a forked child that installs the reporter itself, so the test process keeps its own
 * signal handling and can read the result. The parent waits for the child, looks at how it ended
 * and then reads the report from the test's own folder.
 */
#include "engine/host/CrashReporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / ("crash-reporter-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs `crash` in a child that has the agent installed; returns the signal that ended it.
    int CrashChild(void (*crash)())
    {
        const pid_t child = fork();
        if (child == 0) {
            if (!Engine::CrashReporter::Init(m_dir.string(), "9.8.7")) {
                // _exit skips the exit handlers and stream flushing that the child inherited from
                // the test process.
                _exit(3);
            }
            crash();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // An ordinary exit becomes zero or negative, so it cannot be mistaken for a signal: -3
        // means Init failed, 0 means the crash function returned.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    }

    std::vector<std::string> Reports() const
    {
        std::vector<std::string> reports;
        if (!fs::exists(m_dir / "crash")) {
            return reports;
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir / "crash")) {
            std::ifstream file(entry.path());
            std::ostringstream text;
            text << file.rdbuf();
            // The file name goes in front as a first line, so one search can check both the name
            // and the content.
            reports.push_back(entry.path().filename().string() + "\n" + text.str());
        }
        return reports;
    }

    fs::path m_dir;
};

void Abort()
{
    std::abort();
}
void RaiseSegv()
{
    raise(SIGSEGV);
}
void RaiseFpe()
{
    raise(SIGFPE);
}
void RaiseBus()
{
    raise(SIGBUS);
}
void RaiseIll()
{
    raise(SIGILL);
}
// Volatile, so the compiler cannot assume the recursion has no end or cut it short.
volatile bool g_deeper = true;
int Recurse(int depth)
{
    volatile char pad[256];
    pad[0] = static_cast<char>(depth);
    // The addition after the call keeps this from being a tail call, which could be turned into a
    // loop that uses no more stack.
    return g_deeper ? Recurse(depth + 1) + pad[0] : 0;
}
void Overflow()
{
    Recurse(0);
}

TEST_F(CrashReporterTest, AFatalSignalLeavesAReportAndStillEndsTheProcess)
{
    const struct {
        void (*crash)();
        int signal;
        const char* name;
    } cases[] = {
        {&Abort, SIGABRT, "SIGABRT"},  {&RaiseSegv, SIGSEGV, "SIGSEGV"}, {&RaiseFpe, SIGFPE, "SIGFPE"},
        {&RaiseBus, SIGBUS, "SIGBUS"}, {&RaiseIll, SIGILL, "SIGILL"},
    };
    for (const auto& item : cases) {
        // Drops the previous case's report, so that exactly one is expected each time.
        fs::remove_all(m_dir / "crash");
        EXPECT_EQ(CrashChild(item.crash), item.signal) << item.name;
        const std::vector<std::string> reports = Reports();
        ASSERT_EQ(reports.size(), 1U) << item.name;
        const std::string& report = reports[0];
        EXPECT_TRUE(std::regex_search(report, std::regex(R"(^\d{8}-\d{6}\.txt\n)"))) << report;
        EXPECT_NE(report.find("signal: " + std::to_string(item.signal) + " (" + item.name + ")"), std::string::npos)
            << report;
        EXPECT_TRUE(std::regex_search(report, std::regex(R"(time: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} UTC)")))
            << report;
        EXPECT_NE(report.find("version: 9.8.7"), std::string::npos) << report;
        EXPECT_NE(report.find("backtrace:\n"), std::string::npos) << report;
        EXPECT_NE(report.find("libengine.so"), std::string::npos) << "the handler's own frames: " << report;
    }
}

TEST_F(CrashReporterTest, AStackOverflowIsReportedFromTheAlternateStack)
{
    // The normal stack is used up at this point, so a handler running on it would fault again and
    // leave no report.
    EXPECT_EQ(CrashChild(&Overflow), SIGSEGV);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find("(SIGSEGV)"), std::string::npos) << reports[0];
}

TEST_F(CrashReporterTest, AFolderThatCannotBeMadeInstallsNothing)
{
    // A plain file stands where the folder should be, so no folder can be created below it.
    const fs::path blocker = m_dir / "file";
    std::ofstream(blocker) << "x";
    const pid_t child = fork();
    if (child == 0) {
        const bool installed = Engine::CrashReporter::Init(blocker.string());
        // The child's exit code carries the answer to the parent: 0 only if Init returned false
        // and nothing is installed.
        _exit(installed || Engine::CrashReporter::IsInstalled() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
