#pragma once

#include <optional>
#include <string>

#include "cslib/utility/Callback.h"
#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "udlib/utility/CSceneEvent.h"

// Turns the lifecycle moments of its scene object, and a click entry point, into six events that
// a scene document or game code sets up, so content can react without a behaviour class of its own.
//
//   Engine::SceneObject& door = ...;  MbEventMgr& events = door.AddComponent<MbEventMgr>();
//   events.onClickEvent->AddListener(CSLib::Utility::Delegate<>(this, &Door::Open));
//   button.OnClick().Add(CSLib::Utility::Delegate<>(&events, &MbEventMgr::OnClick));
//
// Each moment raises its event when the event exists (a document may set one to null); an event
// without listeners does nothing. The raising steps are public, so game code may raise an event
// by calling its step; OnClick is raised only that way.
class MbEventMgr : public Engine::Cloneable<MbEventMgr, Engine::Behaviour> {
public:
    std::optional<CSceneEvent> onStartEvent{std::in_place};
    std::optional<CSceneEvent> onUpdateEvent{std::in_place};
    std::optional<CSceneEvent> onClickEvent{std::in_place};
    std::optional<CSceneEvent> onEnableEvent{std::in_place};
    std::optional<CSceneEvent> onDisableEvent{std::in_place};
    std::optional<CSceneEvent> onDestroyEvent{std::in_place};

    void Start() override { Raise(onStartEvent); }
    void Update() override { Raise(onUpdateEvent); }
    void OnClick() { Raise(onClickEvent); }
    void OnEnable() override { Raise(onEnableEvent); }
    void OnDisable() override { Raise(onDisableEvent); }
    void OnDestroy() override { Raise(onDestroyEvent); }

    // Adds a new MbEvent to `target` answering `eventTag`; every call adds one more, also for a
    // tag already registered there. Always true.
    static bool RegisterEvent(Engine::SceneObject& target, const std::string& eventTag,
                              const CSLib::Utility::Callback<const std::string&, Engine::SceneObject&>& eventCallback);
    // Disposes every MbEvent of `eventTag` on `target`; false (and nothing happens) when there is none.
    static bool UnRegisterEvent(Engine::SceneObject& target, const std::string& eventTag);

    // Document listeners pointing into an instantiated tree follow it to the copies.
    void RemapReferences(const Engine::CloneMap& map) override;

private:
    static void Raise(const std::optional<CSceneEvent>& event)
    {
        if (event) {
            event->Invoke();
        }
    }
};
