/*
 * Drives behaviours through their lifecycle steps and destroys objects and components without
 * freeing memory under a running step. Synchronise compares a behaviour's flags with the state of
 * its object and runs the creation, enable and disable steps that are due, which fills the enabled
 * and pending lists. The frame walks read those lists by index, and a removal leaves a null slot
 * for Compact. Destruction passes from the queues to DestroyNow, which revokes life tokens and
 * buries the memory until FreeGraveyard finds no step running. Flags change before the step they
 * belong to, so a nested call sees the new state.
 */
#include "engine/core/BehaviourRegistry.h"

#include <algorithm>
#include <exception>

#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ScratchVector.h"

namespace Engine {

namespace {

// Collecting runs no steps, so it reads the lists in place; the steps then run from the copy.
void CollectTree(SceneObject& object, std::vector<ObjectRef<SceneObject>>& objects)
{
    // An object goes in before its children, which gives the parents-first order that creation and
    // destruction steps rely on.
    objects.emplace_back(&object);
    for (std::size_t index = 0; index < object.ChildCount(); ++index) {
        CollectTree(*object.Child(index), objects);
    }
}

void CollectBehaviours(const SceneObject& object, std::vector<ObjectRef<Behaviour>>& behaviours)
{
    object.VisitComponents([&](Component& component) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
            behaviours.emplace_back(behaviour);
        }
    });
}

std::vector<ObjectRef<Behaviour>> BehavioursOf(const SceneObject& object)
{
    std::vector<ObjectRef<Behaviour>> behaviours;
    CollectBehaviours(object, behaviours);
    return behaviours;
}

// A failing step is logged and the frame goes on, so one broken behaviour does not stop the game.
template <typename Step>
void RunStep(Behaviour& behaviour, const char* stepName, Step step) noexcept
{
    // The walks lower m_walkDepth by hand after their loop, so an exception that got past this
    // point would leave the lists uncompacted for good.
    try {
        step();
    } catch (const std::exception& error) {
        ConsoleLog::Error("{0} of a behaviour on \"{1}\" failed: {2}", stepName, behaviour.Owner().Name(),
                          error.what());
    } catch (...) {
        ConsoleLog::Error("{0} of a behaviour on \"{1}\" failed", stepName, behaviour.Owner().Name());
    }
}

}  // namespace

BehaviourRegistry::BehaviourRegistry() = default;
BehaviourRegistry::~BehaviourRegistry() = default;

void BehaviourRegistry::Synchronise(SceneObject& root)
{
    StepScope scope(*this);
    // Re-parenting runs this for every moved subtree: the buffers are reused.
    ScratchVector<ObjectRef<SceneObject>> objects;
    CollectTree(root, *objects);
    ScratchVector<ObjectRef<Behaviour>> behaviours;
    // The objects are a snapshot, but the behaviours of each are collected only when its turn
    // comes, so a behaviour that an earlier step added to a later object is still included.
    for (const ObjectRef<SceneObject>& objectRef : *objects) {
        SceneObject* object = objectRef.Get();
        // A step of an earlier object may have destroyed this one.
        if (object == nullptr) {
            continue;
        }
        behaviours->clear();
        CollectBehaviours(*object, *behaviours);
        for (const ObjectRef<Behaviour>& behaviourRef : *behaviours) {
            if (Behaviour* behaviour = behaviourRef.Get()) {
                SynchroniseBehaviour(*behaviour);
            }
        }
    }
}

void BehaviourRegistry::Synchronise(Behaviour& behaviour)
{
    StepScope scope(*this);
    SynchroniseBehaviour(behaviour);
}

