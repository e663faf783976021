/*
 * Links a host-side test tool to the engine profiler through flags shared between two threads.
 * OnCreate claims the single instance and registers a listener proxy; the tool's calls to it store
 * a path and raise flags, which Update turns into starting, rotating and stopping the profiler
 * log. The shared State is held by both gateway and listener, so it outlives whichever goes first.
 * OnDestroy stops logging and notifies the tool before it closes that state.
 */
#include "sdk/TarnDeepGateWay.h"

#include <exception>
#include <fstream>
#include <thread>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostProxy.h"
#include "engine/host/HostSettings.h"
#include "engine/storage/ApplicationPackage.h"
#include "engine/world/Profiler.h"

namespace TarnDeepTest {

using Engine::ConsoleLog;
using Engine::HostBridge;
using Engine::HostValue;
using Engine::Profiler;

// A plain pointer that owns nothing. OnCreate sets it, and OnDestroy or the destructor clears it.
TarnDeepGateWay* TarnDeepGateWay::m_tarnDeepGateWay = nullptr;

namespace {

// Looks up a build setting, using the fallback when there is no package, no such setting or an
// empty value. Callers therefore get an empty name only if their fallback is empty.
std::string BuildSettingOr(std::string_view key, const std::string& fallback)
{
    const std::shared_ptr<const Engine::ApplicationPackage> package = Engine::ApplicationPackage::Current();
    std::string value = package ? package->BuildSettingOr(key, fallback) : fallback;
    return value.empty() ? fallback : value;
}

// The processor's top frequency in MHz as the system reports it; 0 when it does not.
std::int32_t ProcessorMhz()
{
    std::ifstream maxFrequency("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    long long kiloHertz = 0;
    // The file gives kilohertz, and the division drops the remainder: 2803200 becomes 2803. If the
    // file is missing or holds no positive number, the search goes on in /proc/cpuinfo.
    if (maxFrequency >> kiloHertz && kiloHertz > 0) {
        return static_cast<std::int32_t>(kiloHertz / 1000);
    }
    std::ifstream cpuInfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuInfo, line)) {
        // rfind with position 0 tests only the start of the line, so it acts as a prefix check.
        // The first matching line with a colon decides the result.
        if (line.rfind("cpu MHz", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                try {
                    // std::stod skips the blank after the colon, so " 2400.000" gives 2400. Text
                    // that is not a number throws and is reported as 0.
                    return static_cast<std::int32_t>(std::stod(line.substr(colon + 1)));
                } catch (const std::exception&) {
                    return 0;
                }
            }
        }
    }
    return 0;
}

}  // namespace

// --- SwitchDeepListener: called on the tool's thread ---

void TarnDeepGateWay::SwitchDeepListener::onStart(const std::string& profilerLogPath)
{
    if (m_state->closed.load()) {
        return;
    }
    {
        // The path is stored before the flag is raised, so the main thread finds this path, or a
        // newer one, once it sees the flag.
        std::lock_guard lock(m_state->pathMutex);
        m_state->logPath = profilerLogPath;
    }
    // A start that arrives during a test stays pending: Update takes it up in the frame after the
    // one that stops the running test.
    m_state->startProfiler.store(true);
}

void TarnDeepGateWay::SwitchDeepListener::onStop()
{
    // A stop counts only while a test runs. Otherwise the flag would stay raised and end the next
    // test in the same Update that starts it.
    if (m_state->closed.load() || !m_state->isTesting.load()) {
        return;
    }
    m_state->stopProfiler.store(true);
    ConsoleLog::Info("==========onStop");
}

bool TarnDeepGateWay::SwitchDeepListener::isTesting() const
{
    return !m_state->closed.load() && m_state->isTesting.load();
}

