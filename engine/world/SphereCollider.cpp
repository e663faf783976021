/*
 * Places a sphere in the world through its object's transform and tests rays against it. Centre
 * and radius are derived on every call, so bounds and hits follow the current transform.
 */
#include "engine/world/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Transform.h"

namespace Engine {

void SphereCollider::SetRadius(float radius)
{
    if (!std::isfinite(radius) || radius < 0.0f) {
        ConsoleLog::Warning("SphereCollider::SetRadius: {0} refused; the radius must be 0 or more", radius);
        return;
    }
    m_radius = radius;
}

glm::vec3 SphereCollider::WorldCenter() const
{
    return GetTransform().TransformPoint(m_center);
}

float SphereCollider::WorldRadius() const
{
    const glm::vec3 scale = glm::abs(GetTransform().LossyScale());
    return m_radius * std::max({scale.x, scale.y, scale.z});
}

Bounds SphereCollider::WorldBounds() const
{
    return Bounds(WorldCenter(), glm::vec3(WorldRadius() * 2.0f));
}

bool SphereCollider::IntersectRay(const Ray& ray, float maxDistance, RayHit& hit) const
{
    const glm::vec3 center = WorldCenter();
    const float radius = WorldRadius();
    const glm::vec3 fromCenter = ray.origin - center;
    const float along = glm::dot(fromCenter, ray.direction);
    // Squared distance from the surface's centre minus squared radius: positive only when the ray
    // starts outside. A zero direction gives along = 0, hence a negative discriminant and a miss.
    const float outside = glm::dot(fromCenter, fromCenter) - radius * radius;
    if (outside <= 0.0f || along > 0.0f) {
        return false;  // starts inside, or outside and pointing away
    }
    const float discriminant = along * along - outside;
    if (discriminant < 0.0f) {
        return false;
    }
    // The smaller root is the entry point. From z = -5 towards +z at a unit sphere on the origin,
    // along is -5, outside 24, the discriminant 1 and the distance 4.
    const float distance = -along - std::sqrt(discriminant);
    if (distance < 0.0f || distance > maxDistance) {
        return false;
    }
    hit.distance = distance;
    hit.point = ray.GetPoint(distance);
    // With radius 0 the hit point can equal the centre, leaving nothing to normalise, so the
    // normal faces back along the ray.
    hit.normal = radius > 0.0f ? glm::normalize(hit.point - center) : -ray.direction;
    hit.collider = ObjectRef<Collider>(const_cast<SphereCollider*>(this));
    return true;
}

}  // namespace Engine
