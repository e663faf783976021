#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "player/LoadingScreenView.h"

namespace PelagoPlayer {

// The loading screen in a terminal: the tip line, a progress bar with its percent, and each
// dialog with its title, message and numbered buttons, answered from queued answers or from the
// terminal. It only writes: the caller reads the screen (LoadingScreenView) and presses what it
// is told to.
//
//   TerminalLoadingScreen terminal(std::cout, std::cerr, stdinIsTty ? &std::cin : nullptr, settings);
//   TerminalLoadingScreen::Outcome outcome = terminal.Show(LoadingScreenView::Read(*screen));
//
// On a terminal the bar is redrawn in place ("\r") and kept within the terminal's width (a line
// that wraps would leave a copy behind at every redraw); piped, it prints one line per change of
// whole percent, so a log of the output stays readable. Texts are shown as the screen shows them:
// buttons by their labels and numbers, not by their internal names.
class TerminalLoadingScreen {
public:
    struct Settings {
        bool outIsTerminal = false;
        std::deque<std::string> answers;    // used first, in order
        std::function<int()> columns;       // the terminal's width now; absent or 0: 80
        std::function<bool()> interrupted;  // Ctrl-C was pressed (a read it cut short is no Ctrl-D)
    };

    // What the launcher waits for while nothing moves on the screen ("正在连接 host…（第 2 次）"),
    // and for how long; shown after the bar.
    struct Waiting {
        std::string what;
        int seconds = 0;
    };

    struct Outcome {
        std::optional<std::size_t> press;  // the dialog button to press (index into the view's buttons)
        bool noAnswer = false;             // a dialog waits and nothing can answer it
        bool interrupted = false;          // the answer was cut short by Ctrl-C
    };

    // `input` is the terminal to ask, or null when there is none. The streams must outlive this.
    TerminalLoadingScreen(std::ostream& out, std::ostream& err, std::istream* input, Settings settings);

    // Presents what changed since the last call. An open dialog is presented and answered in
    // every call that sees it open: a dialog still open after its answer asks again.
    Outcome Show(const LoadingScreenView& view, const std::optional<Waiting>& waiting = std::nullopt);

    // A line of its own below the screen (the scene entered, a closing note).
    void Line(std::string_view text);
    // Ends an open progress line; the screen is gone.
    void Finish();
    // Clears an in-place bar, so that a line another writer puts on the same terminal (a log
    // line on standard error) starts at the left edge; the bar is drawn again at the next Show.
    void ClearProgressLine()
    {
        BreakProgressLine();
        m_out.flush();
    }

    std::size_t AnswersLeft() const { return m_settings.answers.size(); }
    // An answer is queued or can be read; beside a window, dialogs are asked here only then.
    bool CanAnswer() const { return !m_settings.answers.empty() || m_input != nullptr; }

    // "[##########----------]  50%" for a fill amount, at most `columns` wide (the bar shrinks, then
    // only the percent is left); values outside 0..1 are clamped.
    static std::string ProgressBar(float fill, int columns = kWidestBar);
    static int Percent(float fill);
    // Terminal columns the text takes: two for a wide (East Asian) character.
    static int Columns(std::string_view text);

    static constexpr int kWidestBar = 37;

private:
    void ShowTip(const std::optional<std::string>& tip);
    void ShowProgress(const std::optional<float>& progress, const std::optional<Waiting>& waiting);
    int TerminalColumns() const;
    Outcome AskDialog(const LoadingScreenView::Dialog& dialog);
    std::optional<std::string> NextAnswer();
    void BreakProgressLine();

    std::ostream& m_out;
    std::ostream& m_err;
    std::istream* m_input;
    Settings m_settings;

    std::optional<std::string> m_lastTip;
    int m_lastPercent = -1;
    std::string m_lastLine;         // the progress line as last drawn
    std::string m_lastWaitingWhat;  // piped: the wait last printed
    bool m_interrupted = false;
    bool m_progressLineOpen = false;  // on a terminal: the cursor sits at the end of the bar
};

}  // namespace PelagoPlayer
