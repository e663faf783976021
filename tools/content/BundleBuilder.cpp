/*
 * Packs a folder into one zip bundle with a JSON manifest that names its scenes and assets.
 * BuildBundle lists the source files, lets Classify decide what each one is, and gathers scenes
 * and uniquely named assets while adding the files to the zip. The manifest goes in last, once the
 * scene order is settled. The archive is written under a temporary name, loaded back with the
 * engine's reader, and moved to its final path only if that load succeeds.
 */
#include "tools/content/BundleBuilder.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cslib/utility/AtomicFile.h"
#include "engine/scene/AssetBundle.h"
#include "launcher/manifest/CLRText.h"
#include "tools/content/FileIo.h"
#include "tools/content/JsonText.h"
#include "tools/content/OutputGuard.h"
#include "tools/content/SourceFiles.h"
#include "tools/content/ZipBuilder.h"

namespace PelagoContent {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Scene files go into the manifest's scene list, the other three kinds into its asset list.
enum class Kind { Scene, Template, Sprite, Text };

struct Classified {
    Kind kind;
    std::string assetName;  // empty for scenes
};

// Cuts at the last dot, but only if that dot lies inside the file name and is not its first
// character. "ui/logo.png" gives "ui/logo", while ".hidden" and "a.b/readme" come back whole,
// since their last dot is at or before the start of the file name.
std::string WithoutExtension(const std::string& name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    const std::size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    return dot == std::string::npos || dot <= fileStart ? name : name.substr(0, dot);
}

// Takes what WithoutExtension cut off, so both agree on where the extension starts: "ui/Logo.PNG"
// has the stem "ui/Logo" and yields ".png". A name without an extension yields an empty string.
std::string ExtensionOf(const std::string& name)
{
    const std::string stem = WithoutExtension(name);
    return CLRText::LowerAscii(name.substr(stem.size()));
}

// The kind of one file; an error text when a document is malformed.
std::optional<Classified> Classify(const SourceFile& file, std::string& error)
{
    const std::string extension = ExtensionOf(file.name);
    if (extension == ".png") {
        return Classified{Kind::Sprite, WithoutExtension(file.name)};
    }
    // These two extensions promise a template, so a document that turns out not to be one is an
    // error below, where a plain ".json" would fall through to the next kind.
    const bool templateFile = extension == ".prefab" || extension == ".template";
    if (extension != ".json" && !templateFile) {
        return Classified{Kind::Text, WithoutExtension(file.name)};
    }
    // Only JSON candidates are read here; sprites and other texts were already settled by their
    // extension.
    std::optional<std::string> text = ReadFileText(file.path, error);
    if (!text) {
        return std::nullopt;
    }
    Json document;
    if (Result parsed = ParseJsonText(*text, file.name, document); !parsed.Ok()) {
        error = parsed.error;
        return std::nullopt;
    }
    if (!document.is_object()) {
        error = file.name + " is valid JSON but not an object ({...})";
        return std::nullopt;
    }
    const auto object = document.find("object");
    const auto objects = document.find("objects");
    // "object" is tested before "objects", so a document with both is a template. The asset name
    // always ends in ".prefab" whatever the source extension: "ui/Root.json" becomes
    // "ui/Root.prefab".
    if (object != document.end() && object->is_object()) {
        return Classified{Kind::Template, WithoutExtension(file.name) + ".prefab"};
    }
    if (templateFile) {
        error = file.name + " is a template file without an \"object\"";
        return std::nullopt;
    }
    if (objects != document.end()) {
        if (!objects->is_array()) {
            error = file.name + ": \"objects\" is not an array";
            return std::nullopt;
        }
        return Classified{Kind::Scene, {}};
    }
    // Valid JSON with neither key is ordinary data and is listed as a text.
    return Classified{Kind::Text, WithoutExtension(file.name)};
}

// The manifest's word for an asset kind. BuildBundle handles scenes before it gets here, so the
// default branch stands for texts.
const char* KindText(Kind kind)
{
    switch (kind) {
    case Kind::Template:
        return "template";
    case Kind::Sprite:
        return "sprite";
    default:
        return "text";
    }
}

}  // namespace

