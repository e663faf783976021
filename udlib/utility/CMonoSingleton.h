#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"

namespace UDLib::Utility {

namespace MonoSingletonDetail {
// The unqualified class name of `type` ("MbTickManager"), which names the object made for it.
std::string TypeName(const std::type_info& type);
}  // namespace MonoSingletonDetail

// Base of a behaviour that exists once. T derives through Cloneable:
//
//   class MbAudioCenter : public Engine::Cloneable<MbAudioCenter, UDLib::Utility::CMonoSingleton<MbAudioCenter>> {
//   public:  void Init() override { ... }   // runs once, in the instance's creation step
//   };
//   MbAudioCenter* center = MbAudioCenter::Instance();   // found in the loaded scenes, or made
//
// Instance() answers the live instance; without one it takes the first T in the loaded scenes
// (inactive objects included, so a placed instance wins over a made one), and without that it
// makes an object named after T that survives scene loads. Once the application quits it answers
// null and makes nothing, so destruction steps at shutdown cannot bring an instance back.
//
// The creation step claims the instance and calls Init(). A second instance disables itself at
// once (it runs no enable, start or per-frame step) and is destroyed at the end of the frame; the
// first instance stays. A derived class that overrides OnCreate, OnDestroy or OnApplicationQuit
// calls the base step first; in OnCreate it goes on only when `m_Instance == this`.
template <typename T>
class CMonoSingleton : public Engine::Behaviour {
public:
    // Set once the application quits; from then on Instance() answers null.
    static inline bool applicationIsQuitting = false;

    static T* Instance()
    {
        if (applicationIsQuitting) {
            Engine::ConsoleLog::Warning("CMonoSingleton: {0} is not made again while the application quits",
                                        MonoSingletonDetail::TypeName(typeid(T)));
            return nullptr;
        }
        if (T* live = m_Instance.Get()) {
            return live;
        }
        if (T* placed = FindInLoadedScenes()) {
            m_Instance = placed;
            return placed;
        }
        Engine::SceneObject& holder = Engine::SceneObject::Create(MonoSingletonDetail::TypeName(typeid(T)));
        holder.SurviveSceneLoads();
        T& made = holder.AddComponent<T>();  // its creation step claims the instance
        m_Instance = &made;
        return &made;
    }

    // Called once, in the creation step of the instance (never for a second instance).
    virtual void Init() {}

protected:
    CMonoSingleton() = default;
    CMonoSingleton(const CMonoSingleton& other) = default;

    void OnCreate() override
    {
        T* self = static_cast<T*>(this);
        T* current = m_Instance.Get();
        if (current != nullptr && current != self) {
            Engine::ConsoleLog::Warning(
                "CMonoSingleton: a second {0} on \"{1}\" destroys itself; the instance stays on \"{2}\"",
                MonoSingletonDetail::TypeName(typeid(T)), Owner().Name(), current->Owner().Name());
            SetEnabled(false);
            Destroy();
            return;
        }
        m_Instance = self;
        Init();
    }

    void OnDestroy() override
    {
        if (m_Instance.Get() == static_cast<T*>(this)) {
            m_Instance.Reset();
        }
    }

    void OnApplicationQuit() override
    {
        applicationIsQuitting = true;
        m_Instance.Reset();
    }

    // The instance; absent once it is destroyed.
    static inline Engine::ObjectRef<T> m_Instance;

private:
    static T* FindInLoadedScenes()
    {
        for (Engine::Scene* scene : Engine::SceneManager::Instance().LoadedScenes()) {
            for (Engine::SceneObject* root : scene->RootObjects()) {
                for (T* candidate : FindAll(*root)) {
                    if (!candidate->IsDestroyed() && !candidate->Owner().IsBeingDestroyed()) {
                        return candidate;
                    }
                }
            }
        }
        return nullptr;
    }

    static std::vector<T*> FindAll(const Engine::SceneObject& object)
    {
        std::vector<T*> found = object.GetComponents<T>();
        for (Engine::SceneObject* child : object.Children()) {
            std::vector<T*> below = FindAll(*child);
            found.insert(found.end(), below.begin(), below.end());
        }
        return found;
    }
};

}  // namespace UDLib::Utility
