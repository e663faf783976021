#pragma once

#include <cstddef>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace Engine {

// Placement of a scene object: local position, rotation and scale relative to the parent object,
// and the world values and matrices derived from them. Every scene object has exactly one
// transform, its first component. The hierarchy itself lives in SceneObject; the parent and
// child accessors here are views of it.
//
//   child.GetTransform().SetParent(&panel.GetTransform(), true);   // stays where it is on screen
//   glm::vec3 world = child.GetTransform().Position();
//
// Axes: +X right, +Y up, +Z forward.
class Transform : public Cloneable<Transform> {
public:
    Transform() = default;

    const glm::vec3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const glm::vec3& position) { m_localPosition = position; }
    const glm::quat& LocalRotation() const { return m_localRotation; }
    // The rotation is normalised; a zero quaternion is refused with a warning.
    void SetLocalRotation(const glm::quat& rotation);
    const glm::vec3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const glm::vec3& scale) { m_localScale = scale; }

    glm::vec3 Position() const;
    void SetPosition(const glm::vec3& position);
    glm::quat Rotation() const;
    void SetRotation(const glm::quat& rotation);
    // The world scale as the product of the local scales (exact without rotated non-uniform scale).
    glm::vec3 LossyScale() const;

    // Translation * rotation * scale of the local values.
    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;

    glm::vec3 TransformPoint(const glm::vec3& point) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
    // Directions are rotated only, neither scaled nor moved.
    glm::vec3 TransformDirection(const glm::vec3& direction) const;

    glm::vec3 Right() const { return Rotation() * glm::vec3(1.0f, 0.0f, 0.0f); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0.0f, 1.0f, 0.0f); }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0.0f, 0.0f, 1.0f); }

    // The parent object's transform; null for a root.
    Transform* Parent() const;
    // Moves the object under `parent` (null: to the root of its scene). With keepWorldPlacement the
    // world position, rotation and (as far as it can be expressed) scale stay as they were;
    // without it the local values stay. False, with a warning, when the move is refused.
    bool SetParent(Transform* parent, bool keepWorldPlacement = true);
    std::size_t ChildCount() const;
    Transform* Child(std::size_t index) const;
    // A descendant by name or by slash path ("Panel/btnOK"), inactive ones included.
    Transform* Find(std::string_view nameOrPath) const;

private:
    glm::vec3 m_localPosition{0.0f};
    glm::quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_localScale{1.0f};
};

}  // namespace Engine
