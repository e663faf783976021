/*
 * Drives a profiling gateway from both of its sides: a host test tool that calls a listener on
 * another thread, and a player loop that the test advances frame by frame. A tool call leaves a
 * request behind, a later frame carries it out, and the tests check the gateway's flags, the
 * numbered profiler files, the console lines and the tool's message counts. Profiler, player loop,
 * console and host side are shared by the whole process, so the fixture resets them around each
 * test. Since requests take effect in frames, the number of frames run between two calls is part
 * of what is tested.
 */
#include "sdk/TarnDeepGateWay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostProxy.h"
#include "engine/host/HostSettings.h"
#include "engine/host/HostSide.h"
#include "engine/host/HostValue.h"
#include "engine/world/Profiler.h"
#include "engine/world/ProfilerLogReader.h"
#include "sdk/AutoLauncher.h"

namespace {

namespace fs = std::filesystem;
using Engine::ConsoleLog;
using Engine::HostSide;
using Engine::HostValue;
using Engine::PlayerLoop;
using Engine::Profiler;
using TarnDeepTest::TarnDeepGateWay;

// Runs before and after each test, because the profiler's state is static and outlives a fixture.
// A test that ends early on a failed ASSERT still gets here through the fixture's destructor.
void SwitchProfilerOff()
{
    Profiler::SetRunning(false);
    Profiler::SetBinaryLogging(false);
    Profiler::SetLogPath("");
}

class TarnDeepGateWayTest : public ::testing::Test {
protected:
    TarnDeepGateWayTest()
    {
        SwitchProfilerOff();
        PlayerLoop::Instance().Reset();
        // The tests count frames exactly, so frames come from their RunFrames calls on the virtual
        // clock.
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        HostSide::Instance().Configure(Engine::HostSettings());
        // mkdtemp overwrites the X characters in place, so it needs a writable string and not a
        // literal. The path it returns is copied into m_dir before the pattern goes away.
        std::string pattern = (fs::temp_directory_path() / "gateway-test-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        ConsoleLog::MessageLogged() += m_capture;
    }

    ~TarnDeepGateWayTest() override
    {
        PlayerLoop::Instance().Reset();
        // Pending lines are delivered while m_capture is still subscribed; otherwise they could
        // turn up in the next test's capture. Unsubscribing must also come before m_lines is
        // destroyed.
        ConsoleLog::DeliverPending();
        ConsoleLog::MessageLogged() -= m_capture;
        SwitchProfilerOff();
        HostSide::Instance().Reset();
        // The folder goes last, after the profiler has been switched off and its log path cleared.
        fs::remove_all(m_dir);
    }

    // The reference is valid for as long as the component lives. Tests that may see it destroyed
    // keep an ObjectRef or ask the static accessor instead.
    TarnDeepGateWay& CreateGateway(const std::string& name = "TarnDeepTest")
    {
        return Engine::SceneObject::Create(name).AddComponent<TarnDeepGateWay>();
    }

    // The tool calls its listener from a thread of its own.
    static HostValue FireFromToolThread(const std::string& method, const Engine::HostArgs& args = {})
    {
        HostValue answer;
        // An exception that left the thread function would end the process. It is carried over and
        // thrown again on the test's thread, which lets EXPECT_THROW see it.
        std::exception_ptr failure;
        std::thread tool([&] {
            try {
                answer = HostSide::Instance().TestTool().Fire(method, args);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // Joining makes the call synchronous: no frame runs meanwhile, and the answer and failure
        // can be read without a lock.
        tool.join();
        if (failure) {
            std::rethrow_exception(failure);
        }
        return answer;
    }

    std::string Dir(const std::string& sub = "") const
    {
        // Appending an empty path would add a trailing separator, and the log paths the tests
        // compare would then contain two slashes.
        const fs::path dir = sub.empty() ? m_dir : m_dir / sub;
        fs::create_directories(dir);
        return dir.string();
    }

    static std::vector<std::string> LogFiles(const std::string& dir)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order. The sort is by text, so profilerlog_10 would
        // come before profilerlog_2; the lists expected here stay below ten files.
        std::sort(names.begin(), names.end());
        return names;
    }

    static Engine::ProfilerLog ReadLog(const std::string& file)
    {
        std::string error;
        std::optional<Engine::ProfilerLog> log = Engine::ProfilerLogReader::ReadFile(file, &error);
        // ASSERT macros return without a value and cannot be used in this function. An unreadable
        // file is recorded as a failure and an empty log is returned, so the caller can go on.
        EXPECT_TRUE(log.has_value()) << file << ": " << error;
        return log.value_or(Engine::ProfilerLog{});
    }

    // Position of the first captured line equal to the whole text, or -1. Pending lines are
    // delivered first. In an order check, a known position followed by EXPECT_LT also proves that
    // the later line exists, since -1 would fail.
    std::ptrdiff_t IndexOfLine(const std::string& text)
    {
        ConsoleLog::DeliverPending();
        const auto found = std::find(m_lines.begin(), m_lines.end(), text);
        return found == m_lines.end() ? -1 : found - m_lines.begin();
    }

    fs::path m_dir;
    std::vector<std::string> m_lines;
    // Declared after m_lines, so the vector its callback fills is built before it and destroyed
    // after it.
    ConsoleLog::Handler m_capture{
        this, [this](const std::string& text, const std::string&, Engine::LogType) { m_lines.push_back(text); }};
};

TEST_F(TarnDeepGateWayTest, CreationRegistersWithTheToolAndSurvivesSceneLoads)
{
    TarnDeepGateWay& gate = CreateGateway();
    Engine::HostTestTool& tool = HostSide::Instance().TestTool();

    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), &gate);
    EXPECT_GE(IndexOfLine("================TarnDeepTest TarnDeepGateWay====================="), 0);
    EXPECT_EQ(tool.ListenerRegistrations(), 1);
    EXPECT_EQ(tool.Listener()->InterfaceName(), std::string(TarnDeepGateWay::kDefaultListenerInterface));
    const std::vector<Engine::HostCall> calls = tool.Calls();
    // An ASSERT, because the next lines index both entries. The order counts too: the listener is
    // registered before the CPU data is sent.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "setSwitchDeepListener");
    EXPECT_EQ(calls[0].args.at(0), "<object pelago.host.PlayerActivity>");
    EXPECT_EQ(calls[1].method, "setCPUInfo");
    EXPECT_EQ(tool.CpuCount(), static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_GE(tool.CpuMhz(), 0);
    EXPECT_EQ(gate.utcStart(), CSLib::Utility::DateTime(1970, 1, 1));
    EXPECT_FALSE(gate.isTesting());

    // Unlike the plain reference, this one reads as null once its object is destroyed, so a
    // gateway lost in the load shows up as a failed check.
    const Engine::ObjectRef<TarnDeepGateWay> kept(gate);
    Engine::SceneManager::Instance().LoadScene("Next", [](Engine::Scene& scene) { scene.CreateObject("Other"); });
    PlayerLoop::Instance().RunFrames(2);
    ASSERT_NE(kept.Get(), nullptr) << "the gateway's object survives the scene load";
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), kept.Get());
    EXPECT_EQ(tool.ExitMessages(), 0);
}

// A whole test: start, profiler files rotated every 298 frames, stop with one exit message.
TEST_F(TarnDeepGateWayTest, TestRunWritesNumberedFilesOf298Frames)
{
    TarnDeepGateWay& gate = CreateGateway();
    PlayerLoop::Instance().RunFrames(3);
    const std::string dir = Dir("run");

    FireFromToolThread("onStart", {HostValue(dir)});
    PlayerLoop::Instance().RunFrames(1);  // the start is handled; sampling begins with the next frame
    EXPECT_TRUE(gate.isTesting());
    EXPECT_TRUE(Profiler::Running());
    EXPECT_EQ(Profiler::LogPath(), dir + "/profilerlog_0");
    EXPECT_EQ(FireFromToolThread("isTesting").AsBool(), true);

    // With 298 frames per file this is 2 * 298 + 5 = 601 frames: two full files and five samples
    // in a third. The block index then reads 3, one past the number of the open file, and the
    // frame index 5.
    const int recorded = 2 * TarnDeepGateWay::MAX_INDEX + 5;
    PlayerLoop::Instance().RunFrames(recorded);
    EXPECT_EQ(gate.logBlockIndex(), 3);
    EXPECT_EQ(gate.curFrameIndex(), 5);

    FireFromToolThread("onStop");
    EXPECT_TRUE(gate.stopProfiler());
    EXPECT_TRUE(Profiler::Running()) << "the tool's thread only sets a flag";
    PlayerLoop::Instance().RunFrames(1);  // the stop is handled; this frame is not recorded
    EXPECT_FALSE(gate.isTesting());
    EXPECT_FALSE(gate.stopProfiler());
    EXPECT_FALSE(Profiler::Running());
    EXPECT_FALSE(Profiler::BinaryLogging());
    EXPECT_EQ(Profiler::LogPath(), "");
    EXPECT_EQ(HostSide::Instance().TestTool().ExitMessages(), 1);

    ASSERT_EQ(LogFiles(dir), (std::vector<std::string>{"profilerlog_0", "profilerlog_1", "profilerlog_2"}));
    const std::size_t expectedCounts[] = {298, 298, 5};
    // Carried across the files, so the first sample of one file must follow the last of the file
    // before. The negative start accepts any first number, as frames ran before the test began.
    std::int64_t nextFrame = -1;
    for (int block = 0; block < 3; ++block) {
        const Engine::ProfilerLog log = ReadLog(dir + "/profilerlog_" + std::to_string(block));
        EXPECT_FALSE(log.truncated);
        ASSERT_EQ(log.samples.size(), expectedCounts[block]) << "profilerlog_" << block;
        for (const Engine::ProfilerSample& sample : log.samples) {
            if (nextFrame >= 0) {
                EXPECT_EQ(sample.frame, nextFrame) << "no frame is lost or repeated at a rotation";
            }
            nextFrame = sample.frame + 1;
        }
    }

    const std::ptrdiff_t onStop = IndexOfLine("==========onStop");
    const std::ptrdiff_t handled = IndexOfLine("====Update:stopProfiler");
    const std::ptrdiff_t quitStart = IndexOfLine("=========TarnDeepTest OnApplicationQuit start===========");
    const std::ptrdiff_t quitEnd = IndexOfLine("=========TarnDeepTest OnApplicationQuit end===========");
    EXPECT_GE(IndexOfLine("====Update:startProfiler"), 0);
    EXPECT_GE(IndexOfLine("=========StartProfilerLog path = " + dir), 0);
    EXPECT_GE(onStop, 0);
    EXPECT_LT(onStop, handled);
    EXPECT_LT(handled, quitStart);
    EXPECT_LT(quitStart, quitEnd);
}

TEST_F(TarnDeepGateWayTest, ListenerCallsOnlySetFlags)
{
    TarnDeepGateWay& gate = CreateGateway();
    const std::string dir = Dir();

    // A stop while no test runs is dropped by the listener itself.
    FireFromToolThread("onStop");
    // Had the stop been kept, it would end the next test as soon as that one started.
    EXPECT_FALSE(gate.stopProfiler());
    EXPECT_EQ(IndexOfLine("==========onStop"), -1);

    FireFromToolThread("onStart", {HostValue(dir)});
    EXPECT_TRUE(gate.startProfiler());
    EXPECT_EQ(gate.logPath(), dir);
    // The flag and the path are set at once, but the test does not count as running until a frame
    // has handled the start.
    EXPECT_FALSE(gate.isTesting());
    EXPECT_FALSE(Profiler::Running());
    EXPECT_EQ(FireFromToolThread("isTesting").AsBool(), false);

    // Calls the listener does not take fail as host calls and change nothing.
    EXPECT_THROW(FireFromToolThread("onStart"), Engine::HostCallError);
    // One call lacks the path and the other passes a number for it. The path from the valid call
    // must survive both.
    EXPECT_THROW(FireFromToolThread("onStart", {HostValue(7)}), Engine::HostCallError);
    EXPECT_EQ(gate.logPath(), dir);

    PlayerLoop::Instance().RunFrames(1);
    EXPECT_TRUE(gate.isTesting());
    EXPECT_FALSE(gate.startProfiler());
    EXPECT_TRUE(Profiler::Running());
}

TEST_F(TarnDeepGateWayTest, StartDuringATestWaitsForItsEndAndKeepsItsFilesApart)
{
    TarnDeepGateWay& gate = CreateGateway();
    const std::string first = Dir("first");
    const std::string second = Dir("second");

    FireFromToolThread("onStart", {HostValue(first)});
    // The first of these ten frames handles the start, so nine are sampled.
    PlayerLoop::Instance().RunFrames(10);
    FireFromToolThread("onStart", {HostValue(second)});
    // Nine samples plus 298 make 307: profilerlog_0 takes 298 and profilerlog_1 the other nine.
    // The waiting start must not redirect the file opened at this rotation.
    PlayerLoop::Instance().RunFrames(TarnDeepGateWay::MAX_INDEX);  // one rotation while the second start waits
    EXPECT_TRUE(gate.startProfiler());
    EXPECT_EQ(Profiler::LogPath(), first + "/profilerlog_1") << "the running test keeps its own folder";

    FireFromToolThread("onStop");
    // Stop and waiting start take a frame each, so there is a moment with no test running while
    // startProfiler is still set.
    PlayerLoop::Instance().RunFrames(1);  // the first test stops
    EXPECT_FALSE(gate.isTesting());
    EXPECT_TRUE(gate.startProfiler());
    PlayerLoop::Instance().RunFrames(1);  // then the waiting start is handled
    EXPECT_TRUE(gate.isTesting());
    EXPECT_EQ(Profiler::LogPath(), second + "/profilerlog_0");
    PlayerLoop::Instance().RunFrames(4);
    FireFromToolThread("onStop");
    PlayerLoop::Instance().RunFrames(1);

    EXPECT_EQ(LogFiles(first), (std::vector<std::string>{"profilerlog_0", "profilerlog_1"}));
    EXPECT_EQ(LogFiles(second), (std::vector<std::string>{"profilerlog_0"}));
    // The sum is 9 + 298 = 307 whichever way the files split it. The frame that handles the stop
    // adds no sample.
    EXPECT_EQ(ReadLog(first + "/profilerlog_0").samples.size() + ReadLog(first + "/profilerlog_1").samples.size(),
              9u + TarnDeepGateWay::MAX_INDEX);
    EXPECT_EQ(ReadLog(second + "/profilerlog_0").samples.size(), 4u);
    EXPECT_EQ(HostSide::Instance().TestTool().ExitMessages(), 2);
}

TEST_F(TarnDeepGateWayTest, ASecondGatewayInALaterSceneDestroysItself)
{
    TarnDeepGateWay& first = CreateGateway();
    PlayerLoop::Instance().RunFrames(1);
    Engine::ObjectRef<TarnDeepGateWay> second;
    Engine::SceneManager::Instance().LoadScene("Later", [&second](Engine::Scene& scene) {
        // Held through an ObjectRef because the component destroys itself, which would leave a raw
        // pointer dangling.
        second = &scene.CreateObject("TarnDeepTest").AddComponent<TarnDeepGateWay>();
    });
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), &first);
    EXPECT_EQ(HostSide::Instance().TestTool().ListenerRegistrations(), 1) << "no second listener";
    PlayerLoop::Instance().RunFrames(1);

    EXPECT_EQ(second.Get(), nullptr) << "the second gateway is gone";
    // Both objects carry this name. With the second one gone, a hit means that the first one's
    // object is still there.
    ASSERT_NE(Engine::SceneObject::Find("TarnDeepTest"), nullptr);
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), &first);
    EXPECT_EQ(HostSide::Instance().TestTool().ListenerRegistrations(), 1);
    EXPECT_EQ(HostSide::Instance().TestTool().ExitMessages(), 0) << "its destruction tells the tool nothing";
    EXPECT_EQ(IndexOfLine("=========TarnDeepTest OnDestory start==========="), -1);

    // The first one still serves the tool.
    FireFromToolThread("onStart", {HostValue(Dir())});
    PlayerLoop::Instance().RunFrames(1);
    EXPECT_TRUE(first.isTesting());
}

