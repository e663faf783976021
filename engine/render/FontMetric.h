#pragma once

#include "engine/render/FontLibrary.h"
#include "engine/ui/TextMetric.h"

namespace Engine::Render {

// The text metric of the fonts the renderer draws with: a character's advance in the font that
// covers it, a line the primary font's line skip. The Renderer installs it, so UiText lays out
// with the pixels it is drawn with. Without any font it measures like the fixed-advance metric.
//
//   Engine::UI::TextMetric::Install(std::make_shared<Engine::Render::FontMetric>(fonts));
class FontMetric : public UI::TextMetric {
public:
    explicit FontMetric(FontLibrary& fonts) : m_fonts(fonts) {}

    float Advance(char32_t character, int fontSize) const override;
    float LineHeight(int fontSize) const override;

private:
    FontLibrary& m_fonts;
};

}  // namespace Engine::Render
