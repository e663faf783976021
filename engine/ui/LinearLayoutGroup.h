#pragma once

#include "engine/ui/LayoutGroup.h"

namespace Engine::UI {

// Places its children in one row (horizontal) or one column (vertical), in hierarchy order
// (reversed with ReverseArrangement), `spacing` apart inside the padding.
//
// Along the row each child gets a size between its min and preferred size (interpolated by how
// much of the span from the group's total min to its total preferred size is available), plus a
// share of any space left beyond the total preferred size in proportion to its flexible size.
// When no child is flexible the row is placed by the child alignment instead. Across the row a
// child fills the inner space when it is flexible, otherwise takes its preferred size (at least
// its min, at most the inner space), aligned by the child alignment.
//
// With child size control off on an axis, the child's current size counts as its min and
// preferred size and the group only moves it (aligned within its cell); force expand makes every
// child at least flexible 1 on that axis.
//
//   auto& row = panel.AddComponent<Engine::UI::LinearLayoutGroup>();
//   row.SetOrientation(Engine::UI::RectAxis::Horizontal); row.SetSpacing(8);
class LinearLayoutGroup : public Cloneable<LinearLayoutGroup, LayoutGroup> {
public:
    LinearLayoutGroup() = default;

    RectAxis Orientation() const { return m_orientation; }
    void SetOrientation(RectAxis orientation) { SetProperty(m_orientation, orientation); }
    float Spacing() const { return m_spacing; }
    void SetSpacing(float spacing) { SetProperty(m_spacing, spacing); }
    bool ChildControlWidth() const { return m_childControl[0]; }
    void SetChildControlWidth(bool control) { SetProperty(m_childControl[0], control); }
    bool ChildControlHeight() const { return m_childControl[1]; }
    void SetChildControlHeight(bool control) { SetProperty(m_childControl[1], control); }
    bool ChildForceExpandWidth() const { return m_forceExpand[0]; }
    void SetChildForceExpandWidth(bool expand) { SetProperty(m_forceExpand[0], expand); }
    bool ChildForceExpandHeight() const { return m_forceExpand[1]; }
    void SetChildForceExpandHeight(bool expand) { SetProperty(m_forceExpand[1], expand); }
    bool ReverseArrangement() const { return m_reverseArrangement; }
    void SetReverseArrangement(bool reverse) { SetProperty(m_reverseArrangement, reverse); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    struct ChildSizes {
        float min;
        float preferred;
        float flexible;
    };
    ChildSizes SizesOf(const UiRect& child, RectAxis axis) const;
    void InputsAlong(RectAxis axis);
    void PlaceAlong(RectAxis axis);

    RectAxis m_orientation = RectAxis::Horizontal;
    float m_spacing = 0.0f;
    bool m_childControl[2] = {false, false};
    bool m_forceExpand[2] = {true, true};
    bool m_reverseArrangement = false;
};

}  // namespace Engine::UI
