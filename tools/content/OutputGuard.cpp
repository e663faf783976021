/*
 * Compares an output path with input files and folders, by device and inode where the objects
 * exist and by resolved path where they may not. The checks read the file system as it is at the
 * call, so they belong before the output is written.
 */
#include "tools/content/OutputGuard.h"

#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace PelagoContent {

namespace fs = std::filesystem;

namespace {

std::optional<std::pair<dev_t, ino_t>> IdOf(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return std::make_pair(info.st_dev, info.st_ino);
}

fs::path Absolute(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// The path made absolute with every link of its existing part resolved and ".." taken away.
fs::path Resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(Absolute(path), ec);
    return ec ? Absolute(path) : resolved;
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b)
{
    const auto first = IdOf(a);
    // Two missing paths both give nullopt and would compare equal, so the first must exist.
    return first && first == IdOf(b);
}

bool IsWithin(const fs::path& path, const fs::path& folder)
{
    const auto folderId = IdOf(folder);
    if (!folderId) {
        return false;
    }
    for (const fs::path& form : {Resolved(path), Absolute(path)}) {
        // With folder /data/assets, /data/assets/x/new.pkg climbs to x and then assets, which
        // matches; missing steps have no id and are passed over.
        for (fs::path at = form;; at = at.parent_path()) {
            if (IdOf(at) == folderId) {
                return true;
            }
            // The parent of the root is the root itself, which ends the climb.
            if (at == at.parent_path()) {
                break;
            }
        }
    }
    return false;
}

std::string WhyOutputRefused(const fs::path& out, std::string_view option, const std::vector<fs::path>& inputs)
{
    std::error_code ec;
    if (fs::is_directory(out, ec)) {
        return std::string(option) + " " + out.string() + " is a folder; name the file to write";
    }
    for (const fs::path& input : inputs) {
        if (SameFile(out, input) || Resolved(out) == Resolved(input)) {
            return std::string(option) + " " + out.string() + " is the input " + input.string() +
                   "; write to another file";
        }
    }
    return {};
}

}  // namespace PelagoContent
