#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/module/SupplementaryMetadata.h"

namespace Engine {

// Supplementary metadata registered for the libraries of this process, one document per library.
// Registration validates the document (format, format version), finds the library it describes
// among the loaded ones, checks its version and, in exact mode, that every described item is
// defined by that library. A failure is answered with its code and an engine error line, and
// registers nothing.
//
//   MetadataResult result = SupplementaryMetadataRegistry::Register(bytes, MetadataMode::Superset);
class SupplementaryMetadataRegistry {
public:
    struct Record {
        std::string fileName;  // the library's row in FrameworkLibraries
        std::string libraryVersion;
        MetadataMode mode = MetadataMode::Exact;
        std::size_t itemCount = 0;
        std::size_t missingCount = 0;  // described items the library does not define (superset only)
    };

    static MetadataResult Register(std::span<const std::uint8_t> bytes, MetadataMode mode,
                                   std::string* whyNot = nullptr);
    // By file name or library name.
    static std::optional<Record> Find(const std::string& libraryName);
    static std::vector<Record> All();
};

// The operation the launcher calls for each metadata file.
inline MetadataResult RegisterSupplementaryMetadata(std::span<const std::uint8_t> bytes, MetadataMode mode)
{
    return SupplementaryMetadataRegistry::Register(bytes, mode);
}

}  // namespace Engine
