#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// A folder that one run assembles beside its place (".staging-...") or moves aside to remove it
// (".old-..."), locked with flock(2) on the folder itself for as long as the run lives. The lock
// goes with the process, however it ends, so a later run can tell the leftovers of a killed run
// from the work of a live one without trusting process ids.
//
//   PelagoContent::StagingFolder staging;
//   if (Result made = PelagoContent::StagingFolder::Create(kindDir, "staging", staging); !made.Ok()) { ... }
//   std::vector<std::filesystem::path> removed = PelagoContent::StagingFolder::RemoveAbandoned(kindDir);
class StagingFolder {
public:
    StagingFolder() = default;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    ~StagingFolder();

    // A new, empty, locked folder in `parent` named ".<tag>-<pid>-<n>".
    static Result Create(const std::filesystem::path& parent, std::string_view tag, StagingFolder& made);
    // Locks the existing folder `path` (fails when a live run holds it) and renames it aside to
    // ".<tag>-<pid>-<n>" in its parent; the lock follows it.
    static Result MoveAside(const std::filesystem::path& path, std::string_view tag, StagingFolder& moved);

    // Removes every staging or set-aside folder in `parent` that no live run holds; the removed paths.
    static std::vector<std::filesystem::path> RemoveAbandoned(const std::filesystem::path& parent);

    const std::filesystem::path& Path() const { return m_path; }
    // The folder now goes by another name (it was renamed into place, or back).
    void Renamed(std::filesystem::path path) { m_path = std::move(path); }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

}  // namespace PelagoContent
