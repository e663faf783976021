/*
 * Draws one UI frame per DrawFrame call, in stages that share m_batch. Root canvases are gathered
 * and sorted, DrawCanvas works out how each one maps to the output, and Collect walks its objects,
 * reusing or rebuilding the screen vertices of each visible graphic. Append merges those into
 * m_batch, and Flush sends the batch to SDL whenever texture or clip changes. m_converted holds
 * last frame's vertices and m_seen this frame's; the two are swapped once the canvases are drawn.
 * GUI labels skip the mapping and the cache but go through the same Append and Flush.
 */
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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

// Used for a label whose style gives a font size of zero or less.
constexpr int kGuiDefaultFontSize = 14;

SDL_Color ToColor(const glm::vec4& color, float alpha)
{
    // Clamping comes before the cast because a value outside 0 to 255 does not fit a Uint8.
    // Rounding makes 0.5 into 128 (127.5 rounded up), not 127.
    const auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return SDL_Color{channel(color.r), channel(color.g), channel(color.b), channel(color.a * alpha)};
}

// Adds the root canvases at or below a transform in depth-first order. An inactive object hides
// its whole subtree. The search stops at a root canvas, since Collect later walks everything
// beneath it; a canvas that is disabled or not a root is passed over and its children are still
// searched.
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

// SDL_Rect has no equality operator, so the fields are compared by hand. Two missing clips count
// as the same, a missing and a present one do not.
bool SameClip(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h));
}

}  // namespace

// A failed start of SDL2_ttf is only logged, and construction goes on so that graphics without
// text can still be drawn.
UiRenderer::UiRenderer(SDL_Renderer* renderer) : m_renderer(renderer)
{
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        ConsoleLog::Error("Render: SDL2_ttf cannot start ({0}); text is not drawn", std::string(TTF_GetError()));
    }
    // Geometry without a texture blends by the renderer's draw mode, so translucent plain-colour
    // graphics depend on this setting.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    m_fonts.AddPackageFonts();
    UI::TextMetric::Install(std::make_shared<FontMetric>(m_fonts));
}

// The text metric was built from m_fonts, so it is uninstalled before the members are destroyed.
// The SDL renderer is not destroyed here; it stays the caller's.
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

// World y grows upwards and screen y downwards, so y is measured from the top edge, worldMaxY; z
// is ignored. With scale 0.5, no offset, worldMin.x 0 and worldMaxY 900, the world point (200,
// 800) lands on (100, 50).
glm::vec2 UiRenderer::ToScreen(const Mapping& mapping, const glm::vec3& world) const
{
    return {mapping.offset.x + (world.x - mapping.worldMin.x) * mapping.scale,
            mapping.offset.y + (mapping.worldMaxY - world.y) * mapping.scale};
}

glm::vec2 UiRenderer::CanvasToScreen(const glm::vec2& world) const
{
    return ToScreen(m_frontMapping, glm::vec3(world, 0.0f));
}

// Undoes ToScreen step by step. The division is sound because scale is either its default of 1 or
// a ratio of positive sizes.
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
    // A higher sort order is drawn later and so ends up on top. The sort is stable, so canvases
    // with equal order keep the order of their scenes and hierarchy rather than swapping between
    // frames.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const UI::Canvas* a, const UI::Canvas* b) { return a->SortOrder() < b->SortOrder(); });
    for (const UI::Canvas* canvas : canvases) {
        DrawCanvas(*canvas);
    }
    Flush();
    // Graphics not drawn this frame (destroyed, hidden) give up their converted meshes.
    m_converted.swap(m_seen);
    // After the swap m_seen holds the entries no Collect call claimed. It has to be empty before
    // the next frame starts filling it.
    m_seen.clear();
    DrawGuiLabels();
    Flush();
    // Flush leaves its last clip set on the renderer; it is lifted here so that whatever the
    // caller draws next is not cut by it.
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

