/*
 * Takes the host's calls to a game listener and runs them at once on the calling thread or later
 * through the main thread queue. Invoke checks for detachment and copies the entry under one lock,
 * then works unlocked, so a listener may detach its own proxy. Queued calls check for detachment
 * again when their turn comes.
 */
#include "engine/host/HostProxy.h"

#include <exception>

#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/host/HostCallError.h"

namespace Engine {

HostProxy::HostProxy(std::string interfaceName) : m_interfaceName(std::move(interfaceName)) {}

void HostProxy::Define(std::string method, Method function, Delivery delivery)
{
    std::lock_guard lock(m_mutex);
    m_methods[std::move(method)] = Entry{std::move(function), delivery};
}

bool HostProxy::HasMethod(std::string_view method) const
{
    std::lock_guard lock(m_mutex);
    return m_methods.find(method) != m_methods.end();
}

HostValue HostProxy::Invoke(std::string_view method, const HostArgs& args)
{
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        if (m_detached) {
            throw HostCallError("the listener proxy " + m_interfaceName + " is detached; " + std::string(method) +
                                " was not called");
        }
        auto found = m_methods.find(method);
        if (found == m_methods.end() || !found->second.function) {
            throw HostCallError("the listener proxy " + m_interfaceName + " has no method " + std::string(method));
        }
        entry = found->second;
    }
    if (entry.delivery == Delivery::MainThread) {
        // A queued call does not keep the proxy alive: once the last owner lets go, the call is
        // dropped. A proxy not owned by a shared_ptr gives an empty pointer here, so its queued
        // calls are dropped too.
        std::weak_ptr<HostProxy> weakSelf = weak_from_this();
        // The view's text may be gone by the time the queue runs, so the closure takes its own
        // copy.
        std::string name(method);
        MainThreadQueue::Instance().Post([weakSelf, function = entry.function, name, args] {
            const std::shared_ptr<HostProxy> self = weakSelf.lock();
            if (!self || self->IsDetached()) {
                return;
            }
            // The host already has its empty result, so a failure here can only be logged.
            try {
                function(args);
            } catch (const std::exception& error) {
                ConsoleLog::Exception("listener " + self->InterfaceName() + "." + name + " failed: " + error.what());
            }
        });
        return HostValue();
    }
    try {
        return entry.function(args);
    } catch (const HostCallError&) {
        throw;
    } catch (const std::exception& error) {
        throw HostCallError("listener " + m_interfaceName + "." + std::string(method) + " failed: " + error.what());
    }
}

void HostProxy::Detach()
{
    std::lock_guard lock(m_mutex);
    // Does not wait for a method already running on another thread; that one finishes after Detach
    // returns.
    m_detached = true;
    m_methods.clear();
}

bool HostProxy::IsDetached() const
{
    std::lock_guard lock(m_mutex);
    return m_detached;
}

}  // namespace Engine
