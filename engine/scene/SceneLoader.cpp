/*
 * Finds scene documents by path and loads them, either at once or over several frames. FindSource
 * is shared by both ways: BuildScene reads and builds in one call, while LoadSceneAsync puts an
 * operation in a queue that StepQueue advances from the Update stage. The stage handler is
 * registered only while loads are waiting. The queue shares ownership of its operations, so a load
 * goes on even if the caller drops the returned pointer.
 */
#include "engine/scene/SceneLoader.h"

#include <deque>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/SceneLoadOperation.h"
#include "engine/storage/ApplicationPackage.h"
#include "engine/storage/BuiltInResources.h"

namespace Engine {

using CSLib::Utility::Delegate;

namespace {

std::deque<std::shared_ptr<SceneLoadOperation>>& Queue()
{
    static std::deque<std::shared_ptr<SceneLoadOperation>> queue;
    return queue;
}

}  // namespace

// Loaded bundles are asked before the package, so a path found in both comes from the bundle. If
// the bundle's text cannot be read the search ends there, without falling back to the package.
std::optional<SceneLoader::Source> SceneLoader::FindSource(std::string_view scenePath)
{
    if (std::shared_ptr<AssetBundle> bundle = AssetBundle::FindBundleWithScene(scenePath)) {
        // The bundle's own path for the scene may differ from the one asked for; it is used from
        // here on for the text, the source name and the scene name.
        std::string path = bundle->FindScene(scenePath).value_or(std::string(scenePath));
        std::optional<std::string> text = bundle->ReadSceneText(path);
        if (!text) {
            return std::nullopt;
        }
        Source source;
        source.text = std::move(*text);
        source.sourceName = "bundle \"" + bundle->Name() + "\": " + path;
        source.sceneName = AssetBundle::SceneNameOf(path);
        source.context = bundle->MakeContext(source.sourceName);
        // Moved last, as the lines above still use the bundle. The source then shares ownership of
        // it while the scene is being built.
        source.bundle = std::move(bundle);
        return source;
    }
    std::shared_ptr<const ApplicationPackage> package = ApplicationPackage::Current();
    // Archive entries are looked up by normalised name; a path that cannot be normalised gives no
    // entry and ends in the error below.
    std::optional<std::string> entry = ZipArchive::NormaliseName(scenePath);
    if (package && package->IsOpen() && entry && package->Archive().Exists(*entry)) {
        std::optional<std::string> text = package->Archive().ReadText(*entry);
        if (!text) {
            ConsoleLog::Error("LoadScene: the scene \"{0}\" cannot be read from the package: {1}", *entry,
                              package->Archive().ErrorText());
            return std::nullopt;
        }
        Source source;
        source.text = std::move(*text);
        source.sourceName = "package: " + *entry;
        source.sceneName = AssetBundle::SceneNameOf(*entry);
        source.context.source = source.sourceName;
        // The lambda holds its own shared pointer, so the package stays alive as long as this
        // context or a copy of it, even if the current package changes.
        source.context.sprites = [package](std::string_view name) {
            return BuiltInResources(package).LoadSprite(name);
        };
        source.context.texts = [package](std::string_view name) { return BuiltInResources(package).LoadText(name); };
        return source;
    }
    ConsoleLog::Error("LoadScene: no loaded asset bundle and not the package has the scene \"{0}\"",
                      std::string(scenePath));
    return std::nullopt;
}

// Returns null on failure and writes the reason only if the caller passed an error pointer.
std::unique_ptr<Scene> SceneLoader::BuildScene(std::string_view scenePath, std::string* error)
{
    std::optional<Source> source = FindSource(scenePath);
    if (!source) {
        if (error != nullptr) {
            *error = "there is no scene \"" + std::string(scenePath) + "\"";
        }
        return nullptr;
    }
    SceneDocument document = SceneDocument::ReadScene(source->text, source->context);
    if (!document.Ok()) {
        if (error != nullptr) {
            *error = document.ErrorText();
        }
        return nullptr;
    }
    return document.TakeScene(source->sceneName);
}

bool SceneLoader::LoadScene(std::string_view scenePath)
{
    // The scene is built completely before the manager is touched, so a failed load leaves the
    // active scene as it was.
    std::unique_ptr<Scene> scene = BuildScene(scenePath);
    if (!scene) {
        return false;
    }
    SceneManager::Instance().LoadScene(std::move(scene));
    return true;
}

std::string SceneLoader::StartScenePath()
{
    std::shared_ptr<const ApplicationPackage> package = ApplicationPackage::Current();
    if (package && !package->StartScene().empty()) {
        return package->StartScene();
    }
    return std::string(kDefaultStartScene);
}

bool SceneLoader::LoadStartScene()
{
    return LoadScene(StartScenePath());
}

// Returns before any work is done; the first phase runs when the queue reaches this load in an
// Update stage.
std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(std::string scenePath)
{
    auto operation = std::make_shared<SceneLoadOperation>(std::move(scenePath));
    Queue().push_back(operation);
    // Removing first keeps exactly one handler, also after a loop reset dropped it.
    PlayerLoop& loop = PlayerLoop::Instance();
    loop.RemoveStageHandler(FrameStage::Update, Delegate<>(&SceneLoader::StepQueue));
    loop.AddStageHandler(FrameStage::Update, Delegate<>(&SceneLoader::StepQueue));
    return operation;
}

void SceneLoader::StepQueue()
{
    auto& queue = Queue();
    // One step of the first load per frame; a load that finishes lets the next one start in the
    // next frame, as a replacement is the frame's big event.
    if (!queue.empty()) {
        std::shared_ptr<SceneLoadOperation> front = queue.front();
        // A load that waits for activation returns false and stays in front, so the loads behind
        // it do not start until it is allowed to finish.
        if (front->Step()) {
            queue.pop_front();
        }
    }
    // Tested after the step, because a completion handler may have queued another load; the stage
    // handler then has to stay.
    if (queue.empty()) {
        PlayerLoop::Instance().RemoveStageHandler(FrameStage::Update, Delegate<>(&SceneLoader::StepQueue));
    }
}

void SceneLoader::CancelAll()
{
    auto& queue = Queue();
    while (!queue.empty()) {
        std::shared_ptr<SceneLoadOperation> operation = queue.front();
        // Taken off the queue before Fail, which raises completion. If a handler starts a new load
        // in response, this loop finds it in the queue and cancels it too.
        queue.pop_front();
        // An operation that is already done must not raise completion a second time.
        if (!operation->IsDone()) {
            operation->Fail("the load was cancelled");
        }
    }
    PlayerLoop::Instance().RemoveStageHandler(FrameStage::Update, Delegate<>(&SceneLoader::StepQueue));
}

}  // namespace Engine
