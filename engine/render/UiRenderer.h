#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <SDL2/SDL.h>
#include <glm/glm.hpp>

#include "engine/render/FontLibrary.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/TextureCache.h"

namespace Engine {
class Transform;
}

namespace Engine::UI {
class Canvas;
class Graphic;
}  // namespace Engine::UI

namespace Engine::Render {

// Draws what the UI model holds onto an SDL renderer: every root canvas of the loaded scenes in
// sort order (each graphic's built mesh through SDL_RenderGeometry, sprites as textures, text as
// glyphs from the font library, canvas-renderer alpha, rectangle-mask clips), then the labels of
// the immediate-mode GUI pass on top. Consecutive graphics with the same texture and clip are one
// draw call; a graphic's mesh is converted to screen vertices again only when the rebuild built
// it anew or its place, alpha or the screen mapping changed.
//
//   Engine::Render::UiRenderer ui(sdlRenderer);   // installs its font metric for UiText: make it
//                                                 // before the texts are laid out
//   ui.DrawFrame();                               // after the frame's canvas rebuild
//   SDL_RenderPresent(sdlRenderer);
//
// The canvas scaler: a root canvas's rectangle (the reference resolution) is scaled to the
// output's size keeping its aspect, centred, with bars on the sides left clear.
class UiRenderer {
public:
    struct FrameStats {
        std::size_t drawCalls = 0;
        std::size_t meshesConverted = 0;
        std::size_t graphicsDrawn = 0;
    };

    explicit UiRenderer(SDL_Renderer* renderer);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    FontLibrary& Fonts() { return m_fonts; }
    // Clears to the background colour and draws the canvases and the GUI labels.
    void DrawFrame();
    const FrameStats& LastFrame() const { return m_stats; }

    // The output point of a canvas world point and back, by the mapping of the front root canvas
    // last drawn (identity with y flipped before any canvas was drawn).
    glm::vec2 CanvasToScreen(const glm::vec2& world) const;
    glm::vec2 ScreenToCanvas(const glm::vec2& screen) const;
    // The renderer's output size in pixels.
    glm::vec2 OutputSize() const;

private:
    struct Mapping {
        float scale = 1.0f;
        glm::vec2 offset{0.0f};
        glm::vec2 worldMin{0.0f};
        float worldMaxY = 0.0f;
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };
    struct Segment {
        SDL_Texture* texture = nullptr;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    struct Converted {
        std::size_t buildCount = 0;
        glm::mat4 matrix{1.0f};
        float alpha = 1.0f;
        Mapping mapping;
        std::vector<Segment> segments;
        bool drawable = true;
    };
    struct Batch {
        SDL_Texture* texture = nullptr;
        std::optional<SDL_Rect> clip;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };

    void DrawCanvas(const UI::Canvas& canvas);
    void Collect(const Transform& transform, const Mapping& mapping);
    void Convert(UI::Graphic& graphic, const Mapping& mapping, Converted& into);
    void ConvertText(const UI::Graphic& graphic, const Mapping& mapping, const glm::mat4& matrix, float alpha,
                     Converted& into);
    void Append(const Segment& segment, const std::optional<SDL_Rect>& clip);
    void Flush();
    bool CopyQuads();
    void DrawGuiLabels();
    glm::vec2 ToScreen(const Mapping& mapping, const glm::vec3& world) const;

    SDL_Renderer* m_renderer;
    FontLibrary m_fonts;
    GlyphAtlas m_glyphs;
    TextureCache m_textures;
    std::map<const UI::Graphic*, Converted> m_converted;
    std::map<const UI::Graphic*, Converted> m_seen;
    Batch m_batch;
    Mapping m_frontMapping;
    FrameStats m_stats;
};

}  // namespace Engine::Render
