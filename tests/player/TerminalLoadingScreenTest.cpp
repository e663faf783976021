#include "player/TerminalLoadingScreen.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

LoadingScreenView::Dialog RetryDialog()
{
    return {"系统提示", "无法与蜥蜴列车站中心取得联系，请重新尝试", {{"btnOK", "重试", nullptr}, {"btnCancel", "取消", nullptr}}};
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
    explicit Terminal(bool outIsTerminal, std::deque<std::string> answers = {}, std::optional<std::string> input = {})
        : keyboard(input.value_or("")),
          screen(out, err, input ? &keyboard : nullptr, TerminalLoadingScreen::Settings{outIsTerminal, std::move(answers)})
    {
    }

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

TEST(TerminalLoadingScreenTest, PipedPrintsTheTipOnceAndALinePerWholePercent)
{
    Terminal terminal(false);
    for (float fill : {0.0f, 0.001f, 0.004f, 0.25f, 0.251f, 0.25f, 1.0f}) {
        EXPECT_FALSE(terminal.screen.Show(WithProgress(fill)).press);
    }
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
    EXPECT_EQ(outcome.press, 1u);
    EXPECT_FALSE(outcome.noAnswer);
    EXPECT_EQ(terminal.out.str(),
              "开始对蜥蜴列车进行启动检查......\n"
              "\n== 系统提示 ==\n"
              "无法与蜥蜴列车站中心取得联系，请重新尝试\n"
              "  1) 重试  [btnOK]\n"
              "  2) 取消  [btnCancel]\n"
              "answer (from --answer): 取消\n"
              "-> 取消  [btnCancel]\n");
    EXPECT_EQ(terminal.screen.AnswersLeft(), 0u);
}

TEST(TerminalLoadingScreenTest, ADialogStillOpenAfterItsAnswerAsksAgain)
{
    Terminal terminal(false, {"btnCancel", "1"});
    EXPECT_EQ(terminal.screen.Show(WithDialog(RetryDialog())).press, 1u);
    EXPECT_EQ(terminal.screen.Show(WithDialog(RetryDialog())).press, 0u);
    const std::string out = terminal.out.str();
    EXPECT_NE(out.find("== 系统提示 =="), out.rfind("== 系统提示 =="));
}

TEST(TerminalLoadingScreenTest, NoAnswerLeftWithoutATerminalEndsTheWait)
{
    Terminal terminal(false);
    const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog(RetryDialog()));
    EXPECT_TRUE(outcome.noAnswer);
    EXPECT_FALSE(outcome.press);
    EXPECT_NE(terminal.out.str().find("  2) 取消  [btnCancel]"), std::string::npos) << "the dialog is printed first";
    EXPECT_NE(terminal.err.str().find("no answer given: pass --answer <button> or run in a terminal"), std::string::npos);
}

TEST(TerminalLoadingScreenTest, AWrongCommandLineAnswerEndsTheWaitWithoutATerminal)
{
    // The second answer is meant for a later dialog: it must not be used here.
    Terminal terminal(false, {"确定", "1"});
    const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog(RetryDialog()));
    EXPECT_TRUE(outcome.noAnswer);
    EXPECT_EQ(terminal.screen.AnswersLeft(), 1u);
    EXPECT_NE(terminal.err.str().find("\"确定\" names no button of this dialog"), std::string::npos);
}

TEST(TerminalLoadingScreenTest, TheTerminalAsksAgainUntilAnAnswerMatches)
{
    Terminal terminal(false, {"nope"}, std::string("\n3\n重试\n"));
    const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog(RetryDialog()));
    EXPECT_EQ(outcome.press, 0u);
    const std::string err = terminal.err.str();
    EXPECT_NE(err.find("\"nope\" names no button"), std::string::npos);
    EXPECT_NE(err.find("\"3\" names no button"), std::string::npos);
    EXPECT_NE(err.find("\"\" names no button"), std::string::npos);
    EXPECT_NE(terminal.out.str().find("answer> "), std::string::npos);
}

TEST(TerminalLoadingScreenTest, AClosedTerminalIsNoAnswer)
{
    Terminal terminal(false, {}, std::string("9\n"));
    const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog(RetryDialog()));
    EXPECT_TRUE(outcome.noAnswer);
    EXPECT_NE(terminal.err.str().find("the terminal closed before the dialog was answered"), std::string::npos);
}

TEST(TerminalLoadingScreenTest, ADialogWithoutVisibleButtonsCannotBeAnswered)
{
    Terminal terminal(false, {"1"});
    const TerminalLoadingScreen::Outcome outcome = terminal.screen.Show(WithDialog({"提示", "消息", {}}));
    EXPECT_TRUE(outcome.noAnswer);
    EXPECT_EQ(terminal.screen.AnswersLeft(), 1u);
}

TEST(TerminalLoadingScreenTest, ADialogOnATerminalClearsTheBarAndTheBarReturnsAfterIt)
{
    Terminal terminal(true, {"1"});
    terminal.screen.Show(WithProgress(0.3f));
    LoadingScreenView dialogView = WithDialog(RetryDialog());
    dialogView.progress = 0.3f;
    terminal.screen.Show(dialogView);
    terminal.screen.Show(WithProgress(0.3f));
    const std::string out = terminal.out.str();
    const std::string bar = "\r[#########---------------------]  30%";
    ASSERT_NE(out.find(bar + "\r\x1b[2K\n== 系统提示 =="), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - bar.size()), bar);
}

}  // namespace