// Checks run from cheap to costly, and the target path is touched only by the final move.
// `contents` is filled on success alone; a failed build leaves it as the caller passed it.
Result BuildBundle(const BundleOptions& options, BundleContents* contents)
{
    std::vector<SourceFile> files;
    if (Result listed = ListSourceFiles(options.folder, files); !listed.Ok()) {
        return listed;
    }
    if (fs::path(options.out).extension().empty()) {
        return Result::Fail("the bundle file needs an extension (\"main.dat\")");
    }
    if (std::string why = WhyOutputRefused(options.out, "--out"); !why.empty()) {
        return Result::Fail(why);
    }
    // Inside the folder the bundle would replace one of its files, or hold itself when built again.
    if (IsWithin(options.out, options.folder)) {
        return Result::Fail("--out " + options.out.string() + " lies inside " + options.folder.string() +
                            "; write the bundle outside the folder it packs");
    }
    if (files.empty()) {
        return Result::Fail(options.folder.string() + " holds no file");
    }

    ZipBuilder zip;
    Json manifest = Json::object();
    // Without a given name, "out/main.dat" is named "main".
    manifest["name"] = options.name.empty() ? options.out.stem().string() : options.name;
    Json assets = Json::array();
    std::vector<std::string> foundScenes;
    std::map<std::string, std::string> assetOwners;  // asset name -> file
    for (const SourceFile& file : files) {
        // A source file of this name would clash with the manifest entry added after the loop.
        if (file.name == Engine::AssetBundle::kManifestName) {
            return Result::Fail("the folder holds a file named " + std::string(Engine::AssetBundle::kManifestName) +
                                ", which the bundle writes itself");
        }
        std::string error;
        std::optional<Classified> classified = Classify(file, error);
        if (!classified) {
            return Result::Fail(error);
        }
        zip.AddFile(file.name, file.path);
        // Scenes are listed by path and have no asset name, so they skip the duplicate check.
        if (classified->kind == Kind::Scene) {
            foundScenes.push_back(file.name);
            continue;
        }
        // emplace keeps the first owner of a name, which lets the message cite both files.
        // "ui/logo.png" and "ui/logo.txt" collide this way, as both become "ui/logo".
        auto [owner, added] = assetOwners.emplace(classified->assetName, file.name);
        if (!added) {
            return Result::Fail("two files give the asset name \"" + classified->assetName + "\": " + owner->second +
                                " and " + file.name);
        }
        assets.push_back({{"name", classified->assetName}, {"kind", KindText(classified->kind)}, {"entry", file.name}});
    }

    std::vector<std::string> scenes;
    // With no scenes given, the found ones are used in listing order and the loop below does
    // nothing.
    if (options.scenes.empty()) {
        scenes = foundScenes;
    }
    for (const std::string& given : options.scenes) {
        // Normalizing makes "./scenes/Main.json" equal to the listed "scenes/Main.json". The
        // duplicate check compares the normalized form too, so two spellings of one path count as
        // given twice.
        const std::string scene = fs::path(given).lexically_normal().generic_string();
        if (std::find(foundScenes.begin(), foundScenes.end(), scene) == foundScenes.end()) {
            return Result::Fail("--scene " + given + " is no scene document of " + options.folder.string());
        }
        if (std::find(scenes.begin(), scenes.end(), scene) != scenes.end()) {
            return Result::Fail("--scene " + given + " is given twice");
        }
        scenes.push_back(scene);
    }
    manifest["scenes"] = scenes;
    manifest["assets"] = assets;
    zip.AddText(std::string(Engine::AssetBundle::kManifestName), manifest.dump(2) + "\n");

    const fs::path temp = CSLib::Utility::AtomicFile::UniqueSibling(options.out, "bundle");
    if (Result written = zip.WriteTo(temp); !written.Ok()) {
        return written;
    }
    std::error_code ec;
    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(temp, error);
    // A failed read and a failed load both end as a null pointer with the reason in `error`, so
    // one branch handles both.
    std::shared_ptr<Engine::AssetBundle> loaded =
        bytes ? Engine::AssetBundle::LoadFromMemory(std::move(*bytes), &error) : nullptr;
    if (loaded == nullptr) {
        fs::remove(temp, ec);
        return Result::Fail("the written bundle does not load: " + error);
    }
    // The load was only a check; the bundle is released before the file is moved.
    loaded->Unload();
    if (!CSLib::Utility::AtomicFile::MoveIntoPlace(temp, options.out, error)) {
        return Result::Fail(error);
    }
    if (contents != nullptr) {
        contents->scenes = scenes;
        contents->assets.clear();
        // The map is ordered by key, so the asset names come out sorted, whereas the manifest
        // keeps the order of the files.
        for (const auto& [name, file] : assetOwners) {
            contents->assets.push_back(name);
        }
    }
    return Result::Success();
}

}  // namespace PelagoContent