std::shared_ptr<Engine::HostProxy> TarnDeepGateWay::SwitchDeepListener::MakeProxy(
    std::shared_ptr<SwitchDeepListener> listener, std::string interfaceName)
{
    auto proxy = std::make_shared<Engine::HostProxy>(std::move(interfaceName));
    // Each of the three lambdas holds its own shared pointer to the listener, so the proxy keeps
    // the listener and its State alive after the gateway has let go of them.
    proxy->Define("onStart", [listener](const Engine::HostArgs& args) {
        // The argument is read by index below, so the count must be checked first.
        if (args.size() != 1) {
            throw Engine::HostCallError("onStart takes the profiler log path");
        }
        listener->onStart(args[0].AsText());
        return HostValue();
    });
    proxy->Define("onStop", [listener](const Engine::HostArgs&) {
        listener->onStop();
        return HostValue();
    });
    proxy->Define("isTesting", [listener](const Engine::HostArgs&) { return HostValue(listener->isTesting()); });
    return proxy;
}

// --- The gateway: main thread ---

TarnDeepGateWay::TarnDeepGateWay() : m_state(std::make_shared<State>()), m_utcStart(1970, 1, 1, 0, 0, 0) {}

// Nothing but the base part is taken from the original. The copy gets a fresh State and no
// listener, and its own OnCreate decides whether it may register or must destroy itself.
TarnDeepGateWay::TarnDeepGateWay(const TarnDeepGateWay& other)
    : Cloneable(other), m_state(std::make_shared<State>()), m_utcStart(1970, 1, 1, 0, 0, 0)
{
}

TarnDeepGateWay::~TarnDeepGateWay()
{
    // A gateway whose destruction step never ran (its object was never live) leaves no dangling instance.
    if (m_tarnDeepGateWay == this) {
        m_tarnDeepGateWay = nullptr;
    }
}

TarnDeepGateWay* TarnDeepGateWay::_tarnDeepGateWay()
{
    return m_tarnDeepGateWay;
}

std::string TarnDeepGateWay::logPath() const
{
    // The listener can write the path from another thread, so it is copied out while the lock is
    // held.
    std::lock_guard lock(m_state->pathMutex);
    return m_state->logPath;
}

void TarnDeepGateWay::OnCreate()
{
    // A duplicate leaves before it registers, so the tool does not get a second listener from it.
    if (m_tarnDeepGateWay != nullptr) {
        Destroy();
        return;
    }
    m_tarnDeepGateWay = this;
    ConsoleLog::Info("================TarnDeepTest TarnDeepGateWay=====================");
    RegisterWithTool();
    Owner().SurviveSceneLoads();
}

void TarnDeepGateWay::RegisterWithTool()
{
    const Engine::HostSettings hostDefaults;
    m_toolClass = BuildSettingOr(kToolClassSetting, hostDefaults.testToolClass);
    m_activityClass = BuildSettingOr(kActivityClassSetting, hostDefaults.activityClass);
    const std::string listenerInterface =
        BuildSettingOr(kListenerInterfaceSetting, std::string(kDefaultListenerInterface));

    // Made outside the try blocks, so Listener() is set even when the host refuses the
    // registration.
    m_listener = std::make_shared<SwitchDeepListener>(m_state);
    // A host that refuses a call has written its error line; the gateway goes on without it, and
    // the later calls are tried on their own.
    try {
        HostBridge& bridge = HostBridge::Instance();
        const std::shared_ptr<Engine::HostObject> tool = bridge.NewObject(m_toolClass);
        bridge.CallStatic(tool, "setSwitchDeepListener",
                          {CurrentActivity(), HostValue(SwitchDeepListener::MakeProxy(m_listener, listenerInterface))});
    } catch (const std::exception&) {
    }
    try {
        // hardware_concurrency may return 0 when the number of processors cannot be determined,
        // and that value is passed on as it is.
        const auto processorCount = static_cast<std::int32_t>(std::thread::hardware_concurrency());
        HostBridge& bridge = HostBridge::Instance();
        bridge.CallStatic(bridge.NewObject(m_toolClass), "setCPUInfo",
                          {HostValue(processorCount), HostValue(ProcessorMhz())});
    } catch (const std::exception&) {
    }
}

// The activity is read from the host's static field at each use and not stored, so a later message
// uses the one that is current then.
HostValue TarnDeepGateWay::CurrentActivity() const
{
    return HostBridge::Instance().GetStatic(m_activityClass, "currentActivity");
}

