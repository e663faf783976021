#pragma once

#include <string>

// The launcher's two path roots and the install-time asset pack folder, by the platform the
// player presents itself as (Engine::Application::Platform()). CLRUtil's path functions and the
// update manager's and downloader's AssetPackDir answer these.
//
//   std::string c = CLRPlatformPaths::AppContentPath();   // "jar:file:///…/game.pkg!/assets/"
//   std::string p = CLRPlatformPaths::DataPath();         // "<persistent data path>/"
class CLRPlatformPaths {
public:
    CLRPlatformPaths() = delete;

    // The content root C, a URL for the engine's web request (not a file-system path): Android
    // "jar:file://" + application data path + "!/assets/", iPhone "file://" + data path + "/Raw/",
    // every other platform "file://" + data path + "/StreamingAssets/". On Android the application
    // data path is the installed package file; when the player has not set it, the current
    // package's file path stands in.
    static std::string AppContentPath();
    // Android, iPhone and Windows players: the persistent data path followed by "/"; elsewhere
    // (editor, desktop simulators) data path + "/../SimulatorDataPath/" + "Pelago" + "/".
    static std::string DataPath();
    // The application data path with every "base.apk" replaced by "split_main.apk", followed
    // directly by "!assets". Its holders cache it themselves.
    static std::string AssetPackDir();
};
