#pragma once

#include "engine/core/Behaviour.h"
#include "engine/world/Bounds.h"
#include "engine/world/Ray.h"
#include "engine/world/RayHit.h"

namespace Engine {

class RigidBody;

// A shape on a scene object that rays can hit. Enabled colliders of active objects take part in
// PhysicsWorld ray casts; the object's layer decides which layer masks see it.
//
// A ray that starts inside a shape does not hit that shape (it meets no surface facing it).
class Collider : public Behaviour {
public:
    ~Collider() override;

    // The axis-aligned world box around the shape, after the object's transform.
    virtual Bounds WorldBounds() const = 0;
    // The nearest point where the ray enters the shape within maxDistance, filling `hit` (its
    // collider too); false on a miss.
    virtual bool IntersectRay(const Ray& ray, float maxDistance, RayHit& hit) const = 0;

    // The rigid body on this object or its nearest ancestor that has one; null when there is none.
    RigidBody* AttachedRigidBody() const;

protected:
    Collider() = default;
    Collider(const Collider& other) : Behaviour(other) {}

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Engine
