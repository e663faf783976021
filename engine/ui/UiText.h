#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace Engine::UI {

// A graphic that shows a line or lines of text. There is no font rasteriser: glyphs are laid out
// with a fixed-advance metric, so layout has sizes and mesh effects have one quad per character.
//
//   Engine::UI::UiText& tip = object.AddComponent<Engine::UI::UiText>();
//   tip.SetText("(46%)");
//
// The metric: a character advances half the font size, a wide (East Asian) character the whole
// font size; a line is font size × line spacing high. With rich text on, the tags <b>, <i>,
// <color=…> and <size=…> and their closing forms are markup, not characters.
// The mesh has four vertices per character of the shown text — top left, top right, bottom
// right, bottom left — a line break included (a quad of no width at the end of its line), laid
// out from the rectangle's top-left corner.
class UiText : public Cloneable<UiText, Graphic> {
public:
    const std::string& Text() const { return m_text; }
    void SetText(std::string text);
    // 0 or more; a negative size is refused with a warning.
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size);
    // A finite factor; other values are refused with a warning.
    float LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing);
    bool SupportRichText() const { return m_richText; }
    void SetSupportRichText(bool richText);

    // The text as shown: the markup removed when rich text is on.
    std::u32string VisibleText() const;
    // The widest line's advance, and the lines' total height.
    float PreferredWidth() const override;
    float PreferredHeight() const override;

    static float Advance(char32_t character, int fontSize);

protected:
    void PopulateMesh(MeshBuilder& mesh) const override;

private:
    std::string m_text;
    int m_fontSize = 14;
    float m_lineSpacing = 1.0f;
    bool m_richText = true;
};

}  // namespace Engine::UI
