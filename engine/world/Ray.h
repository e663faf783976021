#pragma once

#include <glm/glm.hpp>

namespace Engine {

// A half-line from an origin along a direction. The direction is normalised on construction; a
// zero direction stays zero and hits nothing.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    Ray(const glm::vec3& rayOrigin, const glm::vec3& rayDirection)
        : origin(rayOrigin),
          direction(glm::dot(rayDirection, rayDirection) > 0.0f ? glm::normalize(rayDirection) : glm::vec3(0.0f))
    {
    }

    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
