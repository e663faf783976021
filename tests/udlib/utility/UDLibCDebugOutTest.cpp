// The engine-side debug output (UDLib::Utility::CDebugOut), its files and its console sink. The
// file name differs from the class name because the core library's CDebugOutTest exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "tests/cslib/utility/support/LogTestDirectory.h"
#include "tests/support/TestEnvironment.h"
#include "udlib/utility/CConsole.h"
#include "udlib/utility/CDebugFile.h"
#include "udlib/utility/CDebugOut.h"

namespace {

namespace fs = std::filesystem;
using CSLib::Utility::Value;
using LEVEL = CSLib::Utility::CDebugOut::LEVEL;

struct ConsoleLine {
    std::string text;
    Engine::LogType type;
};

// Global because OnConsole is a free function and has no fixture to write to; SetUp empties it
// before each test of the fixture.
std::vector<ConsoleLine> g_console;

// A named function rather than a lambda: TearDown builds a second Handler from the same address,
// and -= needs it to match the one that SetUp added.
void OnConsole(const std::string& text, const std::string&, Engine::LogType type)
{
    g_console.push_back({text, type});
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps line ends as they were written. A file that cannot be opened yields an
    // empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The default output is one object for the process, so its folder belongs to the suite and not to
// a single test.
class EngineDebugOutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new TestSupport::TemporaryDirectory("udlib-debugout");
        // Has to come before the first Default() call, whose log folder lies under this path.
        Engine::Application::SetPersistentDataPath(s_dir->Path().string());
    }
    static void TearDownTestSuite()
    {
        // The core's hold on the default output is dropped before the folder with its files is
        // deleted.
        CSLib::Utility::CDebugOut::SetDefault(nullptr);
        delete s_dir;
    }
    void SetUp() override
    {
        g_console.clear();
        Engine::ConsoleLog::MessageLogged() += Engine::ConsoleLog::Handler(&OnConsole);
    }
    void TearDown() override { Engine::ConsoleLog::MessageLogged() -= Engine::ConsoleLog::Handler(&OnConsole); }

    static fs::path LogDir() { return s_dir->Path() / "Log"; }
    static TestSupport::TemporaryDirectory* s_dir;
};

TestSupport::TemporaryDirectory* EngineDebugOutTest::s_dir = nullptr;

TEST_F(EngineDebugOutTest, DefaultIsOneObjectThatTheCoreFunctionsReach)
{
    // The object is constructed on first use, so the single folder line counted below appears when
    // no earlier call to Default() has been made.
    UDLib::Utility::CDebugOut& first = UDLib::Utility::CDebugOut::Default();
    // Construction reports the log folder on the console, as a path of this file system.
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0].text, LogDir().string() + "/");
    EXPECT_EQ(g_console[0].text.find('\\'), std::string::npos) << g_console[0].text;
    g_console.clear();
    EXPECT_EQ(&first, &UDLib::Utility::CDebugOut::Default());
    // The engine-side object is also installed as the core's default, which is why the static core
    // calls below end up in its console and files.
    EXPECT_EQ(static_cast<CSLib::Utility::CDebugOut*>(&first), CSLib::Utility::CDebugOut::Default().get());
    EXPECT_EQ(first.DirName(), "Log");
    EXPECT_FALSE(first.WriteFile());

    CSLib::Utility::CDebugOut::LogWarning("disk {0} low", {Value("C")});
    CSLib::Utility::CDebugOut::LogError("broken");
    CSLib::Utility::CDebugOut::Log("plain");

    ASSERT_EQ(g_console.size(), 3u);
    // The format text is not expanded, neither on the console nor in the file.
    EXPECT_EQ(g_console[0].text, "Warning : disk {0} low");
    EXPECT_EQ(g_console[0].type, Engine::LogType::Warning);
    EXPECT_EQ(g_console[1].type, Engine::LogType::Error);
    EXPECT_EQ(g_console[2].type, Engine::LogType::Info);

    ASSERT_NE(first.NormalFile(), nullptr);
    ASSERT_NE(first.WarningFile(), nullptr);
    ASSERT_NE(first.ErrorFile(), nullptr);
    // The normal file receives all three levels. The patterns start with a space because each line
    // has something in front of its level name.
    const std::string normal = ReadAll(first.NormalFile()->CurrentPath());
    EXPECT_NE(normal.find(" Warning : disk {0} low\n"), std::string::npos);
    EXPECT_NE(normal.find(" Error : broken\n"), std::string::npos);
    EXPECT_NE(normal.find(" Debug : plain\n"), std::string::npos);
    const std::string warnings = ReadAll(first.WarningFile()->CurrentPath());
    EXPECT_NE(warnings.find("disk {0} low"), std::string::npos);
    // The warning file leaves out even the more severe error line; it is kept for its own level.
    EXPECT_EQ(warnings.find("broken"), std::string::npos);
    EXPECT_EQ(ReadAll(first.ErrorFile()->CurrentPath()).find("plain"), std::string::npos);
    EXPECT_EQ(fs::path(first.NormalFile()->CurrentPath()).parent_path(), LogDir());
}

