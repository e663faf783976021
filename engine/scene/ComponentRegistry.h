#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/FieldInput.h"

namespace Engine {

// Component types by the names documents use, each with a factory and named field setters.
// The engine registers its own types once (Instance() does it on first use); a hot-update module
// registers its types through the same registry when it is loaded.
//
//   Engine::ComponentRegistry::Instance().Register<Mover>("Mover")
//       .Field("speed", &Mover::speed).Field("target", &Mover::target).Field("size", &Mover::SetSize);
//
// Registering a name again replaces the earlier type (a module loaded again), with a warning.
// Main thread only, like everything that builds scene objects.
class ComponentRegistry {
public:
    // Sets one field of a component from a document value; false with a reason in `error`.
    using FieldSetter = std::function<bool(Component&, const FieldInput&, std::string& error)>;

    struct TypeEntry {
        std::string name;
        // A transform type replaces the object's transform instead of adding a component.
        bool isTransform = false;
        std::function<Component&(SceneObject&)> attach;
        std::map<std::string, FieldSetter, std::less<>> fields;
    };

    // Declares the fields of one registered type.
    template <typename T>
    class TypeBuilder {
    public:
        explicit TypeBuilder(TypeEntry& entry) : m_entry(entry) {}

        // A data member, set directly.
        template <typename V, typename Owner>
        requires(std::is_base_of_v<Owner, T>&& DocumentField<V>) TypeBuilder& Field(std::string name, V Owner::*member)
        {
            return Put(std::move(name), [member](T& component, const FieldInput& input, std::string& error) {
                return FieldCodec<V>::Read(input, component.*member, error);
            });
        }
        // A setter, called once the document's references are resolved (so a setter that takes a
        // reference sees its target).
        template <typename Arg, typename Owner>
        requires(std::is_base_of_v<Owner, T>&& DocumentField<std::remove_cvref_t<Arg>>)
            TypeBuilder& Field(std::string name, void (Owner::*setter)(Arg))
        {
            using V = std::remove_cvref_t<Arg>;
            return Put(std::move(name), [setter](T& component, const FieldInput& input, std::string& error) {
                auto staged = std::make_shared<V>();
                bool ok = FieldCodec<V>::Read(input, *staged, error);
                T* target = &component;
                input.AfterReferences([staged, target, setter, ok] {
                    if (ok) {
                        (target->*setter)(std::move(*staged));
                    }
                });
                return ok;
            });
        }
        // Anything else: the setter reads the value itself.
        TypeBuilder& Field(std::string name, std::function<bool(T&, const FieldInput&, std::string&)> setter)
        {
            return Put(std::move(name), std::move(setter));
        }

    private:
        TypeBuilder& Put(std::string name, std::function<bool(T&, const FieldInput&, std::string&)> setter)
        {
            assert(!name.empty() && "ComponentRegistry: give every field a name");
            m_entry.fields[std::move(name)] = [setter = std::move(setter)](
                                                  Component& component, const FieldInput& input, std::string& error) {
                auto* typed = dynamic_cast<T*>(&component);
                if (typed == nullptr) {
                    error = "the component is not of the registered type";
                    return false;
                }
                return setter(*typed, input, error);
            };
            return *this;
        }

        TypeEntry& m_entry;
    };

    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // The process-wide registry, with the engine's own types registered.
    static ComponentRegistry& Instance();

    template <typename T>
    requires(std::is_base_of_v<Component, T> && !std::is_base_of_v<Transform, T> &&
             std::is_default_constructible_v<T>) TypeBuilder<T> Register(std::string typeName)
    {
        return TypeBuilder<T>(Put(std::move(typeName), false, [](SceneObject& object) -> Component& {
            return object.AddComponent(std::make_unique<T>());
        }));
    }
    // A transform type (a UI rectangle): a document names it as its object's transform type.
    template <typename T>
    requires(std::is_base_of_v<Transform, T>&& std::is_default_constructible_v<T>)
        TypeBuilder<T> RegisterTransform(std::string typeName)
    {
        return TypeBuilder<T>(
            Put(std::move(typeName), true, [](SceneObject& object) -> Component& { return object.UseTransform<T>(); }));
    }

    // Null when no type has that name.
    const TypeEntry* Find(std::string_view typeName) const;
    std::vector<std::string> TypeNames() const;

    // Registers the engine's own component types (Transform); Instance() has done it.
    void RegisterEngineTypes();

private:
    TypeEntry& Put(std::string typeName, bool isTransform, std::function<Component&(SceneObject&)> attach);

    std::map<std::string, std::unique_ptr<TypeEntry>, std::less<>> m_types;
};

}  // namespace Engine
