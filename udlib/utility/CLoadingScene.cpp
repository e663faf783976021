/*
 * Switches scenes by way of a loading scene that shows progress. AsncyLoadScene stores the request
 * in static members and loads the loading scene; the component there starts a routine that loads
 * the target in the background. The routine holds back activation while it counts the display up
 * to 100, then lets the target take over.
 */
#include "udlib/utility/CLoadingScene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/SceneLoadOperation.h"
#include "engine/scene/SceneLoader.h"
#include "engine/storage/ApplicationPackage.h"
#include "engine/storage/ZipArchive.h"

namespace UDLib::Utility {

using Engine::ConsoleLog;
using Engine::SceneLoadOperation;

// Static because the request must outlive the scene that made it: the component that reads it
// belongs to the next scene.
std::string CLoadingScene::m_TargetSceneName;
std::string CLoadingScene::m_LoadingSceneBg;
std::string CLoadingScene::m_LoadingSceneTip;
std::string CLoadingScene::m_LoadingSceneName = "Loading01";

namespace {

// False also when no package is open or the name cannot be normalised.
bool PackageHas(const std::string& entry)
{
    std::shared_ptr<const Engine::ApplicationPackage> package = Engine::ApplicationPackage::Current();
    std::optional<std::string> name = Engine::ZipArchive::NormaliseName(entry);
    return package && package->IsOpen() && name && package->Archive().Exists(*name);
}

// The loader's progress (0 to 1) in whole percent; the small allowance keeps 0.3f at 30.
int ToPercent(float progress)
{
    // For example, 0.426 becomes 42.601 and so 42; values outside the range end at 0 or 100.
    return std::clamp(static_cast<int>(std::floor(progress * 100.0f + 0.001f)), 0, 100);
}

}  // namespace

CLoadingScene::CLoadingScene() = default;
// A copy starts its own load: it shares the screen reference, not the running load.
CLoadingScene::CLoadingScene(const CLoadingScene& other) : Cloneable(other), m_LoadingUpdate(other.m_LoadingUpdate) {}
CLoadingScene::~CLoadingScene() = default;

// The name as given wins over the short form. "Loading01", found in no bundle or package under
// that name, becomes "scenes/Loading01.json" if the package has it.
std::string CLoadingScene::ScenePathFor(const std::string& sceneName)
{
    if (Engine::AssetBundle::FindBundleWithScene(sceneName) || PackageHas(sceneName)) {
        return sceneName;
    }
    if (sceneName.find('/') == std::string::npos) {
        std::string inScenes = "scenes/" + sceneName + ".json";
        if (PackageHas(inScenes)) {
            return inScenes;
        }
    }
    // Nothing matched, so the loader receives the name unchanged.
    return sceneName;
}

bool CLoadingScene::AsncyLoadScene(const std::string& loadName, const std::string& loadBg, const std::string& loadTip)
{
    // The request is stored before the load, since the loading scene's Start depends on it.
    m_TargetSceneName = loadName;
    m_LoadingSceneBg = loadBg;
    m_LoadingSceneTip = loadTip;
    return Engine::SceneLoader::LoadScene(ScenePathFor(m_LoadingSceneName));
}

void CLoadingScene::RemapReferences(const Engine::CloneMap& map)
{
    map.Remap(m_LoadingUpdate);
}

void CLoadingScene::Start()
{
    StartRoutine(LoadTargetScene());
}

void CLoadingScene::ReportProgress(int percent)
{
    // Looked up on each report, so a missing screen skips the display without stopping the load.
    if (CLoadingUpdate* screen = m_LoadingUpdate.Get()) {
        screen->UpdateLoadingValue(percent);
    }
}

Engine::Routine CLoadingScene::LoadTargetScene()
{
    if (m_TargetSceneName.empty()) {
        ConsoleLog::Error("CLoadingScene: no target scene is set; switch scenes with CLoadingScene::AsncyLoadScene");
        co_return;
    }
    if (CLoadingUpdate* screen = m_LoadingUpdate.Get()) {
        screen->UpdateLoadingTip(m_LoadingSceneTip);
    } else {
        ConsoleLog::Warning(
            "CLoadingScene on \"{0}\": m_LoadingUpdate is not set; the load goes on without a loading screen",
            Owner().Name());
    }
    m_async = Engine::SceneLoader::LoadSceneAsync(ScenePathFor(m_TargetSceneName));
    // Without this the target could take over before the display reaches 100.
    m_async->SetAllowSceneActivation(false);

    // The displayed value rises one percent per frame towards what the load has reached, so the
    // screen shows every whole percent in order however fast the load runs.
    int current = 0;
    int total = 0;
    ReportProgress(current);
    while (current < 100) {
        co_await Engine::NextFrame{};
        // Checked before the progress, as a failed load might never reach 100 and the loop would
        // not end.
        if (m_async->Failed()) {
            ConsoleLog::Error("CLoadingScene: the scene \"{0}\" cannot be loaded ({1}); the loading scene stays",
                              m_TargetSceneName, m_async->ErrorText());
            co_return;
        }
        // A built scene counts as 100 whatever Progress() says, so the loop can finish while
        // activation is held back. Even an instant load takes 100 frames.
        bool built = m_async->CurrentPhase() == SceneLoadOperation::Phase::WaitingForActivation || m_async->IsDone();
        total = built ? 100 : ToPercent(m_async->Progress());
        if (current < total) {
            ++current;
            ReportProgress(current);
        }
    }
    m_async->SetAllowSceneActivation(true);
    // The target replaces this scene, which ends this routine with its host.
    co_await *m_async;
}

}  // namespace UDLib::Utility
