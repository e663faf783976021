/*
 * Serves scenes, templates, texts and sprites out of an archive held in memory. LoadFromMemory
 * opens the archive, checks the whole manifest into m_scenePaths and m_assets, and only then adds
 * the bundle to a process-wide list. After that, entries are read from the archive when asked for,
 * and templates alone are cached. Unload takes the bundle off the list and destroys its templates;
 * a bundle still held elsewhere keeps its names but refuses to load content.
 */
#include "engine/scene/AssetBundle.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/storage/BuiltInResources.h"

namespace Engine {

using Json = nlohmann::json;

namespace {

// The list shares ownership, so a loaded bundle lives on until Unload even if its loader drops the
// pointer. The static inside the function is built at the first call, whichever code makes it.
std::vector<std::shared_ptr<AssetBundle>>& Loaded()
{
    static std::vector<std::shared_ptr<AssetBundle>> bundles;
    return bundles;
}

// The match is exact and case-sensitive; ReadManifest turns an empty result into an error that
// refuses the bundle.
std::optional<AssetBundle::AssetKind> KindNamed(const std::string& kind)
{
    if (kind == "template") {
        return AssetBundle::AssetKind::Template;
    }
    if (kind == "text") {
        return AssetBundle::AssetKind::Text;
    }
    if (kind == "sprite") {
        return AssetBundle::AssetKind::Sprite;
    }
    return std::nullopt;
}

}  // namespace

// Defaulted where SceneObject is a complete type, which the unique pointers in m_templates need to
// delete their objects.
AssetBundle::AssetBundle() = default;
AssetBundle::~AssetBundle() = default;

// Returns null and fills error on failure, and clears error on success. The error pointer may be
// null; failures are logged either way.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes, std::string* error)
{
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    std::string reason;
    // Set before opening, so the limit is in place before any entry is read.
    bundle->m_archive.SetMaxEntrySize(kMaxEntrySize);
    if (!bundle->m_archive.OpenMemory(std::move(bytes))) {
        reason = "not a bundle archive: " + bundle->m_archive.ErrorText();
    } else {
        bundle->ReadManifest(reason);
    }
    // An empty reason is what counts as success, as the result of ReadManifest is not looked at.
    // Every failing path there must therefore set a non-empty text.
    if (!reason.empty()) {
        ConsoleLog::Error("AssetBundle.LoadFromMemory: {0}", reason);
        if (error != nullptr) {
            *error = reason;
        }
        return nullptr;
    }
    if (error != nullptr) {
        error->clear();
    }
    // Registering comes last, so a bundle with a bad manifest can never be found through the list.
    Loaded().push_back(bundle);
    return bundle;
}

// Stops at the first problem. Scenes and assets stored up to then stay in the bundle, which is
// harmless only because LoadFromMemory throws the bundle away.
bool AssetBundle::ReadManifest(std::string& error)
{
    std::optional<std::uint64_t> size = m_archive.EntrySize(kManifestName);
    if (!size) {
        error = "the archive has no " + std::string(kManifestName);
        return false;
    }
    // The size is checked before the entry is read, so an oversized manifest is refused without
    // loading its text.
    if (*size > kMaxManifestBytes) {
        error = std::string(kManifestName) + " is larger than " + std::to_string(kMaxManifestBytes) + " bytes";
        return false;
    }
    std::optional<std::string> text = m_archive.ReadText(kManifestName);
    if (!text) {
        error = std::string(kManifestName) + " cannot be read: " + m_archive.ErrorText();
        return false;
    }
    // Nesting is checked on the raw text, so a too deeply nested manifest is turned away before it
    // becomes a Json value.
    if (!CSLib::Utility::JsonNesting::Within(*text)) {
        error = std::string(kManifestName) + " is not a JSON object: " + CSLib::Utility::JsonNesting::TooDeepText();
        return false;
    }
    // With exceptions switched off, a syntax error yields a discarded value, which the next test
    // catches.
    Json manifest = Json::parse(*text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) {
        error = std::string(kManifestName) + " is not a JSON object";
        return false;
    }
    // The name, the scenes and the assets are all optional; only a wrong type or content is an
    // error.
    if (auto name = manifest.find("name"); name != manifest.end()) {
        if (!name->is_string()) {
            error = "\"name\" is not a text";
            return false;
        }
        m_name = name->get<std::string>();
    }
    auto scenes = manifest.find("scenes");
    if (scenes != manifest.end()) {
        if (!scenes->is_array() || scenes->size() > kMaxAssets) {
            error = "\"scenes\" is not an array of at most " + std::to_string(kMaxAssets) + " paths";
            return false;
        }
        std::set<std::string, std::less<>> seen;
        for (const Json& scene : *scenes) {
            // A value that is not a string becomes an empty path, so it fails the same test as a
            // path missing from the archive.
            std::optional<std::string> path =
                scene.is_string() ? ZipArchive::NormaliseName(scene.get<std::string>()) : std::nullopt;
            if (!path || !m_archive.Exists(*path)) {
                error = "the scene " + scene.dump() + " is not an entry of the bundle";
                return false;
            }
            // Duplicates are compared after normalising, so two spellings of one path count as the
            // same scene.
            if (!seen.insert(*path).second) {
                error = "the scene \"" + *path + "\" is listed twice";
                return false;
            }
            m_scenePaths.push_back(*path);
        }
    }
    auto assets = manifest.find("assets");
    if (assets != manifest.end()) {
        if (!assets->is_array() || assets->size() > kMaxAssets) {
            error = "\"assets\" is not an array of at most " + std::to_string(kMaxAssets) + " assets";
            return false;
        }
        for (const Json& asset : *assets) {
            // For a value that is not an object both iterators are set to the end, and the test
            // below checks is_object first, so neither is dereferenced.
            auto name = asset.is_object() ? asset.find("name") : asset.end();
            auto kind = asset.is_object() ? asset.find("kind") : asset.end();
            if (!asset.is_object() || name == asset.end() || !name->is_string() || name->get<std::string>().empty() ||
                kind == asset.end() || !kind->is_string()) {
                // The quoted asset is cut to 200 characters so that a huge one does not flood the
                // message.
                error = "an asset needs a \"name\" and a \"kind\" text: " + asset.dump().substr(0, 200);
                return false;
            }
            std::optional<AssetKind> assetKind = KindNamed(kind->get<std::string>());
            if (!assetKind) {
                error = "the asset kind \"" + kind->get<std::string>() + "\" is not template, text or sprite";
                return false;
            }
            // Without an "entry" the asset's name is also its path in the archive. An asset named
            // "intro" reads the entry "intro", or "texts/intro.txt" if its "entry" says so.
            std::string entryName = name->get<std::string>();
            if (auto entry = asset.find("entry"); entry != asset.end()) {
                if (!entry->is_string()) {
                    error = "the \"entry\" of \"" + entryName + "\" is not a text";
                    return false;
                }
                entryName = entry->get<std::string>();
            }
            std::optional<std::string> normalised = ZipArchive::NormaliseName(entryName);
            if (!normalised || !m_archive.Exists(*normalised)) {
                error = "the asset \"" + name->get<std::string>() + "\" names no entry of the bundle";
                return false;
            }
            // The key is the name as written, not normalised, and must be unique. Two assets may
            // still point to the same entry.
            if (!m_assets.emplace(name->get<std::string>(), Entry{*assetKind, *normalised}).second) {
                error = "the asset \"" + name->get<std::string>() + "\" is listed twice";
                return false;
            }
        }
    }
    return true;
}

// Returns a copy, so callers can go through it while bundles are being unloaded.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::LoadedBundles()
{
    return Loaded();
}

// Bundles are searched in the order they were loaded, so the earliest one wins when several
// contain a matching scene.
std::shared_ptr<AssetBundle> AssetBundle::FindBundleWithScene(std::string_view pathOrName)
{
    for (const std::shared_ptr<AssetBundle>& bundle : Loaded()) {
        if (bundle->FindScene(pathOrName)) {
            return bundle;
        }
    }
    return nullptr;
}

void AssetBundle::UnloadAll()
{
    // Walks the copy from LoadedBundles because Unload erases from the real list. The copy also
    // keeps each bundle alive while its Unload runs.
    for (const std::shared_ptr<AssetBundle>& bundle : LoadedBundles()) {
        bundle->Unload();
    }
}

// A second call does nothing. Pointers handed out by LoadTemplate become invalid here, because the
// bundle owns those objects.
void AssetBundle::Unload()
{
    if (!m_loaded) {
        return;
    }
    m_loaded = false;
    m_templates.clear();
    auto& bundles = Loaded();
    // The list may hold the last reference, in which case erasing it destroys this bundle. It has
    // to stay the final step, with no member touched afterwards.
    bundles.erase(std::remove_if(bundles.begin(), bundles.end(),
                                 [this](const std::shared_ptr<AssetBundle>& bundle) { return bundle.get() == this; }),
                  bundles.end());
}

// Callers test that the name exists first, so an unknown name gives an empty result without this
// warning.
bool AssetBundle::UsableFor(std::string_view what, std::string_view name) const
{
    if (!m_loaded) {
        ConsoleLog::Warning("AssetBundle \"{0}\": {1} \"{2}\" asked for after the bundle was unloaded", m_name,
                            std::string(what), std::string(name));
    }
    return m_loaded;
}

// Drops the folders and everything from the first dot on: "scenes/menu.scene.json" gives "menu". A
// file name that begins with a dot is kept whole, as cutting there would leave nothing.
std::string AssetBundle::SceneNameOf(std::string_view scenePath)
{
    std::string_view file =
        scenePath.substr(scenePath.find_last_of('/') == std::string_view::npos ? 0 : scenePath.find_last_of('/') + 1);
    std::size_t dot = file.find('.');
    return std::string(dot == 0 || dot == std::string_view::npos ? file : file.substr(0, dot));
}

// Follows the manifest's order. Scenes with the same file name in different folders give the same
// name twice.
std::vector<std::string> AssetBundle::SceneNames() const
{
    std::vector<std::string> names;
    for (const std::string& path : m_scenePaths) {
        names.push_back(SceneNameOf(path));
    }
    return names;
}

// Accepts a full path or a bare scene name, so both "scenes/menu.json" and "menu" find that scene.
// The first match in manifest order wins, and it also answers after Unload because the paths are
// kept.
std::optional<std::string> AssetBundle::FindScene(std::string_view pathOrName) const
{
    std::optional<std::string> normalised = ZipArchive::NormaliseName(pathOrName);
    for (const std::string& path : m_scenePaths) {
        if ((normalised && path == *normalised) || SceneNameOf(path) == pathOrName) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AssetBundle::ReadSceneText(std::string_view pathOrName) const
{
    std::optional<std::string> path = FindScene(pathOrName);
    if (!path || !UsableFor("the scene", pathOrName)) {
        return std::nullopt;
    }
    std::optional<std::string> text = m_archive.ReadText(*path);
    if (!text) {
        ConsoleLog::Error("AssetBundle \"{0}\": the scene \"{1}\" cannot be read: {2}", m_name, *path,
                          m_archive.ErrorText());
    }
    return text;
}

std::vector<std::string> AssetBundle::AssetNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_assets) {
        names.push_back(name);
    }
    return names;
}

// Silent for unknown names, and still answers after Unload because the manifest entries stay.
std::optional<AssetBundle::AssetKind> AssetBundle::KindOf(std::string_view name) const
{
    auto found = m_assets.find(name);
    return found == m_assets.end() ? std::nullopt : std::optional<AssetKind>(found->second.kind);
}

// Picks the loader from the manifest's kind and passes its failure on as an empty result, so a
// returned asset always has the field for its kind filled.
std::optional<AssetBundle::Asset> AssetBundle::LoadAsset(std::string_view name)
{
    std::optional<AssetKind> kind = KindOf(name);
    if (!kind || !UsableFor("the asset", name)) {
        return std::nullopt;
    }
    Asset asset;
    asset.kind = *kind;
    switch (*kind) {
    case AssetKind::Template:
        asset.templateObject = LoadTemplate(name);
        if (asset.templateObject == nullptr) {
            return std::nullopt;
        }
        break;
    case AssetKind::Text:
        asset.text = LoadText(name);
        if (!asset.text) {
            return std::nullopt;
        }
        break;
    case AssetKind::Sprite:
        asset.sprite = LoadSprite(name);
        if (!asset.sprite) {
            return std::nullopt;
        }
        break;
    }
    return asset;
}

// Builds the template on first use and returns the same object afterwards. The bundle keeps
// ownership, so the pointer is valid only until Unload. An unknown name or another kind gives null
// without a message.
const SceneObject* AssetBundle::LoadTemplate(std::string_view name)
{
    auto found = m_assets.find(name);
    if (found == m_assets.end() || found->second.kind != AssetKind::Template || !UsableFor("the template", name)) {
        return nullptr;
    }
    // Only successes are stored, so a template that failed is read and parsed again on the next
    // request.
    if (auto cached = m_templates.find(name); cached != m_templates.end()) {
        return cached->second.get();
    }
    std::optional<std::string> text = m_archive.ReadText(found->second.entry);
    if (!text) {
        ConsoleLog::Error("AssetBundle \"{0}\": the template \"{1}\" cannot be read: {2}", m_name, std::string(name),
                          m_archive.ErrorText());
        return nullptr;
    }
    SceneDocument document =
        SceneDocument::ReadTemplate(*text, MakeContext("bundle \"" + m_name + "\": " + found->second.entry));
    if (!document.Ok()) {
        return nullptr;
    }
    std::vector<std::unique_ptr<SceneObject>> roots = document.TakeRoots();
    // Only the first root is kept, which relies on a document that is Ok having at least one. The
    // plain pointer is taken before the move; moving the unique_ptr does not move the object
    // itself.
    const SceneObject* result = roots.front().get();
    m_templates.emplace(std::string(name), std::move(roots.front()));
    return result;
}

// Not cached: each call reads the entry again and returns a text that owns its bytes.
std::optional<TextAsset> AssetBundle::LoadText(std::string_view name) const
{
    auto found = m_assets.find(name);
    if (found == m_assets.end() || found->second.kind != AssetKind::Text || !UsableFor("the text", name)) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = m_archive.ReadBytes(found->second.entry);
    if (!bytes) {
        ConsoleLog::Error("AssetBundle \"{0}\": the text \"{1}\" cannot be read: {2}", m_name, std::string(name),
                          m_archive.ErrorText());
        return std::nullopt;
    }
    return TextAsset(std::string(name), std::move(*bytes));
}

std::optional<Sprite> AssetBundle::LoadSprite(std::string_view name) const
{
    auto found = m_assets.find(name);
    if (found == m_assets.end() || found->second.kind != AssetKind::Sprite || !UsableFor("the sprite", name)) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = m_archive.ReadBytes(found->second.entry);
    // One message covers both failures: the archive's error if the entry could not be read,
    // otherwise whatever Sprite::FromPng writes into the same string.
    std::string error = bytes ? std::string() : m_archive.ErrorText();
    std::optional<Sprite> sprite = bytes ? Sprite::FromPng(std::string(name), std::move(*bytes), &error) : std::nullopt;
    if (!sprite) {
        ConsoleLog::Error("AssetBundle \"{0}\": the sprite \"{1}\" cannot be loaded: {2}", m_name, std::string(name),
                          error);
    }
    return sprite;
}

// The two lookups capture this bundle by pointer, so the context must not be used after the bundle
// is gone.
DocumentContext AssetBundle::MakeContext(std::string source) const
{
    DocumentContext context;
    context.source = std::move(source);
    context.sprites = [this](std::string_view name) -> std::optional<Sprite> {
        // The bundle's own asset takes precedence, and the built-in resources serve names it lacks
        // or lists as another kind. A bundle sprite that fails to load stays empty and is not
        // replaced by a built-in one; texts follow the same rule.
        if (KindOf(name) == AssetKind::Sprite) {
            return LoadSprite(name);
        }
        return BuiltInResources().LoadSprite(name);
    };
    context.texts = [this](std::string_view name) -> std::optional<TextAsset> {
        if (KindOf(name) == AssetKind::Text) {
            return LoadText(name);
        }
        return BuiltInResources().LoadText(name);
    };
    return context;
}

}  // namespace Engine