// Brings one behaviour in line with its object. Steps may re-enter this function for the same
// behaviour, so state is read again after OnCreate and each flag is set before its step; otherwise
// a nested call would run the same step twice.
void BehaviourRegistry::SynchroniseBehaviour(Behaviour& behaviour)
{
    if (!behaviour.IsAttached()) {
        return;
    }
    const SceneObject& object = behaviour.Owner();
    auto isLive = [&] { return !behaviour.m_destroyed && object.IsLive() && object.ActiveInHierarchy(); };
    bool live = isLive();
    if (live && !behaviour.m_created) {
        behaviour.m_created = true;
        // A behaviour that is enabled when it is created counts as enabled from its creation on,
        // so one that its creation step enables starts after it.
        if (behaviour.m_enabled) {
            // Example: A and B are created enabled, and A's OnCreate enables C. A reserved its
            // slot before that step, so the pending order is A, C and not C, A.
            ReserveStart(behaviour);
        }
        RunStep(behaviour, "OnCreate", [&] { behaviour.OnCreate(); });
        // OnCreate may have destroyed its own behaviour; the enable and disable steps were then
        // dealt with by DestroyNow.
        if (behaviour.IsDestroyed()) {
            return;
        }
        // OnCreate may also have deactivated the object, so the value from before the step is
        // stale.
        live = isLive();
    }
    bool wantEnabled = live && behaviour.m_enabled;
    if (wantEnabled && !behaviour.m_enableNotified) {
        behaviour.m_enableNotified = true;
        // Listed before OnEnable runs, so that a nested disable from that step finds valid indices
        // to remove.
        AddEnabled(behaviour);
        RunStep(behaviour, "OnEnable", [&] { behaviour.OnEnable(); });
    } else if (!wantEnabled && behaviour.m_enableNotified) {
        behaviour.m_enableNotified = false;
        RemoveEnabled(behaviour);
        RunStep(behaviour, "OnDisable", [&] { behaviour.OnDisable(); });
    } else if (!wantEnabled && behaviour.m_pendingIndex >= 0) {
        RemoveEnabled(behaviour);  // a start reserved at creation, but it was disabled meanwhile
    }
    // The enabled flag plays no part here: disabling a behaviour keeps its routines, while
    // deactivating or destroying its object ends them. Liveness is evaluated again because the
    // steps above may have changed it.
    if (!isLive() && behaviour.m_routineCount > 0) {
        PlayerLoop::Instance().Routines().StopAll(behaviour);
    }
}

void BehaviourRegistry::AddEnabled(Behaviour& behaviour)
{
    behaviour.m_enabledIndex = static_cast<std::ptrdiff_t>(m_enabled.size());
    m_enabled.push_back(&behaviour);
    // Does nothing for a slot already reserved at creation, so the earlier place in the start
    // order is kept.
    ReserveStart(behaviour);
}

void BehaviourRegistry::ReserveStart(Behaviour& behaviour)
{
    // A behaviour has at most one pending slot, and none once it has started, so enabling it a
    // second time does not bring a second Start.
    if (!behaviour.m_started && behaviour.m_pendingIndex < 0) {
        behaviour.m_pendingIndex = static_cast<std::ptrdiff_t>(m_pending.size());
        m_pending.push_back(&behaviour);
    }
}

// Clears the slots instead of erasing them, because a walk further up the stack may be indexing
// the same lists. An index of -1 means not listed, so repeated calls are harmless and the hole
// counts stay exact.
void BehaviourRegistry::RemoveEnabled(Behaviour& behaviour)
{
    if (behaviour.m_enabledIndex >= 0) {
        m_enabled[static_cast<std::size_t>(behaviour.m_enabledIndex)] = nullptr;
        behaviour.m_enabledIndex = -1;
        ++m_enabledHoles;
    }
    if (behaviour.m_pendingIndex >= 0) {
        m_pending[static_cast<std::size_t>(behaviour.m_pendingIndex)] = nullptr;
        behaviour.m_pendingIndex = -1;
        ++m_pendingHoles;
    }
}

