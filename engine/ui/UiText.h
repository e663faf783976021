#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Graphic.h"

namespace Engine::UI {

// Where the text's lines sit in its rectangle: upper/middle/lower × left/center/right (scene
// documents give the number).
enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// A graphic that shows a line or lines of text, laid out with the installed TextMetric (the
// fixed-advance one unless a renderer installed its font's), so layout has sizes and mesh effects
// have one quad per character.
//
//   Engine::UI::UiText& tip = object.AddComponent<Engine::UI::UiText>();
//   tip.SetText("(46%)");
//
// A line is the metric's line height × line spacing high (of the largest size on it). With rich
// text on, the tags <b>, <i>, <color=…> (#RRGGBB, #RRGGBBAA or a colour name) and <size=…> and
// their closing forms are markup, not characters; colour and size apply to the characters they
// enclose. With wrapping on, a line that would pass the rectangle's width breaks after its last
// space (or before any wide character), else before the character that does not fit.
// The mesh has four vertices per character of the shown text — top left, top right, bottom
// right, bottom left — a line break included (a quad of no width at the end of its line), each
// line placed in the rectangle as the alignment says (upper left by default).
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

    // Lines break at the rectangle's width (off by default).
    bool Wrap() const { return m_wrap; }
    void SetWrap(bool wrap);
    TextAnchor Alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment);

    // One shown character as laid out: its pen position (left, line top, local space), advance,
    // size and colour (the rich-text tags applied).
    struct Glyph {
        char32_t character = 0;
        float x = 0.0f;
        float top = 0.0f;
        float advance = 0.0f;
        int fontSize = 0;
        glm::vec4 color{1.0f};
    };
    // One glyph per character of VisibleText(), in order; quad i of the mesh is glyph i.
    std::vector<Glyph> Layout() const;

    // The text as shown: the markup removed when rich text is on.
    std::u32string VisibleText() const;
    // The widest line's advance, and the lines' total height.
    float PreferredWidth() const override;
    float PreferredHeight() const override;

    static float Advance(char32_t character, int fontSize);

protected:
    void PopulateMesh(MeshBuilder& mesh) const override;

private:
    std::vector<Glyph> LayoutGlyphs(bool wrap, bool aligned) const;

    std::string m_text;
    int m_fontSize = 14;
    float m_lineSpacing = 1.0f;
    bool m_richText = true;
    bool m_wrap = false;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
};

}  // namespace Engine::UI
