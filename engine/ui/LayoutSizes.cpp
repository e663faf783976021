/*
 * Answers what size a rectangle states on an axis by asking the layout items on its object. Min,
 * preferred and flexible sizes go through one shared query that differs only in the getter it is
 * handed, and the preferred size is then raised to the min. Nothing is cached, so each call visits
 * the components again.
 */
#include "engine/ui/LayoutSizes.h"

#include <algorithm>
#include <climits>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutElement.h"

namespace Engine::UI {

namespace {

// `read` picks the getter. With no usable item, or on an unattached rectangle, the result is 0, so
// callers cannot tell unstated from a stated 0.
template <typename Read>
float Query(const UiRect& rect, Read read)
{
    if (!rect.IsAttached()) {
        return 0.0f;
    }
    float best = 0.0f;
    int bestPriority = INT_MIN;
    bool found = false;
    // The size getters only read, so the list is visited in place.
    rect.Owner().VisitComponents([&](Component& component) {
        auto* item = dynamic_cast<LayoutItem*>(&component);
        auto* behaviour = dynamic_cast<Behaviour*>(&component);
        if (item == nullptr || behaviour == nullptr || !behaviour->IsActiveAndEnabled()) {
            return;
        }
        const float value = read(*item);
        // Written as a negated comparison so that NaN is skipped along with negative values.
        if (!(value >= 0.0f)) {
            return;
        }
        const int priority = item->LayoutPriority();
        // A skipped value never reaches this point, so a high-priority item without an opinion
        // does not hide lower ones. With 50 at priority 0 and 30 at priority 1 the result is 30;
        // if the second states -1, it is 50.
        if (!found || priority > bestPriority) {
            best = value;
            bestPriority = priority;
            found = true;
        } else if (priority == bestPriority) {
            best = std::max(best, value);
        }
    });
    return best;
}

}  // namespace

float LayoutSizes::MinSize(const UiRect& rect, RectAxis axis)
{
    return axis == RectAxis::Horizontal ? Query(rect, [](const LayoutItem& item) { return item.MinWidth(); })
                                        : Query(rect, [](const LayoutItem& item) { return item.MinHeight(); });
}

float LayoutSizes::PreferredSize(const UiRect& rect, RectAxis axis)
{
    const float preferred = axis == RectAxis::Horizontal
                                ? Query(rect, [](const LayoutItem& item) { return item.PreferredWidth(); })
                                : Query(rect, [](const LayoutItem& item) { return item.PreferredHeight(); });
    // With a min of 40 and no preferred size stated, this gives 40.
    return std::max(preferred, MinSize(rect, axis));
}

float LayoutSizes::FlexibleSize(const UiRect& rect, RectAxis axis)
{
    return axis == RectAxis::Horizontal ? Query(rect, [](const LayoutItem& item) { return item.FlexibleWidth(); })
                                        : Query(rect, [](const LayoutItem& item) { return item.FlexibleHeight(); });
}

bool LayoutSizes::IgnoresLayout(const UiRect& rect)
{
    if (!rect.IsAttached()) {
        return false;
    }
    bool ignores = false;
    rect.Owner().VisitComponents([&](Component& component) {
        auto* element = dynamic_cast<LayoutElement*>(&component);
        ignores = element != nullptr && element->IsActiveAndEnabled() && element->IgnoreLayout();
        // Ends the visit at the first element that ignores layout, so a later one cannot reset the
        // answer.
        return !ignores;
    });
    return ignores;
}

}  // namespace Engine::UI