void BehaviourRegistry::Compact()
{
    // Moving entries during a walk would make it skip or repeat behaviours. The outermost walk
    // compacts once its depth is back to zero.
    if (m_walkDepth > 0) {
        return;
    }
    if (m_enabledHoles > 0) {
        std::erase(m_enabled, nullptr);
        for (std::size_t index = 0; index < m_enabled.size(); ++index) {
            // Entries behind a hole have moved, so their stored index must follow: in [A, null,
            // C], C goes from 2 to 1. A stale index would make RemoveEnabled clear another
            // behaviour's slot.
            m_enabled[index]->m_enabledIndex = static_cast<std::ptrdiff_t>(index);
        }
        m_enabledHoles = 0;
    }
    if (m_pendingHoles > 0) {
        std::erase(m_pending, nullptr);
        for (std::size_t index = 0; index < m_pending.size(); ++index) {
            m_pending[index]->m_pendingIndex = static_cast<std::ptrdiff_t>(index);
        }
        m_pendingHoles = 0;
    }
}

void BehaviourRegistry::RunStarts()
{
    StepScope scope(*this);
    ++m_walkDepth;
    // Starts that enable further behaviours extend the list; those start in this pass too.
    for (std::size_t index = 0; index < m_pending.size(); ++index) {
        Behaviour* behaviour = m_pending[index];
        if (behaviour == nullptr) {
            continue;
        }
        // The slot is given up and m_started set before the step, so a Start that disables and
        // re-enables its own behaviour neither clears a slot twice nor queues another Start. A
        // Start that throws still counts as done.
        m_pending[index] = nullptr;
        ++m_pendingHoles;
        behaviour->m_pendingIndex = -1;
        behaviour->m_started = true;
        RunStep(*behaviour, "Start", [behaviour] { behaviour->Start(); });
    }
    --m_walkDepth;
    Compact();
}

template <typename Step>
void BehaviourRegistry::RunStarted(const char* stepName, Step step)
{
    StepScope scope(*this);
    ++m_walkDepth;
    // Behaviours enabled during the walk are appended beyond `count`; they wait for their Start.
    const std::size_t count = m_enabled.size();
    for (std::size_t index = 0; index < count; ++index) {
        Behaviour* behaviour = m_enabled[index];
        // A slot is null when its behaviour was disabled or destroyed earlier, possibly in this
        // same walk. One that is disabled and enabled again meanwhile moves to the end, beyond
        // `count`, and waits for the next walk.
        if (behaviour != nullptr && behaviour->m_started) {
            RunStep(*behaviour, stepName, [&] { step(*behaviour); });
        }
    }
    // Must come before Compact, which returns early while the depth is above zero.
    --m_walkDepth;
    Compact();
}

