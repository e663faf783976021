#include "DemoMainScene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "DemoListReport.h"
#include "DemoScrollScript.h"
#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/CMessenger.h"
#include "engine/core/Application.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "udlib/ui/CPageVerticalLoopScrollRect.h"
#include "udlib/utility/CTimer.h"
#include "udlib/utility/MbTickManager.h"

#ifndef DEMO_GAME_VERSION
#error "DEMO_GAME_VERSION names the version this module is built as"
#endif

DemoMainScene::DemoMainScene() = default;

// A copy takes the settings; the lists, the script and the report start again in its Start.
DemoMainScene::DemoMainScene(const DemoMainScene& other)
    : Cloneable(other),
      status(other.status),
      list(other.list),
      entries(other.entries),
      pages(other.pages),
      quitAfterFrames(other.quitAfterFrames),
      tickSeconds(other.tickSeconds),
      maxRows(other.maxRows),
      entryCount(other.entryCount),
      pageCount(other.pageCount)
{
}

DemoMainScene::~DemoMainScene() = default;

void DemoMainScene::RemapReferences(const Engine::CloneMap& map)
{
    map.Remap(status);
    map.Remap(list);
    map.Remap(entries);
    map.Remap(pages);
}

const char* DemoMainScene::BuiltVersion()
{
    return DEMO_GAME_VERSION;
}

void DemoMainScene::Start()
{
    const std::string line = std::string("entered main scene, game version ") + BuiltVersion();
    CSLib::Utility::CDebugOut::Log(line);
    Engine::ConsoleLog::Info(line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);

    if (status) {
        status->SetText(std::string("Sample game ") + BuiltVersion());
    }
    CSLib::Utility::CMessenger::AddListener<int>(kTickMessage,
                                                 CSLib::Utility::Callback<int>(this, &DemoMainScene::OnTickHeard));
    m_listening = true;
    if (UDLib::Utility::MbTickManager* ticks = UDLib::Utility::MbTickManager::Instance()) {
        ticks->StartTick();
    }
    m_intervalId =
        UDLib::Utility::CTimer::SetInterval(CSLib::Utility::Callback<>(this, &DemoMainScene::Tick), tickSeconds);

    FillLists();
    m_startSeconds = Engine::Time::TimeSinceStart();
    if (Engine::Application::IsHeadless()) {
        StartScript();
    }
}

void DemoMainScene::Update()
{
    ++m_frames;
    if (m_script) {
        m_script->Step(Engine::Time::TimeSinceStart() - m_startSeconds);
        ReportEachSecond();
    }
    // The tour through the lists runs on play time, frames on whatever pace the machine keeps, so
    // the scene ends after its frames and not before the tour has ended.
    const bool toured = !m_script || m_script->Finished();
    if (Engine::Application::IsHeadless() && quitAfterFrames > 0 && m_frames >= quitAfterFrames && toured &&
        !m_quitting) {
        m_quitting = true;
        // The engine-side output writes format texts as they stand, so the line is built here.
        CSLib::Utility::CDebugOut::Log("sample game: " + std::to_string(m_frames) + " frames, " +
                                       std::to_string(m_ticks) + " ticks heard; quitting");
        Engine::Application::Quit();
    }
}

void DemoMainScene::OnDestroy()
{
    if (m_intervalId != 0) {
        UDLib::Utility::CTimer::ClearInterval(m_intervalId);
        m_intervalId = 0;
    }
    if (m_listening) {
        CSLib::Utility::CMessenger::RemoveListener<int>(
            kTickMessage, CSLib::Utility::Callback<int>(this, &DemoMainScene::OnTickHeard));
        m_listening = false;
    }
}

void DemoMainScene::Tick()
{
    CSLib::Utility::CMessenger::Broadcast<int>(kTickMessage, m_ticks + 1);
}

void DemoMainScene::OnTickHeard(int count)
{
    m_ticks = count;
    AddRow("tick " + std::to_string(count));
}

