#pragma once

#include <ostream>
#include <string>

#include "engine/core/LogType.h"
#include "player/PlayerOptions.h"

namespace PelagoPlayer {

class TerminalLoadingScreen;

// The engine console as the player shows it on standard error: filtered by --quiet (warnings
// and errors only), with stacks under warnings and errors for --verbose, and the terminal's bar
// cleared first when both share one terminal. Installed before the setup, so the first lines
// (the log folder) are filtered too; removed again when it goes.
//
//   PlayerConsole console(options.logDetail, &terminal, logsShareTheTerminal, std::cerr);
class PlayerConsole {
public:
    PlayerConsole(PlayerOptions::LogDetail detail, TerminalLoadingScreen* terminal, bool sharesTheTerminal,
                  std::ostream& err);
    ~PlayerConsole();
    PlayerConsole(const PlayerConsole&) = delete;
    PlayerConsole& operator=(const PlayerConsole&) = delete;

    // Whether a line of this type is shown on standard error.
    static bool Shows(PlayerOptions::LogDetail detail, Engine::LogType type);

private:
    void OnLine(const std::string& text, const std::string& stackTrace, Engine::LogType type);

    PlayerOptions::LogDetail m_detail;
    TerminalLoadingScreen* m_terminal;
    bool m_sharesTheTerminal;
    std::ostream& m_err;
};

}  // namespace PelagoPlayer
