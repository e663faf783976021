#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/ui/UiEventReceivers.h"

namespace Engine::UI {

// How navigation moves leave a selectable.
enum class NavigationMode : int {
    None = 0,        // never left by navigation, never selected by a press
    Horizontal = 1,  // left and right only, to the nearest selectable that way
    Vertical = 2,    // up and down only
    Automatic = 3,   // all four directions, to the nearest selectable that way
    Explicit = 4,    // to the four neighbours named in the navigation record
};

// The visual state a selectable shows (its transition target reads it).
enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

class Selectable;

struct Navigation {
    NavigationMode mode = NavigationMode::Automatic;
    ObjectRef<Selectable> selectOnUp;
    ObjectRef<Selectable> selectOnDown;
    ObjectRef<Selectable> selectOnLeft;
    ObjectRef<Selectable> selectOnRight;
};

// A control that can be pressed, hovered, selected and navigated between: the base of buttons and
// scrollbars. A left press selects it (unless its navigation mode is None); navigation moves go
// from the selected control to the neighbour found in that direction.
//
//   Selectable* right = button.FindSelectableOnRight();   // null at the right edge
//   button.SetInteractable(false);                        // shows Disabled, ignores the pointer
class Selectable : public Cloneable<Selectable, Behaviour>,
                   public PointerDownReceiver,
                   public PointerUpReceiver,
                   public PointerEnterReceiver,
                   public PointerExitReceiver,
                   public MoveReceiver,
                   public SelectReceiver,
                   public DeselectReceiver {
public:
    Selectable() = default;
    Selectable(const Selectable& other);
    ~Selectable() override;

    // Enabled selectables of active objects, in the order they were enabled.
    static std::vector<Selectable*> AllSelectables();

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    // Interactable and active: the pointer and navigation reach it.
    bool IsInteractable() const;

    const Navigation& GetNavigation() const { return m_navigation; }
    void SetNavigation(const Navigation& navigation) { m_navigation = navigation; }

    SelectionState CurrentSelectionState() const { return m_state; }
    bool IsPointerInside() const { return m_pointerInside; }
    bool IsPointerDown() const { return m_pointerDown; }
    bool HasSelection() const { return m_hasSelection; }

    // The neighbour a navigation move would go to; null when there is none.
    virtual Selectable* FindSelectableOnLeft();
    virtual Selectable* FindSelectableOnRight();
    virtual Selectable* FindSelectableOnUp();
    virtual Selectable* FindSelectableOnDown();
    // The nearest interactable selectable whose centre lies in `direction` (world) from this one:
    // the one with the largest projection onto the direction per squared distance.
    Selectable* FindSelectable(const glm::vec3& direction) const;

    // Makes this the event system's selected object.
    void Select();

    void OnPointerPressed(PointerEvent& event) override;
    void OnPointerReleased(PointerEvent& event) override;
    void OnPointerEntered(PointerEvent& event) override;
    void OnPointerExited(PointerEvent& event) override;
    void OnNavigate(MoveEvent& event) override;
    void OnSelected(UiEvent& event) override;
    void OnDeselected(UiEvent& event) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Called when the shown state changes; transitions (colours, sprites) hook in here.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant);
    // The world point navigation measures from and to.
    virtual glm::vec3 NavigationCentre() const;

private:
    void Navigate(Selectable* target);

    bool m_interactable = true;
    Navigation m_navigation;
    SelectionState m_state = SelectionState::Normal;
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_hasSelection = false;
};

}  // namespace Engine::UI
