#include "udlib/ui/CCUiScrollbar.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/ProfilerMarker.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRectPoints.h"
#include "udlib/ui/CallbackGuard.h"

namespace UDLib::UI {

using Engine::ConsoleLog;
using Engine::UI::DrivenProperty;
using Engine::UI::PointerButton;
using Engine::UI::PointerEvent;
using Engine::UI::Selectable;
using Engine::UI::UiRect;
using Engine::UI::UiRectPoints;

CCUiScrollbar::CCUiScrollbar(const CCUiScrollbar& other)
    : Engine::Cloneable<CCUiScrollbar, Selectable>(other),
      CanvasElement(other),
      UiRectListener(other),
      TargetScrollrect(other.TargetScrollrect),
      m_HandleRect(other.m_HandleRect),
      m_Direction(other.m_Direction),
      m_Value(other.m_Value),
      m_Size(other.m_Size),
      m_NumberOfSteps(other.m_NumberOfSteps)
{
}

void CCUiScrollbar::RemapReferences(const Engine::CloneMap& map)
{
    Selectable::RemapReferences(map);
    map.Remap(m_HandleRect);
    map.Remap(TargetScrollrect);
}

const Engine::Transform* CCUiScrollbar::ElementTransform() const
{
    return IsAttached() ? &GetTransform() : nullptr;
}

// ---- properties ----

void CCUiScrollbar::SetHandleRect(UiRect* handle)
{
    if (handle == m_HandleRect.Get()) {
        return;
    }
    m_HandleRect = Engine::ObjectRef<UiRect>(handle);
    UpdateCachedReferences();
    UpdateVisuals();
}

void CCUiScrollbar::SetDirection(Direction direction)
{
    if (direction == m_Direction) {
        return;
    }
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
        ConsoleLog::Error("CCUiScrollbar: direction {0} refused; the direction stays {1}",
                          static_cast<int>(direction), static_cast<int>(m_Direction));
        return;
    }
    m_Direction = direction;
    UpdateVisuals();
}

void CCUiScrollbar::SetDirection(Direction direction, bool includeRectLayouts)
{
    const Axis oldAxis = axis();
    const bool oldReverse = reverseValue();
    SetDirection(direction);
    auto* own = IsAttached() ? dynamic_cast<UiRect*>(&GetTransform()) : nullptr;
    if (!includeRectLayouts || own == nullptr) {
        return;
    }
    if (axis() != oldAxis) {
        own->FlipLayoutAxes(true, true);
    }
    if (reverseValue() != oldReverse) {
        own->FlipLayoutOnAxis(static_cast<Engine::UI::RectAxis>(axis()), true, true);
    }
}

float CCUiScrollbar::value() const
{
    if (m_NumberOfSteps > 1) {
        const float last = static_cast<float>(m_NumberOfSteps - 1);
        // nearbyint rounds in the default mode: to the nearest, exact halves to the even neighbour.
        return std::nearbyint(m_Value * last) / last;
    }
    return m_Value;
}

void CCUiScrollbar::SetSize(float size)
{
    if (!std::isfinite(size)) {
        ConsoleLog::Error("CCUiScrollbar: size {0} refused; the size stays {1}", size, m_Size);
        return;
    }
    // A handle longer than its track or of negative length would leave it; 0..1 is all it can show.
    const float clamped = std::clamp(size, 0.0f, 1.0f);
    if (clamped != size) {
        ConsoleLog::Error("CCUiScrollbar: size {0} is outside 0..1; {1} is used", size, clamped);
    }
    m_Size = clamped;
}

void CCUiScrollbar::SetNumberOfSteps(int steps)
{
    m_NumberOfSteps = steps;
    Set(m_Value, true);
    UpdateVisuals();
}

CCUiScrollbar::Axis CCUiScrollbar::axis() const
{
    return m_Direction == Direction::BottomToTop || m_Direction == Direction::TopToBottom ? Axis::Vertical
                                                                                           : Axis::Horizontal;
}

bool CCUiScrollbar::reverseValue() const
{
    return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom;
}

float CCUiScrollbar::stepSize() const
{
    return m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(m_NumberOfSteps - 1) : 0.1f;
}

// ---- value ----

void CCUiScrollbar::Set(float input)
{
    Set(input, true);
}

