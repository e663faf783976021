/*
 * Turns the command line into a PlayerOptions value and decides where the run's picture goes.
 * ParsePlayerOptions lets CLI11 do the splitting and the simple flags, then checks by hand what
 * CLI11 only read as text: the frame count and the window size. A bad value ends in a message on
 * `err` and a result without options. ChooseDrawTarget works on the finished options and takes the
 * presence of a display as a parameter, which DisplayPresent reads from the environment, so the
 * choice itself depends on nothing but its arguments.
 */
#include "player/PlayerOptions.h"

#include <charconv>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "player/PlayerExit.h"

namespace PelagoPlayer {

namespace {

// Printed below the options by --help. The status numbers are typed here by hand, while
// PlayerSession::ExitStatus and PlayerSetup::Prepare return PlayerExit constants, so a changed
// constant or a new way to end needs this text changed too.
constexpr const char* kFooter = R"(Environment:
  PELAGO_EXTRA_CA        a PEM file of extra trusted CA certificates for HTTPS (beside the
                         system's roots, never instead of them), for a private content server
  PELAGO_HOST_SETTINGS   a JSON file scripting the in-process host (privacy answer, SDK replies)
  XDG_DATA_HOME          the default data directory is $XDG_DATA_HOME/pelago/<applicationId>
                         (else ~/.local/share/pelago/<applicationId>)
  XDG_CONFIG_HOME        stored settings default to $XDG_CONFIG_HOME/pelago/<applicationId>/settings.json
                         (else ~/.config/...)

Exit status: 0 the game was entered and ended or quit (Ctrl-C in the game included); 1 other
failures (command line, data directory, settings file, the run ended before the game was entered,
a start scene without a loading screen that ran out its idle limit headless); 2 the package is
missing or broken; 3 quit was chosen in a dialog; 4 a dialog waited and no answer was left (Ctrl-D
at the prompt included); 130 Ctrl-C before the game was entered.)";

// A count of frames: digits only, at least 1 (a run of no frames shows and decides nothing).
std::optional<std::int64_t> FrameCount(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end pointer has to be compared as well: "12x" parses as 12 with "x" left over and is
    // refused. A count too large for 64 bits comes back as an error, and leading spaces or a plus
    // sign are not accepted. The emptiness test stands before text[0] is read.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '-' || value < 1) {
        return std::nullopt;
    }
    return value;
}

// "WxH": two whole numbers from 1 to 16384.
std::optional<std::pair<int, int>> WindowSize(const std::string& text)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto first = std::from_chars(begin, begin + x, width);
    const auto second = std::from_chars(begin + x + 1, end, height);
    // Each half must use up all its characters. "800x600" gives 800 and 600; "800x600x2" splits at
    // the first x, so the second half stops at 600 with "x2" left and is refused. "x600" and
    // "800x" leave one half empty, which from_chars reports as an error. An upper-case X is not
    // found as a separator.
    if (first.ec != std::errc() || first.ptr != begin + x || second.ec != std::errc() || second.ptr != end ||
        width < 1 || height < 1 || width > 16384 || height > 16384 || text[0] == '-' || text[x + 1] == '-') {
        return std::nullopt;
    }
    return std::pair{width, height};
}

}  // namespace

// The order of the tests is the priority. --offscreen wins over both a display and --headless.
// --headless rules out only the window: with --screenshot it still draws offscreen, and without it
// nothing is drawn at all.
DrawTarget ChooseDrawTarget(const PlayerOptions& options, bool displayPresent)
{
    if (options.offscreen) {
        return DrawTarget::Offscreen;
    }
    if (displayPresent && !options.headless) {
        return DrawTarget::Window;
    }
    // A picture is asked for: it is drawn without a display.
    return options.screenshot ? DrawTarget::Offscreen : DrawTarget::None;
}

