/*
 * Holds the static methods, static fields and constructor of one host class and runs them on
 * request. CallStatic and New copy the function out under the lock and run it after the lock is
 * released, so a host method can use its own class again without deadlock. Std exceptions from
 * those functions come out as HostCallError, the one type the bridge logs.
 */
#include "engine/host/HostClass.h"

#include <exception>

#include "engine/host/HostCallError.h"
#include "engine/host/HostObject.h"

namespace Engine {

HostClass::HostClass(std::string name) : m_name(std::move(name)) {}

void HostClass::DefineStatic(std::string method, StaticMethod function)
{
    std::lock_guard lock(m_mutex);
    m_statics[std::move(method)] = std::move(function);
}

void HostClass::DefineField(std::string field, HostValue initial)
{
    std::lock_guard lock(m_mutex);
    m_fields[std::move(field)] = std::move(initial);
}

void HostClass::SetConstructor(Constructor constructor)
{
    std::lock_guard lock(m_mutex);
    m_constructor = std::move(constructor);
}

bool HostClass::HasStatic(std::string_view method) const
{
    std::lock_guard lock(m_mutex);
    return m_statics.find(method) != m_statics.end();
}

bool HostClass::HasField(std::string_view field) const
{
    std::lock_guard lock(m_mutex);
    return m_fields.find(field) != m_fields.end();
}

HostValue HostClass::CallStatic(std::string_view method, const HostArgs& args) const
{
    StaticMethod function;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_statics.find(method);
        // A name defined with an empty function is refused like an unknown one; calling it would
        // throw std::bad_function_call instead.
        if (found == m_statics.end() || !found->second) {
            throw HostCallError("no static method " + std::string(method) + " in the host class " + m_name);
        }
        function = found->second;
    }
    try {
        return function(args);
    } catch (const HostCallError&) {
        // Must stand before the std::exception handler, which also matches HostCallError and would
        // wrap its message in a second "failed:" text.
        throw;
    } catch (const std::exception& error) {
        throw HostCallError(m_name + "." + std::string(method) + " failed: " + error.what());
    }
}

HostValue HostClass::GetField(std::string_view field) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_fields.find(field);
    if (found == m_fields.end()) {
        throw HostCallError("no static field " + std::string(field) + " in the host class " + m_name);
    }
    // Copied while the lock is still held, so a SetField on another thread cannot change the value
    // halfway through.
    return found->second;
}

void HostClass::SetField(std::string_view field, HostValue value)
{
    std::lock_guard lock(m_mutex);
    auto found = m_fields.find(field);
    // Setting never creates a field: the name must have gone through DefineField first.
    if (found == m_fields.end()) {
        throw HostCallError("no static field " + std::string(field) + " in the host class " + m_name);
    }
    found->second = std::move(value);
}

std::shared_ptr<HostObject> HostClass::New(const HostArgs& args) const
{
    Constructor constructor;
    {
        std::lock_guard lock(m_mutex);
        constructor = m_constructor;
    }
    if (!constructor) {
        // This plain object has no instance methods, so Call on it fails until DefineMethod adds
        // some.
        return std::make_shared<HostObject>(m_name);
    }
    try {
        std::shared_ptr<HostObject> object = constructor(args);
        if (!object) {
            // Caught by the first handler below and passed on as it is.
            throw HostCallError("the constructor of the host class " + m_name + " made no object");
        }
        return object;
    } catch (const HostCallError&) {
        throw;
    } catch (const std::exception& error) {
        throw HostCallError("the constructor of the host class " + m_name + " failed: " + error.what());
    }
}

}  // namespace Engine
