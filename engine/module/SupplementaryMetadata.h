#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cslib/utility/EnumNames.h"

namespace Engine {

// Answers of reading and registering supplementary metadata.
enum class MetadataResult {
    Ok,
    BadFormat,                 // no metadata document, or a damaged one
    UnsupportedFormatVersion,  // a metadata document of a format version this engine does not read
    LibraryNotFound,           // it describes a library this process does not hold
    VersionMismatch,           // it describes another version of the library
    DescribesMissingItems,     // exact mode only: an item it describes is not in the library
    AlreadyRegistered,         // metadata for this library was registered before
};

// Exact: every described item must exist in the library. Superset: the metadata may describe
// more than the library holds (it was made from a fuller build of it).
enum class MetadataMode { Exact, Superset };

// Metadata describing one library: which one, which version of it, and the items (exported
// symbols) it covers. Binary form, little-endian, texts as a signed 32-bit byte count + UTF-8:
//
//   "PSMD" | u32 format version (1) | library name | library version | i32 count | count item names
//
//   auto bytes = BuildSupplementaryMetadata("cspUtility.dll", "0.1.0", {"_ZN5CSLib7Utility7CStream4ReadEv"});
//   auto metadata = SupplementaryMetadata::Read(*bytes, result);
struct SupplementaryMetadata {
    static constexpr std::uint32_t kFormatVersion = 1;
    static constexpr std::size_t kMaxTextBytes = 4096;

    std::string libraryName;
    std::string libraryVersion;
    std::vector<std::string> items;

    // The document, or absent with `result` (BadFormat, UnsupportedFormatVersion) and a reason.
    static std::optional<SupplementaryMetadata> Read(std::span<const std::uint8_t> bytes, MetadataResult& result,
                                                     std::string* whyNot = nullptr);
};

// Valid metadata bytes, or absent (with an engine error line) when an argument cannot be written:
// an empty or over-long name or item, a NUL or malformed UTF-8, a version that is not a strict
// semantic version.
std::optional<std::vector<std::uint8_t>> BuildSupplementaryMetadata(const std::string& libraryName,
                                                                    const std::string& libraryVersion,
                                                                    const std::vector<std::string>& items);

}  // namespace Engine

CSLIB_ENUM_NAMES(Engine::MetadataResult, Ok, BadFormat, UnsupportedFormatVersion, LibraryNotFound, VersionMismatch,
                 DescribesMissingItems, AlreadyRegistered)
CSLIB_ENUM_NAMES(Engine::MetadataMode, Exact, Superset)
