#pragma once

#include <cassert>
#include <type_traits>

#include "engine/core/LifeToken.h"

namespace Engine {

// A reference to a scene object or a component that may be held across frames: once its target
// is destroyed it reads as absent, never as a dangling pointer. It does not keep the target alive.
//
//   Engine::ObjectRef<Engine::SceneObject> dialog = root.FindChild("Dialog");
//   if (Engine::SceneObject* live = dialog.Get()) { live->SetActive(false); }
//
// T is SceneObject or a component type (anything whose LifeToken() is an Engine::LifeToken).
template <typename T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(T* target) : m_target(target)
    {
        if (target != nullptr) {
            m_life = target->LifeToken().Observe();
        }
    }
    ObjectRef(T& target) : ObjectRef(&target) {}
    template <typename U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) ObjectRef(const ObjectRef<U>& other)
        : ObjectRef(static_cast<T*>(other.Get()))
    {
    }

    // The target, or null once it has been destroyed (or was never set).
    T* Get() const { return m_life.IsRevoked() ? nullptr : m_target; }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAbsent() const { return Get() == nullptr; }

    T* operator->() const
    {
        T* target = Get();
        assert(target != nullptr &&
               "ObjectRef: the target is absent (destroyed or never set); test the reference first");
        return target;
    }
    T& operator*() const { return *operator->(); }

    void Reset()
    {
        m_target = nullptr;
        m_life = {};
    }

    // Two references are equal when they name the same live target, or are both absent.
    friend bool operator==(const ObjectRef& left, const ObjectRef& right) { return left.Get() == right.Get(); }
    friend bool operator==(const ObjectRef& left, const T* right) { return left.Get() == right; }

private:
    T* m_target = nullptr;
    LifeToken::Observer m_life;
};

}  // namespace Engine
