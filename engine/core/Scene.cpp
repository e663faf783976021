/*
 * Owns the root objects of a scene in order and keeps each root's m_scene pointer in step with its
 * place in the list. Roots enter through Insert() and are handed back by Remove(); lifecycle work
 * is left to the BehaviourRegistry.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/core/BehaviourRegistry.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"

namespace Engine {

Scene::Scene(std::string name) : m_name(std::move(name)) {}

Scene::~Scene()
{
    // Done while the members are still alive, because destruction steps may add roots to this
    // scene.
    DestroyRoots();
}

SceneObject& Scene::CreateObject(std::string name)
{
    return AddRoot(std::make_unique<SceneObject>(std::move(name)));
}

SceneObject& Scene::AddRoot(std::unique_ptr<SceneObject> root)
{
    assert(root != nullptr && "Scene::AddRoot: pass an object made with std::make_unique");
    SceneObject& added = *root;
    Insert(std::move(root), m_roots.size());
    // Comes after Insert(), so the registry sees the root already in its scene.
    if (m_loaded) {
        PlayerLoop::Instance().Behaviours().Synchronise(added);
    }
    return added;
}

std::vector<SceneObject*> Scene::RootObjects() const
{
    std::vector<SceneObject*> roots;
    roots.reserve(m_roots.size());
    for (const std::unique_ptr<SceneObject>& root : m_roots) {
        roots.push_back(root.get());
    }
    return roots;
}

void Scene::Insert(std::unique_ptr<SceneObject> root, std::size_t index)
{
    root->m_scene = this;
    // An index past the end appends: with 3 roots, 9 becomes 3.
    index = std::min(index, m_roots.size());
    m_roots.insert(m_roots.begin() + static_cast<std::ptrdiff_t>(index), std::move(root));
}

std::unique_ptr<SceneObject> Scene::Remove(const SceneObject& root)
{
    auto found = std::find_if(m_roots.begin(), m_roots.end(), [&root](const std::unique_ptr<SceneObject>& candidate) {
        return candidate.get() == &root;
    });
    if (found == m_roots.end()) {
        return nullptr;
    }
    // Moved out before the erase, which would otherwise destroy the object.
    std::unique_ptr<SceneObject> owned = std::move(*found);
    m_roots.erase(found);
    owned->m_scene = nullptr;
    return owned;
}

void Scene::DestroyRoots()
{
    BehaviourRegistry& registry = PlayerLoop::Instance().Behaviours();
    // Destruction steps may add roots (an object created in OnDestroy); those go too.
    while (!m_roots.empty()) {
        registry.DestroyNow(*m_roots.front());
    }
}

}  // namespace Engine
