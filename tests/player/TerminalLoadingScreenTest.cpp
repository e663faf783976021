/*
 * Pins down the exact text that the loading screen writes to a terminal or a pipe. Show receives a
 * complete view each time and writes only what changed since the last one: redrawn in place with
 * carriage returns on a terminal, as separate lines when piped. A view with a dialog is printed
 * and then answered, first from the queued answers and then from the keyboard if there is one, and
 * the outcome tells which button was pressed or why none was. String streams stand in for the real
 * ones, so the tests can compare every character.
 */
#include "player/TerminalLoadingScreen.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace PelagoPlayer;

namespace {

// Each button can be answered by its number, its label or its name: "1", "重试" and "btnOK" all mean
// the first. The tests read the answer from Outcome::press, an index from 0, so the third field
// can stay null.
LoadingScreenView::Dialog RetryDialog()
{
    return {"系统提示",
            "无法与蜥蜴列车站中心取得联系，请重新尝试",
            {{"btnOK", "重试", nullptr}, {"btnCancel", "取消", nullptr}}};
}

LoadingScreenView WithDialog(LoadingScreenView::Dialog dialog)
{
    LoadingScreenView view;
    view.tip = "开始对蜥蜴列车进行启动检查......";
    view.dialog = std::move(dialog);
    return view;
}

LoadingScreenView WithProgress(float fill, std::string tip = "开始对蜥蜴列车进行启动检查......")
{
    LoadingScreenView view;
    view.tip = std::move(tip);
    view.progress = fill;
    return view;
}

// One terminal over string streams; `input` set plays a person at the keyboard.
struct Terminal {
    // No input passes a null stream, meaning nobody is there to ask. An empty string is different:
    // it is a keyboard whose input has already ended.
    explicit Terminal(bool outIsTerminal, std::deque<std::string> answers = {}, std::optional<std::string> input = {})
        : keyboard(input.value_or("")),
          screen(out, err, input ? &keyboard : nullptr,
                 TerminalLoadingScreen::Settings{outIsTerminal, std::move(answers), {}, {}})
    {
    }

