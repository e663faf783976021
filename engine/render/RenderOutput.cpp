/*
 * Sets up SDL video with a renderer over a window or a memory surface, and keeps a copy of the
 * frame for inspection. Open starts the SDL subsystems and the destructor stops them, so each
 * output holds its own reference. Present copies the pixels into m_lastFrame before showing them.
 * SaveScreenshot and PixelAt read that copy, so drawing done since the last Present is not in
 * their results.
 */
#include "engine/render/RenderOutput.h"

#include <SDL2/SDL_image.h>

#include "engine/core/ConsoleLog.h"

namespace Engine::Render {

namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

}  // namespace

std::unique_ptr<RenderOutput> RenderOutput::Open(Kind kind, int width, int height, std::string* error)
{
    // One bad side replaces both: 1920x0 becomes 1280x720.
    if (width <= 0 || height <= 0) {
        ConsoleLog::Error("Render: an output of {0}x{1} pixels is refused; it is {2}x{3}", width, height, kDefaultWidth,
                          kDefaultHeight);
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    if (kind == Kind::Offscreen) {
        // SDL picks its video driver at initialisation, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return nullptr;
    }
    std::unique_ptr<RenderOutput> output(new RenderOutput());
    output->m_kind = kind;
    if (kind == Kind::Offscreen) {
        output->m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        output->m_renderer = output->m_surface != nullptr ? SDL_CreateSoftwareRenderer(output->m_surface) : nullptr;
    } else {
        output->m_window = SDL_CreateWindow("Pelago", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        output->m_renderer = output->m_window != nullptr ? SDL_CreateRenderer(output->m_window, -1, 0) : nullptr;
    }
    // The error text is taken before `output` goes out of scope, because its destructor makes
    // further SDL calls. That destructor also frees whatever part was made.
    if (output->m_renderer == nullptr) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return nullptr;
    }
    return output;
}

RenderOutput::~RenderOutput()
{
    SDL_FreeSurface(m_lastFrame);
    // The renderer goes before the surface or window it draws to.
    if (m_renderer != nullptr) {
        SDL_DestroyRenderer(m_renderer);
    }
    SDL_FreeSurface(m_surface);
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int RenderOutput::Width() const
{
    int width = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, nullptr);
    return width;
}

int RenderOutput::Height() const
{
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, nullptr, &height);
    return height;
}

SDL_Surface* RenderOutput::ReadFrame() const
{
    // ABGR8888 is laid out in memory as R, G, B, A on little-endian machines, the order PixelAt
    // reads.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, Width(), Height(), 32, SDL_PIXELFORMAT_ABGR8888);
    if (frame != nullptr &&
        SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, frame->pixels, frame->pitch) != 0) {
        SDL_FreeSurface(frame);
        return nullptr;
    }
    return frame;
}

void RenderOutput::Present()
{
    // The frame is read before presenting: a window's back buffer is undefined afterwards.
    SDL_FreeSurface(m_lastFrame);
    // A failed read leaves this null, which SaveScreenshot reports as no frame and PixelAt as
    // transparent black.
    m_lastFrame = ReadFrame();
    SDL_RenderPresent(m_renderer);
}

bool RenderOutput::SaveScreenshot(const std::string& path, std::string* error) const
{
    if (m_lastFrame == nullptr) {
        if (error != nullptr) {
            *error = "no frame was drawn";
        }
        return false;
    }
    if (IMG_SavePNG(m_lastFrame, path.c_str()) != 0) {
        if (error != nullptr) {
            *error = IMG_GetError();
        }
        return false;
    }
    return true;
}

SDL_Color RenderOutput::PixelAt(int x, int y) const
{
    if (m_lastFrame == nullptr || x < 0 || y < 0 || x >= m_lastFrame->w || y >= m_lastFrame->h) {
        return SDL_Color{0, 0, 0, 0};
    }
    // Rows are stepped by the pitch, in bytes: at 1280 pixels wide the pitch is 5120, so the point
    // (2, 1) is at byte 5128.
    const auto* row = static_cast<const Uint8*>(m_lastFrame->pixels) + y * m_lastFrame->pitch;
    const Uint8* p = row + x * 4;
    return SDL_Color{p[0], p[1], p[2], p[3]};
}

}  // namespace Engine::Render
