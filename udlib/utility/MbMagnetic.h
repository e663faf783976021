#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"

namespace Engine {
class Transform;
}

namespace UDLib::Utility {

// A magnet that pulls bodies towards its position and turns them so that their up axis points
// away from it (a small planet's gravity). Bodies follow it through MbGravity:
//
//   auto& planet = Engine::SceneObject::Create("Planet").AddComponent<UDLib::Utility::MbMagnetic>();
//   ship.AddComponent<Engine::RigidBody>();  ship.AddComponent<UDLib::Utility::MbGravity>();
//
// A body at the magnet's own position has no direction to be pulled or turned in and is left as
// it is, so no undefined direction reaches the physics.
class MbMagnetic : public Engine::Cloneable<MbMagnetic, Engine::Behaviour> {
public:
    // Strength of the pull; negative pulls bodies towards the magnet.
    float gravity = -40.0f;
    // Turning rate factor: the share of the remaining turn made per second.
    float rotationSpeed = 80.0f;

    // The most recently created magnet; null when there is none or it is gone.
    static MbMagnetic* MInstance() { return s_instance.Get(); }

    // Adds the force (direction from the magnet to the body) × gravity to the body's rigid body;
    // a body without one is refused with a warning.
    void Attract(Engine::Transform& body);
    // Turns the body's up axis towards the direction away from the magnet, by the factor
    // rotationSpeed × frame delta time (at most the whole turn); within a cosine of 0.95 it stays.
    void AdjustRotation(Engine::Transform& body);

protected:
    void OnCreate() override;

private:
    static Engine::ObjectRef<MbMagnetic> s_instance;
};

}  // namespace UDLib::Utility
