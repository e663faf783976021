/*
 * Follows a log message from the CLRLog calls through the level and category filters to its two
 * receivers, first the subscribers of LogMessageEvent and then the core default output. The
 * fixture listens at both ends: OnMessage collects events and RecordingOut collects core lines, so
 * a test can compare them. Level, subscribers, ignore list and default output are static state
 * shared by the tests, which is why SetUp and TearDown both set it.
 */
#include "launcher/boot/CLRLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "tests/support/TestEnvironment.h"
#include "udlib/utility/CDebugOut.h"

namespace {

using CSLib::Utility::Value;
using LEVEL = CSLib::Utility::CDebugOut::LEVEL;

struct CoreLine {
    LEVEL level;
    std::string text;
    // Holds the flag as it was during the core call; by the time the log call returns it is false
    // again.
    bool inCustomLog;
};

// Stands in for the core default output and notes what reaches it.
class RecordingOut : public CSLib::Utility::CDebugOut {
public:
    void DisplayMsg(bool, LEVEL level, const std::string&, const Value& strFormat,
                    const std::vector<Value>& aArgs) override
    {
        // Formats whatever arrives, so the recorded text shows whether the core was handed
        // finished text or a pattern with arguments.
        lines.push_back({level, CSLib::Utility::Format(strFormat.ToString(), std::span<const Value>(aArgs)),
                         CLRLog::isInCustomLog});
    }
    std::vector<CoreLine> lines;
};

struct EventLine {
    clrLogType type;
    Engine::LogType engineType;
    std::string text;
};

class CLRLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Application::SetPersistentDataPath(m_dir.Path().string());
        // The engine-side output exists first (its level is the one in force), then the
        // recorder takes the core default's place.
        UDLib::Utility::CDebugOut::Default().SetLevel(LEVEL::DEBUG);
        m_core = std::make_shared<RecordingOut>();
        CSLib::Utility::CDebugOut::SetDefault(m_core);
        CLRLog::ResetState();
        CLRLog::LogMessageEvent += CLRLog::OnLogMessage(this, &CLRLogTest::OnMessage);
    }
    void TearDown() override
    {
        // Tests leave static state behind, such as the subscription bound to this object and an
        // entry pushed to IgnoreTypeList, so the reset has to run while the fixture still exists.
        CLRLog::ResetState();
        UDLib::Utility::CDebugOut::Default().SetLevel(LEVEL::DEBUG);
        // Takes the recorder out of the default slot, so that later tests in the same process
        // don't log into it.
        CSLib::Utility::CDebugOut::SetDefault(UDLib::Utility::CDebugOut::DefaultShared());
    }

public:
    // Has to be public: TEST_F bodies are members of derived classes, and C++ does not let those
    // form &CLRLogTest::OnMessage for a protected member.
    void OnMessage(clrLogType type, Engine::LogType engineType, const std::string& text)
    {
        events.push_back({type, engineType, text});
        EXPECT_FALSE(CLRLog::isInCustomLog) << "subscribers run before the core output";
    }

protected:
    TestSupport::TemporaryDirectory m_dir{"clrlog"};
    std::shared_ptr<RecordingOut> m_core;
    std::vector<EventLine> events;
};

TEST_F(CLRLogTest, LevelInForceDropsWhatIsBelowIt)
{
    // The level is set on the engine-side output, not on the recorder, yet it holds back the info
    // line from both receivers.
    UDLib::Utility::CDebugOut::Default().SetLevel(LEVEL::WARNING);
    CLRLog::Log(clrLogType::Login, "info");
    CLRLog::Warning(clrLogType::Login, "warn");
    CLRLog::Error(clrLogType::Login, "err");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].engineType, Engine::LogType::Warning);
    EXPECT_EQ(events[0].text, "warn");
    EXPECT_EQ(events[1].engineType, Engine::LogType::Error);
    ASSERT_EQ(m_core->lines.size(), 2u);
    EXPECT_EQ(m_core->lines[0].level, LEVEL::WARNING);
    EXPECT_EQ(m_core->lines[1].level, LEVEL::ERROR);
    EXPECT_TRUE(m_core->lines[1].inCustomLog);
    EXPECT_FALSE(CLRLog::isInCustomLog);

    // SYSTEM ranks above errors, so even Error is dropped and both counts stay at 2.
    UDLib::Utility::CDebugOut::Default().SetLevel(LEVEL::SYSTEM);
    CLRLog::Error(clrLogType::Login, "dropped");
    CLRLog::Warning(clrLogType::Login, "dropped");
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(m_core->lines.size(), 2u);
}

TEST_F(CLRLogTest, IgnoredCategoryDropsInfoOnly)
{
    // LoadAsset is on the ignore list from the start. Only the Log call is lost; the warning and
    // the error of the same category get through.
    CLRLog::Log(clrLogType::LoadAsset, "a");
    CLRLog::Warning(clrLogType::LoadAsset, "b");
    CLRLog::Error(clrLogType::LoadAsset, "c");
    CLRLog::Log(clrLogType::Network, "d");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text, "b");
    EXPECT_EQ(events[1].text, "c");
    EXPECT_EQ(events[2].text, "d");
    EXPECT_EQ(events[2].engineType, Engine::LogType::Info);
    EXPECT_EQ(m_core->lines[2].level, LEVEL::DEBUG);  // Log goes to the core's plain Log

    CLRLog::IgnoreTypeList.push_back(clrLogType::Network);
    CLRLog::Log(clrLogType::Network, "e");
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(CLRLogTest, ArgumentsFormatOnlyWhenGiven)
{
    // Without arguments the text is not treated as a pattern, so "{0}" survives as written. The
    // calls without a category are filed under AA_Other.
    CLRLog::Error("open {0} failed");
    CLRLog::Error("open {0} failed", {Value("a.txt")});
    CLRLog::Warning(clrLogType::Table, "{0}+{1}={2}", {1, 2, 3});
    CLRLog::Log(clrLogType::Table, Value(42));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].text, "open {0} failed");
    EXPECT_EQ(events[0].type, clrLogType::AA_Other);
    EXPECT_EQ(events[1].text, "open a.txt failed");
    EXPECT_EQ(events[2].text, "1+2=3");
    EXPECT_EQ(events[3].text, "42");
    // The core output receives the finished text and does not format it again.
    EXPECT_EQ(m_core->lines[0].text, "open {0} failed");
    EXPECT_EQ(m_core->lines[1].text, "open a.txt failed");
}

TEST_F(CLRLogTest, WithoutSubscribersTheCoreStillGetsTheMessage)
{
    // A newly built delegate removes the one added in SetUp, because the two match by object and
    // method.
    CLRLog::LogMessageEvent -= CLRLog::OnLogMessage(this, &CLRLogTest::OnMessage);
    CLRLog::Error(clrLogType::World, "lost?");
    EXPECT_TRUE(events.empty());
    ASSERT_EQ(m_core->lines.size(), 1u);
    EXPECT_EQ(m_core->lines[0].text, "lost?");
}

TEST_F(CLRLogTest, TimingHooksWriteNothing)
{
    const CSLib::Utility::DateTime before = CSLib::Utility::DateTime::Now();
    // The return value is a current time, so it can't lie before the one taken just above.
    EXPECT_GE(CLRLog::LogWithTime("x"), before);
    EXPECT_EQ(CLRLog::StartLogWithTime(clrLogType::Battle, "s"), 0);
    EXPECT_EQ(CLRLog::EndLogWithTime(clrLogType::Battle, "s"), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(m_core->lines.empty());
}

}  // namespace
