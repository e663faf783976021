#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/ui/DrivenRectProperties.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/LayoutItem.h"
#include "engine/ui/LayoutPadding.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

// The base of every group that places its children: padding, child alignment, the children it
// lays out (active UI rectangles not ignoring layout, in hierarchy order), its own sizes, and
// placement of a child along an axis measured from the group's top-left corner. Subclasses fill
// the sizes in the input passes (SetLayoutInputForAxis) and place children in the output passes.
//
//   SetChildAlongAxis(child, RectAxis::Horizontal, padding.left, 80);   // 80 wide, at the left padding
class LayoutGroup : public Behaviour, public LayoutItem, public LayoutController, public UiRectListener {
public:
    const LayoutPadding& Padding() const { return m_padding; }
    void SetPadding(const LayoutPadding& padding);
    ChildAlignment GetChildAlignment() const { return m_childAlignment; }
    void SetChildAlignment(ChildAlignment alignment);

    // The children laid out, collected by the horizontal input pass.
    const std::vector<UiRect*>& RectChildren() const { return m_rectChildren; }

    void CalculateLayoutInputHorizontal() override;
    float MinWidth() const override { return m_totalMin.x; }
    float PreferredWidth() const override { return m_totalPreferred.x; }
    float FlexibleWidth() const override { return m_totalFlexible.x; }
    float MinHeight() const override { return m_totalMin.y; }
    float PreferredHeight() const override { return m_totalPreferred.y; }
    float FlexibleHeight() const override { return m_totalFlexible.y; }

    void OnRectDimensionsChanged() override;
    // Marks this group's layout for rebuild (a change of its options or its children).
    void SetDirty();

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other);

    void OnEnable() override;
    void OnDisable() override;

    // The group's own rectangle (null on a plain transform).
    UiRect* Rect() const;
    glm::vec2 RectSize() const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, RectAxis axis);
    // Where along the axis a block of `requiredSpaceWithoutPadding` starts inside the padding,
    // from the alignment (0, 0.5 or 1 of the free space; the free space may be negative).
    float StartOffset(RectAxis axis, float requiredSpaceWithoutPadding) const;
    float AlignmentOnAxis(RectAxis axis) const;
    // Anchors the child on the axis to the group's left (or top) edge and puts its left (or top)
    // edge at `position` from there, with `size` along the axis; records what it drives.
    void SetChildAlongAxis(UiRect& child, RectAxis axis, float position, float size);
    // The same, keeping the child's current size.
    void SetChildAlongAxis(UiRect& child, RectAxis axis, float position);
    DrivenRectProperties& Tracker() { return m_tracker; }
    // Sets a field and marks the layout dirty, on a real change only.
    template <typename T>
    void SetProperty(T& field, const T& value)
    {
        if (field == value) {
            return;
        }
        field = value;
        SetDirty();
    }

private:
    LayoutPadding m_padding;
    ChildAlignment m_childAlignment = ChildAlignment::UpperLeft;
    std::vector<UiRect*> m_rectChildren;
    glm::vec2 m_totalMin{0.0f};
    glm::vec2 m_totalPreferred{0.0f};
    glm::vec2 m_totalFlexible{0.0f};
    DrivenRectProperties m_tracker;
};

}  // namespace Engine::UI
