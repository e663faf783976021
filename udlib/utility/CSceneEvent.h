#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cslib/utility/Delegate.h"
#include "cslib/utility/Event.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/FieldCodec.h"

// One listener of a scene event as a scene document sets it up: the message `method` (with the
// text `argument`) sent to the components of `target` that declare it (Engine::MessageReceiver).
struct CSceneEventListener {
    Engine::ObjectRef<Engine::SceneObject> target;
    std::string method;
    std::string argument;
};

// An event without arguments whose listeners come from two places: those of the scene document,
// called first in document order, and those added at run time, called after them.
//
//   mgr.onClickEvent->AddListener(CSLib::Utility::Delegate<>(this, &Shop::Open));
//   mgr.onClickEvent->Invoke();
//
// In a document the event is a list of listeners: [{"target": "Canvas/Shop", "method": "Open",
// "argument": ""}]; an empty list is an event without listeners, null no event at all.
class CSceneEvent {
public:
    void AddListener(const CSLib::Utility::Delegate<>& listener) { m_runtimeListeners.Add(listener); }
    // Removes the most recently added equal run-time listener.
    void RemoveListener(const CSLib::Utility::Delegate<>& listener) { m_runtimeListeners.Remove(listener); }
    // Removes the run-time listeners; those of the document stay.
    void RemoveAllListeners() { m_runtimeListeners.Clear(); }

    std::vector<CSceneEventListener>& PersistentListeners() { return m_persistentListeners; }
    const std::vector<CSceneEventListener>& PersistentListeners() const { return m_persistentListeners; }
    std::size_t ListenerCount() const { return m_persistentListeners.size() + m_runtimeListeners.Count(); }

    // Calls every listener. A document listener whose target is gone, or whose target has no
    // component that answers its method, is skipped with a warning.
    void Invoke() const;

    // A copy keeps the document's listeners only: run-time listeners are bound to the original's
    // targets (an instantiated object starts with the listeners of its template).
    CSceneEvent() = default;
    CSceneEvent(const CSceneEvent& other) : m_persistentListeners(other.m_persistentListeners) {}
    CSceneEvent& operator=(const CSceneEvent& other)
    {
        m_persistentListeners = other.m_persistentListeners;
        m_runtimeListeners.Clear();
        return *this;
    }

private:
    std::vector<CSceneEventListener> m_persistentListeners;
    CSLib::Utility::Event<> m_runtimeListeners;
};

// {"target": path, "method": text, "argument": text (optional)}.
template <>
struct Engine::FieldCodec<CSceneEventListener> {
    static bool Read(const FieldInput& input, CSceneEventListener& out, std::string& error);
};
