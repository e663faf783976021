/*
 * Takes the parent directory of the target of the /proc/self/exe link and returns it as
 * slash-terminated text.
 */
#include "cslib/utility/CPathHelper.h"

#include <filesystem>
#include <system_error>

namespace CSLib::Utility {

std::string CPathHelper::GetCurrentApplicationPath()
{
    std::error_code error;
    std::filesystem::path directory = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error || directory.empty()) {
        directory = std::filesystem::current_path(error);
    }
    std::string result = directory.string();
    // The root directory already ends in a slash: "/" stays as is, "/opt/app" becomes "/opt/app/".
    if (result.empty() || result.back() != '/') {
        result.push_back('/');
    }
    return result;
}

}  // namespace CSLib::Utility
