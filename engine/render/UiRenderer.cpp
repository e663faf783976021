#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include <SDL2/SDL_ttf.h>

#include "cslib/utility/Utf8.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/ImmediateGui.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/render/FontMetric.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace Engine::Render {

namespace {

constexpr int kGuiDefaultFontSize = 14;

SDL_Color ToColor(const glm::vec4& color, float alpha)
{
    const auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return SDL_Color{channel(color.r), channel(color.g), channel(color.b), channel(color.a * alpha)};
}

void CollectCanvases(const Transform& transform, std::vector<const UI::Canvas*>& into)
{
    if (!transform.Owner().ActiveInHierarchy()) {
        return;
    }
    if (const auto* canvas = transform.Owner().GetComponent<UI::Canvas>();
        canvas != nullptr && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas()) {
        into.push_back(canvas);
        return;
    }
    for (std::size_t i = 0; i < transform.ChildCount(); ++i) {
        CollectCanvases(*transform.Child(i), into);
    }
}

bool SameClip(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h));
}

}  // namespace

UiRenderer::UiRenderer(SDL_Renderer* renderer) : m_renderer(renderer)
{
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        ConsoleLog::Error("Render: SDL2_ttf cannot start ({0}); text is not drawn", std::string(TTF_GetError()));
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    m_fonts.AddPackageFonts();
    UI::TextMetric::Install(std::make_shared<FontMetric>(m_fonts));
}

UiRenderer::~UiRenderer()
{
    UI::TextMetric::Install(nullptr);
    m_glyphs.Clear();
    m_textures.Clear();
}

