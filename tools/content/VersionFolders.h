#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PelagoContent {

// The version folders of one content kind on the CDN: "<cdn>/<kind>/version_<V>/", each with
// its "ResourceManifest_hash.txt".
//
//   std::optional<std::string> base = PelagoContent::VersionFolders::HighestBelow(kindDir, "3");
class VersionFolders {
public:
    static constexpr std::string_view kPrefix = "version_";
    static constexpr std::size_t kMaxDigits = 18;

    // Empty for a version this tool publishes: a non-negative decimal integer without leading
    // zeros (at most kMaxDigits digits), the text the launcher joins into "version_<V>";
    // otherwise the reason, to follow the option and its value.
    static std::string WhyNotAVersion(std::string_view text);

    // Orders version texts: dot-separated parts compared as numbers where both are decimal
    // digits, as text otherwise; a version with more parts after equal ones is higher.
    static int Compare(std::string_view a, std::string_view b);

    // The versions that hold a manifest, lowest first.
    static std::vector<std::string> Published(const std::filesystem::path& kindDir);
    // The highest published version below `version`: the manifest a new version builds on.
    static std::optional<std::string> HighestBelow(const std::filesystem::path& kindDir, std::string_view version);

    static std::filesystem::path FolderOf(const std::filesystem::path& kindDir, std::string_view version);
    static std::filesystem::path ManifestOf(const std::filesystem::path& kindDir, std::string_view version);
};

}  // namespace PelagoContent
