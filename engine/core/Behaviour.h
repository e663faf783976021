#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace Engine {

// A component with an enabled flag and lifecycle steps. The engine calls the steps; none of them
// is called on a behaviour whose object is not in a loaded scene.
//
//   class Spinner : public Engine::Cloneable<Spinner, Engine::Behaviour> {
//   protected:
//       void Update() override { GetTransform().SetLocalRotation(...); }
//   };
//
// Order of the steps (docs/ARCHITECTURE.md, "Engine layer: core", has the whole frame):
// - OnCreate once, when the object is first active in the hierarchy (at creation, when its scene
//   is loaded, or later when it is activated), even while the behaviour itself is disabled;
// - OnEnable each time it becomes enabled and active in the hierarchy, OnDisable when that ends;
// - Start once, before its first Update, at the next pending-starts stage; starts run in the
//   order in which behaviours became enabled (one enabled when it is created counts from its
//   creation, so a behaviour that another's OnCreate enables starts after that other);
// - FixedUpdate per physics step, Update per frame, LateUpdate after the frame's routines, OnGui
//   in the immediate-mode GUI pass — for started, enabled behaviours of active objects;
// - OnDestroy once when it (or its object) is destroyed, if OnCreate ran;
// - OnApplicationQuit at the end of the frame in which a quit was requested.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy of a loaded scene.
    bool IsActiveAndEnabled() const;

    // Starts a routine hosted by this behaviour: its first step runs before this call returns.
    // The object must be active in a loaded scene; otherwise the routine is dropped with a warning
    // and the returned handle is not running. Routines end, without being resumed again, when the
    // host is destroyed or its object is deactivated; disabling the behaviour alone keeps them.
    RoutineHandle StartRoutine(Routine routine);
    // The same for a routine whose code belongs to `owner`, something other than this host (a
    // manager that runs its work here): it also ends, without being resumed again, once `owner` is
    // revoked, so no code after a co_await runs on an owner that is gone. Nothing starts for an
    // owner already revoked.
    //
    //   host->StartRoutine(m_life, FetchConfig());   // m_life: the manager's Engine::LifeToken
    RoutineHandle StartRoutine(const Engine::LifeToken& owner, Routine routine);
    void StopRoutine(RoutineHandle& routine);
    void StopAllRoutines();
    // Routines started on this behaviour that have not ended.
    std::size_t RoutineCount() const { return m_routineCount; }

protected:
    Behaviour() = default;
    // A copy keeps the enabled flag; its lifecycle starts afresh.
    Behaviour(const Behaviour& other) : Component(other), m_enabled(other.m_enabled) {}

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnGui() {}

private:
    friend class BehaviourRegistry;
    friend class RoutineScheduler;

    bool m_enabled = true;
    bool m_created = false;
    bool m_enableNotified = false;
    bool m_started = false;
    bool m_destroyed = false;
    std::ptrdiff_t m_enabledIndex = -1;
    std::ptrdiff_t m_pendingIndex = -1;
    std::size_t m_routineCount = 0;
};

}  // namespace Engine
