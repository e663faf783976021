#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"

namespace Engine {
class CloneMap;
class Transform;
namespace UI {
class UiText;
}  // namespace UI
}  // namespace Engine

// The sample game's main scene: announces the version it was built as, ticks a timer that
// broadcasts a message, and lists the ticks it heard. Headless, it quits after `quitAfterFrames`
// frames so automation sees a clean end.
class DemoMainScene : public Engine::Cloneable<DemoMainScene, Engine::Behaviour> {
public:
    static constexpr const char* kTickMessage = "demo.tick";

    // Set in the scene document.
    Engine::ObjectRef<Engine::UI::UiText> status;
    Engine::ObjectRef<Engine::Transform> list;
    int quitAfterFrames = 180;
    float tickSeconds = 0.5f;
    int maxRows = 8;

    DemoMainScene() = default;
    DemoMainScene(const DemoMainScene& other);
    void RemapReferences(const Engine::CloneMap& map) override;

    static const char* BuiltVersion();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Tick();
    void OnTickHeard(int count);
    void AddRow(const std::string& text);

    int m_intervalId = 0;
    int m_ticks = 0;
    int m_frames = 0;
    bool m_listening = false;
};
