#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cslib/utility/Event.h"
#include "engine/core/Scene.h"

namespace Engine {

class SceneObject;

// The loaded scenes: the active scene, and the scene of objects that survive scene loads.
// Replacing the active scene (single mode) destroys its objects, except those that survive, then
// loads the new one.
//
//   Engine::SceneManager::Instance().LoadScene("Main", [](Engine::Scene& scene) { scene.CreateObject("Camera"); });
//
// LoadScene asks for the replacement; inside a frame it happens at the deferred-destruction stage
// (so the frame that asked finishes on the old scene), outside a frame at once. The replacement
// step itself, ReplaceActiveScene, is public for loaders that build a scene over several frames.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    static SceneManager& Instance();

    Scene& ActiveScene() { return *m_active; }
    Scene& SurvivorScene() { return *m_survivors; }
    // The active scene first, then the survivors.
    std::vector<Scene*> LoadedScenes() const;

    // Builds a new scene named `name` with `builder` (no lifecycle steps run while it builds)
    // and replaces the active scene with it. A later request in the same frame replaces an
    // earlier one that has not happened yet.
    void LoadScene(std::string name, Builder builder);
    void LoadScene(std::unique_ptr<Scene> scene);
    bool HasPendingLoad() const { return m_pending.has_value(); }

    // At once: destroys the active scene's objects (survivors stay), then makes `scene` the
    // active scene and runs the creation and enable steps of its active objects.
    void ReplaceActiveScene(std::unique_ptr<Scene> scene);

    // Moves the root of `object` to the survivor scene.
    void KeepAcrossLoads(SceneObject& object);

    // Raised after a replacement, with the new active scene.
    CSLib::Utility::Event<Scene&>& SceneLoaded() { return m_sceneLoaded; }

    // Engine steps: the loop applies a pending load; Reset destroys everything.
    void ApplyPendingLoad();
    void DestroyAll();
    void FreeRetired() { m_retired.clear(); }

private:
    struct PendingLoad {
        std::unique_ptr<Scene> scene;
    };
    static std::unique_ptr<Scene> MakeLoadedScene(std::string name);

    std::unique_ptr<Scene> m_active;
    std::unique_ptr<Scene> m_survivors;
    std::vector<std::unique_ptr<Scene>> m_retired;
    std::optional<PendingLoad> m_pending;
    CSLib::Utility::Event<Scene&> m_sceneLoaded;
};

}  // namespace Engine
