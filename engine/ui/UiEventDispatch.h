#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ScratchVector.h"

namespace Engine::UI {

// Finding and calling the receivers of a UI event on a scene object. A receiver is a component
// implementing one of the receiver interfaces (UiEventReceivers.h); a behaviour receives only while
// it is enabled and its object active.
//
//   SceneObject* pressed = UiEventDispatch::SendUpwards(hit, event, &PointerDownReceiver::OnPointerPressed);
class UiEventDispatch {
public:
    UiEventDispatch() = delete;

    template <typename Receiver>
    static bool Receives(const SceneObject& object)
    {
        bool receives = false;
        object.VisitComponents([&](Component& component) {
            receives = IsLiveReceiver<Receiver>(&component);
            return !receives;
        });
        return receives;
    }

    // The object itself or its nearest ancestor with a live receiver; null when there is none.
    template <typename Receiver>
    static SceneObject* FindReceiverObject(SceneObject* start)
    {
        for (SceneObject* object = start; object != nullptr; object = object->Parent()) {
            if (object->ActiveInHierarchy() && Receives<Receiver>(*object)) {
                return object;
            }
        }
        return nullptr;
    }

    // Calls every live receiver on `target`; true when there was one. A receiver destroyed (or
    // disabled) by an earlier one is skipped.
    template <typename Receiver, typename EventData>
    static bool Send(SceneObject* target, EventData& event, void (Receiver::*handler)(EventData&))
    {
        if (target == nullptr || !target->ActiveInHierarchy()) {
            return false;
        }
        // Receivers run game code, so they are called from a copy, in a buffer reused per event.
        ScratchVector<ObjectRef<Component>> receivers;
        target->VisitComponents([&](Component& component) {
            if (IsLiveReceiver<Receiver>(&component)) {
                receivers->emplace_back(&component);
            }
        });
        bool sent = false;
        for (const ObjectRef<Component>& reference : *receivers) {
            Component* component = reference.Get();
            if (component != nullptr && IsLiveReceiver<Receiver>(component)) {
                (dynamic_cast<Receiver*>(component)->*handler)(event);
                sent = true;
            }
        }
        return sent;
    }

    // Sends to the nearest object (from `start` up) that has a receiver; answers that object.
    template <typename Receiver, typename EventData>
    static SceneObject* SendUpwards(SceneObject* start, EventData& event, void (Receiver::*handler)(EventData&))
    {
        SceneObject* target = FindReceiverObject<Receiver>(start);
        if (target != nullptr) {
            Send(target, event, handler);
        }
        return target;
    }

private:
    template <typename Receiver>
    static bool IsLiveReceiver(Component* component)
    {
        if (component == nullptr || component->IsDestroyed() || dynamic_cast<Receiver*>(component) == nullptr) {
            return false;
        }
        const auto* behaviour = dynamic_cast<const Behaviour*>(component);
        return behaviour == nullptr || behaviour->IsActiveAndEnabled();
    }
};

}  // namespace Engine::UI
