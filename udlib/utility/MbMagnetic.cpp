/*
 * Computes the pull and the upright turn for bodies that call in with their transform. Both start
 * from the unit direction magnet-to-body and do nothing when it is absent. The pull goes through
 * the rigid body, while the turn writes the transform's rotation directly.
 */
#include "udlib/utility/MbMagnetic.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/world/RigidBody.h"

namespace UDLib::Utility {

Engine::ObjectRef<MbMagnetic> MbMagnetic::s_instance;

namespace {

// The unit direction from the magnet to the body; absent when they share a position.
std::optional<glm::vec3> AwayFromMagnet(const glm::vec3& magnet, const glm::vec3& body)
{
    glm::vec3 offset = body - magnet;
    float length = glm::length(offset);
    // Written as a negation so that a NaN length is rejected too.
    if (!(length > 1e-6f) || !std::isfinite(length)) {
        return std::nullopt;
    }
    return offset / length;
}

// The shortest rotation that turns unit vector `from` into unit vector `to`.
glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to)
{
    float cosine = glm::dot(from, to);
    if (cosine < -0.999999f) {
        // Opposite vectors: half a turn about any axis perpendicular to `from`.
        glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        // When `from` lies along x the first cross product vanishes, so z serves instead.
        if (glm::length(axis) < 1e-4f) {
            axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), from);
        }
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    glm::vec3 axis = glm::cross(from, to);
    // Normalizing (1 + cos, cross) yields the half-angle quaternion: for 90 degrees, (1, axis)
    // becomes (0.707, 0.707 axis).
    glm::quat turn(1.0f + cosine, axis.x, axis.y, axis.z);
    return glm::normalize(turn);
}

}  // namespace

void MbMagnetic::OnCreate()
{
    s_instance = this;
}

void MbMagnetic::Attract(Engine::Transform& body)
{
    auto* rigidBody = body.Owner().GetComponent<Engine::RigidBody>();
    if (rigidBody == nullptr) {
        Engine::ConsoleLog::Warning("MbMagnetic.Attract: \"{0}\" has no rigid body to pull", body.Owner().Name());
        return;
    }
    std::optional<glm::vec3> direction = AwayFromMagnet(GetTransform().Position(), body.Position());
    if (!direction) {
        return;
    }
    // Distance plays no part: at gravity -40, a body on the +x side gets (-40, 0, 0) near or far.
    rigidBody->AddForce(*direction * gravity);
}

void MbMagnetic::AdjustRotation(Engine::Transform& body)
{
    std::optional<glm::vec3> to = AwayFromMagnet(GetTransform().Position(), body.Position());
    if (!to) {
        return;
    }
    glm::vec3 from = body.Up();
    // A cosine of 0.95 is about 18 degrees of tilt.
    if (glm::dot(*to, from) > 0.95f) {
        return;
    }
    glm::quat current = body.Rotation();
    glm::quat target = FromToRotation(from, *to) * current;
    // At speed 80, a 0.005 s frame covers 0.4 of the turn; from 0.0125 s on, all of it.
    float factor = std::clamp(rotationSpeed * Engine::Time::DeltaTime(), 0.0f, 1.0f);
    // std::clamp lets NaN through.
    if (!std::isfinite(factor)) {
        return;
    }
    body.SetRotation(glm::normalize(glm::slerp(current, target, factor)));
}

}  // namespace UDLib::Utility
