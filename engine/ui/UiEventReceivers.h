#pragma once

#include "engine/ui/PointerEvent.h"

namespace Engine::UI {

// What a component implements to receive UI events. The event system finds the receivers on the
// object hit (or, bubbling, on its nearest ancestor that has one) and calls every live, enabled
// receiver of that kind on that object.
//
//   class Knob : public Engine::Cloneable<Knob, Engine::Behaviour>, public Engine::UI::DragReceiver {
//       void OnDragMoved(Engine::UI::PointerEvent& event) override { m_angle += event.delta.x; }
//   };

class PointerEnterReceiver {
public:
    virtual ~PointerEnterReceiver() = default;
    virtual void OnPointerEntered(PointerEvent& event) = 0;
};

class PointerExitReceiver {
public:
    virtual ~PointerExitReceiver() = default;
    virtual void OnPointerExited(PointerEvent& event) = 0;
};

class PointerDownReceiver {
public:
    virtual ~PointerDownReceiver() = default;
    virtual void OnPointerPressed(PointerEvent& event) = 0;
};

// Sent to the object that took the press, wherever the pointer is released.
class PointerUpReceiver {
public:
    virtual ~PointerUpReceiver() = default;
    virtual void OnPointerReleased(PointerEvent& event) = 0;
};

// A left press and release on the same receiver, without a drag in between.
class PointerClickReceiver {
public:
    virtual ~PointerClickReceiver() = default;
    virtual void OnPointerClicked(PointerEvent& event) = 0;
};

// At a left press, to the object that would receive a drag; it may clear useDragThreshold.
class PotentialDragReceiver {
public:
    virtual ~PotentialDragReceiver() = default;
    virtual void OnPotentialDrag(PointerEvent& event) = 0;
};

class DragBeginReceiver {
public:
    virtual ~DragBeginReceiver() = default;
    virtual void OnDragBegan(PointerEvent& event) = 0;
};

class DragReceiver {
public:
    virtual ~DragReceiver() = default;
    virtual void OnDragMoved(PointerEvent& event) = 0;
};

class DragEndReceiver {
public:
    virtual ~DragEndReceiver() = default;
    virtual void OnDragEnded(PointerEvent& event) = 0;
};

class ScrollWheelReceiver {
public:
    virtual ~ScrollWheelReceiver() = default;
    virtual void OnScrollWheel(PointerEvent& event) = 0;
};

// Navigation moves go to the selected object.
class MoveReceiver {
public:
    virtual ~MoveReceiver() = default;
    virtual void OnNavigate(MoveEvent& event) = 0;
};

// Submit (Enter) and cancel (Escape) go to the selected object.
class SubmitReceiver {
public:
    virtual ~SubmitReceiver() = default;
    virtual void OnSubmitted(UiEvent& event) = 0;
};

class CancelReceiver {
public:
    virtual ~CancelReceiver() = default;
    virtual void OnCancelled(UiEvent& event) = 0;
};

class SelectReceiver {
public:
    virtual ~SelectReceiver() = default;
    virtual void OnSelected(UiEvent& event) = 0;
};

class DeselectReceiver {
public:
    virtual ~DeselectReceiver() = default;
    virtual void OnDeselected(UiEvent& event) = 0;
};

}  // namespace Engine::UI
