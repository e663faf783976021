/*
 * Plays the device test tool: it takes a listener from the game, records the calls made to it and
 * calls the listener back. Build resets the state and defines static methods whose lambdas hold
 * this object's pointer, so the tool must outlive the class it returns. The first registered
 * listener starts a thread that walks the scripted events through Fire, and StopEvents ends that
 * thread. The state is guarded by m_mutex, which is not recursive, so Record, Listener and the
 * listener's own methods are called without it held.
 */
#include "engine/host/HostTestTool.h"

#include <chrono>
#include <exception>

#include "engine/core/ConsoleLog.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostClass.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostProxy.h"

namespace Engine {

namespace {

void RequireCount(const HostArgs& args, std::size_t count, const char* method)
{
    if (args.size() != count) {
        throw HostCallError(std::string(method) + " takes " + std::to_string(count) + " arguments, not " +
                            std::to_string(args.size()));
    }
}

}  // namespace

HostTestTool::~HostTestTool()
{
    StopEvents();
}

std::shared_ptr<HostClass> HostTestTool::Build(const HostSettings& settings)
{
    // The old event thread is joined before the reset, so no event of the previous script can
    // reach a listener registered later.
    StopEvents();
    {
        std::lock_guard lock(m_mutex);
        m_className = settings.testToolClass;
        m_events = settings.toolEvents;
        m_listener.reset();
        m_registrations = 0;
        m_cpuCount = 0;
        m_cpuMhz = 0;
        m_exitMessages = 0;
        m_calls.clear();
    }
    auto hostClass = std::make_shared<HostClass>(settings.testToolClass);
    hostClass->DefineStatic("setSwitchDeepListener", [this](const HostArgs& args) {
        RequireCount(args, 2, "setSwitchDeepListener");
        // The result is unused; the call is there to throw when the argument is not a host object.
        // Checks come before Record, so a rejected call leaves no entry.
        args[0].AsObject();
        std::shared_ptr<HostProxy> listener = args[1].AsProxy();
        if (!listener) {
            throw HostCallError("setSwitchDeepListener needs a listener");
        }
        Record("setSwitchDeepListener", args);
        std::vector<HostSettings::ToolEvent> events;
        {
            std::lock_guard lock(m_mutex);
            m_listener = std::move(listener);
            ++m_registrations;
            events.swap(m_events);  // the script runs once, for the first listener
        }
        if (!events.empty()) {
            std::lock_guard lock(m_mutex);
            // Build's StopEvents left the flag set, and the new thread would quit at its first
            // wait. Assigning to a thread that is still joinable would end the process; this
            // cannot happen here, because only Build refills m_events, after joining the old
            // thread.
            m_stopEvents = false;
            m_eventThread = std::thread(&HostTestTool::RunEvents, this, std::move(events));
        }
        return HostValue();
    });
    hostClass->DefineStatic("setCPUInfo", [this](const HostArgs& args) {
        RequireCount(args, 2, "setCPUInfo");
        const std::int32_t count = args[0].AsInt();
        const std::int32_t mhz = args[1].AsInt();
        Record("setCPUInfo", args);
        std::lock_guard lock(m_mutex);
        m_cpuCount = count;
        m_cpuMhz = mhz;
        return HostValue();
    });
    hostClass->DefineStatic("sendAppExitMessage", [this](const HostArgs& args) {
        RequireCount(args, 1, "sendAppExitMessage");
        args[0].AsObject();
        Record("sendAppExitMessage", args);
        std::lock_guard lock(m_mutex);
        ++m_exitMessages;
        return HostValue();
    });
    return hostClass;
}

HostValue HostTestTool::Fire(const std::string& method, const HostArgs& args)
{
    // The local shared pointer keeps the listener alive during the call, even if another thread
    // replaces it meanwhile.
    const std::shared_ptr<HostProxy> listener = Listener();
    if (!listener) {
        throw HostCallError("the test tool has no listener to call " + method + " on");
    }
    return listener->Invoke(method, args);
}

void HostTestTool::RunEvents(std::vector<HostSettings::ToolEvent> events)
{
    for (const HostSettings::ToolEvent& event : events) {
        {
            std::unique_lock lock(m_mutex);
            // True means a stop was asked for, false that the delay ran out. The flag is tested
            // before waiting, so a stop also wins over a delay of 0. Delays add up: 200 and then
            // 2000 fire the second event about 2200 ms after the start, plus the time the first
            // call took.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(event.delayMs), [this] { return m_stopEvents; })) {
                return;
            }
        }
        HostArgs args;
        for (const std::string& arg : event.args) {
            args.emplace_back(arg);
        }
        // A failing event is logged and the script goes on; an exception leaving the thread
        // function would end the process.
        try {
            Fire(event.method, args);
        } catch (const std::exception& error) {
            ConsoleLog::Error("host test tool: the scripted event {0} failed: {1}", event.method,
                              std::string(error.what()));
        }
    }
}

void HostTestTool::StopEvents()
{
    std::thread finished;
    {
        std::lock_guard lock(m_mutex);
        m_stopEvents = true;
        // Taking the thread out under the lock lets just one of several callers join it. The join
        // itself waits until the lock is released, since RunEvents needs m_mutex to wake up and
        // return.
        finished.swap(m_eventThread);
    }
    m_wake.notify_all();
    if (finished.joinable()) {
        finished.join();
    }
}

void HostTestTool::Record(const std::string& method, const HostArgs& args)
{
    HostCall call{std::string(), method, {}};
    for (const HostValue& arg : args) {
        call.args.push_back(arg.Describe());
    }
    std::lock_guard lock(m_mutex);
    call.className = m_className;
    m_calls.push_back(std::move(call));
}

std::shared_ptr<HostProxy> HostTestTool::Listener() const
{
    std::lock_guard lock(m_mutex);
    return m_listener;
}

int HostTestTool::ListenerRegistrations() const
{
    std::lock_guard lock(m_mutex);
    return m_registrations;
}

int HostTestTool::CpuCount() const
{
    std::lock_guard lock(m_mutex);
    return m_cpuCount;
}

int HostTestTool::CpuMhz() const
{
    std::lock_guard lock(m_mutex);
    return m_cpuMhz;
}

int HostTestTool::ExitMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_exitMessages;
}

std::vector<HostCall> HostTestTool::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

}  // namespace Engine