// Fits the canvas rectangle into the output with one scale for both axes. A 1600 by 900 canvas on
// an 800 by 600 output gets scale min(0.5, 0.667) = 0.5, covers 800 by 450 pixels and is moved
// down by (600 - 450) / 2 = 75.
void UiRenderer::DrawCanvas(const UI::Canvas& canvas)
{
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    const Transform& transform = canvas.GetTransform();
    glm::vec2 low(0.0f);
    glm::vec2 high(0.0f);
    // A canvas whose transform is not a UiRect keeps a zero size and so takes the fallback mapping
    // below.
    if (const auto* rect = dynamic_cast<const UI::UiRect*>(&transform)) {
        const auto corners = rect->WorldCorners();
        // The bounds start from a real corner, not from zero, so a canvas away from the origin is
        // not stretched to include it. A rotated canvas is fitted by its axis-aligned bounding
        // box.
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
        // With no usable size, one world unit is one pixel, and world y 0 lies on the bottom edge
        // of the output.
        mapping.worldMaxY = static_cast<float>(height);
    }
    // Canvases are drawn back to front, so the last one to write this in a frame is the front one.
    // A frame without canvases leaves the earlier mapping in place.
    m_frontMapping = mapping;
    Collect(transform, mapping);
}

// Appends an object's own graphics before those of its children, so children cover their parents
// and later siblings cover earlier ones.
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
        // A graphic skipped here never reaches m_seen, so its cached vertices are dropped at the
        // end of the frame and it is converted afresh when it shows again.
        if (renderer == nullptr || renderer->Culled() || renderer->Mesh().VertexCount() == 0) {
            continue;
        }
        Converted converted;
        // The entry is moved out of last frame's map, which leaves there only the graphics not met
        // this frame.
        if (auto found = m_converted.find(graphic); found != m_converted.end()) {
            converted = std::move(found->second);
            m_converted.erase(found);
        }
        const glm::mat4 matrix = transform.LocalToWorldMatrix();
        // Empty segments mark an entry that was never filled; without that test, a new entry's
        // default values could match by chance. A change of sprite, text or vertex colour is
        // noticed only through MeshBuildCount, so such a change has to raise it.
        if (converted.segments.empty() || converted.buildCount != graphic->MeshBuildCount() ||
            converted.matrix != matrix || converted.alpha != renderer->Alpha() || !(converted.mapping == mapping)) {
            Convert(*graphic, mapping, converted);
            ++m_stats.meshesConverted;
        }
        std::optional<SDL_Rect> clip;
        // The clip holds min x, min y, max x and max y in world space. Because y flips, the
        // screen's top left comes from (x, w) and its bottom right from (z, y). At scale 0.5 with
        // no offset, worldMin.x 0 and worldMaxY 900, the clip (100, 200, 300, 600) becomes x 50, y
        // 150, width 100, height 200.
        if (const std::optional<glm::vec4>& world = renderer->ClipRect()) {
            const glm::vec2 a = ToScreen(mapping, glm::vec3(world->x, world->w, 0.0f));
            const glm::vec2 b = ToScreen(mapping, glm::vec3(world->z, world->y, 0.0f));
            clip = SDL_Rect{static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)),
                            static_cast<int>(std::lround(b.x - a.x)), static_cast<int>(std::lround(b.y - a.y))};
        }
        // An undrawable graphic is neither counted nor appended, yet it is still filed in m_seen
        // so that its failed conversion is remembered.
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

// Records the values Collect compares next frame, then rebuilds the segments. The segments are
// cleared first because the entry may still carry those of an earlier build.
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
            // The empty segment keeps the list from looking unfilled to Collect, so a sprite
            // without a texture is not tried again every frame, only after the graphic changes.
            into.drawable = false;
            into.segments.push_back(std::move(segment));
            return;
        }
    }
    // Texture coordinates stay half a texel inside the image: SDL's software triangle filler reads
    // past the last row or column at exactly 0 or 1.
    glm::vec2 inset(0.0f);
    if (segment.texture != nullptr) {
        int width = 0;
        int height = 0;
        SDL_QueryTexture(segment.texture, nullptr, nullptr, &width, &height);
        // For a texture 64 pixels wide the inset is 0.5 / 64 = 0.0078, which keeps u between
        // 0.0078 and 0.9922. The lower bound of 1 avoids dividing by zero if the query left a size
        // at 0.
        inset =
            glm::vec2(0.5f / static_cast<float>(std::max(width, 1)), 0.5f / static_cast<float>(std::max(height, 1)));
    }
    const UI::MeshBuilder& mesh = renderer.Mesh();
    for (const UI::UiVertex& vertex : mesh.Vertices()) {
        const glm::vec2 at = ToScreen(mapping, glm::vec3(into.matrix * glm::vec4(vertex.position, 1.0f)));
        // The mesh counts v from the bottom of the image and SDL from the top, hence 1 - v.
        const glm::vec2 uv = glm::clamp(glm::vec2(vertex.uv.x, 1.0f - vertex.uv.y), inset, glm::vec2(1.0f) - inset);
        segment.vertices.push_back(
            SDL_Vertex{SDL_FPoint{at.x, at.y}, ToColor(vertex.color, into.alpha), SDL_FPoint{uv.x, uv.y}});
    }
    for (std::uint32_t index : mesh.Indices()) {
        segment.indices.push_back(static_cast<int>(index));
    }
    into.segments.push_back(std::move(segment));
}

