#pragma once

#include <glm/glm.hpp>

namespace Engine {

// An axis-aligned box in world space, as a centre and half-sizes (extents).
//
//   Engine::Bounds box(glm::vec3(0.0f), glm::vec3(2.0f));   // from -1 to 1 on every axis
//   box.Encapsulate(glm::vec3(3.0f, 0.0f, 0.0f));
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    Bounds() = default;
    // `size` is the full size; negative sizes count as their magnitude.
    Bounds(const glm::vec3& boxCenter, const glm::vec3& size) : center(boxCenter), extents(glm::abs(size) * 0.5f) {}
    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max);

    glm::vec3 Min() const { return center - extents; }
    glm::vec3 Max() const { return center + extents; }
    glm::vec3 Size() const { return extents * 2.0f; }

    // Points on the faces count as inside.
    bool Contains(const glm::vec3& point) const;
    bool Intersects(const Bounds& other) const;
    // Grows the box so that it holds the point (or the other box).
    void Encapsulate(const glm::vec3& point);
    void Encapsulate(const Bounds& other);
    // The box around this one after the matrix moves, turns and scales it.
    Bounds Transformed(const glm::mat4& matrix) const;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace Engine
