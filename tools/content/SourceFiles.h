#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// One file of a source folder: its name relative to the folder ("/" separators) and its path.
struct SourceFile {
    std::string name;
    std::filesystem::path path;
};

// Every regular file below `root`, sorted by name. Refused as a whole, with the offending name:
// a name that could leave the folder it is joined to (CLRManifest::IsSafeName), one that is not
// UTF-8 or holds a control character (a manifest line could not carry it), a symbolic link that
// leads out of the folder, to a folder, or nowhere, and anything that is not a regular file.
//
//   std::vector<PelagoContent::SourceFile> files;
//   PelagoContent::Result listed = PelagoContent::ListSourceFiles(dir, files);
Result ListSourceFiles(const std::filesystem::path& root, std::vector<SourceFile>& files);

// The same checks for one relative name; empty when it is fine, otherwise why not.
std::string WhyNameRefused(const std::string& name);

}  // namespace PelagoContent
