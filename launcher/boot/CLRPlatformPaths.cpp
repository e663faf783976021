/*
 * Builds path strings from the engine's data paths and the platform it reports. Both are read on
 * every call and nothing is kept, so a changed setting shows in the next result.
 * ApplicationDataPath is the shared base of the content root, the asset pack folder and the
 * simulator directory.
 */
#include "launcher/boot/CLRPlatformPaths.h"

#include "engine/core/Application.h"
#include "engine/storage/ApplicationPackage.h"

namespace {

// Only an Android player with an empty data path falls back to the package. With no current
// package the result is empty.
std::string ApplicationDataPath()
{
    const std::string& dataPath = Engine::Application::DataPath();
    if (!dataPath.empty() || Engine::Application::Platform() != Engine::PlayerPlatform::AndroidPlayer) {
        return dataPath;
    }
    const std::shared_ptr<const Engine::ApplicationPackage> package = Engine::ApplicationPackage::Current();
    return package ? package->Path() : std::string();
}

}  // namespace

std::string CLRPlatformPaths::AppContentPath()
{
    switch (Engine::Application::Platform()) {
    case Engine::PlayerPlatform::AndroidPlayer:
        return "jar:file://" + ApplicationDataPath() + "!/assets/";
    case Engine::PlayerPlatform::IosPlayer:
        return "file://" + ApplicationDataPath() + "/Raw/";
    default:
        return "file://" + ApplicationDataPath() + "/StreamingAssets/";
    }
}

std::string CLRPlatformPaths::DataPath()
{
    switch (Engine::Application::Platform()) {
    case Engine::PlayerPlatform::AndroidPlayer:
    case Engine::PlayerPlatform::IosPlayer:
    case Engine::PlayerPlatform::WindowsPlayer:
        return Engine::Application::PersistentDataPath() + "/";
    default:
        // The ".." stays unresolved in the string: "/a/data" gives
        // "/a/data/../SimulatorDataPath/Pelago/", a sibling of the data folder.
        return ApplicationDataPath() + "/../SimulatorDataPath/" + "Pelago" + "/";
    }
}

std::string CLRPlatformPaths::AssetPackDir()
{
    static constexpr std::string_view kBase = "base.apk";
    static constexpr std::string_view kSplit = "split_main.apk";
    std::string path = ApplicationDataPath();
    // Each search resumes behind the inserted name: "/app/base.apk" becomes "/app/split_main.apk",
    // then gets "!assets".
    for (std::size_t at = path.find(kBase); at != std::string::npos; at = path.find(kBase, at + kSplit.size())) {
        path.replace(at, kBase.size(), kSplit);
    }
    return path + "!assets";
}
