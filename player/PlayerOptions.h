#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace PelagoPlayer {

// What the player was asked to run, from its command line:
//
//   pelago-player PACKAGE [--data-dir DIR] [--settings FILE] [--headless] [--virtual-clock]
//                 [--frames N] [--answer VALUE]... [--answers-from-stdin] [--quiet | --verbose]
//                 [--offscreen] [--window WxH] [--screenshot FILE]
struct PlayerOptions {
    // How much of the log reaches standard error (the log files under P/Log always get it all).
    enum class LogDetail { Quiet, Normal, Verbose };

    std::string packagePath;
    std::optional<std::string> dataDir;       // P; default under the user's data home
    std::optional<std::string> settingsFile;  // stored player settings; default outside P
    bool headless = false;
    bool virtualClock = false;
    std::optional<std::int64_t> frames;
    std::vector<std::string> answers;  // dialog answers, used in order
    bool answersFromStdin = false;     // read later answers from stdin even when it is no terminal
    LogDetail logDetail = LogDetail::Normal;
    bool offscreen = false;  // draw into memory (no display needed) instead of a window
    int windowWidth = 1280;
    int windowHeight = 720;
    std::optional<std::string> screenshot;  // a PNG of the last frame drawn, written at the end
};

// Whether the run draws: offscreen when asked, a window when a display is present
// (`displayPresent`: DISPLAY or WAYLAND_DISPLAY set) and the run is not headless, else offscreen
// when a screenshot is asked for.
enum class DrawTarget { None, Window, Offscreen };
DrawTarget ChooseDrawTarget(const PlayerOptions& options, bool displayPresent);
bool DisplayPresent();

// The options, or the exit status to end with (0 after --help, non-zero for a bad command line,
// with the message already written to `out`/`err`).
struct ParsedOptions {
    std::optional<PlayerOptions> options;
    int exitStatus = 0;
};

ParsedOptions ParsePlayerOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace PelagoPlayer
