/*
 * Turns pointer and navigation input into a value from 0 to 1 and shows it by anchoring a handle
 * inside its parent rectangle, the track. Dragging, a held press and navigation steps each work
 * out a target and pass it to Set, which clamps and stores it, redraws and notifies listeners.
 * Changes of direction, size or handle redraw directly through UpdateVisuals without raising the
 * event. The value is stored unsnapped, and Value() applies the steps on reading. Drawing and
 * dragging do nothing until UpdateCachedReferences has found the track.
 */
#include "engine/ui/StandardScrollbar.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "cslib/utility/Format.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ProfilerMarker.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiRectPoints.h"

namespace Engine::UI {

// The copy starts without listeners, driven properties, a running paging routine or a cached
// track. Its handle is still the source's until RemapReferences runs, and OnEnable then looks up
// the track.
StandardScrollbar::StandardScrollbar(const StandardScrollbar& other)
    : Cloneable<StandardScrollbar, Selectable>(other),
      CanvasElement(other),
      UiRectListener(other),
      m_size(other.m_size),
      m_handleRect(other.m_handleRect),
      m_direction(other.m_direction),
      m_value(other.m_value),
      m_numberOfSteps(other.m_numberOfSteps)
{
}

void StandardScrollbar::RemapReferences(const CloneMap& map)
{
    Selectable::RemapReferences(map);
    // The track is not remapped here because it is derived from the handle when the scrollbar is
    // enabled.
    map.Remap(m_handleRect);
}

const Transform* StandardScrollbar::ElementTransform() const
{
    return IsAttached() ? &GetTransform() : nullptr;
}

void StandardScrollbar::SetHandleRect(UiRect* handle)
{
    if (handle == m_handleRect.Get()) {
        return;
    }
    m_handleRect = ObjectRef<UiRect>(handle);
    // The track has to be known before the redraw, which returns early without one.
    UpdateCachedReferences();
    UpdateVisuals();
}

void StandardScrollbar::SetDirection(ScrollbarDirection direction)
{
    if (direction == m_direction) {
        return;
    }
    // A cast integer can hold a value outside the enumerators, and Axis() would silently treat it
    // as horizontal.
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
        ReportRefusal(CSLib::Utility::Format("direction {0} refused; the direction stays {1}",
                                             static_cast<int>(direction), static_cast<int>(m_direction)));
        return;
    }
    m_direction = direction;
    UpdateVisuals();
}

void StandardScrollbar::SetDirection(ScrollbarDirection direction, bool includeRectLayouts)
{
    // Both are read before the change because they are computed from m_direction. A refused
    // direction leaves them equal afterwards, so nothing is flipped.
    const ScrollbarAxis oldAxis = Axis();
    const bool oldReverse = ReverseValue();
    SetDirection(direction);
    if (!includeRectLayouts || !IsAttached()) {
        return;
    }
    auto* own = dynamic_cast<UiRect*>(&GetTransform());
    if (own == nullptr) {
        return;
    }
    if (Axis() != oldAxis) {
        own->FlipLayoutAxes(true, true);
    }
    // Tested separately from the axis, since one change can need both flips. LeftToRight to
    // TopToBottom swaps the axes and then mirrors along the new vertical axis; LeftToRight to
    // BottomToTop only swaps.
    if (ReverseValue() != oldReverse) {
        own->FlipLayoutOnAxis(static_cast<RectAxis>(Axis()), true, true);
    }
}

ScrollbarAxis StandardScrollbar::Axis() const
{
    return m_direction == ScrollbarDirection::BottomToTop || m_direction == ScrollbarDirection::TopToBottom
               ? ScrollbarAxis::Vertical
               : ScrollbarAxis::Horizontal;
}

bool StandardScrollbar::ReverseValue() const
{
    return m_direction == ScrollbarDirection::RightToLeft || m_direction == ScrollbarDirection::TopToBottom;
}

float StandardScrollbar::Value() const
{
    // With 5 steps the grid is 0, 0.25, 0.5, 0.75, 1: a stored 0.3 gives 0.3 * 4 = 1.2, rounds to
    // 1 and reads as 0.25. Requiring at least 2 steps also keeps the divisor above zero.
    if (m_numberOfSteps > 1) {
        const float last = static_cast<float>(m_numberOfSteps - 1);
        // nearbyint rounds in the default mode: to nearest, exact halves to the even neighbour.
        return std::nearbyint(m_value * last) / last;
    }
    return m_value;
}

