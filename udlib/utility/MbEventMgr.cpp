#include "udlib/utility/MbEventMgr.h"

#include <functional>

#include "engine/core/CloneMap.h"
#include "engine/scene/ComponentRegistry.h"
#include "udlib/utility/MbEvent.h"

namespace {

// null: no event; a list: the event with these document listeners.
bool ReadEvent(std::optional<CSceneEvent>& event, const Engine::FieldInput& input, std::string& error)
{
    if (input.IsNull()) {
        event.reset();
        return true;
    }
    if (!event) {
        event.emplace();
    }
    return Engine::FieldCodec<std::vector<CSceneEventListener>>::Read(input, event->PersistentListeners(), error);
}

using EventField = std::optional<CSceneEvent> MbEventMgr::*;

std::function<bool(MbEventMgr&, const Engine::FieldInput&, std::string&)> EventSetter(EventField field)
{
    return [field](MbEventMgr& manager, const Engine::FieldInput& input, std::string& error) {
        return ReadEvent(manager.*field, input, error);
    };
}

[[maybe_unused]] const bool registered = [] {
    Engine::ComponentRegistry::Shared()
        .Register<MbEventMgr>("MbEventMgr")
        .Field("onStartEvent", EventSetter(&MbEventMgr::onStartEvent))
        .Field("onUpdateEvent", EventSetter(&MbEventMgr::onUpdateEvent))
        .Field("onClickEvent", EventSetter(&MbEventMgr::onClickEvent))
        .Field("onEnableEvent", EventSetter(&MbEventMgr::onEnableEvent))
        .Field("onDisableEvent", EventSetter(&MbEventMgr::onDisableEvent))
        .Field("onDestroyEvent", EventSetter(&MbEventMgr::onDestroyEvent));
    return true;
}();

}  // namespace

bool MbEventMgr::RegisterEvent(Engine::SceneObject& target, const std::string& eventTag,
                               const CSLib::Utility::Callback<const std::string&, Engine::SceneObject&>& eventCallback)
{
    MbEvent& registration = target.AddComponent<MbEvent>();
    registration.m_eventTag = eventTag;
    registration.m_eventCallback = eventCallback;
    return true;
}

bool MbEventMgr::UnRegisterEvent(Engine::SceneObject& target, const std::string& eventTag)
{
    bool removed = false;
    for (MbEvent* registration : target.GetComponents<MbEvent>()) {
        if (!registration->IsDisposed() && registration->m_eventTag == eventTag) {
            registration->Dispose();
            removed = true;
        }
    }
    return removed;
}

void MbEventMgr::RemapReferences(const Engine::CloneMap& map)
{
    for (std::optional<CSceneEvent>* event :
         {&onStartEvent, &onUpdateEvent, &onClickEvent, &onEnableEvent, &onDisableEvent, &onDestroyEvent}) {
        if (*event) {
            for (CSceneEventListener& listener : (*event)->PersistentListeners()) {
                map.Remap(listener.target);
            }
        }
    }
}
