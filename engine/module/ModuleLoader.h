#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cslib/utility/EnumNames.h"
#include "engine/module/ModuleContext.h"

namespace Engine {

enum class ModuleLoadResult {
    Ok,
    AlreadyLoaded,       // the same bytes were loaded and registered before; nothing registers twice
    NotSharedObject,     // the bytes are no shared object (see SharedObjectImage)
    WrongMachine,        // a shared object for another machine
    MemoryFileFailed,    // the anonymous memory file could not be made or written
    LoadFailed,          // the dynamic loader refused it (missing dependency, bad relocation...)
    EntryPointMissing,   // one of the two exported symbols is missing
    AbiMismatch,         // built against another module interface version
    RegistrationFailed,  // its registration function answered false
};

// Loads hot-update modules (shared objects) from bytes in memory and runs their registration.
// The bytes are trusted: whoever hands them over has verified them (the launcher checks their
// signature). Loaded modules stay loaded for the life of the process, since the types they
// registered may be alive anywhere.
//
//   std::string why;
//   if (ModuleLoader::LoadFromBytes(bytes, "assembly-csharp", &why) != ModuleLoadResult::Ok) { ... }
class ModuleLoader {
public:
    struct LoadedModule {
        std::string name;
        std::uint32_t abiVersion = 0;
        bool registered = false;
    };

    // `name` is for log lines and the module's context. Failures give an engine error line with
    // the reason (the dynamic loader's text included). Bytes refused once after they were loaded
    // answer the same refusal again.
    static ModuleLoadResult LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                          std::string* whyNot = nullptr);

    static std::vector<LoadedModule> LoadedModules();
};

}  // namespace Engine

CSLIB_ENUM_NAMES(Engine::ModuleLoadResult, Ok, AlreadyLoaded, NotSharedObject, WrongMachine, MemoryFileFailed,
                 LoadFailed, EntryPointMissing, AbiMismatch, RegistrationFailed)
