#include "DemoMainScene.h"

#include <cstdio>
#include <string>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/CMessenger.h"
#include "engine/core/Application.h"
#include "engine/core/CloneMap.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "udlib/utility/CTimer.h"
#include "udlib/utility/MbTickManager.h"

#ifndef DEMO_GAME_VERSION
#error "DEMO_GAME_VERSION names the version this module is built as"
#endif

DemoMainScene::DemoMainScene(const DemoMainScene& other)
    : Cloneable(other),
      status(other.status),
      list(other.list),
      quitAfterFrames(other.quitAfterFrames),
      tickSeconds(other.tickSeconds),
      maxRows(other.maxRows)
{
}

void DemoMainScene::RemapReferences(const Engine::CloneMap& map)
{
    map.Remap(status);
    map.Remap(list);
}

const char* DemoMainScene::BuiltVersion() { return DEMO_GAME_VERSION; }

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
    CSLib::Utility::CMessenger::AddListener<int>(kTickMessage, CSLib::Utility::Callback<int>(this, &DemoMainScene::OnTickHeard));
    m_listening = true;
    if (UDLib::Utility::MbTickManager* ticks = UDLib::Utility::MbTickManager::Instance()) {
        ticks->StartTick();
    }
    m_intervalId = UDLib::Utility::CTimer::SetInterval(CSLib::Utility::Callback<>(this, &DemoMainScene::Tick), tickSeconds);
}

void DemoMainScene::Update()
{
    ++m_frames;
    if (Engine::Application::IsHeadless() && quitAfterFrames > 0 && m_frames == quitAfterFrames) {
        // The engine-side output writes format texts as they stand, so the line is built here.
        CSLib::Utility::CDebugOut::Log("sample game: " + std::to_string(m_frames) + " frames, " + std::to_string(m_ticks) +
                                       " ticks heard; quitting");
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
        CSLib::Utility::CMessenger::RemoveListener<int>(kTickMessage,
                                                       CSLib::Utility::Callback<int>(this, &DemoMainScene::OnTickHeard));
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
