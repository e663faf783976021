#pragma once

#include <type_traits>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"

namespace Engine {

// Originals and their copies during one instantiation, so that a copied component can point its
// references at the copies instead of the original tree.
//
//   void RemapReferences(const Engine::CloneMap& map) override { map.Remap(m_content); }
class CloneMap {
public:
    void Add(const SceneObject& original, SceneObject& copy) { m_objects[&original] = &copy; }
    void Add(const Component& original, Component& copy) { m_components[&original] = &copy; }

    SceneObject* Find(const SceneObject* original) const
    {
        auto found = m_objects.find(original);
        return found == m_objects.end() ? nullptr : found->second;
    }
    Component* Find(const Component* original) const
    {
        auto found = m_components.find(original);
        return found == m_components.end() ? nullptr : found->second;
    }

    // Points `ref` at the copy of its target when its target was copied; leaves it otherwise.
    template <typename T>
    void Remap(ObjectRef<T>& ref) const
    {
        T* target = ref.Get();
        if (target == nullptr) {
            return;
        }
        if constexpr (std::is_base_of_v<SceneObject, T>) {
            if (SceneObject* copy = Find(static_cast<const SceneObject*>(target))) {
                ref = ObjectRef<T>(static_cast<T*>(copy));
            }
        } else {
            if (Component* copy = Find(static_cast<const Component*>(target))) {
                ref = ObjectRef<T>(dynamic_cast<T*>(copy));
            }
        }
    }

private:
    std::unordered_map<const SceneObject*, SceneObject*> m_objects;
    std::unordered_map<const Component*, Component*> m_components;
};

}  // namespace Engine
