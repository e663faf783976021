#pragma once

#include <string>
#include <string_view>

#include "cslib/utility/Delegate.h"
#include "cslib/utility/FileInfo.h"

namespace CSLib::Utility {

// The handler that receives every file of a walk.
using DirectoryInfoProcessFile = Delegate<const FileInfo&>;

// Walks one directory, optionally with its subdirectories, and hands every file whose name
// matches a wildcard pattern to a handler.
//
//   CDirectoryInfo logs("/data/Log/");
//   logs.SetProcessFile([&](const FileInfo& file) { found.push_back(file); });
//   logs.ProcessFiles(false, "Log_*.xml");
class CDirectoryInfo {
public:
    explicit CDirectoryInfo(std::string strPath);

    void SetProcessFile(DirectoryInfoProcessFile refProcessFile);

    // False without a handler; true otherwise, also for a missing directory (nothing visited).
    // Files of a directory come before those of its subdirectories (depth first). `strPattern`
    // matches whole file names: '*' any run of characters, '?' one character (code point).
    // Linked subdirectories are not walked, so a link back to an ancestor cannot loop.
    // A failure of the handler or of the file system (std::filesystem::filesystem_error) ends
    // the walk and reaches the caller.
    bool ProcessFiles(bool bRecursion, std::string_view strPattern);

    // Directory text normalisation: the empty text stays empty; otherwise every "/" becomes "\\"
    // and the text ends with "\\" ("../Log" gives "..\\Log\\"). The text is the portable form that
    // callers store and compare; ToHostPath turns it into a path of this file system.
    static void Standardization(std::string& strPath);

    // The host path for a directory text: every "\\" becomes "/", so "..\\Log\\" is the folder
    // "../Log/" beside the working directory. Every file-system use of a directory text goes
    // through here.
    static std::string ToHostPath(std::string_view text);

    // True when the whole of `name` matches the wildcard `pattern`.
    static bool MatchesPattern(std::string_view name, std::string_view pattern);

    const std::string& Directory() const { return m_Directory; }

private:
    bool ProcessDirectory(const std::string& directory, bool bRecursion, std::string_view strPattern);

    std::string m_Directory;
    DirectoryInfoProcessFile m_ProcessFile;
};

}  // namespace CSLib::Utility
