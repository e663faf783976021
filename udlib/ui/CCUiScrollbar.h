#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "cslib/utility/Event.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/ui/DrivenRectProperties.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiRect.h"

namespace UDLib::UI {

// The library's scrollbar: a handle inside a track whose position is a value from 0 to 1. The
// handle is a child rectangle of the track; the scrollbar drives the handle's anchors so that it
// spans size() of the track where the value puts it. It is dragged with the left button, pages by
// its size once per frame while the pointer is held on the track beside the handle, and steps with
// navigation keys when no neighbour lies that way. CCUiScrollRect drives one per axis.
//
//   bar.SetHandleRect(&handle); bar.SetSize(0.25f); bar.SetNumberOfSteps(5);
//   bar.onValueChanged().Add(CSLib::Utility::Delegate<float>(this, &Panel::Scrolled));
//
// All of that is the engine's standard scrollbar, which holds the state (the handle, direction,
// value, size, steps, track, drag offset, driven anchors, paging routine); this component adds
// its names, the game code's TargetScrollrect, a size setter that only stores, guarded listeners
// and error lines naming itself.
class CCUiScrollbar : public Engine::Cloneable<CCUiScrollbar, Engine::UI::StandardScrollbar> {
public:
    // Which way the value grows along the track (LeftToRight 0, RightToLeft 1, BottomToTop 2,
    // TopToBottom 3).
    using Direction = Engine::UI::ScrollbarDirection;
    // Horizontal 0, Vertical 1.
    using Axis = Engine::UI::ScrollbarAxis;
    // Raised with the (snapped) value; listeners are removed by (target, method).
    using ScrollEvent = CSLib::Utility::Event<float>;

    CCUiScrollbar() = default;
    CCUiScrollbar(const CCUiScrollbar& other);

    // ---- properties (SetHandleRect, SetDirection, SetValue, SetNumberOfSteps: the base's) ----
    Engine::UI::UiRect* handleRect() const { return HandleRect(); }
    Direction direction() const { return StandardScrollbar::Direction(); }
    // The raw value snapped to the steps when there are at least 2 (exact halves to the even one).
    float value() const { return Value(); }
    float size() const { return Size(); }
    // Stores the size (clamped to 0..1, with an error line when outside; one that is not finite is
    // refused); the handle shows it at its next redraw.
    void SetSize(float size) override;
    int numberOfSteps() const { return NumberOfSteps(); }
    ScrollEvent& onValueChanged() { return OnValueChanged(); }
    void SetOnValueChanged(const ScrollEvent& event) { OnValueChanged() = event; }

    Axis axis() const { return StandardScrollbar::Axis(); }
    // RightToLeft and TopToBottom count from the far end.
    bool reverseValue() const { return ReverseValue(); }
    // One navigation step: 1 / (steps - 1), or 0.1 when continuous.
    float stepSize() const { return StepSize(); }

    // Set(input, true); Set(input, sendCallback) is the base's.
    void Set(float input) { Set(input, true); }
    using StandardScrollbar::Set;

    // The track: the handle's parent rectangle; null without a handle or parent.
    Engine::UI::UiRect* containerRect() const { return ContainerRect(); }
    // The handle's anchors, which this scrollbar drives.
    const Engine::UI::DrivenRectProperties& tracker() const { return Tracker(); }

    void RemapReferences(const Engine::CloneMap& map) override;

    // The scroll view this scrollbar serves, for the game code (any scroll view behaviour); the
    // scrollbar itself never reads it.
    Engine::ObjectRef<Engine::Behaviour> TargetScrollrect;
    // True from a left press on the track until its release or a drag begins. The base's flag
    // under the component's name; a copy binds it to its own base (the member initializer).
    bool& isPointerDownAndNotDragging = m_isPointerDownAndNotDragging;

protected:
    // A throwing listener is logged; the event stops at it.
    void InvokeValueChanged(float value) override;
    void ReportRefusal(std::string_view text) const override;
};

}  // namespace UDLib::UI
