// pelago-player: runs an application package's start scene (see --help).
#include <csignal>
#include <iostream>

#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "player/PlayerConsole.h"
#include "player/PlayerOptions.h"
#include "player/PlayerSession.h"
#include "player/PlayerSetup.h"
#include "player/TerminalLoadingScreen.h"

using namespace PelagoPlayer;

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C ends the run through the loop, so the screen gets its closing line and the downloads
// their journal; a second Ctrl-C kills at once. No SA_RESTART: a prompt's read is cut short.
void CatchInterrupt()
{
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

int StdoutColumns()
{
    struct winsize size {};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Downloads pass through buffers of a few hundred kilobytes, made and dropped per file: kept
    // in the heap rather than mapped and unmapped each time, they are reused without page faults.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    const ParsedOptions parsed = ParsePlayerOptions(argc, argv, std::cout, std::cerr);
    if (!parsed.options) {
        return parsed.exitStatus;
    }
    const PlayerOptions& options = *parsed.options;

    TerminalLoadingScreen::Settings settings;
    settings.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    const bool outIsTerminal = settings.outIsTerminal;
    settings.answers.assign(options.answers.begin(), options.answers.end());
    settings.columns = &StdoutColumns;
    settings.interrupted = [] { return g_interrupted != 0; };
    const bool answerFromStdin = options.answersFromStdin || ::isatty(STDIN_FILENO) == 1;
    TerminalLoadingScreen terminal(std::cout, std::cerr, answerFromStdin ? &std::cin : nullptr, std::move(settings));
    const PlayerConsole playerConsole(options.logDetail, &terminal, outIsTerminal && ::isatty(STDERR_FILENO) == 1,
                                      std::cerr);

    const PlayerSetup setup = PlayerSetup::Prepare(options, std::cerr);
    if (!setup.Ok()) {
        return setup.exitStatus;
    }

    PlayerSession::Console console;
    console.interrupted = [] { return g_interrupted != 0; };
    CatchInterrupt();
    PlayerSession session(options, terminal, std::cerr, std::move(console));
    const int status = session.Run();

    std::cout << "data directory: " << setup.dataDir << "\n"
              << "logs: " << setup.logDir << "\n"
              << "settings: " << setup.settingsFile << "\n";
    return status;
}
