/*
 * Gives layout groups their common parts: collecting children, storing size totals, computing
 * aligned start offsets and driving a child's anchors, size and position. A derived group calls
 * the horizontal input step first, because it rebuilds the child list and empties the tracker, and
 * then places children through SetChildAlongAxis, which fills the tracker again. Changes outside a
 * layout rebuild mark the rectangle for a new one.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutSizes.h"

namespace Engine::UI {

// Copies the settings only. The child list and the tracker belong to the other group's children,
// so a copy starts without them and collects its own in its first input step.
LayoutGroup::LayoutGroup(const LayoutGroup& other)
    : Behaviour(other),
      LayoutItem(other),
      LayoutController(other),
      UiRectListener(other),
      m_padding(other.m_padding),
      m_childAlignment(other.m_childAlignment)
{
}

void LayoutGroup::SetPadding(const LayoutPadding& padding)
{
    SetProperty(m_padding, padding);
}

void LayoutGroup::SetChildAlignment(ChildAlignment alignment)
{
    SetProperty(m_childAlignment, alignment);
}

// Null while detached or on a plain transform, so callers have to test it.
UiRect* LayoutGroup::Rect() const
{
    return IsAttached() ? dynamic_cast<UiRect*>(&GetTransform()) : nullptr;
}

glm::vec2 LayoutGroup::RectSize() const
{
    const UiRect* rect = Rect();
    return rect == nullptr ? glm::vec2(0.0f) : rect->RectSize();
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    // Cleared before the attachment test, so a detached group ends with an empty list and not with
    // old pointers.
    m_rectChildren.clear();
    if (!IsAttached()) {
        return;
    }
    const Transform& transform = GetTransform();
    for (std::size_t i = 0; i < transform.ChildCount(); ++i) {
        auto* child = dynamic_cast<UiRect*>(transform.Child(i));
        if (child != nullptr && child->Owner().ActiveInHierarchy() && !LayoutSizes::IgnoresLayout(*child)) {
            m_rectChildren.push_back(child);
        }
    }
    // Starts the record of driven properties afresh, so children that have left the group drop out
    // of it.
    m_tracker.Clear();
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, RectAxis axis)
{
    const int i = AxisIndex(axis);
    m_totalMin[i] = totalMin;
    m_totalPreferred[i] = totalPreferred;
    m_totalFlexible[i] = totalFlexible;
}

// Gives 0, 0.5 or 1 from the alignment's place in a grid of three by three: index 7 is column 1
// and row 2, so 0.5 horizontally and 1 vertically.
float LayoutGroup::AlignmentOnAxis(RectAxis axis) const
{
    const int index = static_cast<int>(m_childAlignment);
    // Columns run left to right; rows run top to bottom.
    return axis == RectAxis::Horizontal ? static_cast<float>(index % 3) * 0.5f : static_cast<float>(index / 3) * 0.5f;
}

float LayoutGroup::StartOffset(RectAxis axis, float requiredSpaceWithoutPadding) const
{
    const int i = AxisIndex(axis);
    const float required =
        requiredSpaceWithoutPadding +
        (axis == RectAxis::Horizontal ? m_padding.left + m_padding.right : m_padding.top + m_padding.bottom);
    const float available = RectSize()[i];
    // Negative when the content is too large, and then the overflow is shared out by the
    // alignment. For width 300, paddings of 10 and content of 200, the surplus is 80 and a centred
    // start is 10 + 40 = 50.
    const float surplus = available - required;
    return (axis == RectAxis::Horizontal ? m_padding.left : m_padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(UiRect& child, RectAxis axis, float position, float size)
{
    const int i = AxisIndex(axis);
    const bool horizontal = axis == RectAxis::Horizontal;
    m_tracker.Add(child, horizontal ? DrivenProperty::AnchorMinX | DrivenProperty::AnchorMaxX |
                                          DrivenProperty::AnchoredPositionX | DrivenProperty::SizeDeltaX
                                    : DrivenProperty::AnchorMinY | DrivenProperty::AnchorMaxY |
                                          DrivenProperty::AnchoredPositionY | DrivenProperty::SizeDeltaY);
    // Left edge for x, top edge for y: positions grow rightwards and downwards.
    const float edge = horizontal ? 0.0f : 1.0f;
    // Whole vectors are read, changed on one axis and written back, so the other axis keeps its
    // values.
    glm::vec2 anchorMin = child.AnchorMin();
    glm::vec2 anchorMax = child.AnchorMax();
    anchorMin[i] = edge;
    anchorMax[i] = edge;
    child.SetAnchorMin(anchorMin);
    child.SetAnchorMax(anchorMax);
    glm::vec2 sizeDelta = child.SizeDelta();
    // Both anchors lie on the same edge, so the size delta is the child's full size.
    sizeDelta[i] = size;
    child.SetSizeDelta(sizeDelta);
    glm::vec2 anchored = child.AnchoredPosition();
    const float pivot = child.Pivot()[i];
    // Moves from the child's near edge to its pivot. With position 20, size 100 and pivot 0.25, x
    // is 20 + 25 = 45 and y is -20 - 75 = -95, as the vertical pivot counts from the bottom.
    anchored[i] = horizontal ? position + size * pivot : -position - size * (1.0f - pivot);
    child.SetAnchoredPosition(anchored);
}

void LayoutGroup::SetChildAlongAxis(UiRect& child, RectAxis axis, float position)
{
    SetChildAlongAxis(child, axis, position, child.RectSize()[AxisIndex(axis)]);
}

void LayoutGroup::OnRectDimensionsChanged()
{
    // Sizes set by the group's own parent layout arrive here during the layout stage; the
    // rebuild that set them goes on to place this group's children, so no new mark is needed.
    if (!CanvasRebuildRegistry::IsRebuildingLayout()) {
        SetDirty();
    }
}

void LayoutGroup::SetDirty()
{
    if (UiRect* rect = Rect(); rect != nullptr && IsActiveAndEnabled()) {
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
}

void LayoutGroup::OnEnable()
{
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    m_tracker.Clear();
    if (UiRect* rect = Rect()) {
        // Marks the rectangle directly, since SetDirty skips a group that is not active and
        // enabled, and the layout must still react to the group going away.
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
}

}  // namespace Engine::UI
