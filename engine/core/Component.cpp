/*
 * Implements the component calls that need the full object and registry types; Destroy queues the
 * component for the deferred stage, while DestroyImmediate has the registry destroy it during the
 * call.
 */
#include "engine/core/Component.h"

#include "engine/core/BehaviourRegistry.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"

namespace Engine {

Component::~Component() = default;

Transform& Component::GetTransform() const
{
    return m_owner->GetTransform();
}

void Component::Destroy()
{
    PlayerLoop::Instance().Behaviours().QueueDestroy(*this);
}

void Component::DestroyImmediate()
{
    PlayerLoop::Instance().Behaviours().DestroyNow(*this);
}

void Component::RemapReferences(const CloneMap&) {}

}  // namespace Engine