void StandardScrollbar::Set(float input, bool sendCallback)
{
    // std::clamp would let NaN through, because its comparisons with NaN are false. Infinities
    // need no such test; they clamp to 0 or 1.
    if (std::isnan(input)) {
        ReportRefusal(CSLib::Utility::Format("value NaN refused; the value stays {0}", Value()));
        return;
    }
    const float previous = m_value;
    m_value = std::clamp(input, 0.0f, 1.0f);
    if (previous == Value()) {
        return;
    }
    // The handle is redrawn before the event, so listeners find it already in its new place.
    UpdateVisuals();
    if (sendCallback) {
        ProfilerMarker::Scope marker("Scrollbar.value");
        InvokeValueChanged(Value());
    }
}

void StandardScrollbar::InvokeValueChanged(float value)
{
    m_onValueChanged.Invoke(value);
}

void StandardScrollbar::ReportRefusal(std::string_view text) const
{
    ConsoleLog::Warning("StandardScrollbar: " + std::string(text));
}

void StandardScrollbar::SetSize(float size)
{
    if (std::isnan(size)) {
        ReportRefusal(CSLib::Utility::Format("size NaN refused; the size stays {0}", m_size));
        return;
    }
    const float clamped = std::clamp(size, 0.0f, 1.0f);
    if (clamped == m_size) {
        return;
    }
    m_size = clamped;
    UpdateVisuals();
}

void StandardScrollbar::SetNumberOfSteps(int steps)
{
    m_numberOfSteps = steps;
    // Passes the stored value through Set again so that it is read on the new grid: 0.3 stored
    // with 5 steps now reports 0.25, while m_value stays 0.3.
    Set(m_value, true);
    // Set returns before redrawing when the stored value equals the one now read. Going from 5
    // steps to 0 with 0.3 stored is such a case, yet the handle must move from 0.25 to 0.3.
    UpdateVisuals();
}

float StandardScrollbar::StepSize() const
{
    return m_numberOfSteps > 1 ? 1.0f / static_cast<float>(m_numberOfSteps - 1) : 0.1f;
}

void StandardScrollbar::UpdateCachedReferences()
{
    UiRect* handle = m_handleRect.Get();
    m_containerRect = ObjectRef<UiRect>(handle != nullptr ? handle->ParentRectTransform() : nullptr);
}

// Places the handle by anchors alone, as fractions of the track. Only 1 - m_size of the track is
// free for travel, so size 0.25 at value 0.5 gives a movement of 0.375 and anchors from 0.375 to
// 0.625. Across the axis the handle keeps the full 0 to 1.
void StandardScrollbar::UpdateVisuals()
{
    // Cleared before the null checks, so a scrollbar that has lost its handle or track no longer
    // lists the old one as driven.
    m_tracker.Clear();
    UiRect* container = m_containerRect.Get();
    UiRect* handle = m_handleRect.Get();
    if (container == nullptr || handle == nullptr) {
        return;
    }
    glm::vec2 anchorMin(0.0f);
    glm::vec2 anchorMax(1.0f);
    const float movement = Value() * (1.0f - m_size);
    const int axis = static_cast<int>(Axis());
    if (ReverseValue()) {
        // Reversed directions measure from the far end: size 0.25 at value 0.2 gives a movement of
        // 0.15 and anchors from 0.6 to 0.85.
        anchorMin[axis] = 1.0f - movement - m_size;
        anchorMax[axis] = 1.0f - movement;
    } else {
        anchorMin[axis] = movement;
        anchorMax[axis] = movement + m_size;
    }
    m_tracker.Add(*handle, DrivenProperty::AnchorMinX | DrivenProperty::AnchorMinY | DrivenProperty::AnchorMaxX |
                               DrivenProperty::AnchorMaxY);
    handle->SetAnchorMin(anchorMin);
    handle->SetAnchorMax(anchorMax);
}

bool StandardScrollbar::MayDrag(const PointerEvent& event) const
{
    return IsActiveAndEnabled() && IsInteractable() && event.button == PointerButton::Left;
}

void StandardScrollbar::OnPotentialDrag(PointerEvent& event)
{
    // The handle follows from the first pixel.
    event.useDragThreshold = false;
}

