#include "engine/world/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/world/PhysicsWorld.h"
#include "engine/world/RigidBody.h"

namespace Engine {

Collider::~Collider()
{
    // Normally OnDisable has removed it already; this covers a collider freed without its steps.
    PhysicsWorld::Instance().RemoveCollider(*this);
}

RigidBody* Collider::AttachedRigidBody() const
{
    for (const SceneObject* object = &Owner(); object != nullptr; object = object->Parent()) {
        if (RigidBody* body = object->GetComponent<RigidBody>()) {
            return body;
        }
    }
    return nullptr;
}

void Collider::OnEnable()
{
    PhysicsWorld::Instance().AddCollider(*this);
}

void Collider::OnDisable()
{
    PhysicsWorld::Instance().RemoveCollider(*this);
}

}  // namespace Engine
