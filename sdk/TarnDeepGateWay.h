#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cslib/utility/DateTime.h"
#include "engine/core/Behaviour.h"
#include "engine/host/HostValue.h"

namespace Engine {
class HostProxy;
}

namespace TarnDeepTest {

// Connects the client to the device test and profiling tool on the host side. While the tool runs
// a test, the engine profiler writes its binary log into logPath/profilerlog_0, profilerlog_1, ...,
// a new file every MAX_INDEX frames; the tool is told when the test ends and when the client goes.
//
//   Engine::SceneObject& gate = Engine::SceneObject::Create("TarnDeepTest");
//   gate.AddComponent<TarnDeepTest::TarnDeepGateWay>();   // registers with the tool, survives scene loads
//
// One gateway serves the process: a later one destroys itself at creation. The tool calls the
// listener from its own thread; the listener only sets flags, and the per-frame step consumes them
// on the main thread, so the profiler is only ever switched there.
//
// Host classes come from the package's build settings (the keys below), defaulting to the names of
// the in-process host side.
class TarnDeepGateWay : public Engine::Cloneable<TarnDeepGateWay, Engine::Behaviour> {
public:
    static constexpr std::int32_t MAX_INDEX = 298;

    static constexpr std::string_view kToolClassSetting = "deviceTestToolClass";
    static constexpr std::string_view kListenerInterfaceSetting = "deviceTestListenerInterface";
    static constexpr std::string_view kActivityClassSetting = "hostActivityClass";
    static constexpr std::string_view kDefaultListenerInterface = "pelago.host.SwitchDeepListener";

    // What the tool's thread and the main thread share. Only atomics and the path's own lock.
    struct State {
        mutable std::mutex pathMutex;
        std::string logPath;
        std::atomic<bool> startProfiler{false};
        std::atomic<bool> stopProfiler{false};
        std::atomic<bool> isTesting{false};
        // Set when the gateway is gone: the tool's later calls change nothing.
        std::atomic<bool> closed{false};
    };

    // The listener proxy the tool calls. It holds the shared state, not the gateway, so a call
    // that arrives while (or after) the gateway is destroyed touches nothing that is gone.
    class SwitchDeepListener {
    public:
        explicit SwitchDeepListener(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        void onStart(const std::string& profilerLogPath);
        void onStop();
        bool isTesting() const;

        // A host proxy of the given interface whose methods call this listener on the caller's
        // thread.
        static std::shared_ptr<Engine::HostProxy> MakeProxy(std::shared_ptr<SwitchDeepListener> listener,
                                                            std::string interfaceName);

    private:
        std::shared_ptr<State> m_state;
    };

    TarnDeepGateWay();
    // A copy (an instantiated object) shares nothing with the original: it is a new gateway.
    TarnDeepGateWay(const TarnDeepGateWay& other);
    ~TarnDeepGateWay() override;

    // The single instance; null while there is none.
    static TarnDeepGateWay* _tarnDeepGateWay();

    bool startProfiler() const { return m_state->startProfiler.load(); }
    std::string logPath() const;
    bool stopProfiler() const { return m_state->stopProfiler.load(); }
    bool isTesting() const { return m_state->isTesting.load(); }
    const CSLib::Utility::DateTime& utcStart() const { return m_utcStart; }
    std::int32_t curFrameIndex() const { return m_curFrameIndex; }
    std::int32_t logBlockIndex() const { return m_logBlockIndex; }
    // The listener this gateway registered with the tool; null for a gateway that destroyed itself.
    const std::shared_ptr<SwitchDeepListener>& Listener() const { return m_listener; }

    void StartProfilerLog(const std::string& logPath);
    void ResetLog();
    void StopProfilerLog();
    void SendStopTestMessage();

protected:
    void OnCreate() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RegisterWithTool();
    Engine::HostValue CurrentActivity() const;
    std::string BlockFile(const std::string& directory) const;

    static TarnDeepGateWay* m_tarnDeepGateWay;

    std::shared_ptr<State> m_state;
    std::shared_ptr<SwitchDeepListener> m_listener;
    CSLib::Utility::DateTime m_utcStart;
    std::int32_t m_curFrameIndex = 0;
    std::int32_t m_logBlockIndex = 0;
    // The directory of the test that runs: a start request that arrives meanwhile changes logPath
    // for the next test only, so the running test's files stay together.
    std::string m_testLogPath;
    std::string m_toolClass;
    std::string m_activityClass;
};

}  // namespace TarnDeepTest
