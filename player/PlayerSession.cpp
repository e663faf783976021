/*
 * Runs the start scene on the player loop and turns the way it ended into an exit status. Run
 * hooks OnDrawing into the drawing stage, and each call there polls for Ctrl-C, watches for a
 * start scene without a loading screen, shows the loading screen in the terminal and presses the
 * button that was answered. These steps don't end the run themselves: they set a flag and ask the
 * application to quit. Once the loop has returned, ExitStatus weighs the flags against whether
 * OnSceneLoaded saw a further scene, which is what counts as the game being entered.
 */
#include "player/PlayerSession.h"

#include "cslib/utility/Delegate.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequestManager.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiButton.h"
#include "launcher/boot/LoadingUI.h"
#include "player/LoadingScreenView.h"
#include "player/PlayerExit.h"
#include "player/PlayerWindow.h"

namespace PelagoPlayer {

using CSLib::Utility::Delegate;

// The options, the terminal and the error stream are kept as references and must outlive the
// session; only the console is moved in and owned.
PlayerSession::PlayerSession(const PlayerOptions& options, TerminalLoadingScreen& terminal, std::ostream& err,
                             Console console)
    : m_options(options), m_terminal(terminal), m_err(err), m_console(std::move(console))
{
}

// Meant to be called after SetWindow, because the window is attached here, before the first frame.
// Both outcomes of loading the start scene go through the same shutdown at the end.
int PlayerSession::Run()
{
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.SetMode(m_options.virtualClock ? Engine::ClockMode::Virtual : Engine::ClockMode::RealTime);
    // Between frames the loop sleeps until the next frame is due or a transfer has data.
    loop.SetIdleWaiter([](std::chrono::microseconds maxWait) { Engine::WebRequestManager::WaitForNetwork(maxWait); });
    loop.AddStageHandler(Engine::FrameStage::Drawing, Delegate<>(this, &PlayerSession::OnDrawing));
    if (m_window != nullptr) {
        m_window->Attach();
    }

    int status = PlayerExit::kOk;
    const std::string startScene = Engine::SceneLoader::StartScenePath();
    if (!Engine::SceneLoader::LoadStartScene()) {
        m_err << "pelago-player: the package's start scene " << startScene
              << " cannot be loaded (see the error above)\n";
        status = PlayerExit::kPackage;
    } else {
        // Subscribed after the start scene is in, so the next scene loaded is the game's.
        Engine::SceneManager::Instance().SceneLoaded() += Delegate<Engine::Scene&>(this, &PlayerSession::OnSceneLoaded);
        m_framesRun = loop.RunUntilQuit(m_options.frames);
        m_terminal.Finish();
        // The picture can be written only after the loop, when the last frame is known. A failed
        // write decides the status: a run that would have ended with kNoAnswer then returns
        // kFailure, and ExitStatus with its messages is skipped.
        if (m_window != nullptr && m_options.screenshot && !m_window->SaveScreenshot(*m_options.screenshot, m_err)) {
            status = PlayerExit::kFailure;
        }
        status = status == PlayerExit::kOk ? ExitStatus() : status;
        // The delegate points at this session, so it is taken off again before the session can go
        // away. When the start scene failed to load it was never added.
        Engine::SceneManager::Instance().SceneLoaded() -= Delegate<Engine::Scene&>(this, &PlayerSession::OnSceneLoaded);
    }

    Engine::WebRequestManager::Shutdown();
    Engine::SceneLoader::CancelAll();
    // Every scene and its behaviours end with their destruction steps; stage handlers go too.
    loop.Reset();
    return status;
}

// Several flags can hold at once, so the order of the tests is the ranking. Ctrl-C and a closed
// window come first and count as a normal end once the game was entered. An unanswered dialog or a
// quit chosen in one keeps its own status even after that. Those cases also request a quit, so
// they must be tested before IsQuitRequested, or they would be reported as the application
// quitting by itself.
int PlayerSession::ExitStatus() const
{
    if (m_interrupted) {
        return GameEntered() ? PlayerExit::kOk : PlayerExit::kInterrupted;
    }
    if (m_window != nullptr && m_window->Closed()) {
        if (!GameEntered()) {
            m_err << "pelago-player: the window was closed before the game was entered\n";
        }
        return GameEntered() ? PlayerExit::kOk : PlayerExit::kFailure;
    }
    if (m_idleLimitReached) {
        m_err << "pelago-player: ended after " << kIdleLimitSeconds
              << " s headless: the start scene shows no loading screen, so no launcher runs\n";
        return PlayerExit::kFailure;
    }
    if (m_noAnswer) {
        return PlayerExit::kNoAnswer;
    }
    if (m_quitInDialog) {
        m_err << "pelago-player: quit was chosen in a dialog\n";
        return PlayerExit::kQuitInDialog;
    }
    if (GameEntered()) {
        return PlayerExit::kOk;
    }
    if (Engine::Application::IsQuitRequested()) {
        m_err << "pelago-player: the application quit before the game was entered (see the log above)\n";
    } else {
        // No quit was requested, so the loop stopped because the frame limit was used up.
        m_err << "pelago-player: stopped after " << m_framesRun << " frames, before the game was entered\n";
    }
    return PlayerExit::kFailure;
}

void PlayerSession::OnSceneLoaded(Engine::Scene& scene)
{
    // Only the first scene after the start scene is recorded; later scene changes in the game pass
    // without a message. The optional itself is the mark, so a scene with an empty name counts
    // too.
    if (!m_enteredScene) {
        m_enteredScene = scene.Name();
        m_terminal.Finish();
        m_terminal.Line("entered the game: scene " + scene.Name());
        if (!m_options.headless) {
            // The game runs until it quits by itself, which a game without a person may never do.
            SayHowToQuit();
        }
    }
}

void PlayerSession::SayHowToQuit()
{
    // Both the missing loading screen warning and the entry into the game lead here, and a run can
    // go through both, so the hint is held to one line per run.
    if (!m_saidHowToQuit) {
        m_saidHowToQuit = true;
        m_terminal.Line("Ctrl-C to quit");
    }
}

// A start scene without the loading screen runs no launcher: nothing in it ends the run, and on
// the virtual clock the loop would spin a core for ever.
void PlayerSession::WatchTheStartScene()
{
    // A loading screen that appears restarts the measurement, so only an unbroken stretch without
    // one counts. The warning flag is not reset with it, which keeps the warning to one per run.
    if (GameEntered() || LoadingUI::Instance() != nullptr) {
        m_noLoadingScreenSince.reset();
        return;
    }
    const double now = Engine::Time::UnscaledTimeSinceStartExact();
    if (!m_noLoadingScreenSince) {
        m_noLoadingScreenSince = now;
    }
    if (!m_warnedNoLoadingScreen && now - *m_noLoadingScreenSince >= kNoLoadingScreenGraceSeconds) {
        m_warnedNoLoadingScreen = true;
        m_terminal.ClearProgressLine();
        // The cast is there because std::to_string on a double would print "10.000000 s".
        m_err << "pelago-player: warning: the start scene shows no loading screen (LoadingUI), so no launcher runs "
                 "and nothing in it will end the run"
              << (m_options.headless
                      ? "; headless, it ends after " + std::to_string(static_cast<int>(kIdleLimitSeconds)) + " s"
                      : std::string())
              << '\n';
        m_err.flush();
        if (!m_options.headless) {
            SayHowToQuit();
        }
    }
    if (m_options.headless && now - *m_noLoadingScreenSince >= kIdleLimitSeconds) {
        m_idleLimitReached = true;
        Engine::Application::Quit();
    }
}

// Called once per frame by the loop. Each early return leaves the rest of the frame undone, so the
// order matters: the interrupt first, then an end already decided, then the watch, and only then
// the dialog.
void PlayerSession::OnDrawing()
{
    // The constructor without a console leaves this function empty, and calling an empty
    // std::function throws, so it is tested before the call.
    if (!m_interrupted && m_console.interrupted && m_console.interrupted()) {
        m_interrupted = true;
        m_terminal.Line(GameEntered() ? "pelago-player: quit with Ctrl-C"
                                      : "pelago-player: interrupted with Ctrl-C before the game was entered");
        Engine::Application::Quit();
        return;
    }
    if (m_noAnswer || m_interrupted || Engine::Application::IsQuitRequested()) {
        return;
    }
    WatchTheStartScene();
    const LoadingUI* screen = LoadingUI::Instance();
    if (screen == nullptr || m_idleLimitReached) {
        return;
    }
    LoadingScreenView view = LoadingScreenView::Read(*screen);
    // Must come before the dialog may be dropped from the view below, or a dialog left to the
    // window would never be reported.
    ReportDialogOnScreen(view, *screen);
    if (view.dialog && m_window != nullptr && !m_terminal.CanAnswer()) {
        // Nothing in the terminal can answer: the dialog waits for the window's mouse and keys.
        view.dialog.reset();
    }
    const TerminalLoadingScreen::Outcome outcome = m_terminal.Show(
        view, m_waitWatch.Observe(Engine::Time::UnscaledTimeSinceStartExact(), Engine::WebRequestManager::Running()));
    if (outcome.interrupted) {
        // Ctrl-C cut the prompt's read: the next frame's check says so and ends the run.
        return;
    }
    if (outcome.noAnswer) {
        m_noAnswer = true;
        Engine::Application::Quit();
        return;
    }
    // The press is an index into the buttons of the very view that was shown, which was read in
    // this frame.
    if (outcome.press && view.dialog) {
        view.dialog->buttons[*outcome.press].button->Press();
        // The launcher's quit buttons ask for the quit in their click.
        m_quitInDialog = Engine::Application::IsQuitRequested();
    }
}

void PlayerSession::ReportDialogOnScreen(const LoadingScreenView& view, const LoadingUI& screen)
{
    if (m_window == nullptr || m_options.logDetail != PlayerOptions::LogDetail::Verbose) {
        return;
    }
    if (!view.dialog) {
        m_dialogSeen.clear();
        m_dialogFrames = 0;
        return;
    }
    // The dialog is recognised by its texts: a changed title, message or label makes it a new one
    // and restarts the count.
    std::string seen = view.dialog->title + "\n" + view.dialog->message;
    for (const LoadingScreenView::Button& button : view.dialog->buttons) {
        seen += "\n" + button.label;
    }
    if (seen != m_dialogSeen) {
        m_dialogSeen = std::move(seen);
        m_dialogFrames = 0;
    }
    // Once a frame with the dialog has been drawn: its rectangles are then the ones on screen.
    if (++m_dialogFrames != 2) {
        return;
    }
    // A rectangle at 10,20 that is 300 wide and 40 high reads "10,20 300x40".
    const auto describe = [](const SDL_Rect& rect) {
        return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.w) + "x" +
               std::to_string(rect.h);
    };
    if (const Engine::Transform* root = screen.comfirmDialog.Get()) {
        if (const std::optional<SDL_Rect> rect = m_window->DrawnRect(*root)) {
            m_err << "pelago-player: on screen: dialog \"" << view.dialog->title << "\" at " << describe(*rect) << "\n";
        }
    }
    for (const LoadingScreenView::Button& button : view.dialog->buttons) {
        if (const std::optional<SDL_Rect> rect = m_window->DrawnRect(button.button->GetTransform())) {
            m_err << "pelago-player: on screen: dialog button \"" << button.label << "\" at " << describe(*rect)
                  << "\n";
        }
    }
}

}  // namespace PelagoPlayer
