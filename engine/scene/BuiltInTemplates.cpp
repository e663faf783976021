/*
 * Reads built-in templates on demand and keeps the parsed object trees in one process-wide cache
 * tied to the current application package. Load first checks that the cache belongs to that
 * package, then answers from it or parses the resource and stores the first root. Failed loads are
 * not stored, so the next call tries again.
 */
#include "engine/scene/BuiltInTemplates.h"

#include <map>
#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/scene/SceneDocument.h"
#include "engine/storage/ApplicationPackage.h"
#include "engine/storage/BuiltInResources.h"

namespace Engine {

const std::vector<std::string> BuiltInTemplates::kExtensions = {".template"};

namespace {

struct Cache {
    // Weak, so a new package at the address of a freed one is never mistaken for it.
    std::weak_ptr<const ApplicationPackage> package;
    std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> templates;
};

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

}  // namespace

const SceneObject* BuiltInTemplates::Load(std::string_view name)
{
    std::shared_ptr<const ApplicationPackage> package = ApplicationPackage::Current();
    Cache& cache = TheCache();
    // An expired weak pointer and an absent package both compare as null, so the second test is
    // what drops trees left from a freed package.
    if (cache.package.lock() != package || (!package && !cache.templates.empty())) {
        cache.templates.clear();
        cache.package = package;
    }
    if (auto found = cache.templates.find(name); found != cache.templates.end()) {
        return found->second.get();
    }
    BuiltInResources resources(package);
    std::optional<std::vector<std::uint8_t>> bytes = resources.LoadBytes(name, kExtensions);
    if (!bytes) {
        return nullptr;
    }
    DocumentContext context;
    context.source = "built-in template \"" + std::string(name) + "\"";
    // Both callbacks hold resources by reference, so the context must not outlive this call.
    context.sprites = [&resources](std::string_view sprite) { return resources.LoadSprite(sprite); };
    context.texts = [&resources](std::string_view text) { return resources.LoadText(text); };
    SceneDocument document = SceneDocument::ReadTemplate(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), context);
    if (!document.Ok()) {
        return nullptr;
    }
    std::vector<std::unique_ptr<SceneObject>> roots = document.TakeRoots();
    // Taken before the move: the tree changes owner but not address, so the pointer stays good
    // once the cache holds it.
    const SceneObject* result = roots.front().get();
    cache.templates.emplace(std::string(name), std::move(roots.front()));
    return result;
}

void BuiltInTemplates::Clear()
{
    TheCache().templates.clear();
    TheCache().package.reset();
}

}  // namespace Engine
