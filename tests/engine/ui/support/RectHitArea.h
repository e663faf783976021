#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI::Testing {

// Makes its object's UI rectangle a ray-cast target (a screen-space canvas), so injected pointer
// input reaches the receivers on it and its ancestors.
class RectHitArea : public Cloneable<RectHitArea, Behaviour>, public UiRaycastTarget {
public:
    bool AcceptsRaycast() const override { return IsActiveAndEnabled(); }
    const Transform& RaycastRect() const override { return GetTransform(); }
    glm::vec4 RaycastLocalRect() const override
    {
        const auto* rect = dynamic_cast<const UiRect*>(&GetTransform());
        return rect != nullptr ? rect->Rect() : glm::vec4(0.0f);
    }
};

}  // namespace Engine::UI::Testing
