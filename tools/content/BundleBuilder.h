#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// An asset bundle (a zip archive with "bundle.json", the form Engine::AssetBundle::LoadFromMemory
// reads) from a folder. Each file becomes one entry under its path in the folder, and is listed as:
//   - a scene: a ".json" document with an "objects" array; the scenes are the `scenes` paths in
//     the order given (the first is the bundle's main scene), or, when none is given, every scene
//     document in name order;
//   - a template: a ".prefab" or ".template" document, or a ".json" one with an "object"; its
//     asset name is its path with the extension replaced by ".prefab" ("ui/UIRoot.prefab"),
//     the name the loader's fixed-UI lookup asks for;
//   - a sprite: a ".png" file, named by its path without the extension ("ui/logo");
//   - a text: any other file, named by its path without the extension ("text/tips"), as
//     documents name texts and sprites.
// Two assets of the same name, a malformed document and a name that could leave the folder are
// refused. The written bundle is loaded once with the engine's reader before it is kept.
//
//   PelagoContent::BundleOptions options{"demo/content/main", "out/main.dat", {"scenes/Main.json"}};
//   PelagoContent::Result built = PelagoContent::BuildBundle(options);
struct BundleOptions {
    std::filesystem::path folder;
    std::filesystem::path out;
    std::vector<std::string> scenes;
    // The manifest's "name"; empty: the output file name without its extension.
    std::string name{};
};

struct BundleContents {
    std::vector<std::string> scenes;
    std::vector<std::string> assets;
};

Result BuildBundle(const BundleOptions& options, BundleContents* contents = nullptr);

}  // namespace PelagoContent
