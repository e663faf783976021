#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/host/HostValue.h"

namespace Engine {

class HostClass;
class HostObject;

// The bridge to the host the player runs in: static calls and static fields of named host
// classes, host objects and their methods, and text messages the host sends to a named scene
// object's method. In this player the host side is in-process (HostSide, configured by a settings
// file); a port to a real host puts its native bridge behind the same calls.
//
//   auto activity = Engine::HostBridge::Instance().GetStatic(Engine::HostActivity::kClassName, "currentActivity").AsObject();
//   bool passed = Engine::HostBridge::Instance().Call(activity, "isPAPassed").AsBool();
//
// Failures: an unknown class, method or field, arguments the host refuses, or a failing host
// method write an error line and throw HostCallError, which the caller may catch. Calls may come
// from any thread; messages are always delivered on the main thread.
class HostBridge {
public:
    static HostBridge& Instance();

    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // A class of the same name is replaced.
    void RegisterClass(std::shared_ptr<HostClass> hostClass);
    void UnregisterClass(std::string_view name);
    std::shared_ptr<HostClass> FindClass(std::string_view name) const;

    HostValue CallStatic(std::string_view className, std::string_view method, const HostArgs& args = {});
    // A static method of the object's class, called through the object.
    HostValue CallStatic(const std::shared_ptr<HostObject>& object, std::string_view method, const HostArgs& args = {});
    HostValue GetStatic(std::string_view className, std::string_view field);
    void SetStatic(std::string_view className, std::string_view field, HostValue value);
    std::shared_ptr<HostObject> NewObject(std::string_view className, const HostArgs& args = {});
    HostValue Call(const std::shared_ptr<HostObject>& object, std::string_view method, const HostArgs& args = {});

    // Any thread: `text` goes to `methodName` of the active scene object `objectName` at the next
    // frame's input-events stage (see DeliverMessage).
    void SendMessage(std::string objectName, std::string methodName, std::string text);
    // Main thread, now: every message receiver on the active object named `objectName` that
    // declares `methodName` gets `text`. A missing object or a method that no receiver declares is
    // an error line (false); a receiver that throws is an exception line, and the others still run.
    bool DeliverMessage(const std::string& objectName, const std::string& methodName, const std::string& text);

private:
    HostBridge() = default;
    std::shared_ptr<HostClass> RequireClass(std::string_view name, std::string_view member) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<HostClass>, std::less<>> m_classes;
};

}  // namespace Engine
