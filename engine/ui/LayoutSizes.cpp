#include "engine/ui/LayoutSizes.h"

#include <algorithm>
#include <climits>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutElement.h"

namespace Engine::UI {

namespace {

template <typename Read>
float Query(const UiRect& rect, Read read)
{
    if (!rect.IsAttached()) {
        return 0.0f;
    }
    float best = 0.0f;
    int bestPriority = INT_MIN;
    bool found = false;
    for (Component* component : rect.Owner().Components()) {
        auto* item = dynamic_cast<LayoutItem*>(component);
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (item == nullptr || behaviour == nullptr || !behaviour->IsActiveAndEnabled()) {
            continue;
        }
        const float value = read(*item);
        if (!(value >= 0.0f)) {
            continue;
        }
        const int priority = item->LayoutPriority();
        if (!found || priority > bestPriority) {
            best = value;
            bestPriority = priority;
            found = true;
        } else if (priority == bestPriority) {
            best = std::max(best, value);
        }
    }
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
    for (LayoutElement* element : rect.Owner().GetComponents<LayoutElement>()) {
        if (element->IsActiveAndEnabled() && element->IgnoreLayout()) {
            return true;
        }
    }
    return false;
}

}  // namespace Engine::UI
