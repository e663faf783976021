/*
 * Walks a directory and hands the regular files whose names fit a wildcard to one handler, and
 * converts directory texts between the backslash form and host paths. ProcessFiles converts the
 * stored text once; ProcessDirectory then calls itself with the paths the file system returned. A
 * handler has to be set before the walk, because ProcessFiles refuses to start without one.
 */
#include "cslib/utility/CDirectoryInfo.h"

#include <filesystem>
#include <vector>

#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

CDirectoryInfo::CDirectoryInfo(std::string strPath) : m_Directory(std::move(strPath)) {}

void CDirectoryInfo::SetProcessFile(DirectoryInfoProcessFile refProcessFile)
{
    m_ProcessFile = std::move(refProcessFile);
}

bool CDirectoryInfo::ProcessFiles(bool bRecursion, std::string_view strPattern)
{
    if (!m_ProcessFile) {
        return false;
    }
    return ProcessDirectory(ToHostPath(m_Directory), bRecursion, strPattern);
}

bool CDirectoryInfo::ProcessDirectory(const std::string& directory, bool bRecursion, std::string_view strPattern)
{
    // An empty text stands for the working directory; an empty path would fail the directory test
    // below and visit nothing.
    const std::filesystem::path root(directory.empty() ? std::string(".") : directory);
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        return true;
    }

    // Files first, subdirectories after them: the entries are collected before the handler
    // runs, so a handler that deletes the file it is given does not disturb the iteration.
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> subdirectories;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory()) {
            // A linked directory is not descended into: a link to an ancestor would never end.
            if (!entry.is_symlink()) {
                subdirectories.push_back(entry.path());
            }
        } else if (entry.is_regular_file() && MatchesPattern(entry.path().filename().string(), strPattern)) {
            files.push_back(entry.path());
        }
    }
    for (const auto& file : files) {
        m_ProcessFile(FileInfo(file));
    }
    if (bRecursion) {
        for (const auto& subdirectory : subdirectories) {
            ProcessDirectory(subdirectory.string(), bRecursion, strPattern);
        }
    }
    return true;
}

void CDirectoryInfo::Standardization(std::string& strPath)
{
    if (strPath.empty()) {
        return;
    }
    for (char& character : strPath) {
        if (character == '/') {
            character = '\\';
        }
    }
    // A text that ended in "/" already ends in "\\" after the loop, so "Log/" gives "Log\\"
    // without a second separator.
    if (strPath.back() != '\\') {
        strPath.push_back('\\');
    }
}

std::string CDirectoryInfo::ToHostPath(std::string_view text)
{
    std::string path(text);
    for (char& character : path) {
        if (character == '\\') {
            character = '/';
        }
    }
    return path;
}

bool CDirectoryInfo::MatchesPattern(std::string_view name, std::string_view pattern)
{
    // Matching runs on code points, so that '?' takes a whole character even where UTF-8 needs
    // several bytes for it.
    const std::u32string text = Utf8::Decode(name);
    const std::u32string wildcard = Utf8::Decode(pattern);

    // Greedy match with one backtrack point at the last '*': linear in practice, never
    // exponential.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::u32string::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < wildcard.size() && (wildcard[p] == U'?' || wildcard[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < wildcard.size() && wildcard[p] == U'*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::u32string::npos) {
            // The last '*' takes one more character and the pattern resumes behind it. For "a*bc"
            // on "abbc", 'c' fails at t = 2, so p returns to 2 and t to 2, and "bc" then matches.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest: "Log*" on "Log" leaves the loop with p = 3 and reaches
    // 4 here.
    while (p < wildcard.size() && wildcard[p] == U'*') {
        ++p;
    }
    return p == wildcard.size();
}

}  // namespace CSLib::Utility
