#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "player/PlayerOptions.h"
#include "player/RequestWaitWatch.h"
#include "player/TerminalLoadingScreen.h"

namespace Engine {
class Scene;
}

namespace PelagoPlayer {

class PlayerWindow;

// One run of the start scene on the player loop: the loop's clock, the terminal presentation of
// the loading screen (a stage handler of the drawing stage), the frames, and what the run ended
// with. The process must have been set up first (PlayerSetup).
//
//   PlayerSession session(options, terminal, std::cerr, console);
//   int status = session.Run();
class PlayerSession {
public:
    struct Console {
        // Ctrl-C was pressed; checked once per frame.
        std::function<bool()> interrupted;
    };

    // Without --headless nothing ends a start scene that runs no loading screen; headless, the run
    // ends after this much loop time (600 frames on the virtual clock).
    static constexpr double kIdleLimitSeconds = 10.0;
    // A start scene may pass to the game's scene at once; only one that stays without a loading
    // screen this long is warned about.
    static constexpr double kNoLoadingScreenGraceSeconds = 1.0;

    PlayerSession(const PlayerOptions& options, TerminalLoadingScreen& terminal, std::ostream& err, Console console);
    PlayerSession(const PlayerOptions& options, TerminalLoadingScreen& terminal, std::ostream& err)
        : PlayerSession(options, terminal, err, Console())
    {
    }
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // The screen the run draws into (made before Run, kept by the caller); null: nothing drawn.
    void SetWindow(PlayerWindow* window) { m_window = window; }

    // Loads the start scene, runs frames until quit or the frame limit, shuts the web requests
    // and the loop down, and answers the exit status (PlayerExit).
    int Run();

    bool GameEntered() const { return m_enteredScene.has_value(); }
    std::int64_t FramesRun() const { return m_framesRun; }

private:
    void OnDrawing();
    void WatchTheStartScene();
    void SayHowToQuit();
    void OnSceneLoaded(Engine::Scene& scene);
    int ExitStatus() const;
    void ReportDialogOnScreen(const LoadingScreenView& view, const LoadingUI& screen);

    const PlayerOptions& m_options;
    TerminalLoadingScreen& m_terminal;
    std::ostream& m_err;

    std::optional<std::string> m_enteredScene;
    std::int64_t m_framesRun = 0;
    bool m_noAnswer = false;
    bool m_quitInDialog = false;
    bool m_interrupted = false;
    bool m_idleLimitReached = false;
    bool m_saidHowToQuit = false;
    bool m_warnedNoLoadingScreen = false;
    std::optional<double> m_noLoadingScreenSince;
    Console m_console;
    PlayerWindow* m_window = nullptr;
    // The open dialog (title, message, labels) and the frames it has been seen open.
    std::string m_dialogSeen;
    int m_dialogFrames = 0;
    RequestWaitWatch m_waitWatch;
};

}  // namespace PelagoPlayer
