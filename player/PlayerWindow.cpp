/*
 * Joins an output surface, a UI renderer and SDL input into one object that the frame loop drives.
 * Open builds the three parts in the order they depend on each other, and Attach hooks two
 * handlers into the player loop. In each frame one handler passes SDL's events to the UI event
 * system and the other draws and presents. Both use FitScreen to keep Engine::Screen at the
 * output's pixel size, which Open also sets once.
 */
#include "player/PlayerWindow.h"

#include <cmath>

#include <glm/common.hpp>

#include "cslib/utility/Delegate.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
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
    // The constructor is private, so std::make_unique cannot reach it; the unique_ptr takes
    // ownership at once.
    std::unique_ptr<PlayerWindow> window(new PlayerWindow());
    window->m_output = std::move(output);
    // The renderer installs its font metric: texts laid out from here on measure with the font.
    window->m_renderer = std::make_unique<Engine::Render::UiRenderer>(window->m_output->Renderer());
    window->m_input = std::make_unique<Engine::Render::SdlUiInput>(*window->m_renderer, window->m_output->Window());
    window->FitScreen();
    return window;
}

// Takes the parts down in the reverse of the order Open made them: the input was given the
// renderer and the output's window, and the renderer the output's own renderer.
PlayerWindow::~PlayerWindow()
{
    m_input.reset();
    m_renderer.reset();
    m_output.reset();
}

namespace {

// Looked up at each call and not kept, so an event system that went away with its scene is
// replaced here.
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
    // The delegates carry this object's address, so the loop has to drop them before the window is
    // destroyed.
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
    // PumpEvents stands first in the condition, so SDL's queue is still emptied after a close,
    // while m_closed lets Quit be asked for once only.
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
    // The size is fitted before the canvases are drawn, so a frame is not drawn for a size the
    // output no longer has.
    FitScreen();
    m_renderer->DrawFrame();
    m_output->Present();
    ++m_framesDrawn;
}

std::optional<SDL_Rect> PlayerWindow::DrawnRect(const Engine::Transform& transform) const
{
    const auto* rect = dynamic_cast<const Engine::UI::UiRect*>(&transform);
    if (rect == nullptr) {
        return std::nullopt;
    }
    // Corners 0 and 2 alone span the result; the other two are not looked at.
    const auto corners = rect->WorldCorners();
    glm::vec2 a = m_renderer->CanvasToScreen(glm::vec2(corners[0]));
    glm::vec2 b = m_renderer->CanvasToScreen(glm::vec2(corners[2]));
    // Output pixels to window points: they differ on a HiDPI display.
    if (SDL_Window* window = m_output->Window(); window != nullptr && m_output->Width() > 0 && m_output->Height() > 0) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        // With a 2560x1440 output in a 1280x720 window the scale is 0.5, so pixel (400, 200)
        // becomes point (200, 100).
        const glm::vec2 scale(static_cast<float>(width) / static_cast<float>(m_output->Width()),
                              static_cast<float>(height) / static_cast<float>(m_output->Height()));
        a *= scale;
        b *= scale;
    }
    // Sorted per axis, because the conversion may turn an axis round; width and height cannot come
    // out negative.
    const glm::vec2 low = glm::min(a, b);
    const glm::vec2 high = glm::max(a, b);
    // The size is rounded from the exact difference, not from rounded edges: 10.4 to 20.6 gives x
    // 10 and width 10.
    return SDL_Rect{static_cast<int>(std::lround(low.x)), static_cast<int>(std::lround(low.y)),
                    static_cast<int>(std::lround(high.x - low.x)), static_cast<int>(std::lround(high.y - low.y))};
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
