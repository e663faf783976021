#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// An application package: a zip archive with
//   app.json     {"applicationId", "version", "startScene" (when there are scenes), "buildSettings"}
//   assets/      the content root (identity files, AppConfig.txt, seed manifests, Kodex/)
//   resources/   built-in resources
//   scenes/      scene documents, the start scene "scenes/start.json" among them
// Files below assets/Kodex/ are stored under lower-case names, as the loader looks them up. The
// written package is opened with Engine::ApplicationPackage before it replaces `out`, so a
// package the player would refuse is never left behind.
//
//   PelagoContent::PackageOptions options{"app.pkg", "com.example.game", "1.0.0+1", "settings.json", "assets"};
//   PelagoContent::Result built = PelagoContent::BuildPackage(options);
struct PackageOptions {
    std::filesystem::path out;
    std::string appId;
    std::string version;
    // A JSON object: the build settings (endpoints, "PublicKey", "Iv", "codeSigningPublicKey", ...).
    std::filesystem::path buildSettingsFile;
    std::filesystem::path assets;
    std::optional<std::filesystem::path> resources{};
    std::optional<std::filesystem::path> scenes{};
};

Result BuildPackage(const PackageOptions& options);

}  // namespace PelagoContent
