/*
 * Receives the engine's log lines for as long as the object lives, drops those the detail level
 * hides and passes the others to the default output, adding stacks when verbose.
 */
#include "player/PlayerConsole.h"

#include "engine/core/ConsoleLog.h"
#include "player/TerminalLoadingScreen.h"

namespace PelagoPlayer {

PlayerConsole::PlayerConsole(PlayerOptions::LogDetail detail, TerminalLoadingScreen* terminal, bool sharesTheTerminal,
                             std::ostream& err)
    : m_detail(detail), m_terminal(terminal), m_sharesTheTerminal(sharesTheTerminal), m_err(err)
{
    Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(this, &PlayerConsole::OnLine));
}

PlayerConsole::~PlayerConsole()
{
    // The handler holds a pointer to this object, so it has to be removed before the object goes.
    Engine::ConsoleLog::ClearHandler();
}

bool PlayerConsole::Shows(PlayerOptions::LogDetail detail, Engine::LogType type)
{
    // Quiet drops Info alone; every other type passes at each detail level.
    return detail != PlayerOptions::LogDetail::Quiet || type != Engine::LogType::Info;
}

void PlayerConsole::OnLine(const std::string& text, const std::string& stackTrace, Engine::LogType type)
{
    if (!Shows(m_detail, type)) {
        return;
    }
    // Clearing comes before the write, or the log text would land on the line the bar occupies.
    if (m_sharesTheTerminal && m_terminal != nullptr) {
        m_terminal->ClearProgressLine();
    }
    Engine::ConsoleLog::WriteDefault(type, text, stackTrace);
    // The default output shows the stacks of exceptions and asserts only.
    if (m_detail == PlayerOptions::LogDetail::Verbose && !stackTrace.empty() && type != Engine::LogType::Exception &&
        type != Engine::LogType::Assert) {
        m_err << stackTrace;
        m_err.flush();
    }
}

}  // namespace PelagoPlayer
