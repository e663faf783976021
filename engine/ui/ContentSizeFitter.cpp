/*
 * Resizes its own rectangle to its minimum or preferred layout size, separately on each axis.
 * Changing a fit mode marks the rectangle for layout, and the layout pass then calls the two
 * SetLayout methods, which measure and apply the size.
 */
#include "engine/ui/ContentSizeFitter.h"

#include <cmath>

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutSizes.h"

namespace Engine::UI {

// The tracker is left empty, since its entries point at the rectangle the original drives.
ContentSizeFitter::ContentSizeFitter(const ContentSizeFitter& other)
    : Cloneable<ContentSizeFitter, Behaviour>(other), LayoutController(other), m_fit{other.m_fit[0], other.m_fit[1]}
{
}

UiRect* ContentSizeFitter::Rect() const
{
    return IsAttached() ? dynamic_cast<UiRect*>(&GetTransform()) : nullptr;
}

void ContentSizeFitter::SetHorizontalFit(FitMode mode)
{
    if (m_fit[0] != mode) {
        m_fit[0] = mode;
        SetDirty();
    }
}

void ContentSizeFitter::SetVerticalFit(FitMode mode)
{
    if (m_fit[1] != mode) {
        m_fit[1] = mode;
        SetDirty();
    }
}

void ContentSizeFitter::SetDirty()
{
    if (UiRect* rect = Rect(); rect != nullptr && IsActiveAndEnabled()) {
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
}

void ContentSizeFitter::FitAlong(RectAxis axis)
{
    UiRect* rect = Rect();
    const FitMode mode = m_fit[AxisIndex(axis)];
    if (rect == nullptr || mode == FitMode::Unconstrained) {
        return;
    }
    // Recorded before measuring, so the axis counts as driven even when the size is refused below.
    m_tracker.Add(*rect, axis == RectAxis::Horizontal ? DrivenProperty::SizeDeltaX : DrivenProperty::SizeDeltaY);
    const float size =
        mode == FitMode::MinSize ? LayoutSizes::MinSize(*rect, axis) : LayoutSizes::PreferredSize(*rect, axis);
    // A size that is not a number (a broken layout element) would poison every box measured
    // from this rectangle; the rectangle keeps its size instead.
    if (std::isfinite(size)) {
        rect->SetSizeWithCurrentAnchors(axis, size);
    }
}

void ContentSizeFitter::SetLayoutHorizontal()
{
    // Only the horizontal step clears the record, so it must run first; clearing in the vertical
    // step would lose SizeDeltaX.
    m_tracker.Clear();
    FitAlong(RectAxis::Horizontal);
}

void ContentSizeFitter::SetLayoutVertical()
{
    FitAlong(RectAxis::Vertical);
}

void ContentSizeFitter::OnEnable()
{
    SetDirty();
}

void ContentSizeFitter::OnDisable()
{
    m_tracker.Clear();
    if (UiRect* rect = Rect()) {
        // Marked directly, because SetDirty does nothing unless the component is active and
        // enabled.
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
}

}  // namespace Engine::UI
