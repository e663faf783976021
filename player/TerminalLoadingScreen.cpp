/*
 * Renders a loading screen as terminal text and turns typed or queued answers into a button index.
 * Show prints a new tip, then either asks the open dialog or updates the progress. On a terminal
 * the bar stays on an open line, tracked by m_progressLineOpen, and whatever prints elsewhere
 * first has to go through BreakProgressLine. Piped output gets whole lines only. The last tip,
 * percent, line and wait are remembered so that repeated calls with the same view print nothing
 * new, except for dialogs.
 */
#include "player/TerminalLoadingScreen.h"

#include <algorithm>
#include <cmath>

#include "cslib/utility/Utf8.h"
#include "engine/ui/UiText.h"
#include "player/DialogAnswer.h"

namespace PelagoPlayer {

using CSLib::Utility::Utf8;

namespace {

// 37 - 7 leaves 30 cells for the widest bar.
constexpr int kBarWidth = TerminalLoadingScreen::kWidestBar - 7;  // "[" "]" " " and "100%"
constexpr int kNarrowestBar = 3;
constexpr int kNarrowBarWithNote = 17;  // a bar of 10 cells
constexpr int kDefaultColumns = 80;
constexpr const char* kNoAnswer = "no answer given: pass --answer <button> or run in a terminal";

int CodePointColumns(char32_t c)
{
    return static_cast<int>(Engine::UI::UiText::Advance(c, 2));
}

// The longest start of `text` that fits `columns`.
std::string CutToColumns(std::string_view text, int columns)
{
    // A character that would pass the limit is left out whole: three wide characters cut to 5
    // columns keep two, which take 4. A negative limit gives an empty text.
    std::string cut;
    int used = 0;
    for (char32_t c : Utf8::Decode(text)) {
        used += CodePointColumns(c);
        if (used > columns) {
            break;
        }
        Utf8::Append(cut, c);
    }
    return cut;
}

// Needs a number of at most three digits, or the padding length would wrap round; Percent keeps to
// 0..100. 7 becomes "  7%", so the text is always four columns wide.
std::string PaddedPercent(int percent)
{
    const std::string number = std::to_string(percent);
    return std::string(3 - number.size(), ' ') + number + "%";
}

}  // namespace

TerminalLoadingScreen::TerminalLoadingScreen(std::ostream& out, std::ostream& err, std::istream* input,
                                             Settings settings)
    : m_out(out), m_err(err), m_input(input), m_settings(std::move(settings))
{
}

int TerminalLoadingScreen::Percent(float fill)
{
    // Tested before the clamp, since NaN would pass through it and has no rounded value. Infinity
    // also counts as 0 here, not as 100.
    if (!std::isfinite(fill)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(fill, 0.0f, 1.0f) * 100.0f));
}

std::string TerminalLoadingScreen::ProgressBar(float fill, int columns)
{
    const int percent = Percent(fill);
    // The frame and percent take 7 columns: 17 columns leave a bar of 10 cells, and 9 would leave
    // 2, so only the percent is shown.
    const int width = std::min(kBarWidth, columns - (kWidestBar - kBarWidth));
    if (width < kNarrowestBar) {
        return PaddedPercent(percent);
    }
    // The division rounds down, so the last cell fills only at 100%: 99 * 30 / 100 is 29.
    const int filled = percent * width / 100;
    std::string bar = "[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(width - filled), '-');
    return bar + "] " + PaddedPercent(percent);
}

int TerminalLoadingScreen::Columns(std::string_view text)
{
    int columns = 0;
    for (char32_t c : Utf8::Decode(text)) {
        columns += CodePointColumns(c);
    }
    return columns;
}

int TerminalLoadingScreen::TerminalColumns() const
{
    // Asked again at each redraw, so the bar follows a resized terminal.
    const int columns = m_settings.columns ? m_settings.columns() : 0;
    return columns > 0 ? columns : kDefaultColumns;
}

TerminalLoadingScreen::Outcome TerminalLoadingScreen::Show(const LoadingScreenView& view,
                                                           const std::optional<Waiting>& waiting)
{
    ShowTip(view.tip);
    // An open dialog takes the place of the progress for this call; the empty outcome below means
    // there is nothing to press.
    if (view.dialog) {
        return AskDialog(*view.dialog);
    }
    ShowProgress(view.progress, waiting);
    return {};
}

void TerminalLoadingScreen::Line(std::string_view text)
{
    BreakProgressLine();
    m_out << text << '\n';
    m_out.flush();
}

void TerminalLoadingScreen::Finish()
{
    // Unlike BreakProgressLine, this leaves the last bar readable and moves below it.
    if (m_progressLineOpen) {
        m_out << '\n';
        m_progressLineOpen = false;
    }
    m_out.flush();
}

void TerminalLoadingScreen::BreakProgressLine()
{
    // The flag is set only when drawing on a terminal, so piped output gets no escape codes from
    // here.
    if (m_progressLineOpen) {
        // The bar is cleared and drawn again below whatever is printed now.
        m_out << "\r\x1b[2K";
        m_progressLineOpen = false;
    }
}