void BehaviourRegistry::RunFixedUpdate()
{
    RunStarted("FixedUpdate", [](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void BehaviourRegistry::RunUpdate()
{
    RunStarted("Update", [](Behaviour& behaviour) { behaviour.Update(); });
}

void BehaviourRegistry::RunLateUpdate()
{
    RunStarted("LateUpdate", [](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void BehaviourRegistry::RunGui()
{
    RunStarted("OnGui", [](Behaviour& behaviour) { behaviour.OnGui(); });
}

void BehaviourRegistry::RunQuit()
{
    StepScope scope(*this);
    // All loaded scenes are collected before the first step, so quit steps that change scenes or
    // trees do not disturb the iteration.
    std::vector<ObjectRef<SceneObject>> objects;
    for (Scene* scene : PlayerLoop::Instance().Scenes().LoadedScenes()) {
        for (SceneObject* root : scene->RootObjects()) {
            CollectTree(*root, objects);
        }
    }
    for (const ObjectRef<SceneObject>& objectRef : objects) {
        if (SceneObject* object = objectRef.Get()) {
            for (const ObjectRef<Behaviour>& behaviourRef : BehavioursOf(*object)) {
                Behaviour* behaviour = behaviourRef.Get();
                // Disabled behaviours and inactive objects are told as well; only a behaviour
                // whose OnCreate never ran, or which is already destroyed, is left out.
                if (behaviour != nullptr && behaviour->m_created && !behaviour->m_destroyed) {
                    RunStep(*behaviour, "OnApplicationQuit", [behaviour] { behaviour->OnApplicationQuit(); });
                }
            }
        }
    }
}

void BehaviourRegistry::QueueDestroy(SceneObject& object)
{
    // Repeated requests give one queue entry, and an object whose destruction is already under way
    // is not queued again.
    if (object.IsDestroyed() || object.m_destroying || object.m_destroyPending) {
        return;
    }
    object.m_destroyPending = true;
    m_destroyObjects.emplace_back(&object);
}

void BehaviourRegistry::QueueDestroy(Component& component)
{
    if (component.IsDestroyed() || component.m_destroyPending) {
        return;
    }
    // Other code takes the transform by reference from its object, so it may only go together with
    // that object.
    if (component.IsAttached() && &component.Owner().GetTransform() == &component) {
        ConsoleLog::Error("Destroy: the transform of \"{0}\" cannot be destroyed; destroy the object instead",
                          component.Owner().Name());
        return;
    }
    component.m_destroyPending = true;
    m_destroyComponents.emplace_back(&component);
}

void BehaviourRegistry::RunDeferredDestruction()
{
    // Destruction steps may ask for more destruction; it happens in this same pass.
    while (!m_destroyComponents.empty() || !m_destroyObjects.empty()) {
        // The queue is moved out first, so that requests made by the steps below go into the
        // emptied member and not into the vector being iterated; the outer loop then picks them
        // up.
        std::vector<ObjectRef<Component>> components = std::move(m_destroyComponents);
        m_destroyComponents.clear();
        for (const ObjectRef<Component>& component : components) {
            // An entry destroyed since it was queued, for example by DestroyImmediate, reads null
            // and is skipped.
            if (Component* live = component.Get()) {
                DestroyNow(*live);
            }
        }
        std::vector<ObjectRef<SceneObject>> objects = std::move(m_destroyObjects);
        m_destroyObjects.clear();
        for (const ObjectRef<SceneObject>& object : objects) {
            if (SceneObject* live = object.Get()) {
                DestroyNow(*live);
            }
        }
    }
}

void BehaviourRegistry::DestroyNow(SceneObject& object)
{
    // A step of this tree may ask to destroy the tree again; the call already on the stack
    // finishes the work.
    if (object.IsDestroyed() || object.m_destroying) {
        return;
    }
    if (object.m_parent == nullptr && object.m_scene == nullptr) {
        ConsoleLog::Warning("Destroy: \"{0}\" is a detached object owned by its creator; release it there",
                            object.Name());
        return;
    }
    {
        // The inner block ends this scope before FreeGraveyard is called; with the scope still
        // open, nothing could be released there.
        StepScope scope(*this);
        std::vector<ObjectRef<SceneObject>> subtree;
        CollectTree(object, subtree);
        std::vector<SceneObject*> objects;
        for (const ObjectRef<SceneObject>& ref : subtree) {
            objects.push_back(ref.Get());
            // The whole subtree is marked before any step runs, so a nested DestroyNow on a member
            // returns at once and the raw pointers in `objects` are not buried separately.
            ref->m_destroying = true;
        }
        // Disable steps (and the end of routines), then destruction steps, parents before children.
        Synchronise(object);
        for (SceneObject* member : objects) {
            for (const ObjectRef<Behaviour>& behaviourRef : BehavioursOf(*member)) {
                Behaviour* behaviour = behaviourRef.Get();
                if (behaviour != nullptr && !behaviour->m_destroyed) {
                    behaviour->m_destroyed = true;
                    // OnDestroy pairs with OnCreate: a behaviour whose object was never active
                    // gets neither.
                    if (behaviour->m_created) {
                        RunStep(*behaviour, "OnDestroy", [behaviour] { behaviour->OnDestroy(); });
                    }
                }
            }
        }
        // From here on every reference to the tree reads absent. The memory stays until no
        // engine step runs, since a step of this tree may still be on the stack.
        for (SceneObject* member : objects) {
            // This pass calls no lifecycle step itself, so it reads the components in place. It
            // drops what the steps may have left behind, since the lists hold raw pointers that
            // must not outlive the behaviour.
            for (const std::unique_ptr<Component>& component : member->m_components) {
                if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
                    behaviour->m_destroyed = true;
                    RemoveEnabled(*behaviour);
                    behaviour->m_enableNotified = false;
                    if (behaviour->m_routineCount > 0) {
                        PlayerLoop::Instance().Routines().StopAll(*behaviour);
                    }
                }
                component->m_lifeToken.Revoke();
            }
            member->m_lifeToken.Revoke();
        }
        Bury(object.DetachFromOwner());
    }
    FreeGraveyard();
}

void BehaviourRegistry::DestroyNow(Component& component)
{
    if (component.IsDestroyed() || !component.IsAttached()) {
        return;
    }
    SceneObject& owner = component.Owner();
    if (&owner.GetTransform() == &component) {
        ConsoleLog::Error("Destroy: the transform of \"{0}\" cannot be destroyed; destroy the object instead",
                          owner.Name());
        return;
    }
    {
        StepScope scope(*this);
        if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
            // Already set when the call comes from the behaviour's own OnDisable or OnDestroy
            // during its destruction.
            if (behaviour->m_destroyed) {
                return;
            }
            // Makes the behaviour count as not live, so the call below runs OnDisable if it was
            // enabled, stops its routines and cannot run OnCreate.
            behaviour->m_destroyed = true;
            SynchroniseBehaviour(*behaviour);
            if (behaviour->m_created) {
                RunStep(*behaviour, "OnDestroy", [behaviour] { behaviour->OnDestroy(); });
            }
            RemoveEnabled(*behaviour);
            behaviour->m_enableNotified = false;
            if (behaviour->m_routineCount > 0) {
                PlayerLoop::Instance().Routines().StopAll(*behaviour);
            }
        }
        component.m_lifeToken.Revoke();
        auto& components = owner.m_components;
        // Looked up only now, because the steps above may have added or removed components and so
        // invalidated an earlier iterator.
        auto found = std::find_if(
            components.begin(), components.end(),
            [&component](const std::unique_ptr<Component>& candidate) { return candidate.get() == &component; });
        if (found != components.end()) {
            // Taken out before the erase, so that erasing drops an empty pointer and the component
            // lives on in the graveyard.
            std::unique_ptr<Component> owned = std::move(*found);
            components.erase(found);
            Bury(std::move(owned));
        }
    }
    FreeGraveyard();
}

void BehaviourRegistry::Bury(std::unique_ptr<SceneObject> object)
{
    if (object) {
        m_buriedObjects.push_back(std::move(object));
    }
}

void BehaviourRegistry::Bury(std::unique_ptr<Component> component)
{
    if (component) {
        m_buriedComponents.push_back(std::move(component));
    }
}

void BehaviourRegistry::FreeGraveyard()
{
    // Example: an Update that destroys its own object runs at depth 1. DestroyNow raises it to 2
    // and back to 1, so this returns and the memory waits for a later call made outside any step.
    if (InStep()) {
        return;
    }
    Compact();
    // Releasing may run destructors that bury more; loop until the graveyard stays empty.
    while (!m_buriedObjects.empty() || !m_buriedComponents.empty()) {
        // The locals are released at the end of each round in reverse order, so buried components
        // go before buried objects, one of which may be their owner.
        std::vector<std::unique_ptr<SceneObject>> objects = std::move(m_buriedObjects);
        std::vector<std::unique_ptr<Component>> components = std::move(m_buriedComponents);
        m_buriedObjects.clear();
        m_buriedComponents.clear();
    }
}

// Forgets all queued and listed entries without running any step. The stored indices are reset
// too, or a later RemoveEnabled would index into the emptied lists. m_stepDepth stays, because
// open StepScopes still have to lower it.
void BehaviourRegistry::Clear()
{
    m_destroyObjects.clear();
    m_destroyComponents.clear();
    for (Behaviour* behaviour : m_enabled) {
        if (behaviour != nullptr) {
            behaviour->m_enabledIndex = -1;
        }
    }
    for (Behaviour* behaviour : m_pending) {
        if (behaviour != nullptr) {
            behaviour->m_pendingIndex = -1;
        }
    }
    m_enabled.clear();
    m_pending.clear();
    m_enabledHoles = 0;
    m_pendingHoles = 0;
    m_walkDepth = 0;
    FreeGraveyard();
}

}  // namespace Engine
