#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/host/HostValue.h"

namespace Engine {

// A listener of the game that the host calls back: the game gives it to a host method, and the
// host invokes its methods by name, usually from a thread of its own.
//
//   auto listener = std::make_shared<Engine::HostProxy>("pelago.host.TestListener");
//   listener->Define("onStop", [this](const Engine::HostArgs&) { m_stop = true; return Engine::HostValue(); });
//
// Where a method runs:
// - CallerThread (the default): on the host's thread, at once; its result goes back to the host.
//   Such a method must only touch what is safe off the main thread (atomic flags, its own lock):
//   the engine is not thread-safe.
// - MainThread: queued to the main thread (next frame, input-events stage); the host gets nothing
//   back at once. For listeners that must touch scene objects.
// Detach() ends the proxy's service: later host calls fail, queued main-thread calls are dropped.
class HostProxy : public std::enable_shared_from_this<HostProxy> {
public:
    using Method = std::function<HostValue(const HostArgs&)>;
    enum class Delivery : int { CallerThread = 0, MainThread = 1 };

    explicit HostProxy(std::string interfaceName);
    HostProxy(const HostProxy&) = delete;
    HostProxy& operator=(const HostProxy&) = delete;

    const std::string& InterfaceName() const { return m_interfaceName; }

    void Define(std::string method, Method function, Delivery delivery = Delivery::CallerThread);
    bool HasMethod(std::string_view method) const;
    // The host side's entry. HostCallError for an unknown method or a detached proxy; a failing
    // caller-thread method passes its failure on as HostCallError.
    HostValue Invoke(std::string_view method, const HostArgs& args);

    void Detach();
    bool IsDetached() const;

private:
    struct Entry {
        Method function;
        Delivery delivery = Delivery::CallerThread;
    };

    std::string m_interfaceName;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_methods;
    bool m_detached = false;
};

}  // namespace Engine