void CCUiScrollbar::Set(float input, bool sendCallback)
{
    if (std::isnan(input)) {
        ConsoleLog::Error("CCUiScrollbar: value NaN refused; the value stays {0}", value());
        return;
    }
    const float previous = m_Value;
    m_Value = std::clamp(input, 0.0f, 1.0f);
    if (previous == value()) {
        return;
    }
    UpdateVisuals();
    if (sendCallback) {
        Engine::UI::ProfilerMarker::Scope marker("Scrollbar.value");
        CallbackGuard::Run("CCUiScrollbar", "onValueChanged", [this] { m_OnValueChanged.Invoke(value()); });
    }
}

void CCUiScrollbar::UpdateCachedReferences()
{
    UiRect* handle = m_HandleRect.Get();
    m_ContainerRect = Engine::ObjectRef<UiRect>(handle != nullptr ? handle->ParentRectTransform() : nullptr);
}

void CCUiScrollbar::UpdateVisuals()
{
    m_Tracker.Clear();
    UiRect* container = m_ContainerRect.Get();
    UiRect* handle = m_HandleRect.Get();
    if (container == nullptr || handle == nullptr) {
        return;
    }
    m_Tracker.Add(*handle, DrivenProperty::AnchorMinX | DrivenProperty::AnchorMinY | DrivenProperty::AnchorMaxX |
                               DrivenProperty::AnchorMaxY);
    glm::vec2 anchorMin(0.0f);
    glm::vec2 anchorMax(1.0f);
    const float movement = value() * (1.0f - m_Size);
    const int axisIndex = static_cast<int>(axis());
    if (reverseValue()) {
        anchorMin[axisIndex] = 1.0f - movement - m_Size;
        anchorMax[axisIndex] = 1.0f - movement;
    } else {
        anchorMin[axisIndex] = movement;
        anchorMax[axisIndex] = movement + m_Size;
    }
    handle->SetAnchorMin(anchorMin);
    handle->SetAnchorMax(anchorMax);
}

// ---- drag ----

bool CCUiScrollbar::MayDrag(const PointerEvent& event) const
{
    return IsActiveAndEnabled() && IsInteractable() && event.button == PointerButton::Left;
}

void CCUiScrollbar::OnPotentialDrag(PointerEvent& event)
{
    // The handle follows from the first pixel.
    event.useDragThreshold = false;
}

void CCUiScrollbar::OnDragBegan(PointerEvent& event)
{
    isPointerDownAndNotDragging = false;
    UiRect* handle = m_HandleRect.Get();
    if (!MayDrag(event) || m_ContainerRect.Get() == nullptr || handle == nullptr) {
        return;
    }
    m_Offset = glm::vec2(0.0f);
    if (UiRectPoints::RectangleContainsScreenPoint(*handle, event.position, event.enterCamera.Get())) {
        if (const std::optional<glm::vec2> local =
                UiRectPoints::ScreenPointToLocalPoint(*handle, event.position, event.pressCamera.Get())) {
            m_Offset = *local - handle->RectCenter();
        }
    }
}

void CCUiScrollbar::OnDragMoved(PointerEvent& event)
{
    if (MayDrag(event) && m_ContainerRect.Get() != nullptr) {
        UpdateDrag(event);
    }
}

void CCUiScrollbar::UpdateDrag(const PointerEvent& event)
{
    UiRect* container = m_ContainerRect.Get();
    UiRect* handle = m_HandleRect.Get();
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
        *local - m_Offset - container->RectPosition() - (handle->RectSize() - handle->SizeDelta()) * 0.5f;
    const int axisIndex = static_cast<int>(axis());
    const float remaining = container->RectSize()[axisIndex] * (1.0f - m_Size);
    if (!(remaining > 0.0f)) {
        return;
    }
    const float fraction = corner[axisIndex] / remaining;
    Set(reverseValue() ? 1.0f - fraction : fraction, true);
}

// ---- click repeat ----

void CCUiScrollbar::OnPointerPressed(PointerEvent& event)
{
    if (!MayDrag(event)) {
        return;
    }
    Selectable::OnPointerPressed(event);
    isPointerDownAndNotDragging = true;
    // One routine pages for as long as the press lasts; a second press while it runs joins it.
    if (!m_PointerDownRepeat.IsRunning()) {
        m_PointerDownRepeat = StartRoutine(ClickRepeat());
    }
}

