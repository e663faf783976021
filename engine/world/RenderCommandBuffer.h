#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

// Points in a camera's drawing pass where attached command buffers run, in the order listed.
// The values of BeforeForwardOpaque (10) and AfterImageEffects (19) are fixed: game code stores
// camera events as these numbers.
enum class CameraEvent : int {
    BeforeRendering = 0,
    BeforeForwardOpaque = 10,
    AfterForwardOpaque = 11,
    BeforeImageEffects = 18,
    AfterImageEffects = 19,
    AfterRendering = 20,
};

// The events in the order a camera's pass reaches them.
inline constexpr CameraEvent kCameraEventOrder[] = {
    CameraEvent::BeforeRendering,    CameraEvent::BeforeForwardOpaque, CameraEvent::AfterForwardOpaque,
    CameraEvent::BeforeImageEffects, CameraEvent::AfterImageEffects,   CameraEvent::AfterRendering,
};

// A recorded list of named commands that a camera runs at the event it is attached to, every
// time it draws. With no GPU in this player, a command is a callback that runs on the main
// thread in the drawing stage; a plugin event calls a native-style function with its event id.
//
//   auto buffer = std::make_shared<Engine::RenderCommandBuffer>("StartTiming");
//   buffer->AddPluginEvent(startFunction, 2);
//   camera.AttachCommandBuffer(Engine::CameraEvent::BeforeForwardOpaque, buffer);
class RenderCommandBuffer {
public:
    using PluginEventFunction = void (*)(int eventId);

    explicit RenderCommandBuffer(std::string name = "") : m_name(std::move(name)) {}

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    void AddCommand(std::string name, std::function<void()> action);
    // Records a call of `function(eventId)`; a null function records a command that does nothing
    // (the native side is absent), so the buffer's shape stays the same.
    void AddPluginEvent(PluginEventFunction function, int eventId);
    void Clear() { m_commands.clear(); }

    std::size_t CommandCount() const { return m_commands.size(); }
    std::vector<std::string> CommandNames() const;

    // Runs the commands in order. A command that throws is logged and the rest still run.
    void Execute() const;
    // How often Execute ran.
    std::size_t ExecutionCount() const { return m_executions; }

private:
    struct Command {
        std::string name;
        std::function<void()> action;
    };
    std::string m_name;
    std::vector<Command> m_commands;
    mutable std::size_t m_executions = 0;
};

}  // namespace Engine
