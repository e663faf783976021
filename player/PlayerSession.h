#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "engine/host/LogType.h"
#include "player/PlayerOptions.h"
#include "player/TerminalLoadingScreen.h"

namespace Engine {
class Scene;
}

// One run of the start scene on the player loop: the loop's clock, the terminal presentation of
// the loading screen (a stage handler of the drawing stage), the frames, and what the run ended
// with. The process must have been set up first (PlayerSetup).
//
//   PlayerSession session(options, terminal, std::cerr);
//   int status = session.Run();
class PlayerSession {
public:
    // `logsShareTheTerminal`: standard error is the terminal the bar is drawn on, so engine
    // console lines clear the bar before they are written.
    PlayerSession(const PlayerOptions& options, TerminalLoadingScreen& terminal, std::ostream& err,
                  bool logsShareTheTerminal = false);
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Loads the start scene, runs frames until quit or the frame limit, shuts the web requests
    // and the loop down, and answers the exit status (PlayerExit).
    int Run();

    bool GameEntered() const { return m_enteredScene.has_value(); }
    std::int64_t FramesRun() const { return m_framesRun; }

private:
    void OnDrawing();
    void OnSceneLoaded(Engine::Scene& scene);
    void OnConsoleLine(const std::string& text, const std::string& stackTrace, Engine::LogType type);
    int ExitStatus() const;

    const PlayerOptions& m_options;
    TerminalLoadingScreen& m_terminal;
    std::ostream& m_err;

    std::optional<std::string> m_enteredScene;
    std::int64_t m_framesRun = 0;
    bool m_noAnswer = false;
    bool m_quitInDialog = false;
    bool m_logsShareTheTerminal = false;
};