TEST_F(EngineDebugOutTest, LevelFiltersAndLineLimitRotates)
{
    UDLib::Utility::CDebugOut& out = UDLib::Utility::CDebugOut::Default();
    g_console.clear();  // the folder line, when this test is the first to use the output
    // The level belongs to the shared output, so it is set back to DEBUG before the rest of the
    // test logs ordinary lines.
    out.SetLevel(LEVEL::ERROR);
    CSLib::Utility::CDebugOut::LogWarning("hidden");
    EXPECT_TRUE(g_console.empty());
    out.SetLevel(LEVEL::DEBUG);

    out.SetLineCnt(2);
    CSLib::Utility::CDebugOut::Log("one");
    const int before = out.NormalFile()->LineNum();
    CSLib::Utility::CDebugOut::Log("two");
    EXPECT_EQ(out.NormalFile()->LineCnt(), 2);
    // With an empty file "one" leaves LineNum at 1, and "two" reaches the limit and starts a new
    // file at 0. Lines left by an earlier test can move the change to "one", so the checks ask for
    // at most 1 and for a difference rather than for fixed numbers.
    EXPECT_LE(out.NormalFile()->LineNum(), 1);
    EXPECT_NE(before, out.NormalFile()->LineNum());
    // Puts back the usual limit, since the same output serves the other tests.
    out.SetLineCnt(100000);
}

TEST(CDebugFileTest, LineLimitStartsANewFileAndMissingFolderIsCreated)
{
    TestSupport::TemporaryDirectory dir("cdebugfile");
    // Neither "a" nor "b" exists yet, so writing has to create both levels.
    UDLib::Utility::CDebugFile file((dir.Path() / "a" / "b").string() + "/", "Run", "N");
    EXPECT_EQ(file.LineCnt(), 100000);
    file.SetLineCnt(3);
    // The third line reaches the limit of 3 and the change of file happens at once, not with a
    // fourth line; hence LineNum is 0 below.
    for (int i = 0; i < 3; ++i) {
        file.WriteLine("line " + std::to_string(i));
    }
    EXPECT_EQ(file.LineNum(), 0);  // a fresh file after three lines
    const std::string path = file.CurrentPath();
    EXPECT_TRUE(fs::exists(path));
    // The second constructor argument starts the file name and the third ends it, in front of
    // ".Log".
    EXPECT_NE(fs::path(path).filename().string().find("Run_"), std::string::npos);
    EXPECT_TRUE(fs::path(path).filename().string().ends_with("_N.Log"));
    file.Close();
}