// Replaces each quad of the text mesh with the matching glyph image from the atlas. Only the
// quads' positions and colours are taken from the mesh; the texture coordinates come from the
// atlas entry.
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
    // Grouping by atlas page gives one segment per page, even where neighbouring characters sit on
    // different pages.
    std::map<SDL_Texture*, Segment> byPage;
    for (std::size_t q = 0; q < quads; ++q) {
        // The mesh may hold several copies of the text one after another, so the quad number wraps
        // around: with 5 glyphs, quad 7 belongs to glyph 2.
        const UI::UiText::Glyph& glyph = glyphs[q % glyphs.size()];
        // Glyphs are drawn at their size on the output instead of being stretched: size 24 at
        // canvas scale 0.5 asks for a 12 pixel font. Scaling inside the object's own matrix does
        // not enter here; it stretches the quad instead.
        const int pixelSize = static_cast<int>(std::lround(static_cast<float>(glyph.fontSize) * mapping.scale));
        if (pixelSize <= 0 || glyph.advance <= 0.0f) {
            continue;
        }
        TTF_Font* font = m_fonts.FontFor(glyph.character, pixelSize);
        const GlyphAtlas::Entry* entry = font != nullptr ? m_glyphs.Find(m_renderer, font, glyph.character) : nullptr;
        // The advance is a divisor below, so an entry with none has to be skipped.
        if (entry == nullptr || entry->page == nullptr || entry->advance <= 0) {
            continue;
        }
        // The quad's corners (after mesh effects) span the glyph's advance and line height; the
        // atlas image is placed in that frame at its bearing.
        const auto corner = [&](std::size_t k) {
            return ToScreen(mapping, glm::vec3(matrix * glm::vec4(mesh.Vertices()[q * 4 + k].position, 1.0f)));
        };
        const glm::vec2 topLeft = corner(0);
        // These are the screen steps for one atlas pixel along the line and down it, so rotated or
        // stretched quads work too. If the corners lie 24 pixels apart and the advance is 12, a
        // step is 2 pixels; an image 10 wide with originX 1 then runs from 2 to 22.
        const glm::vec2 across = (corner(1) - topLeft) / static_cast<float>(entry->advance);
        const glm::vec2 down = (corner(3) - topLeft) / static_cast<float>(entry->lineSkip);
        // The first corner's colour is used for the whole glyph.
        const SDL_Color color = ToColor(mesh.Vertices()[q * 4].color, alpha);
        Segment& segment = byPage[entry->page];
        segment.texture = entry->page;
        // Indices count from the start of this segment; Append shifts them again when the segment
        // joins the batch.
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

// Adds a segment to the pending batch, sending the batch off first if texture or clip differ. Only
// neighbours are merged, never reordered, since drawing order decides what covers what.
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
    // Indices are shifted past the vertices already waiting: with 4 in the batch, the segment's
    // index 2 becomes 6.
    const int base = static_cast<int>(m_batch.vertices.size());
    m_batch.vertices.insert(m_batch.vertices.end(), segment.vertices.begin(), segment.vertices.end());
    for (int index : segment.indices) {
        m_batch.indices.push_back(base + index);
    }
}

// Sends the pending batch to SDL and leaves it empty on every path. An empty batch costs nothing,
// so extra calls are harmless.
void UiRenderer::Flush()
{
    if (m_batch.vertices.empty()) {
        return;
    }
    // Always a clip rectangle inside the output: SDL's software triangle filler writes past the
    // surface for a triangle reaching its right or bottom edge when nothing clips it.
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(m_renderer, &width, &height);
    const SDL_Rect output{0, 0, width, height};
    SDL_Rect clip = output;
    // A clip that is empty or wholly outside the output leaves nothing visible, so the batch is
    // dropped without a draw call.
    if (m_batch.clip && SDL_IntersectRect(&*m_batch.clip, &output, &clip) == SDL_FALSE) {
        m_batch = Batch();
        return;
    }
    SDL_RenderSetClipRect(m_renderer, &clip);
    // CopyQuads draws nothing when it returns false, so falling through to the geometry call
    // cannot draw the batch twice.
    if (m_batch.texture != nullptr && m_textures.Holds(m_batch.texture) && CopyQuads()) {
        m_batch = Batch();
        return;
    }
    if (SDL_RenderGeometry(m_renderer, m_batch.texture, m_batch.vertices.data(),
                           static_cast<int>(m_batch.vertices.size()), m_batch.indices.data(),
                           static_cast<int>(m_batch.indices.size())) != 0) {
        ConsoleLog::Error("Render: drawing failed ({0})", std::string(SDL_GetError()));
    }
    ++m_stats.drawCalls;
    m_batch = Batch();
}

