#pragma once

#include <string>

#include "cslib/utility/CSingleton.h"

namespace CSLib::Utility {

// Where the running application lives.
//
//   std::string logDirectory = CPathHelper::GetCurrentApplicationPath() + "Log/";
class CPathHelper : public CSingleton<CPathHelper> {
    friend class CSingleton<CPathHelper>;

public:
    // The directory of the running executable, ending with "/". When the executable cannot be
    // found (no /proc), the current working directory.
    static std::string GetCurrentApplicationPath();

private:
    CPathHelper() = default;
};

}  // namespace CSLib::Utility