TEST(CDebugFileTest, AnUnmakeableFolderLosesTheLineAndTheNextLineIsWrittenOnceItCanBeMade)
{
    TestSupport::TemporaryDirectory dir("cdebugfile-ro");
    const auto texts = LogTest::LogTestDirectory::ThroughAnUnmakeableFolder(dir.Path(), [](const fs::path& folder) {
        // Shared with the returned writer, so the file object outlives this lambda.
        auto file = std::make_shared<UDLib::Utility::CDebugFile>(folder.string() + "/", "Run", "E");
        // Failure to make the folder is reported by the return value; later WriteLine calls try
        // again.
        EXPECT_FALSE(file->_Create());
        return LogTest::LogTestDirectory::LineWriter([file](const std::string& line) { file->WriteLine(line); });
    });
    // The line written while the folder could not be made is lost, not held back for later.
    EXPECT_EQ(texts, std::vector<std::string>{"kept"});
}

TEST_F(EngineDebugOutTest, ConsoleSeverityFollowsTheLevel)
{
    const struct {
        LEVEL level;
        Engine::LogType expected;
    } cases[] = {
        {LEVEL::DEBUG, Engine::LogType::Info},  {LEVEL::TRACE, Engine::LogType::Info},
        {LEVEL::INFOR, Engine::LogType::Info},  {LEVEL::WARNING, Engine::LogType::Warning},
        {LEVEL::ERROR, Engine::LogType::Error}, {LEVEL::SYSTEM, Engine::LogType::Error},
        {LEVEL::STACK, Engine::LogType::Error},
    };
    // Passing the number 7 shows as well that a value which is not text is turned into text,
    // without a level prefix.
    for (const auto& c : cases) {
        g_console.clear();
        UDLib::Utility::CConsole::WriteLine(c.level, Value(7));
        ASSERT_EQ(g_console.size(), 1u);
        EXPECT_EQ(g_console[0].type, c.expected) << static_cast<int>(c.level);
        EXPECT_EQ(g_console[0].text, "7");
    }
    g_console.clear();
    // The forms without a level report as Info.
    UDLib::Utility::CConsole::WriteLine(std::string("text"));
    UDLib::Utility::CConsole::WriteLine(Value(1.5));
    ASSERT_EQ(g_console.size(), 2u);
    EXPECT_EQ(g_console[0].type, Engine::LogType::Info);
    EXPECT_EQ(g_console[1].text, "1.5");
}

}  // namespace

namespace {

// The core output's default folder sits beside the working directory; the engine-side output
// keeps its files under P and must clean up there only.
TEST(EngineDebugOutCleanupTest, OverdueFilesAreDeletedInItsOwnFolderOnly)
{
    // Two Log folders are set up, one beside the working directory and one under P. Both hold a
    // file of the same name, so its place alone decides which one may be deleted.
    TestSupport::TemporaryDirectory root("udlib-debugout-cleanup");
    fs::create_directories(root.Path() / "work");
    fs::create_directories(root.Path() / "Log");
    fs::create_directories(root.Path() / "P" / "Log");
    const fs::path outside = root.Path() / "Log" / "Default_200101_000000_N.Log";
    const fs::path inside = root.Path() / "P" / "Log" / "Default_200101_000000_N.Log";
    std::ofstream(outside) << "x";
    std::ofstream(inside) << "x";
    const fs::path previous = fs::current_path();
    // A folder given relative to the working directory would now lead to the outer Log, so a
    // cleanup that used the core's default would delete the wrong file.
    fs::current_path(root.Path() / "work");
    // Set before construction, because the output takes its folder from this path.
    Engine::Application::SetPersistentDataPath((root.Path() / "P").string());
    {
        // The inner scope ends the output's life before the files are checked.
        UDLib::Utility::CDebugOut out("Cleanup");
    }
    // Restored before root goes out of scope, so the process is not left inside a directory that
    // is being removed.
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(outside)) << "a file outside P was deleted";
    EXPECT_FALSE(fs::exists(inside));
}

}  // namespace
