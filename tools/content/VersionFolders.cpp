/*
 * Maps version texts to folders below a kind folder and back, and puts them in order. Published
 * reads the versions from the folder names and sorts them with Compare; HighestBelow picks from
 * that list. WhyNotAVersion is stricter than the rest: a folder named for "1.2" or "02" is still
 * listed and compared, though neither text passes that check. Nothing is cached, so these listings
 * read the disk again on each call.
 */
#include "tools/content/VersionFolders.h"

#include <algorithm>
#include <system_error>

#include "launcher/manifest/CLRManifest.h"

namespace PelagoContent {

namespace fs = std::filesystem;

namespace {

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int ComparePart(std::string_view a, std::string_view b)
{
    // "007" against "10" becomes "7" against "10", and one digit against two settles it. Equal
    // lengths compare correctly as text, and as no number is parsed a long part cannot overflow.
    if (AllDigits(a) && AllDigits(b)) {
        // For "000" find_first_not_of gives npos, and the limit of size - 1 leaves a single "0".
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size() - 1));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size() - 1));
        if (a.size() != b.size()) {
            return a.size() < b.size() ? -1 : 1;
        }
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

std::string VersionFolders::WhyNotAVersion(std::string_view text)
{
    if (!AllDigits(text) || text.size() > kMaxDigits || (text.size() > 1 && text.front() == '0')) {
        return "must be a whole number of at most " + std::to_string(kMaxDigits) +
               " digits 0-9 without leading zeros, e.g. 2";
    }
    return {};
}

int VersionFolders::Compare(std::string_view a, std::string_view b)
{
    while (true) {
        const std::size_t dotA = a.find('.');
        const std::size_t dotB = b.find('.');
        if (const int order = ComparePart(a.substr(0, dotA), b.substr(0, dotB)); order != 0) {
            return order;
        }
        // "1.2" against "1.2.1": both parts of the first tie, then it has no dot left while the
        // other has, so it is lower.
        if (dotA == std::string_view::npos || dotB == std::string_view::npos) {
            if (dotA == dotB) {
                return 0;
            }
            return dotA == std::string_view::npos ? -1 : 1;
        }
        a.remove_prefix(dotA + 1);
        b.remove_prefix(dotB + 1);
    }
}

fs::path VersionFolders::FolderOf(const fs::path& kindDir, std::string_view version)
{
    return kindDir / (std::string(kPrefix) + std::string(version));
}

fs::path VersionFolders::ManifestOf(const fs::path& kindDir, std::string_view version)
{
    return FolderOf(kindDir, version) / CLRManifest::DEFAULT_NAME;
}

std::vector<std::string> VersionFolders::Published(const fs::path& kindDir)
{
    std::vector<std::string> versions;
    std::error_code ec;
    // A kindDir that does not exist sets ec at once and gives an empty list, not an error.
    for (fs::directory_iterator it(kindDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() || !it->is_directory(ec)) {
            continue;
        }
        const std::string version = name.substr(kPrefix.size());
        if (fs::is_regular_file(ManifestOf(kindDir, version), ec)) {
            versions.push_back(version);
        }
    }
    std::sort(versions.begin(), versions.end(),
              [](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
    return versions;
}

std::optional<std::string> VersionFolders::HighestBelow(const fs::path& kindDir, std::string_view version)
{
    std::optional<std::string> highest;
    for (const std::string& each : Published(kindDir)) {
        // Strictly below, so a version that is already published is not chosen as its own base.
        if (Compare(each, version) < 0) {
            highest = each;
        }
    }
    return highest;
}

}  // namespace PelagoContent
