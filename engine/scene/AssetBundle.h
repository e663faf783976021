#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/SceneDocument.h"
#include "engine/storage/Sprite.h"
#include "engine/storage/TextAsset.h"
#include "engine/storage/ZipArchive.h"

namespace Engine {

class SceneObject;

// A bundle of named assets (object templates, texts, sprites) and scenes, loaded from bytes in
// memory: a zip archive whose "bundle.json" lists them (docs/engine-documents.md). A loaded
// bundle stays loaded, and its scenes can be loaded by path, until it is unloaded.
//
//   std::shared_ptr<Engine::AssetBundle> bundle = Engine::AssetBundle::LoadFromMemory(bytes, &error);
//   if (bundle) { Engine::SceneLoader::LoadSceneAsync(bundle->ScenePaths().front()); }
//
// Bytes that are not such a bundle give null, an error text and an engine error line.
class AssetBundle {
public:
    enum class AssetKind { Template, Text, Sprite };

    // What LoadAsset found: the kind and the one matching value.
    struct Asset {
        AssetKind kind = AssetKind::Text;
        const SceneObject* templateObject = nullptr;  // owned by the bundle until it is unloaded
        std::optional<TextAsset> text;
        std::optional<Sprite> sprite;
    };

    static constexpr std::string_view kManifestName = "bundle.json";
    static constexpr std::uint64_t kMaxEntrySize = 64ull * 1024 * 1024;
    static constexpr std::size_t kMaxManifestBytes = 4u * 1024 * 1024;
    static constexpr std::size_t kMaxAssets = 100000;

    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes, std::string* error = nullptr);
    // Loaded bundles in load order.
    static std::vector<std::shared_ptr<AssetBundle>> LoadedBundles();
    // The first loaded bundle that has a scene of that path or name.
    static std::shared_ptr<AssetBundle> FindBundleWithScene(std::string_view pathOrName);
    static void UnloadAll();

    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;
    ~AssetBundle();

    // The manifest's "name"; empty when it gives none.
    const std::string& Name() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }
    // Drops the bundle from the loaded list and frees its templates (objects cloned from them
    // stay). Later asset loads answer absent with a warning.
    void Unload();

    // Scene paths as the manifest lists them; the first is the bundle's main scene.
    const std::vector<std::string>& ScenePaths() const { return m_scenePaths; }
    // Each scene path's file name without its extension ("scenes/Main.json" is "Main").
    std::vector<std::string> SceneNames() const;
    // The scene path of a scene path or name; absent when the bundle has no such scene.
    std::optional<std::string> FindScene(std::string_view pathOrName) const;
    std::optional<std::string> ReadSceneText(std::string_view pathOrName) const;

    std::vector<std::string> AssetNames() const;
    std::optional<AssetKind> KindOf(std::string_view name) const;
    std::optional<Asset> LoadAsset(std::string_view name);
    // A template is built on first use and kept; clone it with SceneObject::Instantiate.
    const SceneObject* LoadTemplate(std::string_view name);
    std::optional<TextAsset> LoadText(std::string_view name) const;
    std::optional<Sprite> LoadSprite(std::string_view name) const;

    // The context of this bundle's documents: its sprites and texts, then the built-in ones.
    DocumentContext MakeContext(std::string source) const;

    static std::string SceneNameOf(std::string_view scenePath);

private:
    struct Entry {
        AssetKind kind;
        std::string entry;
    };

    AssetBundle();
    bool ReadManifest(std::string& error);
    bool UsableFor(std::string_view what, std::string_view name) const;

    ZipArchive m_archive;
    std::string m_name;
    bool m_loaded = true;
    std::vector<std::string> m_scenePaths;
    std::map<std::string, Entry, std::less<>> m_assets;
    std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> m_templates;
};

}  // namespace Engine
