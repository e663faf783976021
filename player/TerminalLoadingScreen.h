#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "player/LoadingScreenView.h"

// The loading screen in a terminal: the tip line, a progress bar with its percent, and each
// dialog with its title, message and numbered buttons, answered from queued answers or from the
// terminal. It only writes: the caller reads the screen (LoadingScreenView) and presses what it
// is told to.
//
//   TerminalLoadingScreen terminal(std::cout, std::cerr, stdinIsTty ? &std::cin : nullptr, settings);
//   TerminalLoadingScreen::Outcome outcome = terminal.Show(LoadingScreenView::Read(*screen));
//
// On a terminal the bar is redrawn in place ("\r"); piped, it prints one line per change of
// whole percent, so a log of the output stays readable.
class TerminalLoadingScreen {
public:
    struct Settings {
        bool outIsTerminal = false;
        std::deque<std::string> answers;  // used first, in order
    };

    struct Outcome {
        std::optional<std::size_t> press;  // the dialog button to press (index into the view's buttons)
        bool noAnswer = false;             // a dialog waits and nothing can answer it
    };

    // `input` is the terminal to ask, or null when there is none. The streams must outlive this.
    TerminalLoadingScreen(std::ostream& out, std::ostream& err, std::istream* input, Settings settings);

    // Presents what changed since the last call. An open dialog is presented and answered in
    // every call that sees it open: a dialog still open after its answer asks again.
    Outcome Show(const LoadingScreenView& view);

    // A line of its own below the screen (the scene entered, a closing note).
    void Line(std::string_view text);
    // Ends an open progress line; the screen is gone.
    void Finish();
    // Clears an in-place bar, so that a line another writer puts on the same terminal (a log
    // line on standard error) starts at the left edge; the bar is drawn again at the next Show.
    void ClearProgressLine() { BreakProgressLine(); m_out.flush(); }

    std::size_t AnswersLeft() const { return m_settings.answers.size(); }

    // "[##########----------]  50%" for a fill amount; values outside 0..1 are clamped.
    static std::string ProgressBar(float fill);
    static int Percent(float fill);

private:
    void ShowTip(const std::optional<std::string>& tip);
    void ShowProgress(const std::optional<float>& progress);
    Outcome AskDialog(const LoadingScreenView::Dialog& dialog);
    std::optional<std::string> NextAnswer();
    void BreakProgressLine();

    std::ostream& m_out;
    std::ostream& m_err;
    std::istream* m_input;
    Settings m_settings;

    std::optional<std::string> m_lastTip;
    int m_lastPercent = -1;
    bool m_progressLineOpen = false;  // on a terminal: the cursor sits at the end of the bar
};
