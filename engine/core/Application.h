#pragma once

#include <string>

#include "cslib/utility/EnumNames.h"

namespace Engine {

// The platforms the player can present itself as. This player presents itself as the Android
// player unless the player program sets another.
enum class PlayerPlatform : int { AndroidPlayer = 0, IosPlayer = 1, WindowsPlayer = 2, LinuxPlayer = 3, Editor = 4 };

// What the running application knows about itself. The player program sets the values at start;
// game code reads them.
//
//   Engine::Application::SetPersistentDataPath("/home/me/.local/share/pelago/com.example.game");
//   std::string file = Engine::Application::PersistentDataPath() + "/AppConfig.txt";
class Application {
public:
    Application() = delete;

    // The writable folder that keeps data between runs (P). No trailing separator.
    static const std::string& PersistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // The folder of the application's own read-only data.
    static const std::string& DataPath();
    static void SetDataPath(std::string path);

    static PlayerPlatform Platform();
    static void SetPlatform(PlayerPlatform platform);
    // The member name of Platform(): "AndroidPlayer", ...
    static std::string PlatformText();

    // The application's version text ("1.0.3") and identifier ("com.example.game").
    static const std::string& Version();
    static void SetVersion(std::string version);
    static const std::string& Identifier();
    static void SetIdentifier(std::string identifier);

    // True while the player runs: from the start until a quit request has run its quit steps.
    static bool IsPlaying();

    // Asks the player to stop: at the end of the current frame every live behaviour gets
    // OnApplicationQuit, then the loop stops. Asking again changes nothing.
    static void Quit();
    static bool IsQuitRequested();

    // Frames per second in real time; 0 or less runs frames as fast as work needs.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    // True when nothing is drawn for a person to see (tests, automation, the terminal player):
    // game code may then shorten what only makes sense on a screen.
    static bool IsHeadless();
    static void SetHeadless(bool headless);

private:
    friend class PlayerLoop;
    // Back to the start state (paths, texts and platform to their defaults, no quit pending).
    static void ResetState();
    static void SetPlaying(bool playing);
};

}  // namespace Engine

CSLIB_ENUM_NAMES(Engine::PlayerPlatform, AndroidPlayer, IosPlayer, WindowsPlayer, LinuxPlayer, Editor)
