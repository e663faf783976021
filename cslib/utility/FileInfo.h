#pragma once

#include <filesystem>
#include <string>

#include "cslib/utility/DateTime.h"

namespace CSLib::Utility {

// A file as the directory walk and the log rotation see it. Each query asks the file system
// afresh, so a file deleted after the walk reads as not existing.
//
//   FileInfo file("/data/Log/Log_20261223.xml");
//   if (file.Exists() && file.LastWriteTime() < DateTime::Today()) { ... }
class FileInfo {
public:
    FileInfo() = default;
    explicit FileInfo(std::filesystem::path path);

    // The last path component: "Log_20261223.xml".
    std::string Name() const;
    // The absolute, lexically normalised path.
    std::string FullName() const;
    // True for an existing regular file (not a directory).
    bool Exists() const;
    // Local time of the last write; a missing file reads as 0001-01-01 00:00:00.
    DateTime LastWriteTime() const;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace CSLib::Utility
