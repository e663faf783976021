/*
 * Converts a screen point in stages, each built on the one before: a ray is met with the
 * rectangle's plane, the world point is taken into local space, and the local point is compared
 * with the bounds. A stage that fails yields no value, which the next passes on and the
 * containment test turns into false.
 */
#include "engine/ui/UiRectPoints.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "engine/world/Ray.h"

namespace Engine::UI {

namespace {

// Rays that meet the plane at a smaller cosine than this count as parallel.
constexpr float kParallelCosine = 1e-6f;

}  // namespace

std::optional<glm::vec3> UiRectPoints::ScreenPointToWorldPoint(const Transform& rect, const glm::vec2& screenPoint,
                                                               const Camera* camera)
{
    // Screen-space canvases look from in front of the screen along +Z.
    const Ray ray = camera != nullptr ? camera->ScreenToRay(screenPoint)
                                      : Ray(glm::vec3(screenPoint, -100.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    // Which side the normal points to does not matter: it enters both the numerator and the
    // denominator of the distance, so its sign cancels.
    const glm::vec3 normal = rect.Rotation() * glm::vec3(0.0f, 0.0f, -1.0f);
    const float facing = glm::dot(ray.direction, normal);
    // Written as a negated comparison so that a NaN is rejected as well.
    if (!(std::fabs(facing) > kParallelCosine)) {
        return std::nullopt;
    }
    // For a screen-space rectangle at z 0 facing straight on, this is -100 / -1 = 100, which
    // carries the ray from z -100 onto the plane.
    const float distance = glm::dot(rect.Position() - ray.origin, normal) / facing;
    if (!std::isfinite(distance)) {
        return std::nullopt;
    }
    return ray.GetPoint(distance);
}

std::optional<glm::vec2> UiRectPoints::ScreenPointToLocalPoint(const Transform& rect, const glm::vec2& screenPoint,
                                                               const Camera* camera)
{
    const std::optional<glm::vec3> world = ScreenPointToWorldPoint(rect, screenPoint, camera);
    if (!world) {
        return std::nullopt;
    }
    const glm::vec3 local = rect.InverseTransformPoint(*world);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) {
        return std::nullopt;
    }
    return glm::vec2(local);
}

bool UiRectPoints::RectangleContainsScreenPoint(const Transform& rect, const glm::vec4& localRect,
                                                const glm::vec2& screenPoint, const Camera* camera)
{
    const std::optional<glm::vec2> local = ScreenPointToLocalPoint(rect, screenPoint, camera);
    // A rectangle of (-50, -15, 100, 30) accepts x from -50 to 50 and y from -15 to 15. A negative
    // width or height accepts nothing.
    return local && local->x >= localRect.x && local->x <= localRect.x + localRect.z && local->y >= localRect.y &&
           local->y <= localRect.y + localRect.w;
}

bool UiRectPoints::RectangleContainsScreenPoint(const UiRect& rect, const glm::vec2& screenPoint, const Camera* camera)
{
    return RectangleContainsScreenPoint(rect, rect.Rect(), screenPoint, camera);
}

}  // namespace Engine::UI
