#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/render/RenderOutput.h"
#include "engine/render/SdlUiInput.h"
#include "engine/render/UiRenderer.h"

namespace Engine {
class Transform;
}

namespace PelagoPlayer {

// The player's screen for a person: a window (or an offscreen surface) the canvases are drawn
// into each frame, with SDL's input fed to the UI event system. Made before the start scene is
// loaded, so texts are laid out with the real font. Its stage handlers: input events (SDL's
// queue → UiEventSystem; a closed window quits) and drawing (screen size, canvases, present).
//
//   auto window = PlayerWindow::Open({RenderOutput::Kind::Window, 1280, 720}, std::cerr);
//   window->Attach();                       // after PlayerLoop's mode is set
//   ... loop runs ...
//   window->SaveScreenshot("shot.png", std::cerr);
class PlayerWindow {
public:
    struct Settings {
        Engine::Render::RenderOutput::Kind kind = Engine::Render::RenderOutput::Kind::Window;
        int width = 1280;
        int height = 720;
    };

    // Null, with an error line on `err`, when SDL cannot make the output.
    static std::unique_ptr<PlayerWindow> Open(const Settings& settings, std::ostream& err);
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Adds the stage handlers to the player loop (PlayerLoop::Reset removes them).
    void Attach();
    // One frame's work of each stage, also callable directly (tests).
    void OnInputEvents();
    void OnDrawing();

    // The last frame drawn as a PNG; false with an error line.
    bool SaveScreenshot(const std::string& path, std::ostream& err) const;
    std::int64_t FramesDrawn() const { return m_framesDrawn; }
    // The window was closed (or SDL was asked to quit); Application::Quit() was asked for.
    bool Closed() const { return m_closed; }

    // Where a rectangle of the UI was drawn, in window coordinates (what a pointer on the window
    // reports); absent for a transform that is no UiRect.
    std::optional<SDL_Rect> DrawnRect(const Engine::Transform& transform) const;

    Engine::Render::RenderOutput& Output() { return *m_output; }
    Engine::Render::UiRenderer& Renderer() { return *m_renderer; }

private:
    PlayerWindow() = default;
    void FitScreen();

    std::unique_ptr<Engine::Render::RenderOutput> m_output;
    std::unique_ptr<Engine::Render::UiRenderer> m_renderer;
    std::unique_ptr<Engine::Render::SdlUiInput> m_input;
    std::int64_t m_framesDrawn = 0;
    bool m_closed = false;
};

}  // namespace PelagoPlayer
