#pragma once

#include <memory>
#include <string>

#include "engine/core/AsyncOperation.h"

namespace Engine {

class Scene;
struct SceneLoadSource;

// A scene being loaded in single mode by SceneLoader::LoadSceneAsync. Over the next frames it
// reads the document (progress 0.3), builds the scene (0.9), and then, once activation is allowed,
// replaces the active scene (objects that survive scene loads stay) and is done (1.0). With
// activation held back it waits at 0.9.
//
//   std::shared_ptr<Engine::SceneLoadOperation> load = Engine::SceneLoader::LoadSceneAsync("Main");
//   load->SetAllowSceneActivation(false);  ...  load->SetAllowSceneActivation(true);
//   co_await *load;                         // inside an Engine::Routine
//
// A load that cannot read or build its scene is done with an error text (and an engine error
// line); the active scene stays and Progress() stays where it was.
class SceneLoadOperation : public AsyncOperation {
public:
    enum class Phase { Reading, Building, WaitingForActivation, Done };

    explicit SceneLoadOperation(std::string scenePath);
    ~SceneLoadOperation() override;

    bool IsDone() const override { return m_phase == Phase::Done; }
    float Progress() const override { return m_progress; }

    const std::string& ScenePath() const { return m_scenePath; }
    Phase CurrentPhase() const { return m_phase; }
    bool Failed() const { return !m_error.empty(); }
    const std::string& ErrorText() const { return m_error; }

    bool AllowSceneActivation() const { return m_allowActivation; }
    void SetAllowSceneActivation(bool allow) { m_allowActivation = allow; }

private:
    friend class SceneLoader;

    // One frame's work; true once done.
    bool Step();
    void Fail(std::string text);
    void Finish();

    std::string m_scenePath;
    Phase m_phase = Phase::Reading;
    float m_progress = 0.0f;
    bool m_allowActivation = true;
    std::string m_error;
    std::unique_ptr<SceneLoadSource> m_source;
    std::unique_ptr<Scene> m_scene;
};

}  // namespace Engine
