/*
 * Connects a behaviour to the player loop's services: a change of the enabled flag goes to the
 * behaviour registry, and routines are started and stopped through the scheduler with this
 * behaviour as their owner.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/BehaviourRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneObject.h"

namespace Engine {

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    // The flag is stored first, so Synchronise meets the new value. A destroyed or unattached
    // behaviour only keeps the flag.
    if (!IsDestroyed() && IsAttached()) {
        PlayerLoop::Instance().Behaviours().Synchronise(*this);
    }
}

bool Behaviour::IsActiveAndEnabled() const
{
    // The order matters: Owner() is reached only once the behaviour is known to be attached.
    return m_enabled && !IsDestroyed() && IsAttached() && Owner().IsLive() && Owner().ActiveInHierarchy();
}

RoutineHandle Behaviour::StartRoutine(Routine routine)
{
    return PlayerLoop::Instance().Routines().Start(*this, std::move(routine));
}

RoutineHandle Behaviour::StartRoutine(const Engine::LifeToken& owner, Routine routine)
{
    return PlayerLoop::Instance().Routines().Start(*this, owner, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& routine)
{
    // The handle alone decides what stops; this behaviour is not compared with the routine's
    // owner.
    routine.Stop();
}

void Behaviour::StopAllRoutines()
{
    PlayerLoop::Instance().Routines().StopAll(*this);
}

}  // namespace Engine