void CCUiScrollbar::OnPointerReleased(PointerEvent& event)
{
    Selectable::OnPointerReleased(event);
    isPointerDownAndNotDragging = false;
}

Engine::Routine CCUiScrollbar::ClickRepeat()
{
    while (isPointerDownAndNotDragging) {
        ClickRepeatStep();
        co_await Engine::EndOfFrame{};
    }
}

void CCUiScrollbar::ClickRepeatStep()
{
    Engine::UI::UiEventSystem* events = Engine::UI::UiEventSystem::Current();
    UiRect* handle = m_HandleRect.Get();
    if (events == nullptr || handle == nullptr) {
        return;
    }
    const PointerEvent& pointer = events->PointerData(PointerButton::Left);
    if (UiRectPoints::RectangleContainsScreenPoint(*handle, pointer.position, pointer.enterCamera.Get())) {
        return;
    }
    const std::optional<glm::vec2> local =
        UiRectPoints::ScreenPointToLocalPoint(*handle, pointer.position, pointer.pressCamera.Get());
    if (!local) {
        return;
    }
    // A page moves the handle towards the pointer, whichever way the value reads.
    bool towardsLower = (*local)[static_cast<int>(axis())] < 0.0f;
    if (reverseValue()) {
        towardsLower = !towardsLower;
    }
    Set(towardsLower ? value() - m_Size : value() + m_Size, true);
}

// ---- navigation ----

// With automatic navigation the keys along the scrollbar's axis move its value, not the selection.
Selectable* CCUiScrollbar::FindSelectableOnLeft()
{
    if (GetNavigation().mode == Engine::UI::NavigationMode::Automatic && axis() == Axis::Horizontal) {
        return nullptr;
    }
    return Selectable::FindSelectableOnLeft();
}

Selectable* CCUiScrollbar::FindSelectableOnRight()
{
    if (GetNavigation().mode == Engine::UI::NavigationMode::Automatic && axis() == Axis::Horizontal) {
        return nullptr;
    }
    return Selectable::FindSelectableOnRight();
}

Selectable* CCUiScrollbar::FindSelectableOnUp()
{
    if (GetNavigation().mode == Engine::UI::NavigationMode::Automatic && axis() == Axis::Vertical) {
        return nullptr;
    }
    return Selectable::FindSelectableOnUp();
}

Selectable* CCUiScrollbar::FindSelectableOnDown()
{
    if (GetNavigation().mode == Engine::UI::NavigationMode::Automatic && axis() == Axis::Vertical) {
        return nullptr;
    }
    return Selectable::FindSelectableOnDown();
}

void CCUiScrollbar::OnNavigate(Engine::UI::MoveEvent& event)
{
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnNavigate(event);
        return;
    }
    const bool horizontal = axis() == Axis::Horizontal;
    const float step = stepSize();
    switch (event.moveDir) {
    case Engine::UI::MoveDirection::Left:
        if (horizontal && FindSelectableOnLeft() == nullptr) {
            Set(reverseValue() ? value() + step : value() - step, true);
            return;
        }
        break;
    case Engine::UI::MoveDirection::Right:
        if (horizontal && FindSelectableOnRight() == nullptr) {
            Set(reverseValue() ? value() - step : value() + step, true);
            return;
        }
        break;
    case Engine::UI::MoveDirection::Up:
        if (!horizontal && FindSelectableOnUp() == nullptr) {
            Set(reverseValue() ? value() - step : value() + step, true);
            return;
        }
        break;
    case Engine::UI::MoveDirection::Down:
        if (!horizontal && FindSelectableOnDown() == nullptr) {
            Set(reverseValue() ? value() + step : value() - step, true);
            return;
        }
        break;
    case Engine::UI::MoveDirection::None: break;
    }
    Selectable::OnNavigate(event);
}

// ---- lifecycle ----

void CCUiScrollbar::OnRectDimensionsChanged()
{
    if (IsActiveAndEnabled()) {
        UpdateVisuals();
    }
}

void CCUiScrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    Set(m_Value, false);
    UpdateVisuals();
}

void CCUiScrollbar::OnDisable()
{
    // A press that ends while disabled never reaches the release handler; the paging stops here.
    isPointerDownAndNotDragging = false;
    m_Tracker.Clear();
    Selectable::OnDisable();
}

}  // namespace UDLib::UI
