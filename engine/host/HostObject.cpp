/*
 * Keeps one object's instance methods by name and runs them on request. Call copies the method out
 * under the lock and runs it unlocked, so a method may call or redefine methods of the same
 * object; a redefinition takes effect from the next call.
 */
#include "engine/host/HostObject.h"

#include <exception>

#include "engine/host/HostCallError.h"

namespace Engine {

HostObject::HostObject(std::string className) : m_className(std::move(className)) {}

void HostObject::DefineMethod(std::string name, Method method)
{
    std::lock_guard lock(m_mutex);
    m_methods[std::move(name)] = std::move(method);
}

bool HostObject::HasMethod(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return m_methods.find(name) != m_methods.end();
}

HostValue HostObject::Call(std::string_view name, const HostArgs& args)
{
    Method method;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_methods.find(name);
        if (found == m_methods.end() || !found->second) {
            throw HostCallError("no method " + std::string(name) + " on an object of the host class " + m_className);
        }
        method = found->second;
    }
    try {
        return method(args);
    } catch (const HostCallError&) {
        // HostCallError is a std::exception too, so this handler must come first to keep its
        // message unwrapped.
        throw;
    } catch (const std::exception& error) {
        throw HostCallError(m_className + "." + std::string(name) + " failed: " + error.what());
    }
}

}  // namespace Engine
