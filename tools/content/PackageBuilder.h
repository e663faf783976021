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
// content root must hold AppConfig.txt and the identity files op_game_id.txt, op_id.txt and
// game_ver.txt (each of these three may be a built-in resource instead). The package may not
// replace an input nor lie inside a folder it packs. The written package is opened with Engine::ApplicationPackage before it replaces `out`, so a
// package the player would refuse is never left behind.
//
//   PelagoContent::PackageOptions options{"app.pkg", "com.example.game", "1.0.0+1", "settings.json", "assets"};
//   PelagoContent::Result built = PelagoContent::BuildPackage(options);
struct PackageOptions {
    std::filesystem::path out;
    std::string appId;
    std::string version;
    // The build settings (endpoints, "PublicKey", "Iv", "codeSigningPublicKey", ...): a JSON
    // object given inline (the text starts with "{") or the path of a file holding one.
    std::string buildSettings;
    std::filesystem::path assets;
    std::optional<std::filesystem::path> resources{};
    std::optional<std::filesystem::path> scenes{};
};

Result BuildPackage(const PackageOptions& options);

}  // namespace PelagoContent
