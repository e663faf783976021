/*
 * Routes left clicks and submits through Press, so one interactable check guards the click event
 * for both.
 */
#include "engine/ui/UiButton.h"

namespace Engine::UI {

void UiButton::Press()
{
    if (IsInteractable()) {
        m_onClick.Invoke();
    }
}

void UiButton::OnPointerClicked(PointerEvent& event)
{
    if (event.button == PointerButton::Left) {
        Press();
    }
}

void UiButton::OnSubmitted(UiEvent&)
{
    Press();
}

}  // namespace Engine::UI