TEST_F(TarnDeepGateWayTest, DestructionStopsTheTestAndSendsTheExitMessageTwice)
{
    TarnDeepGateWay& gate = CreateGateway();
    const std::string dir = Dir();
    FireFromToolThread("onStart", {HostValue(dir)});
    PlayerLoop::Instance().RunFrames(6);

    gate.Owner().Destroy();
    // The gateway is gone after this frame, so the checks below use the static accessor and never
    // touch gate again.
    PlayerLoop::Instance().RunFrames(1);
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), nullptr);
    EXPECT_FALSE(Profiler::Running());
    // An ordinary stop sends one exit message; destroying the gateway during a test sends two.
    EXPECT_EQ(HostSide::Instance().TestTool().ExitMessages(), 2);
    EXPECT_FALSE(ReadLog(dir + "/profilerlog_0").samples.empty());
    const std::ptrdiff_t start = IndexOfLine("=========TarnDeepTest OnDestory start===========");
    const std::ptrdiff_t end = IndexOfLine("=========TarnDeepTest OnDestory end===========");
    EXPECT_GE(start, 0);
    EXPECT_LT(start, end);

    // The tool's later calls reach a listener whose gateway is gone: they change nothing.
    EXPECT_EQ(FireFromToolThread("isTesting").AsBool(), false);
    FireFromToolThread("onStart", {HostValue(dir)});
    PlayerLoop::Instance().RunFrames(1);
    EXPECT_FALSE(Profiler::Running());

    // A new gateway may take over.
    TarnDeepGateWay& next = CreateGateway("Again");
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), &next);
    // The tool's count adds up over its lifetime: one registration by the destroyed gateway and
    // one by this one.
    EXPECT_EQ(HostSide::Instance().TestTool().ListenerRegistrations(), 2);
}

