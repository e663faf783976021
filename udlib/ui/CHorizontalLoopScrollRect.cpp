/*
 * Supplies the x axis to the recycling list: item widths, the left and right edges of the view and
 * content boxes, and a filter for tiny moves. The base uses these to decide which lines to add or
 * drop.
 */
#include "udlib/ui/CHorizontalLoopScrollRect.h"

#include <cmath>

#include "cslib/utility/Format.h"
#include "engine/ui/LayoutSizes.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiText.h"
#include "udlib/ui/CLoopScrollRectWiring.h"

namespace UDLib::UI {

CHorizontalLoopScrollRect::CHorizontalLoopScrollRect()
{
    directionSign = 1;
    SetHorizontal(true);
    SetVertical(false);
}

void CHorizontalLoopScrollRect::OnCreate()
{
    CLoopScrollRect::OnCreate();
    // The axis settings are applied again at creation, replacing values set since construction,
    // and before the children are wired.
    directionSign = 1;
    SetHorizontal(true);
    SetVertical(false);
    CLoopScrollRectWiring::WireChildren(*this, false);
}

float CHorizontalLoopScrollRect::GetSize(Engine::UI::UiRect* item)
{
    // Must come first: contentSpacing() also fills m_GridLayout, which is read next. In a grid the
    // item is not measured, so cells 80 wide with spacing 10 give 90 even for a null item.
    const float spacing = contentSpacing();
    if (Engine::UI::GridLayoutGroup* grid = m_GridLayout.Get()) {
        return spacing + grid->CellSize().x;
    }
    return spacing +
           (item != nullptr ? Engine::UI::LayoutSizes::PreferredSize(*item, Engine::UI::RectAxis::Horizontal) : 0.0f);
}

bool CHorizontalLoopScrollRect::UpdateItems(const Engine::Bounds& viewBounds, const Engine::Bounds& contentBounds)
{
    return UpdateItemsAlong(
        AxisEdges{viewBounds.Min().x, viewBounds.Max().x, contentBounds.Min().x, contentBounds.Max().x});
}

void CHorizontalLoopScrollRect::SetContentAnchoredPosition(const glm::vec2& position)
{
    glm::vec2 target = position;
    if (IsNegligibleMove(target, 0)) {
        return;
    }
    CLoopScrollRect::SetContentAnchoredPosition(target);
}

void CHorizontalLoopScrollRect::SetScrollRectNum(Engine::UI::UiText* label)
{
    Engine::UI::StandardScrollbar* bar = HorizontalScrollbar();
    if (label == nullptr || bar == nullptr) {
        return;
    }
    label->SetText(CounterText(bar->Value(), totalCount));
}

// Value 0.5 of 5 is 2.5 and shows "2/5"; 0.5 of 7 is 3.5 and shows "4/7".
std::string CHorizontalLoopScrollRect::CounterText(float value, int count)
{
    // nearbyint rounds in the default mode, to nearest with halves to even.
    const auto shown = static_cast<int>(std::nearbyint(value * static_cast<float>(count)));
    return CSLib::Utility::Format("{0}/{1}", shown, count);
}

}  // namespace UDLib::UI
