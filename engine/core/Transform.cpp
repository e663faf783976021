/*
 * Derives world placement from local values by walking up the parent chain. Nothing is cached:
 * each world query recurses to the root, so a change to an ancestor shows at once and the cost
 * grows with depth. World setters convert into the parent's space and store only local values.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"

namespace Engine {

void Transform::SetLocalRotation(const glm::quat& rotation)
{
    float length = glm::length(rotation);
    // Written as a negation so that a NaN length is refused too; the old rotation then stays.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        ConsoleLog::Warning("Transform of \"{0}\": a rotation without a direction was refused", Owner().Name());
        return;
    }
    m_localRotation = rotation / length;
}

Transform* Transform::Parent() const
{
    SceneObject* parent = Owner().Parent();
    return parent == nullptr ? nullptr : &parent->GetTransform();
}

glm::mat4 Transform::LocalMatrix() const
{
    // Each step multiplies on the right, so a point is scaled first, then rotated, then moved.
    // With position (10,0,0), scale 2 and no rotation, (1,0,0) becomes (12,0,0).
    glm::mat4 matrix = glm::translate(glm::mat4(1.0f), m_localPosition);
    matrix *= glm::mat4_cast(m_localRotation);
    return glm::scale(matrix, m_localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const
{
    const Transform* parent = Parent();
    return parent == nullptr ? LocalMatrix() : parent->LocalToWorldMatrix() * LocalMatrix();
}

glm::mat4 Transform::WorldToLocalMatrix() const
{
    return glm::inverse(LocalToWorldMatrix());
}

glm::vec3 Transform::Position() const
{
    const Transform* parent = Parent();
    return parent == nullptr ? m_localPosition : parent->TransformPoint(m_localPosition);
}

void Transform::SetPosition(const glm::vec3& position)
{
    const Transform* parent = Parent();
    // Inverse of Position: under an unrotated parent at (10,0,0) with scale 2, world (12,0,0) is
    // stored as (1,0,0).
    m_localPosition = parent == nullptr ? position : parent->InverseTransformPoint(position);
}

glm::quat Transform::Rotation() const
{
    const Transform* parent = Parent();
    return parent == nullptr ? m_localRotation : parent->Rotation() * m_localRotation;
}

void Transform::SetRotation(const glm::quat& rotation)
{
    const Transform* parent = Parent();
    // Removes the parent's turn from the left, matching the order in Rotation: a 120 degree target
    // under a parent turned 90 about the same axis leaves 30. SetLocalRotation normalises the
    // result or refuses it.
    SetLocalRotation(parent == nullptr ? rotation : glm::inverse(parent->Rotation()) * rotation);
}

glm::vec3 Transform::LossyScale() const
{
    const Transform* parent = Parent();
    return parent == nullptr ? m_localScale : parent->LossyScale() * m_localScale;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& point) const
{
    // The fourth component of 1 makes the translation apply.
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const
{
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const
{
    return Rotation() * direction;
}

bool Transform::SetParent(Transform* parent, bool keepWorldPlacement)
{
    return Owner().SetParent(parent == nullptr ? nullptr : &parent->Owner(), keepWorldPlacement);
}

std::size_t Transform::ChildCount() const
{
    return Owner().ChildCount();
}

Transform* Transform::Child(std::size_t index) const
{
    SceneObject* child = Owner().Child(index);
    return child == nullptr ? nullptr : &child->GetTransform();
}

Transform* Transform::Find(std::string_view nameOrPath) const
{
    SceneObject* found = Owner().FindChild(nameOrPath);
    return found == nullptr ? nullptr : &found->GetTransform();
}

}  // namespace Engine
