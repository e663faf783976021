#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Transform.h"

namespace Engine {

class Scene;

// A node of a scene: name, active flag, layer, tag, a parent, children in sibling order, and
// components (the first is always its Transform). A scene owns its root objects and every object
// owns its children and components. An object made with its constructor is detached (a template,
// or a tree being built): it runs no lifecycle steps until it is added to a loaded scene.
//
//   Engine::SceneObject& button = Engine::SceneObject::Create("btnOK");
//   button.AddComponent<ClickCounter>();   // OnCreate and OnEnable run now: the scene is loaded
//
// Raw pointers and references returned here are for immediate use; hold an ObjectRef across
// frames. Walks over children or components copy the list first, so steps that change the tree
// cannot disturb a walk; a walk that runs every frame copies into a reused buffer
// (CopyComponents into a ScratchVector), or only reads and visits the list (VisitComponents).
class SceneObject {
public:
    explicit SceneObject(std::string name = "");
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // A new active root object of the active scene.
    static SceneObject& Create(std::string name);
    // The first object with this name that is active in the hierarchy of a loaded scene (depth
    // first, roots in order); a name with slashes is a path from a root ("Canvas/Panel/btnOK").
    static SceneObject* Find(std::string_view nameOrPath);
    // A copy of `original` with its whole subtree and components, named "<name>(Clone)", under
    // `parent` or at the root of the active scene. The local placement is copied; with
    // keepWorldPlacement the copy takes the original's world placement instead. The copy's
    // lifecycle starts when it is attached. References inside the copied tree are remapped to
    // the copies (Component::RemapReferences).
    static SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr,
                                    bool keepWorldPlacement = false);

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int Layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }

    bool ActiveSelf() const { return m_activeSelf; }
    void SetActive(bool active);
    // Active, and every ancestor active.
    bool ActiveInHierarchy() const;

    // The scene that owns this object's root; null for a detached tree.
    Scene* GetScene() const;
    // In a loaded scene (the lifecycle runs) and not being destroyed.
    bool IsLive() const;

    SceneObject* Parent() const { return m_parent; }
    SceneObject& Root();
    std::size_t ChildCount() const { return m_children.size(); }
    SceneObject* Child(std::size_t index) const;
    std::vector<SceneObject*> Children() const;
    // A new active child, last in sibling order.
    SceneObject& CreateChild(std::string name);
    // Takes ownership of a detached tree and makes it the last child; its lifecycle starts now
    // when this object is live. Given to an object that is being destroyed, it goes with it.
    SceneObject* AddChild(std::unique_ptr<SceneObject> child);
    // Moves this object under `parent` (null: to the root of its scene); see Transform::SetParent.
    bool SetParent(SceneObject* parent, bool keepWorldPlacement = true);
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    bool IsChildOf(const SceneObject& ancestor) const;
    // A direct child by name, or a descendant by slash path; inactive objects included.
    SceneObject* FindChild(std::string_view nameOrPath) const;

    Transform& GetTransform() const { return *m_transform; }
    // Replaces the transform with a derived transform type (a UI rectangle), keeping the local
    // placement. Use it before other components refer to the transform.
    template <typename T>
    requires std::is_base_of_v<Transform, T> T& UseTransform();

    template <typename T, typename... Args>
    requires std::is_base_of_v<Component, T> T& AddComponent(Args&&... args)
    {
        static_assert(!std::is_base_of_v<Transform, T>,
                      "AddComponent: an object has exactly one transform; replace it with UseTransform<T>()");
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // Attaches a component made elsewhere (the type registry). Its lifecycle starts now when this
    // object is live.
    Component& AddComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // The first T on this object or a descendant (depth first); inactive ones only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    std::vector<Component*> Components() const;
    // Appends the components that are not destroyed, in order, to `out`: the copy of Components()
    // into a buffer the caller reuses.
    void CopyComponents(std::vector<Component*>& out) const;
    // Calls visit(Component&) for each component that is not destroyed, in order, without copying
    // the list; a visit returning bool ends the walk with false. For reads only: a walk whose steps
    // may add or destroy components walks a copy (CopyComponents). Should the list change anyway,
    // the walk stays within its bounds.
    template <typename Visit>
    void VisitComponents(Visit&& visit) const;

    // Destroyed at the deferred-destruction stage of this frame (of the next frame when called
    // between frames); until then it goes on as before.
    void Destroy();
    // Destroyed now: the disable steps, then the destruction steps of the whole tree run (parents
    // before children, depth first), and references read absent at once.
    void DestroyImmediate();
    bool IsDestroyed() const { return m_lifeToken.IsRevoked(); }
    bool IsBeingDestroyed() const { return m_destroying; }

    // Keeps this object's root (and its tree) when the active scene is replaced.
    void SurviveSceneLoads();

    // Revoked when the object is destroyed.
    const Engine::LifeToken& LifeToken() const { return m_lifeToken; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class BehaviourRegistry;
    friend class Component;

    std::unique_ptr<SceneObject> DetachFromOwner();
    void ReplaceTransform(std::unique_ptr<Transform> transform, bool keepPlacement);
    std::unique_ptr<SceneObject> CloneTree(class CloneMap& map) const;
    template <typename T>
    static T* FindInTree(const SceneObject& object, bool includeInactive);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_destroying = false;
    bool m_destroyPending = false;
    SceneObject* m_parent = nullptr;
    Scene* m_scene = nullptr;  // set on roots only
    std::vector<std::unique_ptr<SceneObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Transform* m_transform = nullptr;
    Engine::LifeToken m_lifeToken;
};

template <typename T>
requires std::is_base_of_v<Transform, T> T& SceneObject::UseTransform()
{
    if (T* existing = dynamic_cast<T*>(m_transform)) {
        return *existing;
    }
    auto replacement = std::make_unique<T>();
    T& result = *replacement;
    ReplaceTransform(std::move(replacement), true);
    return result;
}

template <typename T>
T* SceneObject::GetComponent() const
{
    for (const std::unique_ptr<Component>& component : m_components) {
        if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->IsDestroyed()) {
            return match;
        }
    }
    return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponents() const
{
    std::vector<T*> result;
    for (const std::unique_ptr<Component>& component : m_components) {
        if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->IsDestroyed()) {
            result.push_back(match);
        }
    }
    return result;
}

template <typename Visit>
void SceneObject::VisitComponents(Visit&& visit) const
{
    for (std::size_t index = 0; index < m_components.size(); ++index) {
        Component& component = *m_components[index];
        if (component.IsDestroyed()) {
            continue;
        }
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Component&>, bool>) {
            if (!visit(component)) {
                return;
            }
        } else {
            visit(component);
        }
    }
}

template <typename T>
T* SceneObject::FindInTree(const SceneObject& object, bool includeInactive)
{
    if (!includeInactive && !object.ActiveInHierarchy()) {
        return nullptr;
    }
    if (T* found = object.GetComponent<T>()) {
        return found;
    }
    for (const std::unique_ptr<SceneObject>& child : object.m_children) {
        if (T* found = FindInTree<T>(*child, includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const
{
    return FindInTree<T>(*this, includeInactive);
}

template <typename T>
T* Component::GetComponent() const
{
    return m_owner->GetComponent<T>();
}

}  // namespace Engine
