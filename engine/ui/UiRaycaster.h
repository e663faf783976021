#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/world/Camera.h"

namespace Engine {
class Transform;
}

namespace Engine::UI {

// A component the pointer can hit: a graphic marked as a ray-cast target. It names the rectangle
// that is hit (its transform and local rectangle), the camera its canvas is seen through (none
// for a screen-space canvas) and its canvas's sort order.
class UiRaycastTarget {
public:
    virtual ~UiRaycastTarget() = default;
    // Whether the pointer can hit it now (enabled, marked as a target).
    virtual bool AcceptsRaycast() const = 0;
    virtual const Transform& RaycastRect() const = 0;
    // (x, y, width, height) in the rectangle's local space.
    virtual glm::vec4 RaycastLocalRect() const = 0;
    virtual const Camera* RaycastCamera() const { return nullptr; }
    // Higher orders are in front; equal orders follow the hierarchy (later is in front).
    virtual int RaycastSortOrder() const { return 0; }
};

struct UiRaycastHit {
    ObjectRef<SceneObject> object;
    ObjectRef<Camera> camera;  // absent for a screen-space canvas
    glm::vec2 screenPosition{0.0f};
};

// Finds the topmost ray-cast target under a screen point among the active objects of the loaded
// scenes: the highest sort order, and within it the last in depth-first hierarchy order (drawn
// last, so on top).
//
//   if (auto hit = UiRaycaster::Raycast({120, 80})) { SceneObject* object = hit->object.Get(); }
class UiRaycaster {
public:
    UiRaycaster() = delete;
    static std::optional<UiRaycastHit> Raycast(const glm::vec2& screenPosition);
};

}  // namespace Engine::UI
