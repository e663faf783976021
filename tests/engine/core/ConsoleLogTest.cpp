/*
 * Checks how a log message travels from ConsoleLog to its outputs: standard error or a handler
 * that replaces it, and the MessageLogged event. On the main thread both are reached during the
 * call. A message from a worker thread waits for the event, and for the handler if one is set,
 * until a frame or DeliverPending runs on the main thread. The log's event, handler and queue
 * outlive a single test, so the fixture subscribes in SetUp and undoes everything in TearDown.
 */
#include "engine/core/ConsoleLog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/StackTrace.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostCallError.h"

namespace {

using Engine::ConsoleLog;
using Engine::LogType;
using Engine::PlayerLoop;

struct Seen {
    std::string text;
    std::string stackTrace;
    LogType type;
    // Taken inside the subscriber, so it tells which thread delivered the message, not which one
    // logged it.
    std::thread::id thread;
};

class ConsoleLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        ConsoleLog::MessageLogged() += m_onMessage;
    }
    void TearDown() override
    {
        // The order matters: subscriber and handler go first, so that messages still waiting are
        // flushed by DeliverPending without reaching this fixture or the locals that a test's
        // handler captured.
        ConsoleLog::MessageLogged() -= m_onMessage;
        ConsoleLog::ClearHandler();
        ConsoleLog::DeliverPending();
        PlayerLoop::Instance().Reset();
    }

    std::vector<Seen> m_seen;
    // Kept as a member so that SetUp and TearDown pass the same handler to += and -=.
    ConsoleLog::Handler m_onMessage{this, [this](const std::string& text, const std::string& trace, LogType type) {
                                        m_seen.push_back({text, trace, type, std::this_thread::get_id()});
                                    }};
};

TEST_F(ConsoleLogTest, EveryLevelRaisesTheEventAndWritesItsPrefixToStandardError)
{
    const struct {
        LogType type;
        const char* prefix;
        bool hasTrace;
    } cases[] = {
        {LogType::Info, "[info] ", false},    {LogType::Warning, "[warning] ", true},
        {LogType::Error, "[error] ", true},   {LogType::Exception, "[exception] ", true},
        {LogType::Assert, "[assert] ", true},
    };
    for (const auto& item : cases) {
        m_seen.clear();
        testing::internal::CaptureStderr();
        ConsoleLog::Write(item.type, "disk almost full");
        const std::string output = testing::internal::GetCapturedStderr();
        // rfind with position 0 tests for a prefix only, since a stack trace may follow the
        // message line.
        EXPECT_EQ(output.rfind(std::string(item.prefix) + "disk almost full\n", 0), 0U) << output;
        ASSERT_EQ(m_seen.size(), 1U);
        EXPECT_EQ(m_seen[0].text, "disk almost full");
        EXPECT_EQ(m_seen[0].type, item.type);
        // Info is the one level without a trace; the other four must carry one.
        EXPECT_EQ(!m_seen[0].stackTrace.empty(), item.hasTrace) << ConsoleLog::TypeWord(item.type);
    }
}

TEST_F(ConsoleLogTest, StackTracesAreDemangledAndStartAtTheCaller)
{
    // An error line written inside the engine library, whose symbols are exported.
    EXPECT_THROW(Engine::HostBridge::Instance().CallStatic("no.such.Class", "anything"), Engine::HostCallError);
    ASSERT_FALSE(m_seen.empty());
    const std::string& trace = m_seen.back().stackTrace;
    // The opening parenthesis belongs to a demangled signature; a raw symbol would read _ZN6Engine
    // and so on. The two checks below make sure that the logging code's own frames are cut off.
    EXPECT_NE(trace.find("Engine::HostBridge::CallStatic("), std::string::npos) << trace;
    EXPECT_EQ(trace.find("StackTrace::Capture"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("ConsoleLog::Write"), std::string::npos) << trace;
}

TEST(StackTraceTest, FramesReadAsNameAndModule)
{
    // The cases cover a mangled symbol, a frame with only an offset, which falls back to the
    // address, a plain C name, and a line of another shape, which is kept whole. Module paths
    // shrink to the file name, so /usr/lib/libengine.so shows as libengine.so.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"/usr/lib/libengine.so(_ZN6Engine10HostBridge8InstanceEv+0x1f) [0x7f00]",
         "  at Engine::HostBridge::Instance() (libengine.so)"},
        {"./ConsoleLogTest(+0x4c3f) [0x557cc8c86c3f]", "  at [0x557cc8c86c3f] (ConsoleLogTest)"},
        {"/lib/libc.so.6(__libc_start_main+0x85) [0x7f01]", "  at __libc_start_main (libc.so.6)"},
        {"no parentheses at all", "  at no parentheses at all"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(Engine::StackTrace::DescribeFrame(item.line), item.shown);
    }
}