    // The streams must be declared before the screen: members are built in this order, and the
    // screen is handed references to them.
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream keyboard;
    TerminalLoadingScreen screen;
};

TEST(TerminalLoadingScreenTest, ProgressBarShowsWholePercentClamped)
{
    struct Case {
        float fill;
        const char* bar;
    };
    // The bar has 30 cells. Filled cells are cut down while the percentage is rounded: 0.456 gives
    // 13.68, so 13 cells, but 45.6 shows as 46%. NaN needs a case of its own, since every ordered
    // comparison with it is false and a plain range check can let it through.
    const Case cases[] = {
        {0.0f, "[------------------------------]   0%"},
        {0.456f, "[#############-----------------]  46%"},
        {0.5f, "[###############---------------]  50%"},
        {1.0f, "[##############################] 100%"},
        {1.5f, "[##############################] 100%"},
        {-0.2f, "[------------------------------]   0%"},
        {std::numeric_limits<float>::quiet_NaN(), "[------------------------------]   0%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalLoadingScreen::ProgressBar(c.fill), c.bar) << c.fill;
    }
}

TEST(TerminalLoadingScreenTest, TheBarShrinksToTheColumnsItIsGiven)
{
    struct Case {
        int columns;
        const char* bar;
    };
    // Brackets and percentage take 7 columns, so the full 30 cells need 37. With 20 columns, 13
    // cells remain and half of them, cut down, is 6; with 10 there are 3 cells and 1 is filled. At
    // 9 only 2 cells would fit, so the bar is dropped and the percentage stands alone.
    const Case cases[] = {
        {120, "[###############---------------]  50%"},
        {37, "[###############---------------]  50%"},
        {20, "[######-------]  50%"},
        {10, "[#--]  50%"},
        {9, " 50%"},
        {0, " 50%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalLoadingScreen::ProgressBar(0.5f, c.columns), c.bar) << c.columns;
    }
}

// A line as wide as the terminal or wider wraps, and every "\r" redraw then leaves a copy behind.
TEST(TerminalLoadingScreenTest, OnANarrowTerminalTheLineStaysWithinItsWidth)
{
    for (int columns : {80, 30, 12, 5}) {
        std::ostringstream out;
        std::ostringstream err;
        // The width comes from a function, so the test can set it without a real terminal.
        TerminalLoadingScreen::Settings settings{true, {}, [columns] { return columns; }, {}};
        TerminalLoadingScreen screen(out, err, nullptr, std::move(settings));
        screen.Show(WithProgress(0.0f, "提示"));
        screen.Show(WithProgress(0.0f, "提示"),
                    TerminalLoadingScreen::Waiting{"正在连接 localhost:60717…（第 2 次）", 12});
        screen.Show(WithProgress(0.4f, "提示"));
        std::string text = out.str();
        // Skips the tip, which is printed once on a line of its own; only the redrawn part is
        // measured.
        text = text.substr(text.find('\n') + 1);
        std::size_t start = 0;
        while ((start = text.find('\r', start)) != std::string::npos) {
            // A drawn line ends at the next carriage return or at an escape sequence, which takes
            // up no columns.
            std::size_t end = text.find_first_of("\r\x1b", start + 1);
            const std::string line =
                text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
            // Columns is used instead of the byte length, because each of these Chinese characters
            // takes three bytes in UTF-8.
            EXPECT_LT(TerminalLoadingScreen::Columns(line), columns) << columns << ": " << line;
            start = start + 1;
        }
        EXPECT_EQ(text.find('\n'), std::string::npos) << columns << ": redrawn in place, never stacked";
    }
}

TEST(TerminalLoadingScreenTest, ALongWaitIsShownAfterTheBarAndClearedWhenItEnds)
{
    Terminal terminal(true);
    terminal.screen.Show(WithProgress(0.0f));
    terminal.screen.Show(WithProgress(0.0f), TerminalLoadingScreen::Waiting{"正在连接 localhost:1…（第 2 次）", 3});
    // Nothing changed since the last call, not even the seconds, so this call must write nothing.
    terminal.screen.Show(WithProgress(0.0f), TerminalLoadingScreen::Waiting{"正在连接 localhost:1…（第 2 次）", 3});
    terminal.screen.Show(WithProgress(0.5f));
    // The last bar is shorter than the line with the wait text, so "\x1b[K" erases what would
    // remain to its right. The longer line before it covers the old one completely and needs no
    // erasing.
    EXPECT_EQ(terminal.out.str(),
              "开始对蜥蜴列车进行启动检查......\n"
              "\r[------------------------------]   0%"
              "\r[------------------------------]   0%  正在连接 localhost:1…（第 2 次）（3 秒）"
              "\r[###############---------------]  50%\x1b[K");

    Terminal piped(false);
    piped.screen.Show(WithProgress(0.0f));
    // Only the seconds differ between these calls. They are left out of piped output, so the three
    // calls give one line; the next attempt has a new text and gives another.
    for (int seconds : {3, 4, 5}) {
        piped.screen.Show(WithProgress(0.0f),
                          TerminalLoadingScreen::Waiting{"正在连接 localhost:1…（第 1 次）", seconds});
    }
    piped.screen.Show(WithProgress(0.0f), TerminalLoadingScreen::Waiting{"正在连接 localhost:1…（第 2 次）", 3});
    EXPECT_EQ(piped.out.str(),
              "开始对蜥蜴列车进行启动检查......\n"
              "[------------------------------]   0%\n"
              "正在连接 localhost:1…（第 1 次）\n"
              "正在连接 localhost:1…（第 2 次）\n")
        << "piped, each wait once, without its seconds";
}

TEST(TerminalLoadingScreenTest, PipedPrintsTheTipOnceAndALinePerWholePercent)
{
    Terminal terminal(false);
    // Seven calls give three lines: 0.001 and 0.004 still round to 0%, and 0.251 and the second
    // 0.25 repeat 25%.
    for (float fill : {0.0f, 0.001f, 0.004f, 0.25f, 0.251f, 0.25f, 1.0f}) {
        EXPECT_FALSE(terminal.screen.Show(WithProgress(fill)).press);
    }
    // When piped, each line has already ended, so Finish adds nothing.
    terminal.screen.Finish();
    EXPECT_EQ(terminal.out.str(),
              "开始对蜥蜴列车进行启动检查......\n"
              "[------------------------------]   0%\n"
              "[#######-----------------------]  25%\n"
              "[##############################] 100%\n");
    EXPECT_EQ(terminal.out.str().find('\r'), std::string::npos);
}

TEST(TerminalLoadingScreenTest, OnATerminalTheBarIsRedrawnInPlace)
{
    Terminal terminal(true);
    terminal.screen.Show(WithProgress(0.0f));
    terminal.screen.Show(WithProgress(0.001f));  // same whole percent: nothing drawn
    terminal.screen.Show(WithProgress(0.5f));
    terminal.screen.Show(WithProgress(0.5f, "下一个提示"));  // a new tip clears the bar, prints, redraws
    // The redrawn bar has no newline of its own; Finish adds it, so whatever is printed next
    // starts on a fresh line.
    terminal.screen.Finish();
    EXPECT_EQ(terminal.out.str(),
              "开始对蜥蜴列车进行启动检查......\n"
              "\r[------------------------------]   0%"
              "\r[###############---------------]  50%"
              "\r\x1b[2K下一个提示\n"
              "\r[###############---------------]  50%\n");
}

TEST(TerminalLoadingScreenTest, HiddenPartsPrintNothing)
{
    Terminal terminal(false);
    // Here the tip, progress and dialog are all absent, while the next view has a tip that is
    // present but empty. Neither may leave even a blank line.
    terminal.screen.Show(LoadingScreenView{});
    LoadingScreenView emptyTip;
    emptyTip.tip = "";
    terminal.screen.Show(emptyTip);
    EXPECT_EQ(terminal.out.str(), "");
}

TEST(TerminalLoadingScreenTest, ADialogIsPrintedAndAnsweredFromTheQueuedAnswers)
{
    Terminal terminal(false, {"取消"});
    const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog(RetryDialog()));
    // The label matches the second button, which is index 1.
    EXPECT_EQ(outcome.press, 1u);
    EXPECT_FALSE(outcome.noAnswer);
    EXPECT_EQ(terminal.out.str(),
              "开始对蜥蜴列车进行启动检查......\n"
              "\n== 系统提示 ==\n"
              "无法与蜥蜴列车站中心取得联系，请重新尝试\n"
              "  1) 重试\n"
              "  2) 取消\n"
              "answer (from --answer): 取消\n"
              "-> 取消\n");
    EXPECT_EQ(terminal.screen.AnswersLeft(), 0u);
}

TEST(TerminalLoadingScreenTest, ADialogStillOpenAfterItsAnswerAsksAgain)
{
    // The first answer is a name and gives index 1; the second is a number, counted from 1 as
    // printed, and gives index 0.
    Terminal terminal(false, {"btnCancel", "1"});
    EXPECT_EQ(terminal.screen.Show(WithDialog(RetryDialog())).press, 1u);
    EXPECT_EQ(terminal.screen.Show(WithDialog(RetryDialog())).press, 0u);
    const std::string out = terminal.out.str();
    // The first and last places of the heading differ only if it was printed more than once.
    EXPECT_NE(out.find("== 系统提示 =="), out.rfind("== 系统提示 =="));
}

// How the answers at hand decide a dialog: the press (or none), the answers left, and what the
// person or the script is told, on the screen (out) or on standard error.
TEST(TerminalLoadingScreenTest, AnswersThatDoNotMatchOrRunOut)
{
    struct Case {
        const char* what;
        std::deque<std::string> answers;
        std::optional<std::string> keyboard;
        LoadingScreenView::Dialog dialog;
        std::optional<std::size_t> press;
        std::size_t answersLeft;
        std::vector<std::string> inOut;
        std::vector<std::string> inErr;
    };
    // In the keyboard row, "nope" comes from the queue, fails and is used up, with its message on
    // standard error. The keyboard then gives an empty line and "3", both refused on the screen,
    // and finally "重试", which is index 0. In the row without buttons the queued answer is not even
    // tried, so one is left.
    const Case cases[] = {
        {"no answer left and no terminal ends the wait, after the dialog is printed",
         {},
         {},
         RetryDialog(),
         std::nullopt,
         0,
         {"  2) 取消\n"},
         {"no answer given: pass --answer <button> or run in a terminal"}},
        // The second answer is meant for a later dialog: it must not be used here.
        {"a wrong command-line answer without a terminal ends the wait",
         {"确定", "1"},
         {},
         RetryDialog(),
         std::nullopt,
         1,
         {},
         {"\"确定\" names no button of this dialog"}},
        {"the keyboard is asked again until an answer matches, and its hints are on the screen",
         {"nope"},
         "\n3\n重试\n",
         RetryDialog(),
         0u,
         0,
         {"answer> ", "\"3\" names no button of this dialog: answer with a number (1-2), a label or a button name",
          "\"\" names no button"},
         {"\"nope\" names no button"}},
        {"input that ends (Ctrl-D) says so on the screen",
         {},
         "9\n",
         RetryDialog(),
         std::nullopt,
         0,
         {"\"9\" names no button", "pelago-player: the input closed (Ctrl-D) before the dialog was answered\n"},
         {}},
        {"a dialog without visible buttons cannot be answered",
         {"1"},
         {},
         {"提示", "消息", {}},
         std::nullopt,
         1,
         {},
         {"the dialog shows no button"}},
    };
    for (const Case& c : cases) {
        // The output counts as piped even in the rows with a keyboard: whether a person can be
        // asked depends on the input stream alone.
        Terminal terminal(false, c.answers, c.keyboard);
        const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog(c.dialog));
        EXPECT_EQ(outcome.press, c.press) << c.what;
        EXPECT_EQ(outcome.noAnswer, !c.press) << c.what;
        EXPECT_FALSE(outcome.interrupted) << c.what;
        EXPECT_EQ(terminal.screen.AnswersLeft(), c.answersLeft) << c.what;
        for (const std::string& text : c.inOut) {
            EXPECT_NE(terminal.out.str().find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                                        << terminal.out.str();
        }
        for (const std::string& text : c.inErr) {
            EXPECT_NE(terminal.err.str().find(text), std::string::npos) << c.what << ": " << text << "\n"
                                                                        << terminal.err.str();
        }
        // Refused keyboard answers are explained beside the prompt, where the person is looking;
        // standard error is for answers from the command line.
        if (c.keyboard) {
            EXPECT_EQ(terminal.err.str().find("\"3\""), std::string::npos)
                << c.what << ": keyboard hints stay off stderr";
        }
    }
}

TEST(TerminalLoadingScreenTest, ACtrlCThatCutsTheReadIsNotReportedAsAClosedInput)
{
    // An empty stream ends at the first read, just as Ctrl-D would. Only the interrupted function
    // tells the two apart, so it must be consulted before the closed-input message is printed.
    std::istringstream keyboard("");
    std::ostringstream out;
    std::ostringstream err;
    TerminalLoadingScreen::Settings settings;
    settings.interrupted = [] { return true; };
    TerminalLoadingScreen screen(out, err, &keyboard, std::move(settings));
    const TerminalLoadingScreen::Outcome outcome = screen.Show(WithDialog(RetryDialog()));
    EXPECT_TRUE(outcome.noAnswer);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(out.str().find("Ctrl-D"), std::string::npos) << out.str();
}

TEST(TerminalLoadingScreenTest, ADialogOnATerminalClearsTheBarAndTheBarReturnsAfterIt)
{
    Terminal terminal(true, {"1"});
    terminal.screen.Show(WithProgress(0.3f));
    LoadingScreenView dialogView = WithDialog(RetryDialog());
    dialogView.progress = 0.3f;
    terminal.screen.Show(dialogView);
    // The percentage is the same as before the dialog, yet the bar must be drawn again, because
    // the dialog cleared it. Comparing percentages alone would leave it missing.
    terminal.screen.Show(WithProgress(0.3f));
    const std::string out = terminal.out.str();
    const std::string bar = "\r[#########---------------------]  30%";
    ASSERT_NE(out.find(bar + "\r\x1b[2K\n== 系统提示 =="), std::string::npos) << out;
    // The bar must be the very last text written. The tip is the same in all three views, so it is
    // not printed again in between.
    EXPECT_EQ(out.substr(out.size() - bar.size()), bar);
}

}  // namespace
