#include "engine/world/Frustum.h"

namespace Engine {

Frustum::Frustum(const glm::mat4& viewProjection)
{
    // Each clip-space bound -w <= x, y, z <= w is a plane in world space: row 3 plus or minus row i.
    const glm::mat4 rows = glm::transpose(viewProjection);
    m_planes[0] = rows[3] + rows[0];
    m_planes[1] = rows[3] - rows[0];
    m_planes[2] = rows[3] + rows[1];
    m_planes[3] = rows[3] - rows[1];
    m_planes[4] = rows[3] + rows[2];
    m_planes[5] = rows[3] - rows[2];
    for (glm::vec4& plane : m_planes) {
        const float length = glm::length(glm::vec3(plane));
        if (length > 0.0f) {
            plane /= length;
        }
    }
}

bool Frustum::Contains(const glm::vec3& point) const
{
    for (const glm::vec4& plane : m_planes) {
        if (glm::dot(glm::vec3(plane), point) + plane.w < 0.0f) {
            return false;
        }
    }
    return true;
}

bool Frustum::Intersects(const Bounds& bounds) const
{
    for (const glm::vec4& plane : m_planes) {
        const glm::vec3 normal(plane);
        // The box's reach towards the plane's inner side: if even that is outside, all of it is.
        const float reach = glm::dot(glm::abs(normal), bounds.extents);
        if (glm::dot(normal, bounds.center) + plane.w + reach < 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace Engine
