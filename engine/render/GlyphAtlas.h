#pragma once

#include <map>
#include <tuple>
#include <vector>

#include <SDL2/SDL.h>

typedef struct _TTF_Font TTF_Font;

namespace Engine::Render {

// Rasterised glyphs packed into a few large textures, so a text of many characters (and every
// text of a frame) draws with one texture: shelves of glyph images, a new page when one is full.
//
//   const Engine::Render::GlyphAtlas::Entry* glyph = atlas.Find(renderer, font, U'进');
//   // glyph->page, glyph->source (pixels in the page), glyph->originX, glyph->advance
class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;

    struct Entry {
        SDL_Texture* page = nullptr;
        SDL_Rect source{};  // empty for a glyph without pixels (a space)
        int originX = 0;    // the image's left edge from the pen, in pixels
        int advance = 0;
        int lineSkip = 0;
    };

    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Null when the glyph cannot be rasterised (an error line, once).
    const Entry* Find(SDL_Renderer* renderer, TTF_Font* font, char32_t character);
    // Drops every page (a new renderer).
    void Clear();
    std::size_t PageCount() const { return m_pages.size(); }

private:
    bool Place(SDL_Renderer* renderer, int width, int height, SDL_Rect& where);

    struct Page {
        SDL_Texture* texture = nullptr;
        int shelfY = 0;
        int shelfHeight = 0;
        int penX = 0;
    };
    std::vector<Page> m_pages;
    std::map<std::tuple<TTF_Font*, char32_t>, Entry> m_entries;
};

}  // namespace Engine::Render