TEST_F(TarnDeepGateWayTest, ScriptedToolRunsATestFromItsOwnThread)
{
    const std::string dir = Dir();
    Engine::HostSettings settings;
    settings.toolEvents = {{0, "onStart", {dir}}, {30, "onStop", {}}};
    // Configured before the gateway exists, so the script is in place when the gateway registers
    // its listener.
    HostSide::Instance().Configure(settings);
    TarnDeepGateWay& gate = CreateGateway();

    // Frames run while the tool's thread works through its script.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool started = false;
    // Ends once a test has been seen running and then not running. The deadline keeps a lost event
    // from hanging the run, and the ASSERT on started below tells that case apart.
    while (std::chrono::steady_clock::now() < deadline && !(started && !gate.isTesting())) {
        PlayerLoop::Instance().RunFrames(1);
        started = started || gate.isTesting();
        // Virtual frames take hardly any real time; the pause gives the tool's thread room to
        // work.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    HostSide::Instance().TestTool().StopEvents();
    ASSERT_TRUE(started);
    EXPECT_FALSE(gate.isTesting());
    EXPECT_EQ(HostSide::Instance().TestTool().ExitMessages(), 1);
    ASSERT_FALSE(LogFiles(dir).empty());
    // How many frames fall between the two events depends on thread timing, so just the first
    // file's name is checked.
    EXPECT_EQ(LogFiles(dir).front(), "profilerlog_0");
}

TEST_F(TarnDeepGateWayTest, AHostWithoutTheToolLeavesTheGatewayRunning)
{
    Engine::HostSettings settings;
    settings.testToolClass = "elsewhere.OtherTool";
    HostSide::Instance().Configure(settings);
    TarnDeepGateWay& gate = CreateGateway();
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), &gate);
    EXPECT_EQ(HostSide::Instance().TestTool().ListenerRegistrations(), 0);
    // Searches for the class name inside the lines, since IndexOfLine would need the complete text
    // of the report.
    EXPECT_GE(std::count_if(
                  m_lines.begin(), m_lines.end(),
                  [](const std::string& line) { return line.find("pelago.host.DeviceTestTool") != std::string::npos; }),
              1)
        << "the failed host calls are reported";
    PlayerLoop::Instance().RunFrames(2);
    // Shutting down must work without the tool as well, and must still clear the static accessor.
    gate.Owner().Destroy();
    PlayerLoop::Instance().RunFrames(1);
    EXPECT_EQ(TarnDeepGateWay::_tarnDeepGateWay(), nullptr);
    // Nothing is checked afterwards; the call passes if it returns without throwing.
    TarnDeepTest::AutoLauncher::Main();
}

}  // namespace
