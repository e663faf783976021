#pragma once

#include <memory>
#include <string>

#include <SDL2/SDL.h>

namespace Engine::Render {

// Where frames are drawn: a window with its renderer, or offscreen — SDL's dummy video driver
// (events still flow through SDL's queue) and the software renderer drawing into memory, which
// needs no display and draws the same pixels on every machine.
//
//   auto output = Engine::Render::RenderOutput::Open(RenderOutput::Kind::Offscreen, 1280, 720, &error);
//   ui.DrawFrame(); output->Present(); output->SaveScreenshot("shot.png", &error);
//
// A size not positive gives an error line and the default 1280x720.
class RenderOutput {
public:
    enum class Kind { Offscreen, Window };

    // Null, with the reason in *error, when SDL cannot start or make the output.
    static std::unique_ptr<RenderOutput> Open(Kind kind, int width, int height, std::string* error);
    ~RenderOutput();
    RenderOutput(const RenderOutput&) = delete;
    RenderOutput& operator=(const RenderOutput&) = delete;

    Kind GetKind() const { return m_kind; }
    SDL_Renderer* Renderer() const { return m_renderer; }
    SDL_Window* Window() const { return m_window; }
    // The drawable size in pixels.
    int Width() const;
    int Height() const;

    void Present();
    // The last frame drawn as a PNG; false with the reason.
    bool SaveScreenshot(const std::string& path, std::string* error) const;
    // The RGBA pixel at a point of the last frame (tests).
    SDL_Color PixelAt(int x, int y) const;

private:
    RenderOutput() = default;
    SDL_Surface* ReadFrame() const;

    Kind m_kind = Kind::Offscreen;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_lastFrame = nullptr;
};

}  // namespace Engine::Render
