#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace PelagoContent {

// Keeps a subcommand's output off its inputs. Paths are compared by device and inode as well as
// by their resolved form, so a symbolic link, a hard link, a bind mount or a ".." spelling of an
// input is caught as well as the plain name.
//
//   if (IsWithin(options.out, options.assets)) { return Result::Fail("--out lies inside --assets"); }

// True when both name one existing file system object.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `path` (which need not exist yet) is the existing folder `folder` or lies below it.
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

// Empty when a file may be written at `out`; otherwise why not (it is a folder, or it is one of
// `inputs`), naming the option that gave it.
std::string WhyOutputRefused(const std::filesystem::path& out, std::string_view option,
                             const std::vector<std::filesystem::path>& inputs = {});

}  // namespace PelagoContent
