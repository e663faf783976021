#pragma once

#include <memory>
#include <string>

#include "DemoListRows.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"

namespace Engine {
class CloneMap;
class Transform;
namespace UI {
class UiText;
}  // namespace UI
}  // namespace Engine

namespace UDLib::UI {
class CLoopScrollRect;
class CPageVerticalLoopScrollRect;
}  // namespace UDLib::UI

class DemoScrollScript;

// The sample game's main scene: announces the version it was built as, ticks a timer that
// broadcasts a message, lists the ticks it heard, and fills a recycling list of `entryCount`
// entries and a paged list of `pageCount` pages (both placed in the scene document). Headless, a
// scripted finger drags, flings and scrolls the lists through the event system, the lists' state
// is logged once per second of play, and the scene quits after `quitAfterFrames` frames (and
// the tour) so automation sees a clean end.
class DemoMainScene : public Engine::Cloneable<DemoMainScene, Engine::Behaviour> {
public:
    static constexpr const char* kTickMessage = "demo.tick";

    // Set in the scene document.
    Engine::ObjectRef<Engine::UI::UiText> status;
    Engine::ObjectRef<Engine::Transform> list;
    Engine::ObjectRef<UDLib::UI::CLoopScrollRect> entries;
    Engine::ObjectRef<UDLib::UI::CPageVerticalLoopScrollRect> pages;
    int quitAfterFrames = 180;
    float tickSeconds = 0.5f;
    int maxRows = 8;
    int entryCount = 10000;
    int pageCount = 36;

    DemoMainScene();
    DemoMainScene(const DemoMainScene& other);
    ~DemoMainScene() override;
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
    void FillLists();
    void StartScript();
    void ReportEachSecond();

    int m_intervalId = 0;
    int m_ticks = 0;
    int m_frames = 0;
    bool m_listening = false;
    bool m_quitting = false;
    DemoListRows m_rows;
    std::unique_ptr<DemoScrollScript> m_script;
    float m_startSeconds = 0.0f;
    int m_reportedSeconds = 0;
};
