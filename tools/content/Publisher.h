#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// Publishes one version of a content kind into a CDN folder:
// "<cdn>/<kind>/version_<V>/" receives only the files whose MD5 differs from the previous
// version's manifest (or that it does not list), and its "ResourceManifest_hash.txt" lists every
// file of the source with the version in which it last changed, its MD5 (upper-case hex) and its
// size. The previous version is `baseVersion`, or else the highest published version below V;
// none means every file is new. An unchanged file whose listed version folder no longer holds it
// (same size) is published again in V. Files of the hot-update kind ("Kodex") go under lower-case names.
//
// The version folder is assembled beside its place and renamed into it, so a client never sees
// half a version; the staging folders of earlier runs that were killed are removed first.
// Versions are whole numbers without leading zeros. Publishing the same content again is a
// no-op; different content into an existing version folder, and a version lower than the
// highest published one, are refused unless `force`. The CDN folder may not lie inside the source.
//
//   PelagoContent::PublishOptions options{"Kodex", "2", "out/Kodex", "cdn"};
//   PelagoContent::PublishReport report;
//   PelagoContent::Result published = PelagoContent::Publish(options, &report);
struct PublishOptions {
    std::string kind;
    std::string version;
    std::filesystem::path source;
    std::filesystem::path cdn;
    std::optional<std::string> baseVersion{};
    bool force = false;
    // Called after each file: (stage, done, total), the stage "checking" while the source files
    // are hashed and compared, then "copying" while the changed ones are copied.
    std::function<void(std::string_view, std::size_t, std::size_t)> progress{};
};

struct PublishReport {
    std::optional<std::string> baseVersion{};
    // Names copied into the new version folder (changed or added).
    std::vector<std::string> copied;
    std::size_t unchanged = 0;
    // Names of the previous manifest that the source no longer holds.
    std::vector<std::string> removed;
    // The version folder already held exactly this content.
    bool alreadyPublished = false;
    // Staging and set-aside folders of runs that ended before they finished, removed.
    std::vector<std::filesystem::path> leftovers;
};

Result Publish(const PublishOptions& options, PublishReport* report = nullptr);

// True for the hot-update kind, whose file names are stored and looked up in lower case.
bool IsHotUpdateKind(const std::string& kind);

}  // namespace PelagoContent