bool UiRenderer::CopyQuads()
{
    // A textured batch of axis-aligned rectangles whose texture is not flipped or rotated is drawn
    // as texture copies: SDL 2.26's software triangle filler crashes on some large textured
    // triangles, its copy path does not.
    const std::vector<SDL_Vertex>& v = m_batch.vertices;
    // Each rectangle has 4 vertices and 6 indices, so 8 vertices must come with exactly 12
    // indices.
    if (v.empty() || v.size() % 4 != 0 || m_batch.indices.size() != v.size() / 4 * 6) {
        return false;
    }
    int width = 0;
    int height = 0;
    if (SDL_QueryTexture(m_batch.texture, nullptr, nullptr, &width, &height) != 0) {
        return false;
    }
    struct Copy {
        SDL_FRect dst;
        SDL_Rect src;
        SDL_Color color;
    };
    // Copies are gathered first and drawn only once the whole batch has passed, so a refusal at
    // the last quad leaves nothing half drawn.
    std::vector<Copy> copies;
    for (std::size_t q = 0; q < v.size(); q += 4) {
        float x0 = v[q].position.x, x1 = x0, y0 = v[q].position.y, y1 = y0;
        float u0 = v[q].tex_coord.x, u1 = u0, w0 = v[q].tex_coord.y, w1 = w0;
        for (std::size_t k = q; k < q + 4; ++k) {
            x0 = std::min(x0, v[k].position.x), x1 = std::max(x1, v[k].position.x);
            y0 = std::min(y0, v[k].position.y), y1 = std::max(y1, v[k].position.y);
            u0 = std::min(u0, v[k].tex_coord.x), u1 = std::max(u1, v[k].tex_coord.x);
            w0 = std::min(w0, v[k].tex_coord.y), w1 = std::max(w1, v[k].tex_coord.y);
        }
        // Every vertex must sit on a corner of the quad's bounding box, with u growing to the
        // right and v growing downwards. The four colours must match too, because a copy is tinted
        // as a whole.
        for (std::size_t k = q; k < q + 4; ++k) {
            const SDL_Vertex& p = v[k];
            const bool left = p.position.x == x0;
            const bool top = p.position.y == y0;
            if ((!left && p.position.x != x1) || (!top && p.position.y != y1) || p.tex_coord.x != (left ? u0 : u1) ||
                p.tex_coord.y != (top ? w0 : w1) || std::memcmp(&p.color, &v[q].color, sizeof(SDL_Color)) != 0) {
                return false;
            }
        }
        // Rounding outwards undoes the half-texel inset from Convert: on a 64 pixel texture, u
        // from 0.5 / 64 to 63.5 / 64 gives floor(0.5) = 0 and ceil(63.5) = 64, the full width.
        const int sx = static_cast<int>(std::floor(u0 * static_cast<float>(width)));
        const int sy = static_cast<int>(std::floor(w0 * static_cast<float>(height)));
        copies.push_back(
            Copy{SDL_FRect{x0, y0, x1 - x0, y1 - y0},
                 SDL_Rect{sx, sy, std::max(1, static_cast<int>(std::ceil(u1 * static_cast<float>(width))) - sx),
                          std::max(1, static_cast<int>(std::ceil(w1 * static_cast<float>(height))) - sy)},
                 v[q].color});
    }
    for (const Copy& copy : copies) {
        SDL_SetTextureColorMod(m_batch.texture, copy.color.r, copy.color.g, copy.color.b);
        SDL_SetTextureAlphaMod(m_batch.texture, copy.color.a);
        // Each rectangle is a call of its own, so a batch drawn this way adds its number of quads
        // to the statistics.
        ++m_stats.drawCalls;
        if (SDL_RenderCopyF(m_renderer, m_batch.texture, &copy.src, &copy.dst) != 0) {
            ConsoleLog::Error("Render: drawing failed ({0})", std::string(SDL_GetError()));
        }
    }
    // The tint stays with the texture after a copy, so it is set back to neutral for the next use.
    SDL_SetTextureColorMod(m_batch.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(m_batch.texture, 255);
    return true;
}

// Lays out each label character by character in output pixels, wrapping at the right edge. The
// labels are laid out again on every call.
void UiRenderer::DrawGuiLabels()
{
    for (const GuiLabel& label : ImmediateGui::Labels()) {
        // The label's rectangle under its GUI matrix is where its text lays out and is clipped;
        // the font follows the vertical scale so the lines the rectangle holds stay the same.
        const glm::vec4 origin = label.matrix * glm::vec4(label.rect.x, label.rect.y, 0.0f, 1.0f);
        const glm::vec4 far =
            label.matrix * glm::vec4(label.rect.x + label.rect.width, label.rect.y + label.rect.height, 0.0f, 1.0f);
        // The matrix may mirror the rectangle, so the edges are sorted again after the transform.
        const float left = std::min(origin.x, far.x);
        const float top = std::min(origin.y, far.y);
        const float right = std::max(origin.x, far.x);
        const float bottom = std::max(origin.y, far.y);
        const float scale = std::hypot(label.matrix[1][0], label.matrix[1][1]);
        const int size = label.style.fontSize > 0 ? label.style.fontSize : kGuiDefaultFontSize;
        const int pixelSize = static_cast<int>(std::lround(static_cast<float>(size) * scale));
        // Written as a negated comparison so that a NaN size, for which every comparison is false,
        // is skipped as well.
        if (pixelSize <= 0 || !(right - left >= 1.0f) || !(bottom - top >= 1.0f)) {
            continue;
        }
        // Rounded outwards to whole pixels so edge pixels survive: left 10.3 and right 20.6 give x
        // 10 and width ceil(10.6) = 11.
        const SDL_Rect clip{static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
                            static_cast<int>(std::ceil(right - std::floor(left))),
                            static_cast<int>(std::ceil(bottom - std::floor(top)))};
        float penX = left;
        float penY = top;
        for (char32_t c : CSLib::Utility::Utf8::Decode(label.text)) {
            // Lines only move down, so once the pen is past the bottom edge nothing later could
            // show.
            if (penY >= bottom) {
                break;
            }
            TTF_Font* font = m_fonts.FontFor(c, pixelSize);
            const GlyphAtlas::Entry* entry = font != nullptr ? m_glyphs.Find(m_renderer, font, c) : nullptr;
            if (entry == nullptr) {
                continue;
            }
            // Wrapping requires a pen beyond the left edge, so a glyph wider than the whole label
            // is still placed at the start of a line instead of wrapping again. A line feed only
            // moves the pen and draws nothing.
            if (c == U'\n' || (penX + static_cast<float>(entry->advance) > right && penX > left)) {
                penX = left;
                penY += static_cast<float>(entry->lineSkip);
                if (c == U'\n') {
                    continue;
                }
            }
            // An entry without a page has no image to draw, but its advance below still moves the
            // pen.
            if (entry->page != nullptr) {
                const float page = static_cast<float>(GlyphAtlas::kPageSize);
                const SDL_Rect& src = entry->source;
                const float x0 = penX + static_cast<float>(entry->originX);
                // A dark copy one pixel down-right keeps the white text legible over any picture.
                for (const auto& [shift, color] :
                     {std::pair{1.0f, SDL_Color{0, 0, 0, 200}}, std::pair{0.0f, SDL_Color{255, 255, 255, 255}}}) {
                    Segment segment;
                    segment.texture = entry->page;
                    for (int k = 0; k < 4; ++k) {
                        const int dx = k == 1 || k == 2 ? src.w : 0;
                        const int dy = k >= 2 ? src.h : 0;
                        segment.vertices.push_back(SDL_Vertex{
                            SDL_FPoint{x0 + static_cast<float>(dx) + shift, penY + static_cast<float>(dy) + shift},
                            color,
                            SDL_FPoint{static_cast<float>(src.x + dx) / page, static_cast<float>(src.y + dy) / page}});
                    }
                    segment.indices = {0, 1, 2, 2, 3, 0};
                    Append(segment, clip);
                }
            }
            penX += static_cast<float>(entry->advance);
        }
    }
}

}  // namespace Engine::Render
