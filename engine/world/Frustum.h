#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/world/Bounds.h"

namespace Engine {

// The six planes (left, right, bottom, top, near, far) of a view volume, each facing inwards,
// taken from a view-projection matrix whose clip depth runs from -1 to 1.
//
//   Engine::Frustum view = camera.ViewFrustum();
//   bool seen = view.Intersects(collider.WorldBounds());
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection);

    // A plane as (normal, distance): a point p is inside when dot(normal, p) + distance >= 0.
    const std::array<glm::vec4, 6>& Planes() const { return m_planes; }

    bool Contains(const glm::vec3& point) const;
    // Conservative: a box near an edge of the volume but outside it may count as intersecting,
    // never the other way round (what culling needs).
    bool Intersects(const Bounds& bounds) const;

private:
    std::array<glm::vec4, 6> m_planes{};
};

}  // namespace Engine
