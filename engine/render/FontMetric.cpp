/*
 * Measures characters and lines with the FontLibrary's fonts and falls back to the base TextMetric
 * when no font or glyph metrics are available.
 */
#include "engine/render/FontMetric.h"

#include <SDL2/SDL_ttf.h>

namespace Engine::Render {

float FontMetric::Advance(char32_t character, int fontSize) const
{
    if (character == U'\n' || fontSize <= 0) {
        return 0.0f;
    }
    TTF_Font* font = m_fonts.FontFor(character, fontSize);
    int advance = 0;
    if (font == nullptr || TTF_GlyphMetrics32(font, character, nullptr, nullptr, nullptr, nullptr, &advance) != 0) {
        return TextMetric::Advance(character, fontSize);
    }
    return static_cast<float>(advance);
}

float FontMetric::LineHeight(int fontSize) const
{
    // A size of zero or less skips the font lookup and goes to the base metric, whereas Advance
    // returns 0 for it.
    TTF_Font* font = fontSize > 0 ? m_fonts.PrimaryFont(fontSize) : nullptr;
    return font != nullptr ? static_cast<float>(TTF_FontLineSkip(font)) : TextMetric::LineHeight(fontSize);
}

}  // namespace Engine::Render
