#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/host/HostValue.h"

namespace Engine {

// An object that lives on the host side (the activity, an adapter instance), with the instance
// methods its host class gave it. Methods may be called from any thread.
//
//   auto activity = std::make_shared<Engine::HostObject>("pelago.host.PlayerActivity");
//   activity->DefineMethod("isPAPassed", [](const Engine::HostArgs&) { return Engine::HostValue(true); });
class HostObject {
public:
    using Method = std::function<HostValue(const HostArgs&)>;

    explicit HostObject(std::string className);
    virtual ~HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    const std::string& ClassName() const { return m_className; }

    void DefineMethod(std::string name, Method method);
    bool HasMethod(std::string_view name) const;
    // HostCallError for a method the object does not have; a method that throws passes its
    // failure on as HostCallError.
    HostValue Call(std::string_view name, const HostArgs& args);

private:
    std::string m_className;
    mutable std::mutex m_mutex;
    std::map<std::string, Method, std::less<>> m_methods;
};

}  // namespace Engine