bool DisplayPresent()
{
    // A variable that is set but empty counts as absent, so `DISPLAY= pelago-player ...` runs as
    // if there were no display.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

ParsedOptions ParsePlayerOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CLI::App app{
        "Runs an application package: its start scene boots the launcher, which updates the "
        "installation and enters the game. The loading screen is shown in a window when a display is present (and in "
        "the terminal).",
        "pelago-player"};
    app.footer(kFooter);

    PlayerOptions options;
    // CLI11 keeps references to these variables and fills them during parse, so they must live
    // until it has run. The optional fields go through plain strings and are copied only when the
    // option's count is above 0; that keeps "not given" apart from "given as an empty text", which
    // PlayerSetup::Prepare refuses instead of replacing with a default.
    std::string dataDir;
    std::string settingsFile;
    std::string frames;
    app.add_option("PACKAGE", options.packagePath, "the application package (a zip archive with app.json)")->required();
    CLI::Option* dataDirOption =
        app.add_option("--data-dir", dataDir, "the persistent data directory (created 0700 when missing)")
            ->type_name("DIR");
    CLI::Option* settingsOption =
        app.add_option("--settings", settingsFile,
                       "the stored player settings file, kept outside the data directory; only its own folder is made "
                       "(0700), inside an existing writable one")
            ->type_name("FILE");
    // The 10 s in this help text repeats PlayerSession::kIdleLimitSeconds; the two have to change
    // together.
    app.add_flag("--headless", options.headless,
                 "tell the game that nothing is drawn for a person to see; a start scene without a loading "
                 "screen then ends after 10 s");
    app.add_flag("--virtual-clock", options.virtualClock,
                 "run frames on a virtual clock (1/60 s each, no waiting) instead of real time");
    CLI::Option* framesOption =
        app.add_option("--frames", frames, "stop after this many frames (1 or more)")->type_name("N");
    // A vector option would by default take every plain argument that follows it. With extra
    // arguments off, each --answer takes exactly one value, so in `--answer btnOK game.zip` the
    // archive is still read as PACKAGE.
    app.add_option("--answer", options.answers,
                   "answer the next dialog with this button: its label text, its name (btnOK) or its number; "
                   "repeat for later dialogs")
        ->allow_extra_args(false)
        ->type_name("VALUE");
    app.add_flag("--answers-from-stdin", options.answersFromStdin,
                 "when the --answer values are used up, read answers from standard input one per line even when it "
                 "is no terminal (another program answering the dialogs)");
    app.add_flag("--offscreen", options.offscreen,
                 "draw the screen into memory (SDL's dummy video driver, software renderer) instead of a window: "
                 "no display needed; with --screenshot for a picture");
    std::string window;
    CLI::Option* windowOption =
        app.add_option("--window", window, "the window's (or offscreen surface's) size in pixels, default 1280x720")
            ->type_name("WxH");
    std::string screenshot;
    CLI::Option* screenshotOption =
        app.add_option("--screenshot", screenshot,
                       "write the last frame drawn as a PNG when the run ends (also at --frames N)")
            ->type_name("FILE");
    bool quiet = false;
    bool verbose = false;
    CLI::Option* quietOption =
        app.add_flag("--quiet", quiet, "only warnings and errors on standard error (the log files keep everything)");
    // Giving both flags is a parse error, so the choice of logDetail below never meets the two set
    // together.
    app.add_flag("--verbose", verbose, "warnings and errors on standard error also show the code that wrote them")
        ->excludes(quietOption);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help goes to `out` with status 0; a bad command line to `err`.
        const int status = app.exit(error, out, err);
        return {std::nullopt, status == 0 ? PlayerExit::kOk : PlayerExit::kFailure};
    }
    if (dataDirOption->count() > 0) {
        options.dataDir = dataDir;
    }
    if (settingsOption->count() > 0) {
        options.settingsFile = settingsFile;
    }
    if (framesOption->count() > 0) {
        // FrameCount answers nothing for bad text, and an empty `frames` would mean no limit at
        // all to the run. Hence the stop here rather than carrying on with the field unset.
        options.frames = FrameCount(frames);
        if (!options.frames) {
            err << "pelago-player: --frames takes a whole number of frames, 1 or more, not \"" << frames << "\"\n"
                << "Run with --help for more information.\n";
            return {std::nullopt, PlayerExit::kFailure};
        }
    }
    if (windowOption->count() > 0) {
        const std::optional<std::pair<int, int>> size = WindowSize(window);
        if (!size) {
            err << "pelago-player: --window takes WIDTHxHEIGHT in pixels (1 to 16384 each), not \"" << window << "\"\n"
                << "Run with --help for more information.\n";
            return {std::nullopt, PlayerExit::kFailure};
        }
        options.windowWidth = size->first;
        options.windowHeight = size->second;
    }
    if (screenshotOption->count() > 0) {
        options.screenshot = screenshot;
    }
    options.logDetail = quiet     ? PlayerOptions::LogDetail::Quiet
                        : verbose ? PlayerOptions::LogDetail::Verbose
                                  : PlayerOptions::LogDetail::Normal;
    // Status 0 alone does not mean that there is something to run, since --help ends with 0 too.
    // The caller has to look at whether `options` is present.
    return {std::move(options), 0};
}

}  // namespace PelagoPlayer
