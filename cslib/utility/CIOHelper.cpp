/*
 * Picks the file written longest ago from a list in one pass, reading the clock once so that every
 * file is compared with the same moment.
 */
#include "cslib/utility/CIOHelper.h"

#include <optional>

namespace CSLib::Utility {

std::string CIOHelper::GetOldestFile(const std::vector<FileInfo>& files)
{
    const DateTime now = DateTime::Now();
    const FileInfo* oldest = nullptr;
    std::optional<DateTime> oldestTime;
    for (const FileInfo& file : files) {
        const DateTime written = file.LastWriteTime();
        if (written < now && (!oldestTime || written < *oldestTime)) {
            oldest = &file;
            oldestTime = written;
        }
    }
    return oldest != nullptr ? oldest->FullName() : std::string();
}

}  // namespace CSLib::Utility
