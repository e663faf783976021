#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/SceneDocument.h"

namespace Engine {

class AssetBundle;
class Scene;
class SceneLoadOperation;

// Loads scene documents in single mode: the loaded scene replaces the active one, and objects
// that survive scene loads stay. A scene is named by its path (or, for bundles, its name): the
// loaded asset bundles are asked first, in load order, then the application package.
//
//   Engine::SceneLoader::LoadStartScene();                          // the player, at boot
//   auto load = Engine::SceneLoader::LoadSceneAsync(bundle->ScenePaths().front());
//
// Asynchronous loads run one after the other, a step per frame, in the order they were asked for.
class SceneLoader {
public:
    static constexpr std::string_view kDefaultStartScene = "scenes/start.json";

    SceneLoader() = delete;

    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string scenePath);
    // Reads, builds and asks for the replacement now; inside a frame the replacement happens at
    // the frame's deferred-destruction stage. False (the active scene stays) when the scene cannot
    // be read or built.
    static bool LoadScene(std::string_view scenePath);

    // The package's start scene path (app.json "startScene"), or kDefaultStartScene.
    static std::string StartScenePath();
    static bool LoadStartScene();

    // The scene document's text and the context to read it in; absent (with an error line) when
    // no loaded bundle and not the package has it.
    struct Source {
        std::string text;
        std::string sourceName;
        std::string sceneName;  // the path's file name without extension, when the document has none
        DocumentContext context;
        std::shared_ptr<AssetBundle> bundle;  // kept loaded while the context is in use
    };
    static std::optional<Source> FindSource(std::string_view scenePath);
    // The scene, built but not loaded; null (with an error line) when it cannot be read or built.
    static std::unique_ptr<Scene> BuildScene(std::string_view scenePath, std::string* error = nullptr);

    // Ends the queued loads without finishing them (tests, the player at shutdown).
    static void CancelAll();

private:
    friend class SceneLoadOperation;
    static void StepQueue();
};

}  // namespace Engine
