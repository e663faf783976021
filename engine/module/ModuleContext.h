#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace Engine {

// Raised whenever the layout of ModuleContext or anything a module relies on across the boundary
// changes, so that a module built against other framework headers is refused instead of crashing.
inline constexpr std::uint32_t kModuleAbiVersion = 1;

// The two symbols every hot-update module exports (see PELAGO_MODULE below).
inline constexpr const char* kModuleAbiSymbol = "pelago_module_abi_version";
inline constexpr const char* kModuleRegisterSymbol = "pelago_module_register";

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

// What a module's registration function receives: its own name and the engine services through
// which it makes its types known. The engine fills the callbacks before the call.
struct ModuleContext {
    std::string moduleName;
    // Makes a component type creatable by name (scene and template documents name types this
    // way). False when the engine refuses it, e.g. because the name is taken.
    std::function<bool(const std::string& typeName, ComponentFactory factory)> registerComponent;

    bool RegisterComponent(const std::string& typeName, ComponentFactory factory) const
    {
        return registerComponent && registerComponent(typeName, std::move(factory));
    }
    template <typename T>
    bool RegisterComponent(const std::string& typeName) const
    {
        return RegisterComponent(typeName, [] { return std::unique_ptr<Component>(std::make_unique<T>()); });
    }
};

}  // namespace Engine

// Declares a module's exports; `registerFunction` is `bool (Engine::ModuleContext&)` and answers
// whether the module registered everything it needs.
//
//   static bool Register(Engine::ModuleContext& context) { return context.RegisterComponent<Spinner>("Spinner"); }
//   PELAGO_MODULE(Register)
#define PELAGO_MODULE(registerFunction)                                                                     \
    extern "C" __attribute__((visibility("default"))) std::uint32_t pelago_module_abi_version()             \
    {                                                                                                       \
        return Engine::kModuleAbiVersion;                                                                   \
    }                                                                                                       \
    extern "C" __attribute__((visibility("default"))) bool pelago_module_register(Engine::ModuleContext* context) \
    {                                                                                                       \
        return context != nullptr && registerFunction(*context);                                            \
    }
