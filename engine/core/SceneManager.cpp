/*
 * Keeps one active scene and one scene of survivors, and swaps the active one in a fixed order. A
 * requested scene waits in m_pending; ApplyPendingLoad hands it to ReplaceActiveScene, at once
 * outside a frame, otherwise when the loop calls it. A replaced scene is emptied and parked in
 * m_retired until FreeRetired, since callers on the stack may still point into it. KeepAcrossLoads
 * spares a root by changing which scene owns it.
 */
#include "engine/core/SceneManager.h"

#include <exception>

#include "engine/core/BehaviourRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"

namespace Engine {

// Raises the loaded flag while the scene is still empty, so an object that joins it is live at
// once.
std::unique_ptr<Scene> SceneManager::MakeLoadedScene(std::string name)
{
    auto scene = std::make_unique<Scene>(std::move(name));
    scene->m_loaded = true;
    return scene;
}

SceneManager::SceneManager() : m_active(MakeLoadedScene("Untitled")), m_survivors(MakeLoadedScene("SurvivingObjects"))
{
}

SceneManager::~SceneManager() = default;

SceneManager& SceneManager::Instance()
{
    return PlayerLoop::Instance().Scenes();
}

std::vector<Scene*> SceneManager::LoadedScenes() const
{
    return {m_active.get(), m_survivors.get()};
}

void SceneManager::LoadScene(std::string name, Builder builder)
{
    // The name is copied, not moved, because both error messages below still need it.
    auto scene = std::make_unique<Scene>(name);
    if (builder) {
        try {
            builder(*scene);
        } catch (const std::exception& error) {
            ConsoleLog::Error("Building the scene \"{0}\" failed: {1}; the active scene stays", name, error.what());
            return;
        } catch (...) {
            ConsoleLog::Error("Building the scene \"{0}\" failed; the active scene stays", name);
            return;
        }
    }
    LoadScene(std::move(scene));
}

void SceneManager::LoadScene(std::unique_ptr<Scene> scene)
{
    if (!scene) {
        ConsoleLog::Error("LoadScene: no scene given; the active scene stays");
        return;
    }
    if (m_pending) {
        ConsoleLog::Warning("LoadScene \"{0}\" replaces the request for \"{1}\" made earlier in this frame",
                            scene->Name(), m_pending->scene->Name());
    }
    m_pending = PendingLoad{std::move(scene)};
    if (!PlayerLoop::Instance().InFrame()) {
        ApplyPendingLoad();
    }
}

void SceneManager::ApplyPendingLoad()
{
    if (!m_pending) {
        return;
    }
    // The request leaves m_pending before the replacement runs: steps run by it may call
    // LoadScene, and a reset afterwards would throw that new request away.
    std::unique_ptr<Scene> scene = std::move(m_pending->scene);
    m_pending.reset();
    ReplaceActiveScene(std::move(scene));
}

void SceneManager::ReplaceActiveScene(std::unique_ptr<Scene> scene)
{
    if (!scene) {
        ConsoleLog::Error("ReplaceActiveScene: no scene given; the active scene stays");
        return;
    }
    if (scene->IsLoaded()) {
        ConsoleLog::Error("ReplaceActiveScene: the scene \"{0}\" is already loaded", scene->Name());
        return;
    }
    BehaviourRegistry& registry = PlayerLoop::Instance().Behaviours();
    // The new scene is the active one while the old one is torn down, so objects that destruction
    // steps create land in the new scene instead of the one being emptied.
    std::unique_ptr<Scene> old = std::exchange(m_active, std::move(scene));
    old->DestroyRoots();
    old->m_loaded = false;
    m_retired.push_back(std::move(old));

    // Until this line objects in the new scene are not live, so those that the teardown added to
    // it have waited and are synchronised in the same pass as the rest.
    m_active->m_loaded = true;
    for (SceneObject* root : m_active->RootObjects()) {
        registry.Synchronise(*root);
    }
    m_sceneLoaded.Invoke(*m_active);
    if (!registry.InStep() && !PlayerLoop::Instance().InFrame()) {
        FreeRetired();
    }
}

void SceneManager::KeepAcrossLoads(SceneObject& object)
{
    if (object.IsDestroyed() || object.IsBeingDestroyed()) {
        ConsoleLog::Warning("SurviveSceneLoads: \"{0}\" is destroyed", object.Name());
        return;
    }
    SceneObject& root = object.Root();
    if (&root != &object) {
        ConsoleLog::Warning("SurviveSceneLoads: \"{0}\" is not a root object; its root \"{1}\" survives with it",
                            object.Name(), root.Name());
    }
    Scene* scene = root.GetScene();
    if (scene == nullptr) {
        ConsoleLog::Warning("SurviveSceneLoads: \"{0}\" is not in a scene", root.Name());
        return;
    }
    if (scene == m_survivors.get()) {
        return;
    }
    // Read before the move, because the survivor scene is loaded and IsLive would then answer
    // true. A root from a scene still being built gives false and has its lifecycle started below;
    // a live one needs no second start.
    bool wasLive = root.IsLive();
    std::unique_ptr<SceneObject> owned = scene->Remove(root);
    m_survivors->Insert(std::move(owned), m_survivors->RootCount());
    if (!wasLive) {
        PlayerLoop::Instance().Behaviours().Synchronise(root);
    }
}

void SceneManager::DestroyAll()
{
    // A request still waiting is dropped first, so it cannot be applied after the reset. The fresh
    // scene put in place below keeps m_active from being null.
    m_pending.reset();
    m_active->DestroyRoots();
    m_survivors->DestroyRoots();
    m_retired.push_back(std::exchange(m_active, MakeLoadedScene("Untitled")));
    m_sceneLoaded.Clear();
}

}  // namespace Engine
