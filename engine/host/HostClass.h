#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/host/HostValue.h"

namespace Engine {

class HostObject;

// A named class of the host side: static methods, static fields and a constructor. The in-process
// host side defines them with lambdas; the bridge looks classes up by name.
//
//   auto tool = std::make_shared<Engine::HostClass>("pelago.host.DeviceTestTool");
//   tool->DefineStatic("setCPUInfo", [](const Engine::HostArgs& args) { return Engine::HostValue(); });
//
// Tables are locked, calls run outside the lock: host threads and the main thread may call at once.
class HostClass {
public:
    using StaticMethod = std::function<HostValue(const HostArgs&)>;
    using Constructor = std::function<std::shared_ptr<HostObject>(const HostArgs&)>;

    explicit HostClass(std::string name);
    HostClass(const HostClass&) = delete;
    HostClass& operator=(const HostClass&) = delete;

    const std::string& Name() const { return m_name; }

    void DefineStatic(std::string method, StaticMethod function);
    void DefineField(std::string field, HostValue initial);
    // Without a constructor, New makes a plain object of this class (static calls go through it).
    void SetConstructor(Constructor constructor);

    bool HasStatic(std::string_view method) const;
    bool HasField(std::string_view field) const;
    // HostCallError for an unknown method or field, or when the host method fails.
    HostValue CallStatic(std::string_view method, const HostArgs& args) const;
    HostValue GetField(std::string_view field) const;
    void SetField(std::string_view field, HostValue value);
    std::shared_ptr<HostObject> New(const HostArgs& args) const;

private:
    std::string m_name;
    mutable std::mutex m_mutex;
    std::map<std::string, StaticMethod, std::less<>> m_statics;
    std::map<std::string, HostValue, std::less<>> m_fields;
    Constructor m_constructor;
};

}  // namespace Engine
