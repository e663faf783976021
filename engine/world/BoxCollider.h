#pragma once

#include <glm/glm.hpp>

#include "engine/world/Collider.h"

namespace Engine {

// A box in the object's local space (centre and full size), turned and scaled with the object.
//
//   auto& ground = Engine::SceneObject::Create("Ground").AddComponent<Engine::BoxCollider>();
//   ground.SetSize(glm::vec3(100.0f, 1.0f, 100.0f));
class BoxCollider : public Cloneable<BoxCollider, Collider> {
public:
    const glm::vec3& Center() const { return m_center; }
    void SetCenter(const glm::vec3& center) { m_center = center; }
    const glm::vec3& Size() const { return m_size; }
    // Negative sizes count as their magnitude.
    void SetSize(const glm::vec3& size) { m_size = glm::abs(size); }

    Bounds WorldBounds() const override;
    bool IntersectRay(const Ray& ray, float maxDistance, RayHit& hit) const override;

private:
    glm::vec3 m_center{0.0f};
    glm::vec3 m_size{1.0f};
};

}  // namespace Engine
