#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

// Registers the standard scrollbar and scroll view with their document fields, so scene documents
// can carry them. The engine library does it when it is loaded; a registry of one's own (a tool,
// a test) may call it again.
//
//   Engine::UI::ScrollControlComponents::Register(registry);
//   // { "type": "StandardScrollView", "fields": { "content": "View/Viewport/Content", "inertia": false } }
class ScrollControlComponents {
public:
    ScrollControlComponents() = delete;
    static void Register(ComponentRegistry& registry);
};

}  // namespace Engine::UI
