/*
 * Measures and places children in a single line. The input passes add up child sizes along the
 * orientation and take the largest across it, then store the totals in the base class. The output
 * passes read those totals back to decide how far each child grows from its min, so they rely on
 * the input pass of the same axis having run. Both sides get child sizes from SizesOf, which keeps
 * measuring and placing consistent.
 */
#include "engine/ui/LinearLayoutGroup.h"

#include <algorithm>

#include "engine/core/ScratchVector.h"
#include "engine/ui/LayoutSizes.h"

namespace Engine::UI {

LinearLayoutGroup::ChildSizes LinearLayoutGroup::SizesOf(const UiRect& child, RectAxis axis) const
{
    const int i = AxisIndex(axis);
    ChildSizes sizes{};
    if (m_childControl[i]) {
        sizes.min = LayoutSizes::MinSize(child, axis);
        sizes.preferred = LayoutSizes::PreferredSize(child, axis);
        sizes.flexible = LayoutSizes::FlexibleSize(child, axis);
    } else {
        sizes.min = sizes.preferred = child.RectSize()[i];
        sizes.flexible = 0.0f;
    }
    // Force expand is a floor, not a replacement: a child with flexible size 3 keeps 3, and one
    // with 0 gets 1.
    if (m_forceExpand[i]) {
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    }
    return sizes;
}

void LinearLayoutGroup::CalculateLayoutInputHorizontal()
{
    // The base call collects the child list that both axes use, so it must come before the sums.
    LayoutGroup::CalculateLayoutInputHorizontal();
    InputsAlong(RectAxis::Horizontal);
}

void LinearLayoutGroup::CalculateLayoutInputVertical()
{
    InputsAlong(RectAxis::Vertical);
}

void LinearLayoutGroup::SetLayoutHorizontal()
{
    PlaceAlong(RectAxis::Horizontal);
}

void LinearLayoutGroup::SetLayoutVertical()
{
    PlaceAlong(RectAxis::Vertical);
}

void LinearLayoutGroup::InputsAlong(RectAxis axis)
{
    const bool along = axis == m_orientation;
    const float padding =
        axis == RectAxis::Horizontal ? Padding().left + Padding().right : Padding().top + Padding().bottom;
    float totalMin = 0.0f;
    float totalPreferred = 0.0f;
    float totalFlexible = 0.0f;
    const auto& children = RectChildren();
    for (const UiRect* child : children) {
        const ChildSizes sizes = SizesOf(*child, axis);
        if (along) {
            totalMin += sizes.min;
            totalPreferred += sizes.preferred;
            totalFlexible += sizes.flexible;
        } else {
            totalMin = std::max(totalMin, sizes.min);
            totalPreferred = std::max(totalPreferred, sizes.preferred);
            totalFlexible = std::max(totalFlexible, sizes.flexible);
        }
    }
    // Three children of min 20 and preferred 40, spacing 5 and padding 10 on both sides give gaps
    // of 10, a total min of 60 + 10 + 20 = 90 and a total preferred of 150.
    if (along && children.size() > 1) {
        const float gaps = m_spacing * static_cast<float>(children.size() - 1);
        totalMin += gaps;
        totalPreferred += gaps;
    }
    totalMin += padding;
    totalPreferred = std::max(totalMin, totalPreferred + padding);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutGroup::PlaceAlong(RectAxis axis)
{
    const int i = AxisIndex(axis);
    const bool horizontal = axis == RectAxis::Horizontal;
    const float size = RectSize()[i];
    const float alignment = AlignmentOnAxis(axis);
    const bool control = m_childControl[i];
    // Placing children runs their listeners, which may rebuild this group's child list: the
    // pass walks a copy, in a buffer reused from pass to pass.
    ScratchVector<UiRect*> scratch;
    std::vector<UiRect*>& children = *scratch;
    children = RectChildren();
    if (m_reverseArrangement) {
        std::reverse(children.begin(), children.end());
    }

    if (axis != m_orientation) {
        const float inner = size - (horizontal ? Padding().left + Padding().right : Padding().top + Padding().bottom);
        for (UiRect* child : children) {
            const ChildSizes sizes = SizesOf(*child, axis);
            // With size 100 and inner space 80, a child preferring 50 gets 50 and a flexible one
            // gets 80. A min of 90 still wins and overflows the padding.
            const float limit = sizes.flexible > 0.0f ? size : sizes.preferred;
            const float space = std::max(sizes.min, std::min(inner, limit));
            const float start = StartOffset(axis, space);
            if (control) {
                SetChildAlongAxis(*child, axis, start, space);
            } else {
                // An uncontrolled child keeps its size and is shifted within its cell: a 50 wide
                // child in an 80 wide cell, centred, moves by 15.
                SetChildAlongAxis(*child, axis, start + (space - child->RectSize()[i]) * alignment);
            }
        }
        return;
    }

    const float totalMin = horizontal ? MinWidth() : MinHeight();
    const float totalPreferred = horizontal ? PreferredWidth() : PreferredHeight();
    const float totalFlexible = horizontal ? FlexibleWidth() : FlexibleHeight();
    float position = horizontal ? Padding().left : Padding().top;
    float perFlexible = 0.0f;
    const float surplus = size - totalPreferred;
    if (surplus > 0.0f) {
        if (totalFlexible > 0.0f) {
            // With size 200, total preferred 150 and total flexible 4, each flexible unit is worth
            // 12.5.
            perFlexible = surplus / totalFlexible;
        } else {
            const float padding = horizontal ? Padding().left + Padding().right : Padding().top + Padding().bottom;
            // The stored total includes padding, but StartOffset expects a length without it.
            position = StartOffset(axis, totalPreferred - padding);
        }
    }
    float toPreferred = 0.0f;
    // Equal totals would divide by zero. Leaving the factor at 0 is right then, since each child's
    // min equals its preferred size. Otherwise, with totals 90 and 150 and size 120, the factor is
    // 0.5 and a 20 to 40 child gets 30. Below the total min it stays 0 and the children overflow.
    if (totalMin != totalPreferred) {
        toPreferred = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
    }
    for (UiRect* child : children) {
        const ChildSizes sizes = SizesOf(*child, axis);
        const float childSize = sizes.min + (sizes.preferred - sizes.min) * toPreferred + sizes.flexible * perFlexible;
        if (control) {
            SetChildAlongAxis(*child, axis, position, childSize);
        } else {
            SetChildAlongAxis(*child, axis, position + (childSize - child->RectSize()[i]) * alignment);
        }
        // Advances by the cell, not by the child's own size, so uncontrolled children keep their
        // slots.
        position += childSize + m_spacing;
    }
}

}  // namespace Engine::UI
