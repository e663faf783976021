/*
 * Holds the application's settings and run flags in one process-wide state that the static
 * accessors read and write. The target frame rate is the exception: it is passed on to the player
 * loop. Quitting only raises a flag here, and ResetState puts all the fields back to their
 * defaults.
 */
#include "engine/core/Application.h"

#include "engine/core/PlayerLoop.h"

namespace Engine {

namespace {

struct ApplicationState {
    std::string persistentDataPath;
    std::string dataPath;
    PlayerPlatform platform = PlayerPlatform::AndroidPlayer;
    std::string version;
    std::string identifier;
    bool playing = true;
    bool quitRequested = false;
    bool headless = false;
};

// The state is built on first use, so a call made during another file's static initialisation
// still finds it ready.
ApplicationState& State()
{
    static ApplicationState state;
    return state;
}

}  // namespace

// The reference leads to the live string: a later SetPersistentDataPath or ResetState changes what
// the holder sees. Copy it to keep a value.
const std::string& Application::PersistentDataPath()
{
    return State().persistentDataPath;
}
void Application::SetPersistentDataPath(std::string path)
{
    State().persistentDataPath = std::move(path);
}
const std::string& Application::DataPath()
{
    return State().dataPath;
}
void Application::SetDataPath(std::string path)
{
    State().dataPath = std::move(path);
}

PlayerPlatform Application::Platform()
{
    return State().platform;
}
void Application::SetPlatform(PlayerPlatform platform)
{
    State().platform = platform;
}

std::string Application::PlatformText()
{
    // A value without a listed name falls back to its number, so a platform cast from 7 gives "7".
    std::optional<std::string_view> name = CSLib::Utility::EnumName(State().platform);
    return name ? std::string(*name) : std::to_string(static_cast<int>(State().platform));
}

const std::string& Application::Version()
{
    return State().version;
}
void Application::SetVersion(std::string version)
{
    State().version = std::move(version);
}
const std::string& Application::Identifier()
{
    return State().identifier;
}
void Application::SetIdentifier(std::string identifier)
{
    State().identifier = std::move(identifier);
}

bool Application::IsPlaying()
{
    return State().playing;
}
void Application::SetPlaying(bool playing)
{
    State().playing = playing;
}

void Application::Quit()
{
    // Leaves the playing flag alone, so IsPlaying still answers true right after this call.
    State().quitRequested = true;
}
bool Application::IsQuitRequested()
{
    return State().quitRequested;
}

int Application::TargetFrameRate()
{
    return PlayerLoop::Instance().TargetFrameRate();
}
void Application::SetTargetFrameRate(int framesPerSecond)
{
    PlayerLoop::Instance().SetTargetFrameRate(framesPerSecond);
}

bool Application::IsHeadless()
{
    return State().headless;
}
void Application::SetHeadless(bool headless)
{
    State().headless = headless;
}

void Application::ResetState()
{
    // Assigns over the existing object instead of replacing it, so references handed out earlier
    // stay valid but now read empty strings. The frame rate is not part of this state and is not
    // reset here.
    State() = ApplicationState{};
}

}  // namespace Engine
