#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cslib/utility/AtomicFile.h"

namespace PelagoContent {

// Small file helpers shared by the subcommands.
//
//   std::string error;
//   std::optional<std::string> text = PelagoContent::ReadFileText(path, error);
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string& error);
std::optional<std::string> ReadFileText(const std::filesystem::path& path, std::string& error);

// How the tool writes its outputs through CSLib::Utility::AtomicFile: a fresh fixed-length
// temporary name beside each, since outputs share folders and may have names near the limit.
//
//   AtomicFile::Write(path, text, error, PelagoContent::OutputWrite(0600, force))
CSLib::Utility::AtomicFile::Options OutputWrite(unsigned mode, bool replaceExisting = true);

// The bytes as the text view AtomicFile writes.
std::string_view AsText(std::span<const std::uint8_t> bytes);

// True for one plain path segment: not empty, not "." or "..", no "..", no "/" or "\\", no
// control character.
bool IsPlainSegment(std::string_view text);

}  // namespace PelagoContent
