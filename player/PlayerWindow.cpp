#include "player/PlayerWindow.h"

#include "cslib/utility/Delegate.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/world/Screen.h"

namespace PelagoPlayer {

using CSLib::Utility::Delegate;
using Engine::Render::RenderOutput;

std::unique_ptr<PlayerWindow> PlayerWindow::Open(const Settings& settings, std::ostream& err)
{
    std::string error;
    std::unique_ptr<RenderOutput> output = RenderOutput::Open(settings.kind, settings.width, settings.height, &error);
    if (!output) {
        err << "pelago-player: no " << (settings.kind == RenderOutput::Kind::Window ? "window" : "offscreen output")
            << " could be made (" << error << ")\n";
        return nullptr;
    }
    std::unique_ptr<PlayerWindow> window(new PlayerWindow());
    window->m_output = std::move(output);
    // The renderer installs its font metric: texts laid out from here on measure with the font.
    window->m_renderer = std::make_unique<Engine::Render::UiRenderer>(window->m_output->Renderer());
    window->m_input = std::make_unique<Engine::Render::SdlUiInput>(*window->m_renderer, window->m_output->Window());
    window->FitScreen();
    return window;
}

PlayerWindow::~PlayerWindow()
{
    m_input.reset();
    m_renderer.reset();
    m_output.reset();
}

namespace {

Engine::UI::UiEventSystem& CurrentEventSystem()
{
    Engine::UI::UiEventSystem* events = Engine::UI::UiEventSystem::Current();
    if (events == nullptr) {
        // The loading screen's scene brings no event system; clicks and keys need one.
        events = &Engine::SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();
    }
    return *events;
}

}  // namespace

void PlayerWindow::Attach()
{
    // Before the first frame: a dialog opened at once selects its button in it.
    CurrentEventSystem();
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.AddStageHandler(Engine::FrameStage::InputEvents, Delegate<>(this, &PlayerWindow::OnInputEvents));
    loop.AddStageHandler(Engine::FrameStage::Drawing, Delegate<>(this, &PlayerWindow::OnDrawing));
}

void PlayerWindow::FitScreen()
{
    // A minimised window has no pixels; the screen keeps its last size then.
    const int width = m_output->Width();
    const int height = m_output->Height();
    if (width > 0 && height > 0 && (width != Engine::Screen::Width() || height != Engine::Screen::Height())) {
        Engine::Screen::SetResolution(width, height);
    }
}

void PlayerWindow::OnInputEvents()
{
    if (m_input->PumpEvents(&CurrentEventSystem()) && !m_closed) {
        m_closed = true;
        Engine::Application::Quit();
    }
    if (m_input->TakeResized()) {
        FitScreen();
    }
}

void PlayerWindow::OnDrawing()
{
    FitScreen();
    m_renderer->DrawFrame();
    m_output->Present();
    ++m_framesDrawn;
}

bool PlayerWindow::SaveScreenshot(const std::string& path, std::ostream& err) const
{
    std::string error;
    if (!m_output->SaveScreenshot(path, &error)) {
        err << "pelago-player: the screenshot " << path << " was not written (" << error << ")\n";
        return false;
    }
    return true;
}

}  // namespace PelagoPlayer
