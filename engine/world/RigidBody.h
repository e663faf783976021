#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Behaviour.h"

namespace Engine {

// A body moved by the physics world at every physics step (after the step's FixedUpdate calls):
// forces and torques added since the last step act for one step, gravity pulls when asked,
// drag slows it down, and the result moves the object's transform.
//
//   auto& body = ball.AddComponent<Engine::RigidBody>();
//   body.AddForce(glm::vec3(0.0f, 0.0f, 10.0f));   // in FixedUpdate: pushes for one step
//
// A kinematic body is not simulated: it moves only through MovePosition and MoveRotation.
// Values that are not finite are refused with a warning, so one bad input cannot spread through
// the simulation. There is no contact response: bodies pass through colliders.
class RigidBody : public Cloneable<RigidBody, Behaviour> {
public:
    ~RigidBody() override;

    float Mass() const { return m_mass; }
    // Refused with a warning unless above 0.
    void SetMass(float mass);
    // Linear drag: the speed falls by the factor 1 / (1 + drag * step) every step. 0 or more.
    float Drag() const { return m_drag; }
    void SetDrag(float drag);
    float AngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);
    // Moment of inertia about any axis through the centre (a uniform body); above 0, default 1.
    float Inertia() const { return m_inertia; }
    void SetInertia(float inertia);

    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool use) { m_useGravity = use; }
    bool IsKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool kinematic) { m_isKinematic = kinematic; }

    // World units per second.
    const glm::vec3& Velocity() const { return m_velocity; }
    void SetVelocity(const glm::vec3& velocity);
    // World axis times radians per second.
    const glm::vec3& AngularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(const glm::vec3& velocity);

    // A force (world, mass × units / s²) acting during the next step.
    void AddForce(const glm::vec3& force);
    // A change of momentum now: the velocity changes by impulse / mass at once.
    void AddImpulse(const glm::vec3& impulse);
    // A torque (world axis × strength) acting during the next step.
    void AddTorque(const glm::vec3& torque);
    // The forces and torque gathered for the next step.
    const glm::vec3& PendingForce() const { return m_force; }
    const glm::vec3& PendingTorque() const { return m_torque; }

    // The body reaches this world position (rotation) at the next step; its velocity is kept.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    glm::vec3 Position() const;
    glm::quat Rotation() const;

    // One step of `seconds`; the physics world calls it, tests may too.
    void Integrate(float seconds, const glm::vec3& gravity);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    float m_inertia = 1.0f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    glm::vec3 m_velocity{0.0f};
    glm::vec3 m_angularVelocity{0.0f};
    glm::vec3 m_force{0.0f};
    glm::vec3 m_torque{0.0f};
    std::optional<glm::vec3> m_movePosition;
    std::optional<glm::quat> m_moveRotation;
};

}  // namespace Engine
