#pragma once

#include <optional>

#include <glm/glm.hpp>

namespace Engine {
class Camera;
class Transform;
}  // namespace Engine

namespace Engine::UI {

class UiRect;

// Screen points against a rectangle's plane. A screen point is in pixels, y up. Without a camera
// (a screen-space canvas) world space is screen space, so the point is looked at straight along
// +Z; with one, the camera's ray through the point is met with the rectangle's plane.
//
//   std::optional<glm::vec2> local = UiRectPoints::ScreenPointToLocalPoint(viewport, event.position, camera);
//   if (local) { ... }   // absent when the ray runs parallel to the rectangle
class UiRectPoints {
public:
    UiRectPoints() = delete;

    // The point in the transform's local space (x, y) where the ray through the screen point meets
    // its plane; absent when the ray is parallel to that plane.
    static std::optional<glm::vec2> ScreenPointToLocalPoint(const Transform& rect, const glm::vec2& screenPoint,
                                                            const Camera* camera);
    // The same, as a world point on the plane.
    static std::optional<glm::vec3> ScreenPointToWorldPoint(const Transform& rect, const glm::vec2& screenPoint,
                                                            const Camera* camera);
    // Whether the screen point falls inside the local rectangle (x, y, width, height) of `rect`;
    // edges count as inside. False when the conversion fails.
    static bool RectangleContainsScreenPoint(const Transform& rect, const glm::vec4& localRect,
                                             const glm::vec2& screenPoint, const Camera* camera);
    // The same against a UI rectangle's own rectangle.
    static bool RectangleContainsScreenPoint(const UiRect& rect, const glm::vec2& screenPoint, const Camera* camera);
};

}  // namespace Engine::UI
