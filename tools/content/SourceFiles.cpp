/*
 * Turns a folder tree into a sorted list of names and paths, or into one failure that names the
 * entry it stopped at. Entries are taken one by one in a recursive walk: the name is tested first,
 * then the kind of entry, and a symbolic link is resolved and compared with the resolved root.
 * After a failure the list may still hold the entries taken before it, so the result has to be
 * looked at first.
 */
#include "tools/content/SourceFiles.h"

#include <algorithm>
#include <system_error>

#include "cslib/utility/Utf8.h"
#include "launcher/manifest/CLRManifest.h"

namespace PelagoContent {

namespace fs = std::filesystem;

namespace {

// Both paths must be canonical, since they are compared part by part: with root /a/b, the path
// /a/bc/x differs at "bc" and is outside, though the text "/a/b" begins it. The root itself does
// not count as inside.
bool Inside(const fs::path& canonicalRoot, const fs::path& canonicalPath)
{
    auto rootEnd = canonicalRoot.end();
    auto [rootAt, pathAt] = std::mismatch(canonicalRoot.begin(), rootEnd, canonicalPath.begin(), canonicalPath.end());
    return rootAt == rootEnd && pathAt != canonicalPath.end();
}

}  // namespace

std::string WhyNameRefused(const std::string& name)
{
    if (!CSLib::Utility::Utf8::IsWellFormed(name)) {
        return "the name is not UTF-8";
    }
    for (const char c : name) {
        // char may be signed; without the cast the bytes of a multi-byte UTF-8 character would be
        // negative and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "the name holds a control character";
        }
    }
    if (!CLRManifest::IsSafeName(name)) {
        return "the name could leave its folder";
    }
    return {};
}

Result ListSourceFiles(const fs::path& root, std::vector<SourceFile>& files)
{
    files.clear();
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        return Result::Fail(root.string() + " is not a folder");
    }
    const fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec) {
        return Result::Fail("cannot resolve " + root.string() + ": " + ec.message());
    }
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) {
        return Result::Fail("cannot list " + root.string() + ": " + ec.message());
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            return Result::Fail("cannot list " + root.string() + ": " + ec.message());
        }
        const fs::path& path = it->path();
        const std::string name = path.lexically_relative(root).generic_string();
        if (const std::string why = WhyNameRefused(name); !why.empty()) {
            return Result::Fail("refused \"" + name + "\" in " + root.string() + ": " + why);
        }
        // symlink_status describes the entry itself, where status would follow the link and hide
        // it.
        const fs::file_status own = it->symlink_status(ec);
        if (fs::is_symlink(own)) {
            const fs::path target = fs::canonical(path, ec);
            if (ec) {
                return Result::Fail("refused \"" + name + "\": a symbolic link that leads nowhere");
            }
            if (!Inside(canonicalRoot, target)) {
                return Result::Fail("refused \"" + name + "\": a symbolic link out of " + root.string());
            }
            if (!fs::is_regular_file(target, ec)) {
                return Result::Fail("refused \"" + name + "\": a symbolic link to something that is not a file");
            }
        } else if (fs::is_directory(own)) {
            // A folder gets no entry of its own, so an empty one leaves no trace in the list.
            continue;
        } else if (!fs::is_regular_file(own)) {
            return Result::Fail("refused \"" + name + "\": not a regular file");
        }
        files.push_back(SourceFile{name, path});
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return Result::Success();
}

}  // namespace PelagoContent
