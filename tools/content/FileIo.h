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

// A temporary name beside `path` that no other process of this tool uses at the same time:
// ".<tag>-<pid>-<n>" in fixed-width hex, as short for a long target name as for a short one.
std::filesystem::path SiblingTempPath(const std::filesystem::path& path, std::string_view tag);

// The two halves of WriteFileAtomically, for a caller that moves several files into place only
// once all of them are written: the bytes in a new temporary file beside `path` (its name, or
// nothing with `error` set), then the rename over `path` (the temporary is removed on failure).
std::optional<std::filesystem::path> WriteTempBeside(const std::filesystem::path& path,
                                                     std::span<const std::uint8_t> bytes, unsigned mode,
                                                     std::string& error);
bool MoveIntoPlace(const std::filesystem::path& temp, const std::filesystem::path& path, std::string& error);

}  // namespace PelagoContent
