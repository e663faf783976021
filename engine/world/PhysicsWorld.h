#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/StageHook.h"
#include "engine/world/Layers.h"
#include "engine/world/Ray.h"
#include "engine/world/RayHit.h"

namespace Engine {

class Collider;
class RigidBody;

// The enabled rigid bodies and colliders of the loaded scenes. At every physics step of the
// frame (after the step's FixedUpdate calls, Time::FixedDeltaTime() long) it moves the bodies;
// ray casts ask the colliders.
//
//   if (auto hit = Engine::PhysicsWorld::Instance().RayCast(position, glm::vec3(0, -1, 0), 100.0f)) {
//       position.y = hit->point.y;
//   }
class PhysicsWorld {
public:
    static PhysicsWorld& Instance();

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Acceleration of bodies that use gravity (default 9.81 units/s² downwards).
    const glm::vec3& Gravity() const { return m_gravity; }
    void SetGravity(const glm::vec3& gravity);

    // The nearest hit within maxDistance on a collider whose object's layer is in layerMask.
    std::optional<RayHit> RayCast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                  std::uint32_t layerMask = Layers::kAllLayers) const;
    std::optional<RayHit> RayCast(const glm::vec3& origin, const glm::vec3& direction,
                                  float maxDistance = std::numeric_limits<float>::infinity(),
                                  std::uint32_t layerMask = Layers::kAllLayers) const;

    // One step of every enabled body; the physics stage calls it with the fixed step.
    void Simulate(float seconds);

    std::size_t BodyCount() const { return m_bodies.size(); }
    std::size_t ColliderCount() const { return m_colliders.size(); }

    // Engine side: bodies and colliders join when enabled and leave when disabled.
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);

private:
    PhysicsWorld();
    ~PhysicsWorld() = default;
    void Step();

    glm::vec3 m_gravity{0.0f, -9.81f, 0.0f};
    std::vector<RigidBody*> m_bodies;
    std::vector<Collider*> m_colliders;
    StageHook m_stepHook;
};

}  // namespace Engine
