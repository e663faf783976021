/*
 * Holds a body's motion state and advances it one step at a time. Setters check their input before
 * storing it, forces and torques add up until Integrate consumes them, and requested moves wait in
 * optionals for the same call. Enabling and disabling registers and unregisters the body with
 * PhysicsWorld.
 */
#include "engine/world/RigidBody.h"

#include <cmath>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/world/PhysicsWorld.h"

namespace Engine {

namespace {

bool Finite(const glm::vec3& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool Accept(const glm::vec3& value, const char* what)
{
    if (!Finite(value)) {
        ConsoleLog::Warning("RigidBody::{0}: a value that is not finite was refused", std::string(what));
        return false;
    }
    return true;
}

// Negative and non-finite values always fail; mayBeZero decides about zero. Drag may be 0, but
// mass and inertia may not, because Integrate divides by them.
bool AcceptScalar(float value, bool mayBeZero, const char* what)
{
    if (!std::isfinite(value) || value < 0.0f || (!mayBeZero && value == 0.0f)) {
        ConsoleLog::Warning("RigidBody::{0}: {1} refused; it must be {2}", std::string(what), value,
                            std::string(mayBeZero ? "0 or more" : "above 0"));
        return false;
    }
    return true;
}

}  // namespace

RigidBody::~RigidBody()
{
    PhysicsWorld::Instance().RemoveBody(*this);
}

void RigidBody::SetMass(float mass)
{
    if (AcceptScalar(mass, false, "SetMass")) {
        m_mass = mass;
    }
}

void RigidBody::SetDrag(float drag)
{
    if (AcceptScalar(drag, true, "SetDrag")) {
        m_drag = drag;
    }
}

void RigidBody::SetAngularDrag(float drag)
{
    if (AcceptScalar(drag, true, "SetAngularDrag")) {
        m_angularDrag = drag;
    }
}

void RigidBody::SetInertia(float inertia)
{
    if (AcceptScalar(inertia, false, "SetInertia")) {
        m_inertia = inertia;
    }
}

void RigidBody::SetVelocity(const glm::vec3& velocity)
{
    if (Accept(velocity, "SetVelocity")) {
        m_velocity = velocity;
    }
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity)
{
    if (Accept(velocity, "SetAngularVelocity")) {
        m_angularVelocity = velocity;
    }
}

void RigidBody::AddForce(const glm::vec3& force)
{
    if (Accept(force, "AddForce")) {
        m_force += force;
    }
}

void RigidBody::AddImpulse(const glm::vec3& impulse)
{
    // A kinematic body ignores impulses, whereas AddForce still gathers for it and Integrate
    // discards the sum.
    if (Accept(impulse, "AddImpulse") && !m_isKinematic) {
        m_velocity += impulse / m_mass;
    }
}

void RigidBody::AddTorque(const glm::vec3& torque)
{
    if (Accept(torque, "AddTorque")) {
        m_torque += torque;
    }
}

void RigidBody::MovePosition(const glm::vec3& position)
{
    if (Accept(position, "MovePosition")) {
        m_movePosition = position;
    }
}

void RigidBody::MoveRotation(const glm::quat& rotation)
{
    // The length doubles as the validity test, since a non-finite component makes it non-finite
    // too. Dividing by it stores a unit rotation.
    const float length = glm::length(rotation);
    if (!std::isfinite(length) || length < 1e-6f) {
        ConsoleLog::Warning("RigidBody::MoveRotation: a zero or non-finite rotation was refused");
        return;
    }
    m_moveRotation = rotation / length;
}

glm::vec3 RigidBody::Position() const
{
    return GetTransform().Position();
}

glm::quat RigidBody::Rotation() const
{
    return GetTransform().Rotation();
}

void RigidBody::Integrate(float seconds, const glm::vec3& gravity)
{
    Transform& transform = GetTransform();
    // Requested moves come first, so they also reach kinematic bodies and steps of zero length,
    // and simulated motion starts from the new pose.
    if (m_movePosition) {
        transform.SetPosition(*m_movePosition);
        m_movePosition.reset();
    }
    if (m_moveRotation) {
        transform.SetRotation(*m_moveRotation);
        m_moveRotation.reset();
    }
    // Taken and cleared before the early return, so forces gathered while kinematic do not burst
    // out once the body is simulated again.
    const glm::vec3 force = m_force;
    const glm::vec3 torque = m_torque;
    m_force = glm::vec3(0.0f);
    m_torque = glm::vec3(0.0f);
    // The negated comparison also rejects a NaN step.
    if (m_isKinematic || !(seconds > 0.0f)) {
        return;
    }

    // Semi-implicit Euler: the new velocity moves the body, which keeps orbits and springs stable.
    const glm::vec3 acceleration = force / m_mass + (m_useGravity ? gravity : glm::vec3(0.0f));
    // With mass 2, force 10 along z, a 0.5 s step and neither gravity nor drag, the acceleration
    // is 5, the velocity becomes 2.5 and the body moves 1.25.
    m_velocity += acceleration * seconds;
    // Dividing, unlike subtracting a share, cannot reverse the velocity however large the drag:
    // drag 1 over 0.5 s turns 3 into 2.
    m_velocity /= 1.0f + m_drag * seconds;
    m_angularVelocity += torque / m_inertia * seconds;
    m_angularVelocity /= 1.0f + m_angularDrag * seconds;
    // Finite inputs can still overflow when summed or scaled; this check comes before the
    // transform is touched by the velocities.
    if (!Finite(m_velocity) || !Finite(m_angularVelocity)) {
        ConsoleLog::Warning("RigidBody: the motion of \"{0}\" overflowed; the body was stopped", Owner().Name());
        m_velocity = glm::vec3(0.0f);
        m_angularVelocity = glm::vec3(0.0f);
        return;
    }
    transform.SetPosition(transform.Position() + m_velocity * seconds);
    const float speed = glm::length(m_angularVelocity);
    // A body at rest has no axis, and dividing by its zero speed would give NaN.
    if (speed > 0.0f) {
        const glm::quat turn = glm::angleAxis(speed * seconds, m_angularVelocity / speed);
        // The turn multiplies from the left because its axis is in world space; normalising stops
        // rounding drift from building up over many steps.
        transform.SetRotation(glm::normalize(turn * transform.Rotation()));
    }
}

void RigidBody::OnEnable()
{
    PhysicsWorld::Instance().AddBody(*this);
}

void RigidBody::OnDisable()
{
    PhysicsWorld::Instance().RemoveBody(*this);
}

}  // namespace Engine