void StandardScrollbar::OnDragBegan(PointerEvent& event)
{
    // Cleared ahead of the checks, so paging ends even when the drag itself is turned down.
    m_isPointerDownAndNotDragging = false;
    UiRect* handle = m_handleRect.Get();
    if (!MayDrag(event) || m_containerRect.Get() == nullptr || handle == nullptr) {
        return;
    }
    // Remembers where on the handle it was grabbed, relative to its centre, so it does not jump
    // under the pointer. A drag begun beside the handle keeps zero, which centres the handle on
    // the pointer.
    m_offset = glm::vec2(0.0f);
    if (UiRectPoints::RectangleContainsScreenPoint(*handle, event.position, event.enterCamera.Get())) {
        const std::optional<glm::vec2> local =
            UiRectPoints::ScreenPointToLocalPoint(*handle, event.position, event.pressCamera.Get());
        if (local) {
            m_offset = *local - handle->RectCenter();
        }
    }
}

void StandardScrollbar::OnDragMoved(PointerEvent& event)
{
    // Checked again on each move, so a scrollbar disabled or made non-interactable in mid-drag
    // stops following.
    if (MayDrag(event) && m_containerRect.Get() != nullptr) {
        UpdateDrag(event);
    }
}

// Converts the pointer into a value by finding where the handle's anchored span would start. On a
// track 200 wide starting at -100, with size 0.25, no size delta and no grab offset, a pointer at
// -37.5 gives 62.5 - 25 = 37.5. Divided by the 150 units of travel that is 0.25, or 0.75 when
// reversed.
void StandardScrollbar::UpdateDrag(const PointerEvent& event)
{
    UiRect* container = m_containerRect.Get();
    UiRect* handle = m_handleRect.Get();
    if (event.button != PointerButton::Left || container == nullptr || handle == nullptr) {
        return;
    }
    const std::optional<glm::vec2> local =
        UiRectPoints::ScreenPointToLocalPoint(*container, event.position, event.pressCamera.Get());
    if (!local) {
        return;
    }
    // The handle's lower corner in the track, measured from the track's lower corner.
    const glm::vec2 corner =
        *local - m_offset - container->RectPosition() - (handle->RectSize() - handle->SizeDelta()) * 0.5f;
    const int axis = static_cast<int>(Axis());
    // The distance the handle can travel. It is zero when the handle fills the track, and the test
    // below then avoids the division.
    const float remaining = container->RectSize()[axis] * (1.0f - m_size);
    // Also stops a track whose size is not a number.
    if (!(remaining > 0.0f)) {
        return;
    }
    const float fraction = corner[axis] / remaining;
    // A pointer beyond the track's ends gives a fraction outside 0 to 1, which Set clamps.
    Set(ReverseValue() ? 1.0f - fraction : fraction, true);
}

void StandardScrollbar::OnPointerPressed(PointerEvent& event)
{
    if (!MayDrag(event)) {
        return;
    }
    Selectable::OnPointerPressed(event);
    // Set before the routine starts, because ClickRepeat loops only while this flag holds.
    m_isPointerDownAndNotDragging = true;
    // After a quick release and new press the earlier routine may not have seen the flag drop. It
    // then simply carries on; a second one would page twice per frame.
    if (!m_pointerDownRepeat.IsRunning()) {
        m_pointerDownRepeat = StartRoutine(ClickRepeat());
    }
}

void StandardScrollbar::OnPointerReleased(PointerEvent& event)
{
    Selectable::OnPointerReleased(event);
    // Not guarded by MayDrag, so paging also ends if the scrollbar became non-interactable during
    // the press.
    m_isPointerDownAndNotDragging = false;
}

// Pages once per frame, testing the flag before each step, so a release, a drag or disabling ends
// it at the next test.
Routine StandardScrollbar::ClickRepeat()
{
    while (m_isPointerDownAndNotDragging) {
        ClickRepeatStep();
        co_await EndOfFrame{};
    }
}

