#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace UDLib::Utility {

// Registers the scene-placed behaviours of this library with their editor-set fields:
// "CLoadingScene" (m_LoadingUpdate), "MbMagnetic" (gravity, rotationSpeed) and "MbGravity"
// (m_mbMagnetic). Loading the library registers them in ComponentRegistry::Instance(); call this
// for another registry.
//
//   UDLib::Utility::SceneComponents::Register(myRegistry);
class SceneComponents {
public:
    SceneComponents() = delete;
    static void Register(Engine::ComponentRegistry& registry);
};

}  // namespace UDLib::Utility
