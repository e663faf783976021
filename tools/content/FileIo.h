#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PelagoContent {

// Small file helpers shared by the subcommands.
//
//   std::string error;
//   if (!PelagoContent::WriteFileAtomically(path, bytes, 0644, error)) { fail(error); }
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string& error);
std::optional<std::string> ReadFileText(const std::filesystem::path& path, std::string& error);

// Writes beside the target and renames over it, so a reader never sees half a file; the parent
// folders are created. `mode` is the new file's permission bits. With `replaceExisting` false an
// existing file (or one made meanwhile by someone else) is never replaced: that is an error.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, unsigned mode,
                         std::string& error, bool replaceExisting = true);
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, unsigned mode, std::string& error,
                         bool replaceExisting = true);

// True for one plain path segment: not empty, not "." or "..", no "..", no "/" or "\\", no
// control character.
bool IsPlainSegment(std::string_view text);

// A temporary name beside `path` that no other process of this tool uses at the same time.
std::filesystem::path SiblingTempPath(const std::filesystem::path& path, std::string_view tag);

}  // namespace PelagoContent
