#pragma once

#include <glm/glm.hpp>

#include "cslib/utility/Event.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasElement.h"
#include "engine/ui/DrivenRectProperties.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiEventReceivers.h"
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
class CCUiScrollbar : public Engine::Cloneable<CCUiScrollbar, Engine::UI::Selectable>,
                      public Engine::UI::CanvasElement,
                      public Engine::UI::UiRectListener,
                      public Engine::UI::PotentialDragReceiver,
                      public Engine::UI::DragBeginReceiver,
                      public Engine::UI::DragReceiver {
public:
    // Which way the value grows along the track (the engine's numbering: LeftToRight 0,
    // RightToLeft 1, BottomToTop 2, TopToBottom 3).
    using Direction = Engine::UI::ScrollbarDirection;
    // Horizontal 0, Vertical 1.
    using Axis = Engine::UI::ScrollbarAxis;
    // Raised with the (snapped) value; listeners are removed by (target, method).
    using ScrollEvent = CSLib::Utility::Event<float>;

    CCUiScrollbar() = default;
    CCUiScrollbar(const CCUiScrollbar& other);

    Engine::UI::UiRect* handleRect() const { return m_HandleRect.Get(); }
    // Stores the handle, finds its track (the handle's parent rectangle) and redraws.
    void SetHandleRect(Engine::UI::UiRect* handle);
    Direction direction() const { return m_Direction; }
    void SetDirection(Direction direction);
    // Also flips the scrollbar's own rectangle (keeping offsets, children included): its axes when
    // the axis changes, its layout on the new axis when the reading order reverses.
    void SetDirection(Direction direction, bool includeRectLayouts);
    // The raw value snapped to the steps when there are at least 2 (exact halves to the even one).
    float value() const;
    void SetValue(float input) { Set(input, true); }
    float size() const { return m_Size; }
    void SetSize(float size);
    int numberOfSteps() const { return m_NumberOfSteps; }
    void SetNumberOfSteps(int steps);
    ScrollEvent& onValueChanged() { return m_OnValueChanged; }
    void SetOnValueChanged(const ScrollEvent& event) { m_OnValueChanged = event; }

    Axis axis() const;
    // RightToLeft and TopToBottom count from the far end.
    bool reverseValue() const;
    // One navigation step: 1 / (steps - 1), or 0.1 when continuous.
    float stepSize() const;

    // Set(input, true).
    void Set(float input);
    // Stores `input` clamped to 0..1; when that changes the value, redraws the handle and, with
    // `sendCallback`, raises onValueChanged with the value. NaN is refused with an error line.
    virtual void Set(float input, bool sendCallback);

    // The track: the handle's parent rectangle; null without a handle or parent.
    Engine::UI::UiRect* containerRect() const { return m_ContainerRect.Get(); }
    // The handle's anchors, which this scrollbar drives.
    const Engine::UI::DrivenRectProperties& tracker() const { return m_Tracker; }

    Engine::UI::Selectable* FindSelectableOnLeft() override;
    Engine::UI::Selectable* FindSelectableOnRight() override;
    Engine::UI::Selectable* FindSelectableOnUp() override;
    Engine::UI::Selectable* FindSelectableOnDown() override;

    void OnPointerPressed(Engine::UI::PointerEvent& event) override;
    void OnPointerReleased(Engine::UI::PointerEvent& event) override;
    void OnNavigate(Engine::UI::MoveEvent& event) override;
    void OnPotentialDrag(Engine::UI::PointerEvent& event) override;
    void OnDragBegan(Engine::UI::PointerEvent& event) override;
    void OnDragMoved(Engine::UI::PointerEvent& event) override;
    void OnRectDimensionsChanged() override;

    // The canvas rebuild, layout-complete and graphic-update-complete callbacks do nothing.
    void Rebuild(Engine::UI::CanvasRebuildStage) override {}
    bool IsElementAlive() const override { return !IsDestroyed(); }
    const Engine::Transform* ElementTransform() const override;

    void RemapReferences(const Engine::CloneMap& map) override;

    // The scroll view this scrollbar serves, for the game code (any scroll view behaviour); the
    // scrollbar itself never reads it.
    Engine::ObjectRef<Engine::Behaviour> TargetScrollrect;
    // True from a left press on the track until its release or a drag begins.
    bool isPointerDownAndNotDragging = false;

protected:
    void OnEnable() override;
    void OnDisable() override;

    bool MayDrag(const Engine::UI::PointerEvent& event) const;
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(const Engine::UI::PointerEvent& event);
    Engine::Routine ClickRepeat();

    Engine::ObjectRef<Engine::UI::UiRect> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    // Raw value, always within 0..1.
    float m_Value = 0.0f;
    // Handle length as a fraction of the track.
    float m_Size = 0.0f;
    // Values below 2 mean continuous.
    int m_NumberOfSteps = 0;
    ScrollEvent m_OnValueChanged;
    Engine::ObjectRef<Engine::UI::UiRect> m_ContainerRect;
    // Pointer offset from the handle's centre at drag begin.
    glm::vec2 m_Offset{0.0f};
    Engine::UI::DrivenRectProperties m_Tracker;
    Engine::RoutineHandle m_PointerDownRepeat;

private:
    void ClickRepeatStep();
};

}  // namespace UDLib::UI
