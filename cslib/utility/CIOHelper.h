#pragma once

#include <string>
#include <vector>

#include "cslib/utility/CSingleton.h"
#include "cslib/utility/FileInfo.h"

namespace CSLib::Utility {

// File helpers of the log output.
class CIOHelper : public CSingleton<CIOHelper> {
    friend class CSingleton<CIOHelper>;

public:
    // The full path of the file with the earliest last-write time among those written before
    // now; the first of equal times wins. Empty when the list is empty or no file is older
    // than now.
    static std::string GetOldestFile(const std::vector<FileInfo>& files);

private:
    CIOHelper() = default;
};

}  // namespace CSLib::Utility
