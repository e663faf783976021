#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace UDLib::Utility {

// Registers the tick manager and the event behaviours with their editor-set fields:
// "MbTickManager" (none), "MbEventMgr" (onStartEvent, onUpdateEvent, onClickEvent, onEnableEvent,
// onDisableEvent, onDestroyEvent: lists of listeners, see CSceneEvent) and "MbEvent"
// (m_eventTag). Loading the library registers them in ComponentRegistry::Instance(); call this for
// another registry.
//
//   UDLib::Utility::TickEventComponents::Register(myRegistry);
class TickEventComponents {
public:
    TickEventComponents() = delete;
    static void Register(Engine::ComponentRegistry& registry);
};

}  // namespace UDLib::Utility