glm::vec2 UiRenderer::OutputSize() const
{
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

glm::vec2 UiRenderer::ToScreen(const Mapping& mapping, const glm::vec3& world) const
{
    return {mapping.offset.x + (world.x - mapping.worldMin.x) * mapping.scale,
            mapping.offset.y + (mapping.worldMaxY - world.y) * mapping.scale};
}

glm::vec2 UiRenderer::CanvasToScreen(const glm::vec2& world) const
{
    return ToScreen(m_frontMapping, glm::vec3(world, 0.0f));
}

glm::vec2 UiRenderer::ScreenToCanvas(const glm::vec2& screen) const
{
    const Mapping& m = m_frontMapping;
    return {m.worldMin.x + (screen.x - m.offset.x) / m.scale, m.worldMaxY - (screen.y - m.offset.y) / m.scale};
}

void UiRenderer::DrawFrame()
{
    m_stats = FrameStats();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);

    std::vector<const UI::Canvas*> canvases;
    for (Scene* scene : SceneManager::Instance().LoadedScenes()) {
        for (SceneObject* root : scene->RootObjects()) {
            CollectCanvases(root->GetTransform(), canvases);
        }
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const UI::Canvas* a, const UI::Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    for (const UI::Canvas* canvas : canvases) {
        DrawCanvas(*canvas);
    }
    Flush();
    // Graphics not drawn this frame (destroyed, hidden) give up their converted meshes.
    m_converted.swap(m_seen);
    m_seen.clear();
    DrawGuiLabels();
    Flush();
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

void UiRenderer::DrawCanvas(const UI::Canvas& canvas)
{
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    const Transform& transform = canvas.GetTransform();
    glm::vec2 low(0.0f);
    glm::vec2 high(0.0f);
    if (const auto* rect = dynamic_cast<const UI::UiRect*>(&transform)) {
        const auto corners = rect->WorldCorners();
        low = high = glm::vec2(corners[0]);
        for (const glm::vec3& corner : corners) {
            low = glm::min(low, glm::vec2(corner));
            high = glm::max(high, glm::vec2(corner));
        }
    }
    const glm::vec2 size = high - low;
    Mapping mapping;
    mapping.worldMin = low;
    mapping.worldMaxY = high.y;
    if (size.x > 0.0f && size.y > 0.0f && width > 0 && height > 0) {
        mapping.scale = std::min(static_cast<float>(width) / size.x, static_cast<float>(height) / size.y);
        mapping.offset = (glm::vec2(width, height) - size * mapping.scale) * 0.5f;
    } else {
        mapping.worldMaxY = static_cast<float>(height);
    }
    m_frontMapping = mapping;
    Collect(transform, mapping);
}

void UiRenderer::Collect(const Transform& transform, const Mapping& mapping)
{
    if (!transform.Owner().ActiveInHierarchy()) {
        return;
    }
    for (UI::Graphic* graphic : transform.Owner().GetComponents<UI::Graphic>()) {
        if (!graphic->IsActiveAndEnabled()) {
            continue;
        }
        const UI::CanvasRenderer* renderer = transform.Owner().GetComponent<UI::CanvasRenderer>();
        if (renderer == nullptr || renderer->Culled() || renderer->Mesh().VertexCount() == 0) {
            continue;
        }
        Converted converted;
        if (auto found = m_converted.find(graphic); found != m_converted.end()) {
            converted = std::move(found->second);
            m_converted.erase(found);
        }
        const glm::mat4 matrix = transform.LocalToWorldMatrix();
        if (converted.segments.empty() || converted.buildCount != graphic->MeshBuildCount() ||
            converted.matrix != matrix || converted.alpha != renderer->Alpha() || !(converted.mapping == mapping)) {
            Convert(*graphic, mapping, converted);
            ++m_stats.meshesConverted;
        }
        std::optional<SDL_Rect> clip;
        if (const std::optional<glm::vec4>& world = renderer->ClipRect()) {
            const glm::vec2 a = ToScreen(mapping, glm::vec3(world->x, world->w, 0.0f));
            const glm::vec2 b = ToScreen(mapping, glm::vec3(world->z, world->y, 0.0f));
            clip = SDL_Rect{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                            static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
        }
        if (converted.drawable) {
            ++m_stats.graphicsDrawn;
            for (const Segment& segment : converted.segments) {
                Append(segment, clip);
            }
        }
        m_seen[graphic] = std::move(converted);
    }
    for (std::size_t i = 0; i < transform.ChildCount(); ++i) {
        Collect(*transform.Child(i), mapping);
    }
}

void UiRenderer::Convert(UI::Graphic& graphic, const Mapping& mapping, Converted& into)
{
    const UI::CanvasRenderer& renderer = graphic.GetCanvasRenderer();
    into.buildCount = graphic.MeshBuildCount();
    into.matrix = graphic.GetTransform().LocalToWorldMatrix();
    into.alpha = renderer.Alpha();
    into.mapping = mapping;
    into.segments.clear();
    into.drawable = true;
    if (dynamic_cast<const UI::UiText*>(&graphic) != nullptr) {
        ConvertText(graphic, mapping, into.matrix, into.alpha, into);
        return;
    }
    Segment segment;
    if (const auto* image = dynamic_cast<const UI::UiImage*>(&graphic); image != nullptr && image->GetSprite()) {
        segment.texture = m_textures.For(m_renderer, *image->GetSprite());
        if (segment.texture == nullptr) {
            into.drawable = false;
            into.segments.push_back(std::move(segment));
            return;
        }
    }
    const UI::MeshBuilder& mesh = renderer.Mesh();
    for (const UI::UiVertex& vertex : mesh.Vertices()) {
        const glm::vec2 at = ToScreen(mapping, glm::vec3(into.matrix * glm::vec4(vertex.position, 1.0f)));
        segment.vertices.push_back(SDL_Vertex{SDL_FPoint{at.x, at.y}, ToColor(vertex.color, into.alpha),
                                              SDL_FPoint{vertex.uv.x, 1.0f - vertex.uv.y}});
    }
    for (std::uint32_t index : mesh.Indices()) {
        segment.indices.push_back(static_cast<int>(index));
    }
    into.segments.push_back(std::move(segment));
}

void UiRenderer::ConvertText(const UI::Graphic& graphic, const Mapping& mapping, const glm::mat4& matrix, float alpha,
                             Converted& into)
{
    const auto& text = static_cast<const UI::UiText&>(graphic);
    const std::vector<UI::UiText::Glyph> glyphs = text.Layout();
    const UI::MeshBuilder& mesh = graphic.Owner().GetComponent<UI::CanvasRenderer>()->Mesh();
    const std::size_t quads = mesh.VertexCount() / 4;
    if (glyphs.empty()) {
        return;
    }
    std::map<SDL_Texture*, Segment> byPage;
    for (std::size_t q = 0; q < quads; ++q) {
        const UI::UiText::Glyph& glyph = glyphs[q % glyphs.size()];
        const int pixelSize = static_cast<int>(std::lround(static_cast<float>(glyph.fontSize) * mapping.scale));
        if (pixelSize <= 0 || glyph.advance <= 0.0f) {
            continue;
        }
        TTF_Font* font = m_fonts.FontFor(glyph.character, pixelSize);
        const GlyphAtlas::Entry* entry = font != nullptr ? m_glyphs.Find(m_renderer, font, glyph.character) : nullptr;
        if (entry == nullptr || entry->page == nullptr || entry->advance <= 0) {
            continue;
        }
        // The quad's corners (after mesh effects) span the glyph's advance and line height; the
        // atlas image is placed in that frame at its bearing.
        const auto corner = [&](std::size_t k) {
            return ToScreen(mapping, glm::vec3(matrix * glm::vec4(mesh.Vertices()[q * 4 + k].position, 1.0f)));
        };
        const glm::vec2 topLeft = corner(0);
        const glm::vec2 across = (corner(1) - topLeft) / static_cast<float>(entry->advance);
        const glm::vec2 down = (corner(3) - topLeft) / static_cast<float>(entry->lineSkip);
        const SDL_Color color = ToColor(mesh.Vertices()[q * 4].color, alpha);
        Segment& segment = byPage[entry->page];
        segment.texture = entry->page;
        const int first = static_cast<int>(segment.vertices.size());
        const float pageSize = static_cast<float>(GlyphAtlas::kPageSize);
        const SDL_Rect& src = entry->source;
        for (int k = 0; k < 4; ++k) {
            const float gx = static_cast<float>(entry->originX + (k == 1 || k == 2 ? src.w : 0));
            const float gy = static_cast<float>(k >= 2 ? src.h : 0);
            const glm::vec2 at = topLeft + across * gx + down * gy;
            const float u = static_cast<float>(src.x + (k == 1 || k == 2 ? src.w : 0)) / pageSize;
            const float v = static_cast<float>(src.y + (k >= 2 ? src.h : 0)) / pageSize;
            segment.vertices.push_back(SDL_Vertex{SDL_FPoint{at.x, at.y}, color, SDL_FPoint{u, v}});
        }
        for (int index : {0, 1, 2, 2, 3, 0}) {
            segment.indices.push_back(first + index);
        }
    }
    for (auto& [page, segment] : byPage) {
        into.segments.push_back(std::move(segment));
    }
}

void UiRenderer::Append(const Segment& segment, const std::optional<SDL_Rect>& clip)
{
    if (segment.vertices.empty()) {
        return;
    }
    if (!m_batch.vertices.empty() && (m_batch.texture != segment.texture || !SameClip(m_batch.clip, clip))) {
        Flush();
    }
    m_batch.texture = segment.texture;
    m_batch.clip = clip;
    const int base = static_cast<int>(m_batch.vertices.size());
    m_batch.vertices.insert(m_batch.vertices.end(), segment.vertices.begin(), segment.vertices.end());
    for (int index : segment.indices) {
        m_batch.indices.push_back(base + index);
    }
}

void UiRenderer::Flush()
{
    if (m_batch.vertices.empty()) {
        return;
    }
    if (m_batch.clip) {
        SDL_RenderSetClipRect(m_renderer, &*m_batch.clip);
    } else {
        SDL_RenderSetClipRect(m_renderer, nullptr);
    }
    if (SDL_RenderGeometry(m_renderer, m_batch.texture, m_batch.vertices.data(),
                           static_cast<int>(m_batch.vertices.size()), m_batch.indices.data(),
                           static_cast<int>(m_batch.indices.size())) != 0) {
        ConsoleLog::Error("Render: drawing failed ({0})", std::string(SDL_GetError()));
    }
    ++m_stats.drawCalls;
    m_batch = Batch();
}

void UiRenderer::DrawGuiLabels()
{
    for (const GuiLabel& label : ImmediateGui::Labels()) {
        const float scale = std::max(1e-3f, std::hypot(label.matrix[0][0], label.matrix[0][1]));
        const int size = label.style.fontSize > 0 ? label.style.fontSize : kGuiDefaultFontSize;
        const int pixelSize = static_cast<int>(std::lround(static_cast<float>(size) * scale));
        if (pixelSize <= 0) {
            continue;
        }
        const glm::vec4 origin = label.matrix * glm::vec4(label.rect.x, label.rect.y, 0.0f, 1.0f);
        const float right = origin.x + label.rect.width * scale;
        float penX = origin.x;
        float penY = origin.y;
        for (char32_t c : CSLib::Utility::Utf8::Decode(label.text)) {
            TTF_Font* font = m_fonts.FontFor(c, pixelSize);
            const GlyphAtlas::Entry* entry = font != nullptr ? m_glyphs.Find(m_renderer, font, c) : nullptr;
            if (entry == nullptr) {
                continue;
            }
            if (c == U'\n' || (penX + static_cast<float>(entry->advance) > right && penX > origin.x)) {
                penX = origin.x;
                penY += static_cast<float>(entry->lineSkip);
                if (c == U'\n') {
                    continue;
                }
            }
            if (entry->page != nullptr) {
                Segment segment;
                segment.texture = entry->page;
                const float page = static_cast<float>(GlyphAtlas::kPageSize);
                const SDL_Rect& src = entry->source;
                const float x0 = penX + static_cast<float>(entry->originX);
                for (int k = 0; k < 4; ++k) {
                    const int dx = k == 1 || k == 2 ? src.w : 0;
                    const int dy = k >= 2 ? src.h : 0;
                    segment.vertices.push_back(SDL_Vertex{
                        SDL_FPoint{x0 + static_cast<float>(dx), penY + static_cast<float>(dy)},
                        SDL_Color{255, 255, 255, 255},
                        SDL_FPoint{static_cast<float>(src.x + dx) / page, static_cast<float>(src.y + dy) / page}});
                }
                segment.indices = {0, 1, 2, 2, 3, 0};
                Append(segment, std::nullopt);
            }
            penX += static_cast<float>(entry->advance);
        }
    }
}

}  // namespace Engine::Render
