#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Routine.h"
#include "udlib/utility/CLoadingUpdate.h"

namespace Engine {
class CloneMap;
class SceneLoadOperation;
}  // namespace Engine

namespace UDLib::Utility {

// A scene switch through the loading scene "Loading01":
//
//   UDLib::Utility::CLoadingScene::AsncyLoadScene("Main", "bg/forest", "正在进入森林");
//
// AsncyLoadScene keeps the three texts and loads the loading scene. Its CLoadingScene behaviour
// starts, once the scene runs, a routine that loads the target scene asynchronously with
// activation held back, shows the tip, and reports the progress to m_LoadingUpdate in whole
// percent: one percent per frame from 0 up to what the load has reached, and up to 100 once the
// target is built; then it lets the target replace the loading scene. The background text is for
// the loading screen to read.
//
// A scene name without a folder is looked up in the loaded asset bundles, then as a package
// entry by that name, then as "scenes/<name>.json" in the package (where the loading scene lives).
class CLoadingScene : public Engine::Cloneable<CLoadingScene, Engine::Behaviour> {
public:
    static std::string m_TargetSceneName;
    static std::string m_LoadingSceneBg;
    static std::string m_LoadingSceneTip;
    static std::string m_LoadingSceneName;

    // Set in the scene document.
    Engine::ObjectRef<CLoadingUpdate> m_LoadingUpdate;
    // The running load of the target scene; null until the routine has started it.
    std::shared_ptr<Engine::SceneLoadOperation> m_async;

    CLoadingScene();
    CLoadingScene(const CLoadingScene& other);
    ~CLoadingScene() override;

    // Keeps the texts for the loading scene and switches to it with a plain scene load (inside a
    // frame the switch happens at the frame's end). False, with an engine error line, when the
    // loading scene cannot be found or built; the texts are kept either way.
    static bool AsncyLoadScene(const std::string& loadName, const std::string& loadBg, const std::string& loadTip);

    // The path a scene name is loaded by (see above).
    static std::string ScenePathFor(const std::string& sceneName);

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void Start() override;

private:
    Engine::Routine LoadTargetScene();
    void ReportProgress(int percent);
};

}  // namespace UDLib::Utility
