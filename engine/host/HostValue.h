#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Engine {

class HostObject;
class HostProxy;

// A value that crosses the host bridge: nothing, a boolean, a 32-bit integer, a 32-bit float,
// a text (JSON travels as text), a host object, or a listener proxy of the game.
//
//   Engine::HostValue answer = bridge.Call(*activity, "isPAPassed");
//   bool passed = answer.AsBool();   // HostCallError when the host answered something else
class HostValue {
public:
    enum class Kind : int { None = 0, Bool, Int, Float, Text, Object, Proxy };

    HostValue() = default;
    HostValue(bool value) : m_storage(value) {}
    HostValue(std::int32_t value) : m_storage(value) {}
    HostValue(float value) : m_storage(value) {}
    HostValue(std::string value) : m_storage(std::move(value)) {}
    HostValue(const char* value) : m_storage(std::string(value != nullptr ? value : "")) {}
    HostValue(std::shared_ptr<HostObject> value) : m_storage(std::move(value)) {}
    HostValue(std::shared_ptr<HostProxy> value) : m_storage(std::move(value)) {}

    Kind GetKind() const { return static_cast<Kind>(m_storage.index()); }
    bool IsNone() const { return GetKind() == Kind::None; }

    // Each throws HostCallError when the value is of another kind (an int reads as a float).
    bool AsBool() const;
    std::int32_t AsInt() const;
    float AsFloat() const;
    const std::string& AsText() const;
    std::shared_ptr<HostObject> AsObject() const;
    std::shared_ptr<HostProxy> AsProxy() const;

    // For log lines and errors: "true", "42", "\"text\"", "<object pelago.host.PlayerActivity>".
    std::string Describe() const;
    static const char* KindName(Kind kind);

private:
    std::variant<std::monostate, bool, std::int32_t, float, std::string, std::shared_ptr<HostObject>,
                 std::shared_ptr<HostProxy>>
        m_storage;
};

using HostArgs = std::vector<HostValue>;

}  // namespace Engine