void StandardScrollbar::ClickRepeatStep()
{
    UiEventSystem* events = UiEventSystem::Current();
    UiRect* handle = m_handleRect.Get();
    if (events == nullptr || handle == nullptr) {
        return;
    }
    // Reads the pointer's current state, not the press event, so paging follows a pointer that
    // moves while held.
    const PointerEvent& pointer = events->PointerData(PointerButton::Left);
    // Paging pauses once the handle is under the pointer. The press flag stays set, so it resumes
    // if the pointer leaves the handle while still held.
    if (UiRectPoints::RectangleContainsScreenPoint(*handle, pointer.position, pointer.enterCamera.Get())) {
        return;
    }
    const std::optional<glm::vec2> local =
        UiRectPoints::ScreenPointToLocalPoint(*handle, pointer.position, pointer.pressCamera.Get());
    if (!local) {
        return;
    }
    // A page moves the handle towards the pointer, whichever way the value reads.
    bool towardsLower = (*local)[static_cast<int>(Axis())] < 0.0f;
    if (ReverseValue()) {
        towardsLower = !towardsLower;
    }
    // With size 0.25 and value 0.5, a pointer on the lower side pages to 0.25, or to 0.75 when
    // reversed; both move the handle down the track.
    Set(towardsLower ? Value() - m_size : Value() + m_size, true);
}

Selectable* StandardScrollbar::FindSelectableOnLeft()
{
    // Under automatic navigation, null along the scrollbar's own axis tells OnNavigate to change
    // the value. Other modes still ask Selectable, so a neighbour found there takes precedence
    // over stepping.
    if (GetNavigation().mode == NavigationMode::Automatic && Axis() == ScrollbarAxis::Horizontal) {
        return nullptr;
    }
    return Selectable::FindSelectableOnLeft();
}

Selectable* StandardScrollbar::FindSelectableOnRight()
{
    if (GetNavigation().mode == NavigationMode::Automatic && Axis() == ScrollbarAxis::Horizontal) {
        return nullptr;
    }
    return Selectable::FindSelectableOnRight();
}

Selectable* StandardScrollbar::FindSelectableOnUp()
{
    // The vertical counterpart: up and down are kept for the value only when the scrollbar itself
    // is vertical.
    if (GetNavigation().mode == NavigationMode::Automatic && Axis() == ScrollbarAxis::Vertical) {
        return nullptr;
    }
    return Selectable::FindSelectableOnUp();
}

Selectable* StandardScrollbar::FindSelectableOnDown()
{
    if (GetNavigation().mode == NavigationMode::Automatic && Axis() == ScrollbarAxis::Vertical) {
        return nullptr;
    }
    return Selectable::FindSelectableOnDown();
}

// A move along the axis with no neighbour that way changes the value by one step and returns, so
// Selectable never sees it, even at an end where Set clamps. All other moves go to Selectable.
void StandardScrollbar::OnNavigate(MoveEvent& event)
{
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnNavigate(event);
        return;
    }
    const bool horizontal = Axis() == ScrollbarAxis::Horizontal;
    const float step = StepSize();
    switch (event.moveDir) {
    case MoveDirection::Left:
        if (horizontal && FindSelectableOnLeft() == nullptr) {
            // Left moves the handle left in both reading orders, which means a higher value when
            // it counts from the right.
            Set(ReverseValue() ? Value() + step : Value() - step, true);
            return;
        }
        break;
    case MoveDirection::Right:
        if (horizontal && FindSelectableOnRight() == nullptr) {
            Set(ReverseValue() ? Value() - step : Value() + step, true);
            return;
        }
        break;
    case MoveDirection::Up:
        if (!horizontal && FindSelectableOnUp() == nullptr) {
            Set(ReverseValue() ? Value() - step : Value() + step, true);
            return;
        }
        break;
    case MoveDirection::Down:
        if (!horizontal && FindSelectableOnDown() == nullptr) {
            Set(ReverseValue() ? Value() + step : Value() - step, true);
            return;
        }
        break;
    case MoveDirection::None:
        break;
    }
    Selectable::OnNavigate(event);
}

void StandardScrollbar::OnRectDimensionsChanged()
{
    // OnDisable has cleared the driven properties, and a redraw on resize would register them
    // again.
    if (IsActiveAndEnabled()) {
        UpdateVisuals();
    }
}

void StandardScrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Runs without the callback, so enabling does not notify listeners. Set may return early,
    // hence the separate redraw after it.
    Set(m_value, false);
    UpdateVisuals();
}

void StandardScrollbar::OnDisable()
{
    // A press that ends while disabled never reaches the release handler; the paging stops here.
    m_isPointerDownAndNotDragging = false;
    m_tracker.Clear();
    Selectable::OnDisable();
}

}  // namespace Engine::UI
