#include "engine/module/FrameworkLibraries.h"

#include <algorithm>
#include <array>

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>

#ifndef PELAGO_FRAMEWORK_VERSION
#error "PELAGO_FRAMEWORK_VERSION is set by engine/CMakeLists.txt from the project version"
#endif

namespace Engine {

namespace {

// The four framework names of the launcher's list map to our libraries. The engine has a row of
// its own. The seven platform rows name the C++ runtime for the standard library's three
// assemblies and libraries a game may ship beside the framework for the other four; a row whose
// library is not loaded answers "library not found".
constexpr std::array<FrameworkLibrary, 12> kLibraries{{
    {"cspUtility.dll", "cslib_utility", "libcslib_utility.so", true},
    {"cspSecurity.dll", "cslib_security", "libcslib_security.so", true},
    {"u3dUtility.dll", "udlib_utility", "libudlib_utility.so", true},
    {"u3dUI.dll", "udlib_ui", "libudlib_ui.so", true},
    {"Engine.dll", "engine", "libengine.so", true},
    {"BehaviourTree.Runtime.dll", "behaviour_tree", "libbehaviour_tree.so", false},
    {"Tweening.dll", "tweening", "libtweening.so", false},
    {"StdCoreExtensions.dll", "libm", "libm.so.6", false},
    {"StdSystem.dll", "libc", "libc.so.6", false},
    {"ProtoSerializer.dll", "proto_serializer", "libproto_serializer.so", false},
    {"StdCore.dll", "libstdc++", "libstdc++.so.6", false},
    {"Assembly-CSharp-firstpass.dll", "game_firstpass", "libgame_firstpass.so", false},
}};

bool EqualsIgnoreCase(std::string_view left, std::string_view right)
{
    auto lower = [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    };
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

}  // namespace

std::span<const FrameworkLibrary> FrameworkLibraries::All()
{
    return kLibraries;
}

const FrameworkLibrary* FrameworkLibraries::Find(std::string_view name)
{
    for (const FrameworkLibrary& library : kLibraries) {
        if (EqualsIgnoreCase(library.fileName, name) || EqualsIgnoreCase(library.libraryName, name)) {
            return &library;
        }
    }
    return nullptr;
}

SemanticVersion FrameworkLibraries::FrameworkVersion()
{
    return SemanticVersion::ParseStrict(PELAGO_FRAMEWORK_VERSION).value_or(SemanticVersion());
}

std::optional<SemanticVersion> FrameworkLibraries::VersionOf(const FrameworkLibrary& library)
{
    if (library.framework) {
        return FrameworkVersion();
    }
    if (library.sharedObject == "libc.so.6") {
        return SemanticVersion::ParseLenient(gnu_get_libc_version());
    }
    return std::nullopt;
}

void* FrameworkLibraries::Handle(const FrameworkLibrary& library)
{
    const std::string name(library.sharedObject);
    // The reference RTLD_NOLOAD takes is kept on purpose: a library that metadata describes must
    // not be unloaded under it.
    return dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

bool FrameworkLibraries::Defines(void* handle, const std::string& symbol)
{
    if (handle == nullptr) {
        return false;
    }
    link_map* library = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 || library == nullptr) {
        return false;
    }
    dlerror();
    void* address = dlsym(handle, symbol.c_str());
    if (address == nullptr) {
        return false;
    }
    // dlsym also searches the library's dependencies; only a definition inside it counts.
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) {
        return false;
    }
    return owner == library;
}

}  // namespace Engine
