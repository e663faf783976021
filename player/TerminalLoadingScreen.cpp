#include "player/TerminalLoadingScreen.h"

#include <algorithm>
#include <cmath>

#include "player/DialogAnswer.h"

namespace {

constexpr int kBarWidth = 30;
constexpr const char* kNoAnswer = "no answer given: pass --answer <button> or run in a terminal";

}  // namespace

TerminalLoadingScreen::TerminalLoadingScreen(std::ostream& out, std::ostream& err, std::istream* input,
                                             Settings settings)
    : m_out(out), m_err(err), m_input(input), m_settings(std::move(settings))
{
}

int TerminalLoadingScreen::Percent(float fill)
{
    if (!std::isfinite(fill)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(fill, 0.0f, 1.0f) * 100.0f));
}

std::string TerminalLoadingScreen::ProgressBar(float fill)
{
    const int percent = Percent(fill);
    const int filled = percent * kBarWidth / 100;
    std::string bar = "[";
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
    bar += "] ";
    const std::string number = std::to_string(percent);
    bar.append(3 - number.size(), ' ');
    return bar + number + "%";
}

TerminalLoadingScreen::Outcome TerminalLoadingScreen::Show(const LoadingScreenView& view)
{
    ShowTip(view.tip);
    if (view.dialog) {
        return AskDialog(*view.dialog);
    }
    ShowProgress(view.progress);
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
    if (m_progressLineOpen) {
        m_out << '\n';
        m_progressLineOpen = false;
    }
    m_out.flush();
}

void TerminalLoadingScreen::BreakProgressLine()
{
    if (m_progressLineOpen) {
        // The bar is cleared and drawn again below whatever is printed now.
        m_out << "\r\x1b[2K";
        m_progressLineOpen = false;
    }
}

void TerminalLoadingScreen::ShowTip(const std::optional<std::string>& tip)
{
    if (!tip || tip->empty() || tip == m_lastTip) {
        return;
    }
    m_lastTip = tip;
    Line(*tip);
}

void TerminalLoadingScreen::ShowProgress(const std::optional<float>& progress)
{
    if (!progress) {
        return;
    }
    const int percent = Percent(*progress);
    if (m_settings.outIsTerminal) {
        if (percent == m_lastPercent && m_progressLineOpen) {
            return;
        }
        m_out << '\r' << ProgressBar(*progress);
        m_progressLineOpen = true;
    } else {
        if (percent == m_lastPercent) {
            return;
        }
        m_out << ProgressBar(*progress) << '\n';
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
        m_out << "  " << (i + 1) << ") " << dialog.buttons[i].label << "  [" << dialog.buttons[i].name << "]\n";
    }
    m_out.flush();
    if (dialog.buttons.empty()) {
        m_err << "pelago-player: the dialog shows no button, nothing can answer it\n";
        return Outcome{std::nullopt, true};
    }

    for (;;) {
        std::optional<std::string> answer = NextAnswer();
        if (!answer) {
            return Outcome{std::nullopt, true};
        }
        if (std::optional<std::size_t> chosen = DialogAnswer::Match(dialog.buttons, *answer)) {
            m_out << "-> " << dialog.buttons[*chosen].label << "  [" << dialog.buttons[*chosen].name << "]\n";
            m_out.flush();
            return Outcome{chosen, false};
        }
        m_err << "pelago-player: \"" << *answer << "\" names no button of this dialog: answer with a number (1-"
              << dialog.buttons.size() << "), a label or a button name\n";
        if (m_input == nullptr) {
            // Answers come only from the command line: a wrong one ends the run rather than
            // letting a later answer, meant for another dialog, press something here.
            return Outcome{std::nullopt, true};
        }
    }
}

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
        m_err << "pelago-player: the terminal closed before the dialog was answered\n";
        return std::nullopt;
    }
    return line;
}