void TarnDeepGateWay::Update()
{
    if (m_tarnDeepGateWay != this) {
        return;  // a second gateway waiting for its destruction
    }
    State& state = *m_state;
    if (state.isTesting.load()) {
        // Rotation is checked before counting. The start leaves the index at 0, so 298 updates
        // raise it to 298 and the next one, the 299th, opens a new file and counts itself as 1.
        // Later files change every 298 updates.
        if (m_curFrameIndex > MAX_INDEX - 1) {
            ResetLog();
        }
        ++m_curFrameIndex;
    }
    // Start is handled before stop, and the isTesting test keeps a new request from restarting a
    // log that is already running.
    if (state.startProfiler.load() && !state.isTesting.load()) {
        ConsoleLog::Info("====Update:startProfiler");
        m_curFrameIndex = 0;
        m_logBlockIndex = 0;
        state.isTesting.store(true);
        state.startProfiler.store(false);
        // logPath() hands over a copy, so the tool can change the shared path while the profiler
        // is being set up.
        StartProfilerLog(logPath());
    }
    if (state.stopProfiler.load() && state.isTesting.load()) {
        ConsoleLog::Info("====Update:stopProfiler");
        state.stopProfiler.store(false);
        // Cleared before the log is closed, so further stop calls from the tool are ignored from
        // here on.
        state.isTesting.store(false);
        StopProfilerLog();
    }
}

std::string TarnDeepGateWay::BlockFile(const std::string& directory) const
{
    // With directory "logs" and block index 2 this gives "logs/profilerlog_2".
    return directory + "/profilerlog_" + std::to_string(m_logBlockIndex);
}

void TarnDeepGateWay::StartProfilerLog(const std::string& logPath)
{
    ConsoleLog::Info("=========StartProfilerLog path = " + logPath);
    // Kept for ResetLog, which must go on writing into this directory.
    m_testLogPath = logPath;
    Profiler::SetLogPath(BlockFile(logPath));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    // The index moves on only after the name has been used, so it names the next file: block 0 is
    // open while the index is 1.
    ++m_logBlockIndex;
}

// Shuts the current log in the order stop, binary logging off, path cleared, then opens the next
// one in the reverse order. The profiler is therefore not running while its path changes.
void TarnDeepGateWay::ResetLog()
{
    Profiler::SetRunning(false);
    Profiler::SetBinaryLogging(false);
    Profiler::SetLogPath("");
    Profiler::SetLogPath(BlockFile(m_testLogPath));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    m_curFrameIndex = 0;
    ++m_logBlockIndex;
}

void TarnDeepGateWay::StopProfilerLog()
{
    Profiler::SetRunning(false);
    Profiler::SetBinaryLogging(false);
    Profiler::SetLogPath("");
    SendStopTestMessage();
}

void TarnDeepGateWay::SendStopTestMessage()
{
    ConsoleLog::Info("=========TarnDeepTest OnApplicationQuit start===========");
    try {
        // The class names are filled in during registration. This method is public and can run on
        // a gateway that never registered, so both names are looked up here if needed.
        if (m_toolClass.empty()) {
            m_toolClass = BuildSettingOr(kToolClassSetting, Engine::HostSettings().testToolClass);
            m_activityClass = BuildSettingOr(kActivityClassSetting, Engine::HostSettings().activityClass);
        }
        HostBridge& bridge = HostBridge::Instance();
        bridge.CallStatic(bridge.NewObject(m_toolClass), "sendAppExitMessage", {CurrentActivity()});
    } catch (const std::exception&) {
        // The bridge has written the reason; the client shuts down all the same.
    }
    ConsoleLog::Info("=========TarnDeepTest OnApplicationQuit end===========");
}

void TarnDeepGateWay::OnDestroy()
{
    // Without this check, a duplicate being destroyed would stop the log of the live gateway.
    if (m_tarnDeepGateWay != this) {
        return;
    }
    ConsoleLog::Info("=========TarnDeepTest OnDestory start===========");
    StopProfilerLog();
    SendStopTestMessage();
    ConsoleLog::Info("=========TarnDeepTest OnDestory end===========");
    // From here the listener ignores start and stop calls and reports that no test is running,
    // even if the tool keeps its proxy.
    m_state->closed.store(true);
    m_state->isTesting.store(false);
    // With the pointer cleared, a gateway created later can take over as the instance.
    m_tarnDeepGateWay = nullptr;
}

}  // namespace TarnDeepTest
