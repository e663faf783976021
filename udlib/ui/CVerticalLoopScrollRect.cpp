/*
 * Sets up a scrolling list for the vertical axis and supplies the vertical measurements the shared
 * list code in CLoopScrollRect works with.
 */
#include "udlib/ui/CVerticalLoopScrollRect.h"

#include "engine/ui/LayoutSizes.h"
#include "udlib/ui/CLoopScrollRectWiring.h"

namespace UDLib::UI {

CVerticalLoopScrollRect::CVerticalLoopScrollRect()
{
    directionSign = -1;
    SetHorizontal(false);
    SetVertical(true);
}

void CVerticalLoopScrollRect::OnCreate()
{
    // The axis settings follow the base step and repeat the constructor's, so values changed since
    // construction do not survive creation.
    CLoopScrollRect::OnCreate();
    directionSign = -1;
    SetHorizontal(false);
    SetVertical(true);
    CLoopScrollRectWiring::WireChildren(*this, true);
}

float CVerticalLoopScrollRect::GetSize(Engine::UI::UiRect* item)
{
    const float spacing = contentSpacing();
    // With a grid the item is not looked at; without one, a null item counts as the spacing alone.
    if (Engine::UI::GridLayoutGroup* grid = m_GridLayout.Get()) {
        return spacing + grid->CellSize().y;
    }
    return spacing +
           (item != nullptr ? Engine::UI::LayoutSizes::PreferredSize(*item, Engine::UI::RectAxis::Vertical) : 0.0f);
}

// A view from y = 0 down to y = -300 is passed on as the edges 0 and 300, so values grow in scroll
// direction.
bool CVerticalLoopScrollRect::UpdateItems(const Engine::Bounds& viewBounds, const Engine::Bounds& contentBounds)
{
    // Downwards is forward: measured on -y.
    return UpdateItemsAlong(
        AxisEdges{-viewBounds.Max().y, -viewBounds.Min().y, -contentBounds.Max().y, -contentBounds.Min().y});
}

void CVerticalLoopScrollRect::SetContentAnchoredPosition(const glm::vec2& position)
{
    glm::vec2 target = position;
    if (IsNegligibleMove(target, 1)) {
        return;
    }
    CLoopScrollRect::SetContentAnchoredPosition(target);
}

}  // namespace UDLib::UI
