/*
 * Holds plain pointers to the registered bodies and colliders, which it does not own, so both must
 * be removed before they are freed. The physics stage reaches Step through a stage hook, and Step
 * integrates the bodies with the fixed time step and the current gravity. Ray casts are separate
 * from that: they walk the colliders one by one and keep the nearest hit.
 */
#include "engine/world/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/world/Collider.h"
#include "engine/world/RigidBody.h"

namespace Engine {

PhysicsWorld& PhysicsWorld::Instance()
{
    // Never destroyed, like the player loop: bodies freed at process exit still find it.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : m_stepHook(FrameStage::Physics, CSLib::Utility::Delegate<>(this, &PhysicsWorld::Step)) {}

void PhysicsWorld::SetGravity(const glm::vec3& gravity)
{
    // A refused value leaves the previous gravity in force.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        ConsoleLog::Warning("PhysicsWorld::SetGravity: a value that is not finite was refused");
        return;
    }
    m_gravity = gravity;
}

std::optional<RayHit> PhysicsWorld::RayCast(const Ray& ray, float maxDistance, std::uint32_t layerMask) const
{
    // NaN needs its own test because it compares false with everything and would pass the negative
    // check. Infinity is valid and means no limit.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) {
        return std::nullopt;
    }
    std::optional<RayHit> nearest;
    for (const Collider* collider : m_colliders) {
        if (!Layers::MaskContains(layerMask, collider->Owner().Layer())) {
            continue;
        }
        RayHit hit;
        // The search range shrinks with each nearer hit: after one at distance 5, later colliders
        // are asked only about distances up to 5. On an exact tie the strict comparison below
        // keeps the collider that was added first.
        const float limit = nearest ? nearest->distance : maxDistance;
        if (collider->IntersectRay(ray, limit, hit) && (!nearest || hit.distance < nearest->distance)) {
            nearest = hit;
        }
    }
    return nearest;
}

std::optional<RayHit> PhysicsWorld::RayCast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                            std::uint32_t layerMask) const
{
    return RayCast(Ray(origin, direction), maxDistance, layerMask);
}

void PhysicsWorld::Simulate(float seconds)
{
    // Integration runs no game code, so the list cannot change under this walk.
    for (RigidBody* body : m_bodies) {
        body->Integrate(seconds, m_gravity);
    }
}

void PhysicsWorld::Step()
{
    Simulate(Time::FixedDeltaTime());
}

void PhysicsWorld::AddBody(RigidBody& body)
{
    // A repeated add must change nothing: the hook is acquired once for each listed body, and
    // RemoveBody releases it once. Acquiring again for a body already listed would leave the hook
    // held after the last body is gone.
    if (std::find(m_bodies.begin(), m_bodies.end(), &body) == m_bodies.end()) {
        m_bodies.push_back(&body);
        m_stepHook.Acquire();
    }
}

void PhysicsWorld::RemoveBody(RigidBody& body)
{
    auto found = std::find(m_bodies.begin(), m_bodies.end(), &body);
    if (found != m_bodies.end()) {
        m_bodies.erase(found);
        m_stepHook.Release();
    }
}

void PhysicsWorld::AddCollider(Collider& collider)
{
    if (std::find(m_colliders.begin(), m_colliders.end(), &collider) == m_colliders.end()) {
        m_colliders.push_back(&collider);
    }
}

void PhysicsWorld::RemoveCollider(Collider& collider)
{
    // Does nothing when the collider is not listed, so OnDisable followed by the destructor is
    // fine.
    std::erase(m_colliders, &collider);
}

}  // namespace Engine
