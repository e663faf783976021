/*
 * Builds a log file object that also remembers its directory text.
 */
#include "udlib/utility/CDebugFile.h"

#include <utility>

namespace UDLib::Utility {

// The directory is copied before m_file moves it away. Members initialise in declaration order, so
// m_strDirectory must stay declared first.
CDebugFile::CDebugFile(std::string strDirectory, std::string strPrefixName, std::string strSuffixName)
    : m_strDirectory(strDirectory), m_file(std::move(strDirectory), std::move(strPrefixName), std::move(strSuffixName))
{
}

}  // namespace UDLib::Utility
