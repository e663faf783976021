#include "player/PlayerSession.h"

#include "cslib/utility/Delegate.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/host/ConsoleLog.h"
#include "engine/net/WebRequestManager.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiButton.h"
#include "launcher/LoadingUI.h"
#include "player/LoadingScreenView.h"
#include "player/PlayerExit.h"

using CSLib::Utility::Delegate;

PlayerSession::PlayerSession(const PlayerOptions& options, TerminalLoadingScreen& terminal, std::ostream& err,
                             bool logsShareTheTerminal)
    : m_options(options), m_terminal(terminal), m_err(err), m_logsShareTheTerminal(logsShareTheTerminal)
{
}

int PlayerSession::Run()
{
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.SetMode(m_options.virtualClock ? Engine::ClockMode::Virtual : Engine::ClockMode::RealTime);
    // Between frames the loop sleeps until the next frame is due or a transfer has data.
    loop.SetIdleWaiter([](std::chrono::microseconds maxWait) { Engine::WebRequestManager::WaitForNetwork(maxWait); });
    loop.AddStageHandler(Engine::FrameStage::Drawing, Delegate<>(this, &PlayerSession::OnDrawing));
    if (m_logsShareTheTerminal) {
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(this, &PlayerSession::OnConsoleLine));
    }

    int status = PlayerExit::kOk;
    const std::string startScene = Engine::SceneLoader::StartScenePath();
    if (!Engine::SceneLoader::LoadStartScene()) {
        m_err << "pelago-player: the package's start scene " << startScene << " cannot be loaded (see the error above)\n";
        status = PlayerExit::kPackage;
    } else {
        // Subscribed after the start scene is in, so the next scene loaded is the game's.
        Engine::SceneManager::Get().SceneLoaded() += Delegate<Engine::Scene&>(this, &PlayerSession::OnSceneLoaded);
        m_framesRun = loop.RunUntilQuit(m_options.frames);
        m_terminal.Finish();
        status = ExitStatus();
        Engine::SceneManager::Get().SceneLoaded() -= Delegate<Engine::Scene&>(this, &PlayerSession::OnSceneLoaded);
    }

    Engine::WebRequestManager::Shutdown();
    Engine::SceneLoader::CancelAll();
    if (m_logsShareTheTerminal) {
        Engine::ConsoleLog::ClearHandler();
    }
    // Every scene and its behaviours end with their destruction steps; stage handlers go too.
    loop.Reset();
    return status;
}

int PlayerSession::ExitStatus() const
{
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
        m_err << "pelago-player: stopped after " << m_framesRun << " frames, before the game was entered\n";
    }
    return PlayerExit::kFailure;
}

void PlayerSession::OnSceneLoaded(Engine::Scene& scene)
{
    if (!m_enteredScene) {
        m_enteredScene = scene.Name();
        m_terminal.Finish();
        m_terminal.Line("entered the game: scene " + scene.Name());
    }
}

void PlayerSession::OnConsoleLine(const std::string& text, const std::string& stackTrace, Engine::LogType type)
{
    m_terminal.ClearProgressLine();
    Engine::ConsoleLog::WriteDefault(type, text, stackTrace);
}

void PlayerSession::OnDrawing()
{
    if (m_noAnswer || Engine::Application::IsQuitRequested()) {
        return;
    }
    const LoadingUI* screen = LoadingUI::Instance();
    if (screen == nullptr) {
        return;
    }
    const LoadingScreenView view = LoadingScreenView::Read(*screen);
    const TerminalLoadingScreen::Outcome outcome = m_terminal.Show(view);
    if (outcome.noAnswer) {
        m_noAnswer = true;
        Engine::Application::Quit();
        return;
    }
    if (outcome.press && view.dialog) {
        view.dialog->buttons[*outcome.press].button->Press();
        // The launcher's quit buttons ask for the quit in their click.
        m_quitInDialog = Engine::Application::IsQuitRequested();
    }
}
