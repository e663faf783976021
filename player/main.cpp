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
#include "player/PlayerWindow.h"
#include "player/TerminalLoadingScreen.h"

using namespace PelagoPlayer;

// fontconfig keeps its caches until the process ends, and D-Bus (which SDL asks about the
// screensaver and input methods on X11) its connection; under the leak checker only those
// system libraries' leaks are ignored.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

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
    const DrawTarget target = ChooseDrawTarget(options, DisplayPresent());
    // Beside a window the loop must not block on a prompt: dialogs are answered there, and read
    // from standard input only when asked to.
    const bool answerFromStdin =
        options.answersFromStdin || (target != DrawTarget::Window && ::isatty(STDIN_FILENO) == 1);
    TerminalLoadingScreen terminal(std::cout, std::cerr, answerFromStdin ? &std::cin : nullptr, std::move(settings));
    const PlayerConsole playerConsole(options.logDetail, &terminal, outIsTerminal && ::isatty(STDERR_FILENO) == 1,
                                      std::cerr);

    const PlayerSetup setup = PlayerSetup::Prepare(options, std::cerr);
    if (!setup.Ok()) {
        return setup.exitStatus;
    }

    // Made after the package is open (its fonts) and before the start scene (texts are laid out
    // with the font they are drawn with).
    std::unique_ptr<PlayerWindow> window;
    if (target != DrawTarget::None) {
        PlayerWindow::Settings windowSettings;
        windowSettings.kind = target == DrawTarget::Window ? Engine::Render::RenderOutput::Kind::Window
                                                           : Engine::Render::RenderOutput::Kind::Offscreen;
        windowSettings.width = options.windowWidth;
        windowSettings.height = options.windowHeight;
        window = PlayerWindow::Open(windowSettings, std::cerr);
        if (!window && target == DrawTarget::Window) {
            std::cerr << "pelago-player: going on in the terminal only\n";
        }
    }

    PlayerSession::Console console;
    console.interrupted = [] { return g_interrupted != 0; };
    CatchInterrupt();
    PlayerSession session(options, terminal, std::cerr, std::move(console));
    session.SetWindow(window.get());
    const int status = session.Run();

    std::cout << "data directory: " << setup.dataDir << "\n"
              << "logs: " << setup.logDir << "\n"
              << "settings: " << setup.settingsFile << "\n";
    return status;
}
