// pelago-player: runs an application package's start scene (see --help).
#include <malloc.h>
#include <unistd.h>

#include <iostream>

#include "player/PlayerOptions.h"
#include "player/PlayerSession.h"
#include "player/PlayerSetup.h"
#include "player/TerminalLoadingScreen.h"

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

    const PlayerSetup setup = PlayerSetup::Prepare(options, std::cerr);
    if (!setup.Ok()) {
        return setup.exitStatus;
    }

    TerminalLoadingScreen::Settings settings;
    settings.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    const bool outIsTerminal = settings.outIsTerminal;
    settings.answers.assign(options.answers.begin(), options.answers.end());
    const bool answerFromStdin = options.answersFromStdin || ::isatty(STDIN_FILENO) == 1;
    TerminalLoadingScreen terminal(std::cout, std::cerr, answerFromStdin ? &std::cin : nullptr,
                                   std::move(settings));

    const bool logsShareTheTerminal = outIsTerminal && ::isatty(STDERR_FILENO) == 1;
    PlayerSession session(options, terminal, std::cerr, logsShareTheTerminal);
    const int status = session.Run();

    std::cout << "data directory: " << setup.dataDir << "\n"
              << "logs: " << setup.logDir << "\n"
              << "settings: " << setup.settingsFile << "\n";
    return status;
}
