#pragma once

#include <glm/glm.hpp>

#include "engine/world/Collider.h"

namespace Engine {

// A sphere around a local centre. Its world radius is the radius times the largest magnitude of
// the object's world scale, so a non-uniformly scaled sphere stays a sphere that holds the shape.
class SphereCollider : public Cloneable<SphereCollider, Collider> {
public:
    const glm::vec3& Center() const { return m_center; }
    void SetCenter(const glm::vec3& center) { m_center = center; }
    float Radius() const { return m_radius; }
    // Negative or non-finite radii are refused with a warning.
    void SetRadius(float radius);

    glm::vec3 WorldCenter() const;
    float WorldRadius() const;

    Bounds WorldBounds() const override;
    bool IntersectRay(const Ray& ray, float maxDistance, RayHit& hit) const override;

private:
    glm::vec3 m_center{0.0f};
    float m_radius = 0.5f;
};

}  // namespace Engine
