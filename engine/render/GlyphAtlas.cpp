/*
 * Rasterises glyphs on first request and packs them into texture pages, keeping one entry per font
 * and character. Find fills an entry from the font's metrics, Place reserves a rectangle on the
 * last page or a new one, and the image is then uploaded there. Entries hold raw pointers to page
 * textures, so Clear drops both together. It has to run while the renderer that made the textures
 * still exists, and entry pointers handed out earlier end with it.
 */
#include "engine/render/GlyphAtlas.h"

#include <algorithm>

#include <SDL2/SDL_ttf.h>

#include "engine/core/ConsoleLog.h"

namespace Engine::Render {

GlyphAtlas::~GlyphAtlas()
{
    Clear();
}

void GlyphAtlas::Clear()
{
    for (Page& page : m_pages) {
        SDL_DestroyTexture(page.texture);
    }
    m_pages.clear();
    m_entries.clear();
}

bool GlyphAtlas::Place(SDL_Renderer* renderer, int width, int height, SDL_Rect& where)
{
    // One pixel of space around each glyph, so linear filtering never reaches a neighbour.
    const int w = width + 2;
    const int h = height + 2;
    if (w > kPageSize || h > kPageSize) {
        return false;
    }
    if (!m_pages.empty()) {
        Page& page = m_pages.back();
        // With penX at 1000, a 30-pixel cell would end at 1030, past 1024, so a new shelf opens
        // below the tallest glyph of this one.
        if (page.penX + w > kPageSize) {
            page.shelfY += page.shelfHeight;
            page.penX = 0;
            page.shelfHeight = 0;
        }
        if (page.shelfY + h <= kPageSize) {
            where = SDL_Rect{page.penX + 1, page.shelfY + 1, width, height};
            page.penX += w;
            page.shelfHeight = std::max(page.shelfHeight, h);
            return true;
        }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
    if (texture == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // Transparent white, so filtering at a glyph's edge mixes in no dark colour.
    std::vector<std::uint32_t> clear(static_cast<std::size_t>(kPageSize) * kPageSize, 0x00FFFFFFu);
    SDL_UpdateTexture(texture, nullptr, clear.data(), kPageSize * 4);
    m_pages.push_back(Page{texture, 0, 0, 0});
    // Ends after one more call: the size check above guarantees that the cell fits an empty page.
    return Place(renderer, width, height, where);
}

const GlyphAtlas::Entry* GlyphAtlas::Find(SDL_Renderer* renderer, TTF_Font* font, char32_t character)
{
    const auto key = std::make_tuple(font, character);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        return found->second.lineSkip > 0 ? &found->second : nullptr;
    }
    // Stored before the work, with lineSkip 0 as the mark of failure, so a later request returns
    // null without trying again.
    Entry& entry = m_entries[key];
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    if (TTF_GlyphMetrics32(font, character, &minX, &maxX, &minY, &maxY, &entry.advance) != 0) {
        ConsoleLog::Error("Render: no glyph for U+{0}", static_cast<unsigned>(character));
        return nullptr;
    }
    entry.lineSkip = std::max(1, TTF_FontLineSkip(font));
    if (character == U' ' || character == U'\n' || maxX <= minX) {
        return &entry;
    }
    SDL_Surface* image = TTF_RenderGlyph32_Blended(font, character, SDL_Color{255, 255, 255, 255});
    SDL_Surface* converted = image != nullptr ? SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_FreeSurface(image);
    if (converted == nullptr || !Place(renderer, converted->w, converted->h, entry.source)) {
        ConsoleLog::Error("Render: the glyph U+{0} cannot be placed; it is not drawn",
                          static_cast<unsigned>(character));
        SDL_FreeSurface(converted);
        entry.lineSkip = 0;
        return nullptr;
    }
    // Place succeeds on the last page, so that is the one holding the rectangle.
    entry.page = m_pages.back().texture;
    // The image starts at the glyph's left bearing when that reaches left of the pen.
    entry.originX = std::min(0, minX);
    SDL_UpdateTexture(entry.page, &entry.source, converted->pixels, converted->pitch);
    SDL_FreeSurface(converted);
    return &entry;
}

}  // namespace Engine::Render
