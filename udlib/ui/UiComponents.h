#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace UDLib::UI {

// Registers the library's components with their editor-set fields under the field names of the
// editor data, so scene documents and bundles can place them. Loading the library registers them
// in ComponentRegistry::Instance(); call this for another registry (a tool, a test).
//
//   UDLib::UI::UiComponents::Register(registry);
//   // { "type": "CCUiScrollRect", "fields": { "m_Content": "Panel/Viewport/Content", "m_Inertia": false } }
class UiComponents {
public:
    UiComponents() = delete;
    static void Register(Engine::ComponentRegistry& registry);
    // True once loading the library has registered the components in ComponentRegistry::Instance().
    // A program that places them only from documents calls it, so that the linker keeps the
    // library (and with it the registration) although no other symbol of it is used.
    static bool RegisteredInShared();
};

}  // namespace UDLib::UI
