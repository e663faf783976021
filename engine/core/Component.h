#pragma once

#include <cassert>
#include <memory>
#include <vector>

#include "engine/core/LifeToken.h"

namespace Engine {

class CloneMap;
class SceneObject;
class Transform;

// Something attached to a scene object. A component belongs to exactly one object, which owns it.
// Components are cloned when their object is instantiated: derive through Cloneable (below) so
// that the copy constructor is the clone step, and override RemapReferences when the component
// holds references into its own object tree.
class Component {
public:
    virtual ~Component();
    Component& operator=(const Component&) = delete;

    // The object this component is attached to; a component is attached from AddComponent on.
    SceneObject& Owner() const
    {
        assert(m_owner != nullptr && "Component::Owner: attach the component with SceneObject::AddComponent first");
        return *m_owner;
    }
    bool IsAttached() const { return m_owner != nullptr; }
    Transform& GetTransform() const;

    template <typename T>
    T* GetComponent() const;

    // Destroyed at the deferred-destruction stage of this frame (of the next frame when called
    // between frames); until then it goes on as before.
    void Destroy();
    // Destroyed at once: disable and destruction steps run now and references read absent now.
    void DestroyImmediate();
    // True once destroyed; a destroyed component is no longer on its object.
    bool IsDestroyed() const { return m_lifeToken.IsRevoked(); }

    // Revoked when the component is destroyed.
    const Engine::LifeToken& LifeToken() const { return m_lifeToken; }

    // A copy of this component, not yet attached (see Cloneable).
    virtual std::unique_ptr<Component> Clone() const = 0;
    // After an instantiation, points references at originals of the cloned tree to their clones.
    virtual void RemapReferences(const CloneMap& map);

protected:
    Component() = default;
    // A copy gets its own identity: it is attached to no object until added to one.
    Component(const Component&) : Component() {}

private:
    friend class SceneObject;
    friend class BehaviourRegistry;

    SceneObject* m_owner = nullptr;
    Engine::LifeToken m_lifeToken;
    bool m_destroyPending = false;
};

// Makes copy construction the clone step of a component type.
//
//   class Spinner : public Engine::Cloneable<Spinner, Engine::Behaviour> { float m_speed = 1; ... };
template <typename Derived, typename Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace Engine
