#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/ObjectRef.h"

namespace Engine {

class Behaviour;
class Component;
class SceneObject;

// The engine side of the lifecycle: which behaviours are enabled (in the order they became
// enabled), which still wait for Start, what is to be destroyed at the end of the frame, and the
// steps that bring a subtree's behaviours in line with its state.
//
// Walks never see a changed list: the enabled list is walked by index up to its length at the
// start of the walk (the pending list up to its growing end, so starts that enable further
// behaviours start those too), and removal leaves a hole that is compacted after the walk.
// Memory of destroyed objects is released only when no engine step is running (the graveyard),
// so a behaviour that destroys its own object can still return from its step.
class BehaviourRegistry {
public:
    BehaviourRegistry();
    ~BehaviourRegistry();
    BehaviourRegistry(const BehaviourRegistry&) = delete;
    BehaviourRegistry& operator=(const BehaviourRegistry&) = delete;

    // Runs creation, enable and disable steps so that every behaviour of the subtree matches the
    // state of its object (live and active in the hierarchy) and its enabled flag.
    void Synchronise(SceneObject& root);
    void Synchronise(Behaviour& behaviour);

    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunGui();
    void RunQuit();
    void RunDeferredDestruction();

    void QueueDestroy(SceneObject& object);
    void QueueDestroy(Component& component);
    void DestroyNow(SceneObject& object);
    void DestroyNow(Component& component);

    // Counts a running engine step (a lifecycle step or a routine step) while it lives.
    class StepScope {
    public:
        explicit StepScope(BehaviourRegistry& registry) : m_registry(registry) { ++m_registry.m_stepDepth; }
        ~StepScope() { --m_registry.m_stepDepth; }
        StepScope(const StepScope&) = delete;
        StepScope& operator=(const StepScope&) = delete;

    private:
        BehaviourRegistry& m_registry;
    };
    bool InStep() const { return m_stepDepth > 0; }
    void Bury(std::unique_ptr<SceneObject> object);
    void Bury(std::unique_ptr<Component> component);
    // Releases destroyed objects when no engine step is running.
    void FreeGraveyard();

    std::size_t EnabledCount() const { return m_enabled.size() - m_enabledHoles; }
    std::size_t PendingStartCount() const { return m_pending.size() - m_pendingHoles; }
    void Clear();

private:
    void SynchroniseBehaviour(Behaviour& behaviour);
    void AddEnabled(Behaviour& behaviour);
    void ReserveStart(Behaviour& behaviour);
    void RemoveEnabled(Behaviour& behaviour);
    void Compact();
    template <typename Step>
    void RunStarted(const char* stepName, Step step);

    std::vector<Behaviour*> m_enabled;
    std::size_t m_enabledHoles = 0;
    std::vector<Behaviour*> m_pending;
    std::size_t m_pendingHoles = 0;
    int m_walkDepth = 0;
    int m_stepDepth = 0;
    std::vector<ObjectRef<SceneObject>> m_destroyObjects;
    std::vector<ObjectRef<Component>> m_destroyComponents;
    std::vector<std::unique_ptr<SceneObject>> m_buriedObjects;
    std::vector<std::unique_ptr<Component>> m_buriedComponents;
};

}  // namespace Engine