void TerminalLoadingScreen::ShowTip(const std::optional<std::string>& tip)
{
    // A missing or empty tip does not clear m_lastTip, so the same tip coming back after a gap is
    // not printed twice.
    if (!tip || tip->empty() || tip == m_lastTip) {
        return;
    }
    m_lastTip = tip;
    Line(*tip);
}

void TerminalLoadingScreen::ShowProgress(const std::optional<float>& progress, const std::optional<Waiting>& waiting)
{
    if (!progress) {
        return;
    }
    const int percent = Percent(*progress);
    if (m_settings.outIsTerminal) {
        // The last column is left free: a line that fills it wraps on some terminals, and "\r"
        // then returns to the wrapped part only.
        const int columns = TerminalColumns() - 1;
        std::string note;
        if (waiting && !waiting->what.empty()) {
            note = "  " + waiting->what + "（" + std::to_string(waiting->seconds) + " 秒）";
        }
        // On a narrow terminal the bar gives way to the note, down to a short bar.
        const int barColumns =
            note.empty() ? columns : std::min(columns, std::max(kNarrowBarWithNote, columns - Columns(note)));
        // On 80 columns, 79 are used. A note of 60 leaves the bar 19 columns, or 12 cells; a note
        // of 70 would leave 9, so the bar keeps 17 and the note is cut to 62.
        std::string line = ProgressBar(*progress, barColumns);
        line += CutToColumns(note, columns - Columns(line));
        // The same text is still drawn again when something else has cleared the line in between.
        if (line == m_lastLine && m_progressLineOpen) {
            return;
        }
        m_out << '\r' << line;
        if (m_progressLineOpen && Columns(m_lastLine) > Columns(line)) {
            m_out << "\x1b[K";  // the rest of a longer line drawn before
        }
        m_progressLineOpen = true;
        m_lastLine = std::move(line);
    } else {
        // m_lastPercent starts at -1, so a first 0% is printed too.
        if (percent != m_lastPercent) {
            m_out << ProgressBar(*progress) << '\n';
        }
        // Piped, a wait is printed once, not its seconds.
        const std::string what = waiting ? waiting->what : std::string();
        if (what != m_lastWaitingWhat && !what.empty()) {
            m_out << what << '\n';
        }
        // Kept even when empty, so a wait that ends and comes back is printed again.
        m_lastWaitingWhat = what;
    }
    m_lastPercent = percent;
    m_out.flush();
}

TerminalLoadingScreen::Outcome TerminalLoadingScreen::AskDialog(const LoadingScreenView::Dialog& dialog)
{
    BreakProgressLine();
    m_out << '\n';
    if (!dialog.title.empty()) {
        m_out << "== " << dialog.title << " ==\n";
    }
    if (!dialog.message.empty()) {
        m_out << dialog.message << '\n';
    }
    for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
        m_out << "  " << (i + 1) << ") " << dialog.buttons[i].label << '\n';
    }
    m_out.flush();
    if (dialog.buttons.empty()) {
        m_err << "pelago-player: the dialog shows no button, nothing can answer it\n";
        return Outcome{std::nullopt, true};
    }

    for (;;) {
        // Read before NextAnswer, which takes the answer off the queue and may leave it empty.
        const bool answeredFromCommandLine = !m_settings.answers.empty();
        std::optional<std::string> answer = NextAnswer();
        if (!answer) {
            return Outcome{std::nullopt, true, m_interrupted};
        }
        // An answer that matches no button leads to another turn only when there is an input to
        // read; queued answers still come first then.
        if (std::optional<std::size_t> chosen = DialogAnswer::Match(dialog.buttons, *answer)) {
            m_out << "-> " << dialog.buttons[*chosen].label << '\n';
            m_out.flush();
            return Outcome{chosen, false};
        }
        // The hint goes where the answer came from: a script's stderr, or the screen a person reads.
        std::ostream& hint = answeredFromCommandLine ? m_err : m_out;
        hint << "pelago-player: \"" << *answer << "\" names no button of this dialog: answer with a number (1-"
             << dialog.buttons.size() << "), a label or a button name\n";
        hint.flush();
        if (m_input == nullptr) {
            // Answers come only from the command line: a wrong one ends the run rather than
            // letting a later answer, meant for another dialog, press something here.
            return Outcome{std::nullopt, true};
        }
    }
}

// Queued answers go before the terminal. Nothing returned means that nobody can answer: there is
// no input, or the read failed.
std::optional<std::string> TerminalLoadingScreen::NextAnswer()
{
    if (!m_settings.answers.empty()) {
        std::string answer = std::move(m_settings.answers.front());
        m_settings.answers.pop_front();
        m_out << "answer (from --answer): " << answer << '\n';
        return answer;
    }
    if (m_input == nullptr) {
        m_err << "pelago-player: " << kNoAnswer << '\n';
        return std::nullopt;
    }
    m_out << "answer> ";
    m_out.flush();
    std::string line;
    if (!std::getline(*m_input, line)) {
        m_out << '\n';
        // A read cut by Ctrl-C is the interrupt's to explain; otherwise input ended (Ctrl-D).
        m_interrupted = m_settings.interrupted && m_settings.interrupted();
        if (!m_interrupted) {
            m_out << "pelago-player: the input closed (Ctrl-D) before the dialog was answered\n";
        }
        m_out.flush();
        return std::nullopt;
    }
    return line;
}

}  // namespace PelagoPlayer
