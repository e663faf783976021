#include "engine/world/BoxCollider.h"

#include <cmath>
#include <limits>

#include "engine/core/Transform.h"

namespace Engine {

Bounds BoxCollider::WorldBounds() const
{
    return Bounds(m_center, m_size).Transformed(GetTransform().LocalToWorldMatrix());
}

bool BoxCollider::IntersectRay(const Ray& ray, float maxDistance, RayHit& hit) const
{
    const glm::mat4 localToWorld = GetTransform().LocalToWorldMatrix();
    if (std::abs(glm::determinant(glm::mat3(localToWorld))) < 1e-12f) {
        return false;  // flattened to nothing: no surface to meet
    }
    const glm::mat4 worldToLocal = glm::inverse(localToWorld);
    // The local ray keeps the world parameter: origin + t * direction maps to the world point at
    // distance t, so the slab distances below are world distances.
    const glm::vec3 origin(worldToLocal * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 direction(worldToLocal * glm::vec4(ray.direction, 0.0f));
    const glm::vec3 low = m_center - m_size * 0.5f;
    const glm::vec3 high = m_center + m_size * 0.5f;

    float entry = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    int entryAxis = -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(direction[axis]) < 1e-12f) {
            if (origin[axis] < low[axis] || origin[axis] > high[axis]) {
                return false;
            }
            continue;
        }
        float nearT = (low[axis] - origin[axis]) / direction[axis];
        float farT = (high[axis] - origin[axis]) / direction[axis];
        if (nearT > farT) {
            std::swap(nearT, farT);
        }
        if (nearT > entry) {
            entry = nearT;
            entryAxis = axis;
        }
        exit = std::min(exit, farT);
        if (entry > exit) {
            return false;
        }
    }
    if (entryAxis < 0 || entry < 0.0f || entry > maxDistance || !std::isfinite(entry)) {
        return false;  // behind the origin, inside the box, or too far
    }
    glm::vec3 localNormal(0.0f);
    localNormal[entryAxis] = direction[entryAxis] > 0.0f ? -1.0f : 1.0f;
    hit.distance = entry;
    hit.point = ray.GetPoint(entry);
    hit.normal = glm::normalize(glm::transpose(glm::mat3(worldToLocal)) * localNormal);
    hit.collider = ObjectRef<Collider>(const_cast<BoxCollider*>(this));
    return true;
}

}  // namespace Engine
