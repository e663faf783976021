#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/module/SemanticVersion.h"

namespace Engine {

// One library that supplementary metadata may describe: the file name the launcher's list uses
// (its metadata file is that name followed by ".bytes.dat"), our library's name, and the shared
// object that holds it at run time.
struct FrameworkLibrary {
    std::string_view fileName;      // "cspUtility.dll"
    std::string_view libraryName;   // "cslib_utility"
    std::string_view sharedObject;  // "libcslib_utility.so"
    bool framework = false;         // built by this project, so it carries the framework version
};

// The table of describable libraries and what the running process holds of them.
class FrameworkLibraries {
public:
    static std::span<const FrameworkLibrary> All();
    // By file name or library name, ignoring ASCII case.
    static const FrameworkLibrary* Find(std::string_view name);

    // The version metadata must match: the framework version for our own libraries, the C
    // library's version for "libc.so.6", absent (not checked) for the rest.
    static std::optional<SemanticVersion> VersionOf(const FrameworkLibrary& library);
    static SemanticVersion FrameworkVersion();

    // The library as loaded in this process; null when it is not loaded. Never loads it.
    static void* Handle(const FrameworkLibrary& library);
    // True when `symbol` is defined by the loaded library itself (not merely by a dependency).
    static bool Defines(void* handle, const std::string& symbol);
};

}  // namespace Engine
