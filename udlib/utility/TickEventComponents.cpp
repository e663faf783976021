#include "udlib/utility/TickEventComponents.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "udlib/utility/CSceneEvent.h"
#include "udlib/utility/MbEvent.h"
#include "udlib/utility/MbEventMgr.h"
#include "udlib/utility/MbTickManager.h"

namespace UDLib::Utility {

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

std::function<bool(MbEventMgr&, const Engine::FieldInput&, std::string&)> EventSetter(
    std::optional<CSceneEvent> MbEventMgr::*field)
{
    return [field](MbEventMgr& manager, const Engine::FieldInput& input, std::string& error) {
        return ReadEvent(manager.*field, input, error);
    };
}

// The library is loaded before any scene document is read (by the player, or as a dependency of
// the game module), so its types are registered then.
[[maybe_unused]] const bool registered = [] {
    TickEventComponents::Register(Engine::ComponentRegistry::Instance());
    return true;
}();

}  // namespace

void TickEventComponents::Register(Engine::ComponentRegistry& registry)
{
    registry.Register<MbTickManager>("MbTickManager");
    registry.Register<MbEventMgr>("MbEventMgr")
        .Field("onStartEvent", EventSetter(&MbEventMgr::onStartEvent))
        .Field("onUpdateEvent", EventSetter(&MbEventMgr::onUpdateEvent))
        .Field("onClickEvent", EventSetter(&MbEventMgr::onClickEvent))
        .Field("onEnableEvent", EventSetter(&MbEventMgr::onEnableEvent))
        .Field("onDisableEvent", EventSetter(&MbEventMgr::onDisableEvent))
        .Field("onDestroyEvent", EventSetter(&MbEventMgr::onDestroyEvent));
    registry.Register<MbEvent>("MbEvent").Field("m_eventTag", &MbEvent::m_eventTag);
}

}  // namespace UDLib::Utility
