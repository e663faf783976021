#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "cslib/utility/Event.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasElement.h"
#include "engine/ui/DrivenRectProperties.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEventReceivers.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

// Which way a scrollbar's value grows along its track.
enum class ScrollbarDirection : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
enum class ScrollbarAxis : int { Horizontal = 0, Vertical = 1 };

// A handle inside a track whose position is a value from 0 to 1. The handle is a child UI
// rectangle of the track (the handle's parent); the scrollbar drives the handle's anchors so that
// it spans Size() of the track at the position the value gives. It is dragged with the left
// button, pages by its size while the pointer is held on the track beside the handle, and steps
// with navigation keys when no neighbour lies that way.
//
//   scrollbar.SetHandleRect(&handle); scrollbar.SetSize(0.25f);
//   scrollbar.OnValueChanged().Add(CSLib::Utility::Delegate<float>(this, &Panel::Scrolled));
class StandardScrollbar : public Cloneable<StandardScrollbar, Selectable>,
                          public CanvasElement,
                          public UiRectListener,
                          public PotentialDragReceiver,
                          public DragBeginReceiver,
                          public DragReceiver {
public:
    StandardScrollbar() = default;
    StandardScrollbar(const StandardScrollbar& other);

    UiRect* HandleRect() const { return m_handleRect.Get(); }
    // Stores the handle, finds its track (the handle's parent rectangle) and redraws.
    void SetHandleRect(UiRect* handle);
    // The handle's anchors, which this scrollbar drives.
    const DrivenRectProperties& Tracker() const { return m_tracker; }
    // The track: the handle's parent rectangle; null without a handle or parent.
    UiRect* ContainerRect() const { return m_containerRect.Get(); }

    ScrollbarDirection Direction() const { return m_direction; }
    // A direction outside the four is refused.
    virtual void SetDirection(ScrollbarDirection direction);
    // Also flips the scrollbar's own rectangle (keeping its placement, children included): its
    // axes when the axis changes, its layout on the new axis when the reading order reverses.
    void SetDirection(ScrollbarDirection direction, bool includeRectLayouts);
    ScrollbarAxis Axis() const;
    // RightToLeft and TopToBottom count from the far end.
    bool ReverseValue() const;

    // The value, snapped to the steps when there are at least 2 (exact halves to the even step).
    float Value() const;
    // Set(value, true).
    void SetValue(float value) { Set(value, true); }
    // Stores `input` clamped to 0..1; when that changes the value, redraws the handle and, with
    // `sendCallback`, raises the value-changed event with the (snapped) value. A value that is not
    // a number is refused.
    virtual void Set(float input, bool sendCallback);
    // The stored value before snapping (always within 0..1).
    float RawValue() const { return m_value; }

    // The handle's length as a fraction of the track, 0..1 (values outside are clamped); setting
    // it redraws the handle.
    float Size() const { return m_size; }
    virtual void SetSize(float size);
    // Values below 2 mean continuous.
    int NumberOfSteps() const { return m_numberOfSteps; }
    void SetNumberOfSteps(int steps);
    // The value change of one navigation step: 1 / (steps - 1), or 0.1 when continuous.
    float StepSize() const;

    CSLib::Utility::Event<float>& OnValueChanged() { return m_onValueChanged; }

    // True from a left press on the track until its release or a drag begins.
    bool IsPointerDownAndNotDragging() const { return m_isPointerDownAndNotDragging; }

    Selectable* FindSelectableOnLeft() override;
    Selectable* FindSelectableOnRight() override;
    Selectable* FindSelectableOnUp() override;
    Selectable* FindSelectableOnDown() override;

    void OnPointerPressed(PointerEvent& event) override;
    void OnPointerReleased(PointerEvent& event) override;
    void OnNavigate(MoveEvent& event) override;
    void OnPotentialDrag(PointerEvent& event) override;
    void OnDragBegan(PointerEvent& event) override;
    void OnDragMoved(PointerEvent& event) override;
    void OnRectDimensionsChanged() override;

    void Rebuild(CanvasRebuildStage) override {}
    bool IsElementAlive() const override { return !IsDestroyed(); }
    const Transform* ElementTransform() const override;

    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

    // Raises the value-changed event; a subclass may guard its listeners.
    virtual void InvokeValueChanged(float value);
    // Says why a setting was refused (a warning naming this control); a subclass names itself.
    virtual void ReportRefusal(std::string_view text) const;

    bool MayDrag(const PointerEvent& event) const;
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(const PointerEvent& event);
    Routine ClickRepeat();
    void ClickRepeatStep();

    // Open to subclasses: the size for a setter with other side effects, the press flag for one
    // that shows it under another name.
    float m_size = 0.0f;
    bool m_isPointerDownAndNotDragging = false;

private:
    ObjectRef<UiRect> m_handleRect;
    ScrollbarDirection m_direction = ScrollbarDirection::LeftToRight;
    float m_value = 0.0f;
    int m_numberOfSteps = 0;
    CSLib::Utility::Event<float> m_onValueChanged;
    ObjectRef<UiRect> m_containerRect;
    glm::vec2 m_offset{0.0f};
    DrivenRectProperties m_tracker;
    RoutineHandle m_pointerDownRepeat;
};

}  // namespace Engine::UI
