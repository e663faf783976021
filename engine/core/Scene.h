#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class SceneObject;

// A set of root objects. A scene built before it is loaded (SceneManager::LoadScene) runs no
// lifecycle steps; once loaded, its active objects are created and enabled.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }

    // A new active root object, last in order.
    SceneObject& CreateObject(std::string name);
    // Takes ownership of a detached tree and makes it the last root.
    SceneObject& AddRoot(std::unique_ptr<SceneObject> root);
    std::size_t RootCount() const { return m_roots.size(); }
    // The root at `index` in order, null beyond the last: a walk without a copy of the list.
    SceneObject* Root(std::size_t index) const { return index < m_roots.size() ? m_roots[index].get() : nullptr; }
    std::vector<SceneObject*> RootObjects() const;

private:
    friend class SceneObject;
    friend class SceneManager;

    void Insert(std::unique_ptr<SceneObject> root, std::size_t index);
    std::unique_ptr<SceneObject> Remove(const SceneObject& root);
    // Destroys every root with its disable and destruction steps.
    void DestroyRoots();

    std::string m_name;
    bool m_loaded = false;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
};

}  // namespace Engine
