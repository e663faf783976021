#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Engine {

// Free space of the storage that holds a path, as the current user may use it.
//
//   std::optional<std::int64_t> freeMiB = Engine::StorageSpace::FreeMiB(persistentPath);
//   if (freeMiB && *freeMiB < neededMiB) { ask the user to make room }
//
// A path that does not exist yet is measured on its nearest existing ancestor. Tests and
// automation fix the answer with SetOverrideMiB, or with the environment variable
// PELAGO_FREE_SPACE_MIB (a whole number of MiB); the call's override wins over the variable.
class StorageSpace {
public:
    static constexpr const char* kOverrideVariable = "PELAGO_FREE_SPACE_MIB";

    StorageSpace() = delete;

    // Whole mebibytes, rounded down; absent (logged) when the storage cannot be asked.
    static std::optional<std::int64_t> FreeMiB(const std::string& path);
    // The same in bytes (an override of N MiB is N * 1048576 bytes): a need below one MiB is
    // compared against what is really free.
    static std::optional<std::int64_t> FreeBytes(const std::string& path);
    // The free bytes as the operating system reports them; ignores the overrides.
    static std::optional<std::uint64_t> FreeBytesFromSystem(const std::string& path);

    static void SetOverrideMiB(std::optional<std::int64_t> freeMiB);
    static std::optional<std::int64_t> OverrideMiB();
};

}  // namespace Engine
