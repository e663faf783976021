/*
 * Tracks which selectables are enabled and turns pointer, selection and navigation events into one
 * shown state. The event handlers set the pointer-inside, pointer-down and selection flags, then
 * EvaluateAndTransition ranks them and passes the result to DoStateTransition. OnEnable and
 * OnDisable add to and remove from a shared static list, which FindSelectable scans for the best
 * neighbour in a direction. Moves and presses do not set the selection flag themselves: they ask
 * the event system to select an object, and OnSelected and OnDeselected record the outcome.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiEventSystem.h"

namespace Engine::UI {

namespace {

// A function-local static is built on first use, so the list does not depend on the order in which
// source files initialise. It holds plain pointers and owns nothing, which is why both OnDisable
// and the destructor erase from it.
std::vector<Selectable*>& EnabledSelectables()
{
    static std::vector<Selectable*> selectables;
    return selectables;
}

}  // namespace

// The copy takes the interactable setting and the navigation record but starts without hover,
// press or selection. It joins the enabled list when its own OnEnable runs.
Selectable::Selectable(const Selectable& other)
    : Cloneable<Selectable, Behaviour>(other), m_interactable(other.m_interactable), m_navigation(other.m_navigation)
{
}

Selectable::~Selectable()
{
    std::erase(EnabledSelectables(), this);
}

std::vector<Selectable*> Selectable::AllSelectables()
{
    return EnabledSelectables();
}

void Selectable::OnEnable()
{
    EnabledSelectables().push_back(this);
    UiEventSystem* events = UiEventSystem::Current();
    // The object may have been selected while this component was disabled, so the flag is read
    // back from the event system instead of waiting for OnSelected.
    m_hasSelection = events != nullptr && events->SelectedObject() == &Owner();
    EvaluateAndTransition(true);
}

void Selectable::OnDisable()
{
    std::erase(EnabledSelectables(), this);
    UiEventSystem* events = UiEventSystem::Current();
    // A selection change already under way is left alone; the flags below are cleared by hand
    // either way.
    if (events != nullptr && events->SelectedObject() == &Owner() && !events->AlreadySelecting()) {
        events->SetSelectedObject(nullptr);
    }
    m_pointerInside = false;
    m_pointerDown = false;
    m_hasSelection = false;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::SetInteractable(bool interactable)
{
    if (interactable == m_interactable) {
        return;
    }
    m_interactable = interactable;
    if (!interactable) {
        UiEventSystem* events = UiEventSystem::Current();
        if (events != nullptr && IsAttached() && events->SelectedObject() == &Owner() && !events->AlreadySelecting()) {
            events->SetSelectedObject(nullptr);
        }
    }
    EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const
{
    return m_interactable && IsActiveAndEnabled();
}

glm::vec3 Selectable::NavigationCentre() const
{
    return GetTransform().Position();
}

Selectable* Selectable::FindSelectable(const glm::vec3& direction) const
{
    // A zero vector names no direction, and normalising it would divide by zero.
    if (glm::dot(direction, direction) <= 0.0f) {
        return nullptr;
    }
    const glm::vec3 unit = glm::normalize(direction);
    const glm::vec3 from = NavigationCentre();
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* candidate : EnabledSelectables()) {
        if (candidate == this || !candidate->IsInteractable() || candidate->m_navigation.mode == NavigationMode::None) {
            continue;
        }
        const glm::vec3 offset = candidate->NavigationCentre() - from;
        const float along = glm::dot(unit, offset);
        // Drops candidates behind or exactly sideways, and also one with the same centre, whose
        // zero offset would divide by zero in the score.
        if (along <= 0.0f) {
            continue;
        }
        // Projection per squared distance prefers near candidates straight ahead.
        const float score = along / glm::dot(offset, offset);
        // Looking along (1, 0, 0), an offset of (4, 0, 0) scores 4/16 = 0.25, while (10, 0, 0) and
        // (5, 5, 0) both score 0.1. On a tie the strict comparison keeps the one enabled first.
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

Selectable* Selectable::FindSelectableOnLeft()
{
    // An explicit link is returned as it stands, without the interactable and mode tests that
    // FindSelectable applies.
    if (m_navigation.mode == NavigationMode::Explicit) {
        return m_navigation.selectOnLeft.Get();
    }
    if (m_navigation.mode == NavigationMode::Horizontal || m_navigation.mode == NavigationMode::Automatic) {
        // Left follows the control's own rotation: turned 90 degrees counter-clockwise, it
        // searches along (0, -1, 0).
        return FindSelectable(GetTransform().Rotation() * glm::vec3(-1.0f, 0.0f, 0.0f));
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnRight()
{
    if (m_navigation.mode == NavigationMode::Explicit) {
        return m_navigation.selectOnRight.Get();
    }
    if (m_navigation.mode == NavigationMode::Horizontal || m_navigation.mode == NavigationMode::Automatic) {
        return FindSelectable(GetTransform().Rotation() * glm::vec3(1.0f, 0.0f, 0.0f));
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnUp()
{
    if (m_navigation.mode == NavigationMode::Explicit) {
        return m_navigation.selectOnUp.Get();
    }
    if (m_navigation.mode == NavigationMode::Vertical || m_navigation.mode == NavigationMode::Automatic) {
        return FindSelectable(GetTransform().Rotation() * glm::vec3(0.0f, 1.0f, 0.0f));
    }
    return nullptr;
}

Selectable* Selectable::FindSelectableOnDown()
{
    if (m_navigation.mode == NavigationMode::Explicit) {
        return m_navigation.selectOnDown.Get();
    }
    if (m_navigation.mode == NavigationMode::Vertical || m_navigation.mode == NavigationMode::Automatic) {
        return FindSelectable(GetTransform().Rotation() * glm::vec3(0.0f, -1.0f, 0.0f));
    }
    return nullptr;
}

void Selectable::Select()
{
    UiEventSystem* events = UiEventSystem::Current();
    if (events != nullptr && !events->AlreadySelecting()) {
        events->SetSelectedObject(&Owner());
    }
}

void Selectable::Navigate(Selectable* target)
{
    if (target != nullptr && target->IsActiveAndEnabled()) {
        target->Select();
    }
}

void Selectable::OnNavigate(MoveEvent& event)
{
    switch (event.moveDir) {
    case MoveDirection::Left:
        Navigate(FindSelectableOnLeft());
        break;
    case MoveDirection::Right:
        Navigate(FindSelectableOnRight());
        break;
    case MoveDirection::Up:
        Navigate(FindSelectableOnUp());
        break;
    case MoveDirection::Down:
        Navigate(FindSelectableOnDown());
        break;
    case MoveDirection::None:
        break;
    }
}

void Selectable::OnPointerPressed(PointerEvent& event)
{
    if (event.button != PointerButton::Left) {
        return;
    }
    if (IsInteractable() && m_navigation.mode != NavigationMode::None) {
        Select();
    }
    // Recorded even when not interactable; the evaluation still yields Disabled, which outranks a
    // press.
    m_pointerDown = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerReleased(PointerEvent& event)
{
    if (event.button != PointerButton::Left) {
        return;
    }
    m_pointerDown = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEntered(PointerEvent&)
{
    m_pointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExited(PointerEvent&)
{
    m_pointerInside = false;
    EvaluateAndTransition(false);
}

void Selectable::OnSelected(UiEvent&)
{
    m_hasSelection = true;
    EvaluateAndTransition(false);
}

void Selectable::OnDeselected(UiEvent&)
{
    m_hasSelection = false;
    EvaluateAndTransition(false);
}

// The first match wins: Disabled, Pressed, Selected, Highlighted, Normal. A selected control
// pressed and then dragged off shows Selected, and returns to Pressed when the pointer comes back
// with the button still down.
void Selectable::EvaluateAndTransition(bool instant)
{
    SelectionState state = SelectionState::Normal;
    if (!m_interactable) {
        state = SelectionState::Disabled;
    } else if (m_pointerDown && m_pointerInside) {
        state = SelectionState::Pressed;
    } else if (m_hasSelection) {
        state = SelectionState::Selected;
    } else if (m_pointerInside) {
        state = SelectionState::Highlighted;
    }
    if (state != m_state || instant) {
        DoStateTransition(state, instant);
    }
}

// An override has to call this base version, because m_state is written here and
// EvaluateAndTransition compares against it to skip repeats.
void Selectable::DoStateTransition(SelectionState state, bool)
{
    m_state = state;
}

}  // namespace Engine::UI
