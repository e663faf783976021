#pragma once

#include "cslib/utility/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine::UI {

// A selectable that raises its click event on a left click, and on a submit from navigation
// (Press, also what a submit to the selected button does). Nothing happens while it is not interactable.
//
//   button.OnClick().Add(CSLib::Utility::Delegate<>(this, &Dialog::Confirm));
class UiButton : public Cloneable<UiButton, Selectable>, public PointerClickReceiver, public SubmitReceiver {
public:
    UiButton() = default;
    UiButton(const UiButton& other) : Cloneable<UiButton, Selectable>(other) {}

    CSLib::Utility::Event<>& OnClick() { return m_onClick; }
    // Raises the click event when the button is interactable.
    void Press();

    void OnPointerClicked(PointerEvent& event) override;
    void OnSubmitted(UiEvent& event) override;

private:
    CSLib::Utility::Event<> m_onClick;
};

}  // namespace Engine::UI
