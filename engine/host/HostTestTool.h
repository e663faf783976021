#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/HostCall.h"
#include "engine/host/HostSettings.h"
#include "engine/host/HostValue.h"

namespace Engine {

class HostClass;
class HostProxy;

// The device test tool of the in-process host side. Its class has the static methods
// "setSwitchDeepListener" (activity, listener proxy), "setCPUInfo" (count, MHz) and
// "sendAppExitMessage" (activity). Like the real tool, it calls the listener from a thread of its
// own: the scripted events of the settings start on that thread once a listener is registered.
// Tests fire events themselves with Fire, from whatever thread they choose.
//
//   std::thread host([&] { side.TestTool().Fire("onStart", {Engine::HostValue("/tmp/prof")}); });
class HostTestTool {
public:
    HostTestTool() = default;
    ~HostTestTool();
    HostTestTool(const HostTestTool&) = delete;
    HostTestTool& operator=(const HostTestTool&) = delete;

    std::shared_ptr<HostClass> Build(const HostSettings& settings);

    // Calls the registered listener's method on this thread; HostCallError without a listener.
    HostValue Fire(const std::string& method, const HostArgs& args = {});

    std::shared_ptr<HostProxy> Listener() const;
    int ListenerRegistrations() const;
    int CpuCount() const;
    int CpuMhz() const;
    int ExitMessages() const;
    std::vector<HostCall> Calls() const;
    // Ends the event thread (waiting for it); events not fired yet are dropped.
    void StopEvents();

private:
    void Record(const std::string& method, const HostArgs& args);
    void RunEvents(std::vector<HostSettings::ToolEvent> events);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopEvents = false;
    std::thread m_eventThread;
    std::string m_className;
    std::vector<HostSettings::ToolEvent> m_events;
    std::shared_ptr<HostProxy> m_listener;
    int m_registrations = 0;
    int m_cpuCount = 0;
    int m_cpuMhz = 0;
    int m_exitMessages = 0;
    std::vector<HostCall> m_calls;
};

}  // namespace Engine
