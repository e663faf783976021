/*
 * Checks a component that captures console messages and writes them to a file for the current run.
 * Messages wait in a static list until a frame, a flush or disabling the component writes them
 * out, so the tests compare that list with the file's content at each step. Each test has its own
 * temporary data folder. The last tests make the output impossible to open or to write and check
 * what is kept.
 */
#include "udlib/utility/MbDebugOut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Engine::PlayerLoop;

// Binary mode keeps line ends as they were written, since the tests search for text that includes
// the newline.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MbDebugOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::Application::SetPersistentDataPath(m_dir.Path().string());
        // The list is static and may still hold text from an earlier test, so it is emptied here
        // and again in TearDown.
        MbDebugOut::m_listText().clear();
    }
    void TearDown() override
    {
        // The loop is reset first; clearing the handler and the list afterwards also removes
        // whatever the reset left in them.
        PlayerLoop::Instance().Reset();
        Engine::ConsoleLog::ClearHandler();
        MbDebugOut::m_listText().clear();
    }

    // Builds the component on an inactive object so that DebugLog is set before activation.
    // Activating it first would let it start with the flag's default.
    MbDebugOut& Make(bool debugLog)
    {
        Engine::SceneObject& object = Engine::SceneObject::Create("Debug");
        object.SetActive(false);
        MbDebugOut& capture = object.AddComponent<MbDebugOut>();
        capture.DebugLog = debugLog;
        object.SetActive(true);
        return capture;
    }

    // gtest creates a new fixture object per test, so each test gets a separate folder.
    TestSupport::TemporaryDirectory m_dir{"mbdebugout"};
};

TEST_F(MbDebugOutTest, CapturesMessagesWithStackTracesIntoTheRunFile)
{
    MbDebugOut& capture = Make(true);
    EXPECT_TRUE(Engine::ConsoleLog::HasHandler());
    // The output path is checked only after one frame has run, although the handler is in place as
    // soon as the object is activated.
    PlayerLoop::Instance().RunFrame();
    ASSERT_FALSE(capture.OutPath().empty());
    EXPECT_EQ(fs::path(capture.OutPath()).parent_path(), m_dir.Path() / "Log");

    Engine::ConsoleLog::Info("hello");
    Engine::ConsoleLog::Error("broken {0}", 7);
    // Both messages are still waiting here; the frame that follows writes them and empties the
    // list.
    EXPECT_EQ(MbDebugOut::m_listText().size(), 2u);
    PlayerLoop::Instance().RunFrame();
    EXPECT_TRUE(MbDebugOut::m_listText().empty());

    const std::string text = ReadAll(capture.OutPath());
    EXPECT_NE(text.find("[info] hello\n"), std::string::npos);
    EXPECT_NE(text.find("[error] broken 7\n"), std::string::npos);
    // Errors carry the writing thread's stack below their line.
    EXPECT_NE(text.find("  at ", text.find("broken 7")), std::string::npos);
}

TEST_F(MbDebugOutTest, DisablingRemovesTheHandler)
{
    MbDebugOut& capture = Make(true);
    PlayerLoop::Instance().RunFrame();
    Engine::ConsoleLog::Info("before");
    // Disabling writes what is still waiting and then leaves the file alone, which is why "before"
    // is in it and "after" is not.
    capture.SetEnabled(false);
    EXPECT_FALSE(Engine::ConsoleLog::HasHandler());
    EXPECT_FALSE(capture.IsCapturing());
    Engine::ConsoleLog::Info("after");
    EXPECT_TRUE(MbDebugOut::m_listText().empty());  // "before" was written when disabled
    const std::string text = ReadAll(capture.OutPath());
    EXPECT_NE(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("after"), std::string::npos);
}

TEST_F(MbDebugOutTest, SwitchedOffItCapturesNothing)
{
    Make(false);
    EXPECT_FALSE(Engine::ConsoleLog::HasHandler());
    Engine::ConsoleLog::Info("free");
    EXPECT_TRUE(MbDebugOut::m_listText().empty());
}

TEST_F(MbDebugOutTest, OlderOutputFilesAreRemovedKeepingTheNewest)
{
    const fs::path log = m_dir.Path() / "Log";
    fs::create_directories(log);
    // Makes seven files whose names ascend with i, so 6 is the newest by name. The four newest, 3
    // to 6, have to survive the start of a new run.
    for (int i = 0; i < 7; ++i) {
        std::ofstream(log / ("DebugOut_2026010100000" + std::to_string(i) + ".txt")) << i;
    }
    // Has a different name pattern, so the cleanup must not touch it although it is in the same
    // folder.
    std::ofstream(log / "Default_260101_000000_N.Log") << "other";
    MbDebugOut& capture = Make(true);
    PlayerLoop::Instance().RunFrame();
    EXPECT_FALSE(fs::exists(log / "DebugOut_20260101000000.txt"));
    EXPECT_FALSE(fs::exists(log / "DebugOut_20260101000002.txt"));
    for (int i = 3; i < 7; ++i) {
        EXPECT_TRUE(fs::exists(log / ("DebugOut_2026010100000" + std::to_string(i) + ".txt"))) << i;
    }
    EXPECT_TRUE(fs::exists(log / "Default_260101_000000_N.Log"));
    Engine::ConsoleLog::Info("x");
    capture.Flush();
    EXPECT_TRUE(fs::exists(capture.OutPath()));
}

}  // namespace

namespace {

TEST_F(MbDebugOutTest, UnwritableFileKeepsABoundedBacklog)
{
    // The Log folder is a file, so the output file cannot be opened.
    std::ofstream(m_dir.Path() / "Log") << "blocker";
    MbDebugOut& capture = Make(true);
    PlayerLoop::Instance().RunFrame();
    // Five messages more than the limit: m0 to m4 are dropped as the oldest, which leaves m5 in
    // front.
    for (std::size_t i = 0; i < MbDebugOut::kMaxWaiting + 5; ++i) {
        capture._HandleLog("m" + std::to_string(i), "", Engine::LogType::Info);
    }
    EXPECT_FALSE(capture.Flush());
    ASSERT_EQ(MbDebugOut::m_listText().size(), MbDebugOut::kMaxWaiting);
    // The bracket before and the newline after pin the match to m5 itself, not to m50 or a longer
    // number.
    EXPECT_NE(MbDebugOut::m_listText().front().find("] m5\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(MbDebugOutTest, AWriteThatFailsKeepsTheWaitingText)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "needs /dev/full";
    }
    MbDebugOut& capture = Make(true);
    // Nothing has been logged yet, so the run file should not exist. That matters because
    // create_symlink throws when its path is already taken.
    PlayerLoop::Instance().RunFrame();
    // The run file becomes a device that refuses every write (a full disk).
    fs::create_symlink("/dev/full", capture.OutPath());
    // Larger than the stream's buffer, so it is written at once rather than at the flush.
    for (const std::size_t size : {std::size_t{1} << 16, std::size_t{10}}) {
        SCOPED_TRACE(size);
        // The 65536 characters fail during the write, while the 10 fit in the stream's buffer and
        // fail only when it is flushed.
        MbDebugOut::m_listText().assign(1, std::string(size, 'x'));
        EXPECT_FALSE(capture.Flush());
        // The entry may leave the list only after a successful write, so that a later flush can
        // try it again.
        EXPECT_EQ(MbDebugOut::m_listText().size(), 1u);
    }
}

}  // namespace