TEST_F(ConsoleLogTest, FormattedFormsFillTheirPlaceholders)
{
    ConsoleLog::Error("open {0} failed: {1}", std::string("a.txt"), 13);
    // Without arguments the text passes through unchanged, braces included.
    ConsoleLog::Info("no placeholders {0}");
    ASSERT_EQ(m_seen.size(), 2U);
    EXPECT_EQ(m_seen[0].text, "open a.txt failed: 13");
    EXPECT_EQ(m_seen[1].text, "no placeholders {0}");
}

TEST_F(ConsoleLogTest, AHandlerReplacesTheDefaultOutputUntilCleared)
{
    std::vector<std::string> handled;
    ConsoleLog::SetHandler(ConsoleLog::Handler(
        &handled, [&handled](const std::string& text, const std::string&, LogType) { handled.push_back(text); }));
    EXPECT_TRUE(ConsoleLog::HasHandler());

    testing::internal::CaptureStderr();
    ConsoleLog::Info("to the handler");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(handled, std::vector<std::string>{"to the handler"});
    ASSERT_EQ(m_seen.size(), 1U) << "the event is raised whether or not a handler is set";

    // Also needed because the handler refers to the local list, which ends with this test.
    ConsoleLog::ClearHandler();
    testing::internal::CaptureStderr();
    ConsoleLog::Info("to standard error");
    // Exact equality works here because an info line has no stack trace after it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[info] to standard error\n");
    EXPECT_EQ(handled.size(), 1U);
}

TEST_F(ConsoleLogTest, ASubscriberThatLogsDoesNotLoop)
{
    int calls = 0;
    const ConsoleLog::Handler echo(&calls, [&calls](const std::string& text, const std::string&, LogType) {
        ++calls;
        // Logs from inside the event. The nested warning still reaches standard error but does not
        // raise the event again, so both calls and m_seen stay at one.
        ConsoleLog::Warning("echo of " + text);
    });
    ConsoleLog::MessageLogged() += echo;
    testing::internal::CaptureStderr();
    ConsoleLog::Info("once");
    const std::string output = testing::internal::GetCapturedStderr();
    // The event outlives this test, while echo refers to the local counter, so it has to be
    // removed here.
    ConsoleLog::MessageLogged() -= echo;
    EXPECT_EQ(calls, 1);
    EXPECT_NE(output.find("[warning] echo of once"), std::string::npos) << output;
    EXPECT_EQ(m_seen.size(), 1U);
}

TEST_F(ConsoleLogTest, MessagesOfWorkerThreadsReachTheEventOnTheMainThreadInOrder)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    ASSERT_TRUE(Engine::MainThreadQueue::IsMainThread());
    testing::internal::CaptureStderr();
    std::thread worker([] {
        for (int i = 0; i < 3; ++i) {
            ConsoleLog::Warning("worker line " + std::to_string(i));
        }
    });
    // Joining first means that all three messages are queued before the checks, and that an empty
    // m_seen is no accident of timing.
    worker.join();
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("[warning] worker line 2"), std::string::npos) << "written at once without a handler";
    EXPECT_TRUE(m_seen.empty()) << "the event waits for the main thread";

    // A frame delivers what is waiting, in the order in which it was logged.
    PlayerLoop::Instance().RunFrame();
    ASSERT_EQ(m_seen.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_seen[static_cast<std::size_t>(i)].text, "worker line " + std::to_string(i));
        EXPECT_EQ(m_seen[static_cast<std::size_t>(i)].thread, mainThread);
        // The trace travels with the queued message and is still there on delivery.
        EXPECT_FALSE(m_seen[static_cast<std::size_t>(i)].stackTrace.empty());
    }
}

TEST_F(ConsoleLogTest, AHandlerGetsWorkerMessagesOnTheMainThreadInsteadOfStandardError)
{
    std::vector<std::thread::id> handlerThreads;
    ConsoleLog::SetHandler(
        ConsoleLog::Handler(&handlerThreads, [&handlerThreads](const std::string&, const std::string&, LogType) {
            handlerThreads.push_back(std::this_thread::get_id());
        }));
    testing::internal::CaptureStderr();
    std::thread worker([] { ConsoleLog::Error("from a worker"); });
    worker.join();
    // With a handler set, the worker's message is not written at once; it only waits in the queue.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(handlerThreads.empty());
    // The result counts messages, not receivers: one message reaches both the handler and the
    // event, yet 1 is returned.
    EXPECT_EQ(ConsoleLog::DeliverPending(), 1U);
    ASSERT_EQ(handlerThreads.size(), 1U);
    EXPECT_EQ(handlerThreads[0], std::this_thread::get_id());
    ASSERT_EQ(m_seen.size(), 1U);
    EXPECT_EQ(m_seen[0].type, LogType::Error);
}

}  // namespace
