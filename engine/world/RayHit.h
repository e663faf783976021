#pragma once

#include <glm/glm.hpp>

#include "engine/core/ObjectRef.h"

namespace Engine {

class Collider;

// Where a ray met a collider: the world point, the surface normal there (unit length, facing
// the ray's origin side), the distance from the ray's origin and the collider (absent once it is
// destroyed).
struct RayHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    ObjectRef<Collider> collider;
};

}  // namespace Engine
