#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#include "engine/scene/ComponentRegistry.h"

namespace Engine {

// Raised whenever the layout of ModuleContext or anything a module relies on across the boundary
// changes, so that a module built against other framework headers is refused instead of crashing.
inline constexpr std::uint32_t kModuleAbiVersion = 1;

// The two symbols every hot-update module exports (see PELAGO_MODULE below).
inline constexpr const char* kModuleAbiSymbol = "pelago_module_abi_version";
inline constexpr const char* kModuleRegisterSymbol = "pelago_module_register";

// What a module's registration function receives: its own name and the engine services through
// which it makes its types known. The engine fills it before the call; it is valid during the call.
struct ModuleContext {
    std::string moduleName;
    ComponentRegistry* components = nullptr;

    // The registry scene and template documents create components from; a module registers
    // its component types here, with their fields.
    ComponentRegistry& Components() const
    {
        assert(components != nullptr && "ModuleContext: the engine fills the registry before calling the module");
        return *components;
    }
};

}  // namespace Engine

// Declares a module's exports; `registerFunction` is `bool (Engine::ModuleContext&)` and answers
// whether the module registered everything it needs.
//
//   static bool Register(Engine::ModuleContext& context) { context.Components().Register<Spinner>("Spinner"); return true; }
//   PELAGO_MODULE(Register)
#define PELAGO_MODULE(registerFunction)                                                                           \
    extern "C" __attribute__((visibility("default"))) std::uint32_t pelago_module_abi_version()                   \
    {                                                                                                             \
        return Engine::kModuleAbiVersion;                                                                         \
    }                                                                                                             \
    extern "C" __attribute__((visibility("default"))) bool pelago_module_register(Engine::ModuleContext* context) \
    {                                                                                                             \
        return context != nullptr && registerFunction(*context);                                                  \
    }
