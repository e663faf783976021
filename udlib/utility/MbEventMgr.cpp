/*
 * Stores each registration as an MbEvent component on the target object itself, so unregistering
 * means searching that object's components by tag. Cloning separately redirects the targets held
 * by the six events' document listeners.
 */
#include "udlib/utility/MbEventMgr.h"

#include "engine/core/CloneMap.h"
#include "udlib/utility/MbEvent.h"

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
        // A registration disposed earlier this frame may still be listed; skipping it keeps a
        // repeated call from reporting another removal.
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
        // An event set to null has no listener list to walk.
        if (*event) {
            for (CSceneEventListener& listener : (*event)->PersistentListeners()) {
                map.Remap(listener.target);
            }
        }
    }
}