void DemoMainScene::AddRow(const std::string& text)
{
    Engine::Transform* parent = list.Get();
    if (parent == nullptr || maxRows <= 0) {
        return;
    }
    if (static_cast<int>(parent->ChildCount()) < maxRows) {
        Engine::SceneObject& row = Engine::SceneObject::Create("row" + std::to_string(parent->ChildCount()));
        row.UseTransform<Engine::UI::UiRect>();
        row.AddComponent<Engine::UI::UiText>().SetText(text);
        row.GetTransform().SetParent(parent, false);
        return;
    }
    // Full: the rows scroll up by one and the newest text goes last.
    const std::size_t count = parent->ChildCount();
    for (std::size_t index = 0; index + 1 < count; ++index) {
        auto* upper = parent->Child(index)->Owner().GetComponent<Engine::UI::UiText>();
        auto* lower = parent->Child(index + 1)->Owner().GetComponent<Engine::UI::UiText>();
        if (upper != nullptr && lower != nullptr) {
            upper->SetText(lower->Text());
        }
    }
    if (auto* newest = parent->Child(count - 1)->Owner().GetComponent<Engine::UI::UiText>()) {
        newest->SetText(text);
    }
}

void DemoMainScene::FillLists()
{
    if (UDLib::UI::CLoopScrollRect* entryList = entries.Get()) {
        m_rows.FillEntries(*entryList, entryCount);
    }
    if (UDLib::UI::CPageVerticalLoopScrollRect* pageList = pages.Get()) {
        m_rows.FillPages(*pageList, pageCount);
    }
}

// The tour a player's finger would make: a slow drag that comes to rest, a fling that coasts, a
// focus on a far entry and a scroll from there to entry 1234, then a drag on the paged list that snaps onto a page and a scroll to a
// page; the tour ends after six seconds. Times are seconds of play since the scene started.
void DemoMainScene::StartScript()
{
    UDLib::UI::CLoopScrollRect* entryList = entries.Get();
    if (entryList == nullptr) {
        return;
    }
    Engine::UI::UiEventSystem* events = Engine::UI::UiEventSystem::Current();
    if (events == nullptr) {
        events = &Engine::SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();
    }
    m_script = std::make_unique<DemoScrollScript>(*events);
    const Engine::ObjectRef<Engine::UI::UiRect> entryRect(
        dynamic_cast<Engine::UI::UiRect*>(&entryList->GetTransform()));
    m_script->Drag(0.5f, entryRect, {0.0f, -100.0f}, {0.0f, 300.0f}, 15, 10);
    m_script->Drag(1.3f, entryRect, {0.0f, -150.0f}, {0.0f, 900.0f}, 6, 0);
    const Engine::ObjectRef<UDLib::UI::CLoopScrollRect> target(entryList);
    // A jump near the far entry, then a scroll onto it slow enough that no frame's step passes
    // over the few items kept alive.
    m_script->Call(2.6f, [target] {
        if (UDLib::UI::CLoopScrollRect* list = target.Get()) {
            list->FocusToIndex(1200);
        }
    });
    m_script->Call(2.8f, [target] {
        if (UDLib::UI::CLoopScrollRect* list = target.Get()) {
            list->SrollToCell(1234, 2500.0f);
        }
    });
    if (UDLib::UI::CPageVerticalLoopScrollRect* pageList = pages.Get()) {
        const Engine::ObjectRef<Engine::UI::UiRect> pageRect(
            dynamic_cast<Engine::UI::UiRect*>(&pageList->GetTransform()));
        m_script->Drag(2.8f, pageRect, {0.0f, -60.0f}, {0.0f, 230.0f}, 10, 6);
        const Engine::ObjectRef<UDLib::UI::CPageVerticalLoopScrollRect> paged(pageList);
        m_script->Call(4.0f, [paged] {
            if (UDLib::UI::CPageVerticalLoopScrollRect* list = paged.Get()) {
                list->ScrollToPage(20, 4000.0f);
            }
        });
    }
    // The last report shows both lists at rest.
    m_script->Call(6.0f, [] {});
}

void DemoMainScene::ReportEachSecond()
{
    const int seconds = static_cast<int>(std::floor(Engine::Time::TimeSinceStart() - m_startSeconds));
    if (seconds <= m_reportedSeconds) {
        return;
    }
    m_reportedSeconds = seconds;
    // The engine-side output writes format texts as they stand, so the lines are built here.
    if (UDLib::UI::CLoopScrollRect* entryList = entries.Get()) {
        CSLib::Utility::CDebugOut::Log(DemoListReport::ListLine(*entryList));
    }
    if (UDLib::UI::CPageVerticalLoopScrollRect* pageList = pages.Get()) {
        CSLib::Utility::CDebugOut::Log(DemoListReport::PagesLine(*pageList, m_rows.SelectedPage()));
    }
}
