#pragma once

#include "engine/ui/UiRect.h"

namespace Engine::UI {

// The layout sizes of any rectangle, from the layout items on its object (its graphics, groups
// and layout element) that are active and enabled. For each size the items of the highest
// priority that state it (a value of at least zero) decide, with the largest of their values;
// an unstated min or preferred size is 0, an unstated flexible size is 0. The preferred size is
// never below the min size.
//
//   float height = Engine::UI::LayoutSizes::PreferredSize(rowRect, Engine::UI::RectAxis::Vertical);
class LayoutSizes {
public:
    LayoutSizes() = delete;

    static float MinSize(const UiRect& rect, RectAxis axis);
    static float PreferredSize(const UiRect& rect, RectAxis axis);
    static float FlexibleSize(const UiRect& rect, RectAxis axis);
    // Whether a layout element on the object takes it out of its parent's group.
    static bool IgnoresLayout(const UiRect& rect);
};

}  // namespace Engine::UI
