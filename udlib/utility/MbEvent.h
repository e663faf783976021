#pragma once

#include <string>

#include "cslib/utility/Callback.h"
#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"

// One tagged registration on a scene object, made by MbEventMgr::RegisterEvent.
//
//   MbEventMgr::RegisterEvent(chest, "open", CSLib::Utility::Callback<const std::string&, Engine::SceneObject&>(this, &Loot::Drop));
//   for (MbEvent* registration : chest.GetComponents<MbEvent>()) { registration->OnTriggerEvent("open"); }
//
// The tag matches exactly (case and all); a trigger with another tag does nothing.
class MbEvent : public Engine::Cloneable<MbEvent, Engine::Behaviour> {
public:
    std::string m_eventTag;
    CSLib::Utility::Callback<const std::string&, Engine::SceneObject&> m_eventCallback;

    // Calls the callback with the tag and this registration's object when `tag` equals
    // m_eventTag; answers whether it did.
    bool OnTriggerEvent(const std::string& tag);
    // Destroys this component at the end of the frame; from now on it answers no trigger.
    void Dispose();
    bool IsDisposed() const { return m_disposed; }

private:
    bool m_disposed = false;
};
