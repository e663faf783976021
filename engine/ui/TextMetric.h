#pragma once

#include <memory>

namespace Engine::UI {

// How wide a character is and how high a line is at a font size: what text layout measures with.
// The fixed-advance metric is the default (half the font size, a wide East Asian character the
// whole font size; a line is the font size high); a renderer installs the metric of its real font
// so that layout and drawing agree.
//
//   Engine::UI::TextMetric::Install(std::make_shared<MyFontMetric>());
//   float width = Engine::UI::TextMetric::Current().Advance(U'A', 20);
//
// Main thread only.
class TextMetric {
public:
    virtual ~TextMetric() = default;

    // The pen's advance after the character; a line break advances nothing.
    virtual float Advance(char32_t character, int fontSize) const;
    // The distance from one line's top to the next at line spacing 1.
    virtual float LineHeight(int fontSize) const;

    static const TextMetric& Current();
    // Null puts the fixed-advance metric back.
    static void Install(std::shared_ptr<const TextMetric> metric);

    static bool IsWide(char32_t character);
};

}  // namespace Engine::UI
