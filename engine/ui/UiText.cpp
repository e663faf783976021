/*
 * Turns UTF-8 text into positioned glyphs and then into one quad per glyph. Style strips the
 * markup while resolving a size and colour for each character, WrapPoints chooses line breaks from
 * the advances, and LayoutGlyphs stacks the lines down from the rectangle's top edge. The mesh
 * uses the aligned layout, wrapped if wrapping is on; the preferred sizes measure an unwrapped,
 * unaligned one. Layouts are computed anew on each request. Setters ignore an unchanged value and
 * otherwise mark the vertices dirty, and all but the alignment mark the layout dirty too.
 */
#include "engine/ui/UiText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "cslib/utility/Utf8.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/TextMetric.h"

namespace Engine::UI {

namespace {

// Length of the markup tag starting at `at`, or 0 when the text there is not one.
std::size_t TagLength(const std::u32string& text, std::size_t at)
{
    static constexpr std::array<std::u32string_view, 4> kTags = {U"b", U"i", U"color", U"size"};
    const std::size_t close = text.find(U'>', at);
    if (text[at] != U'<' || close == std::u32string::npos) {
        // A length of 0 makes the caller show this character as ordinary text, so a stray bracket
        // stays visible.
        return 0;
    }
    std::u32string_view inside(text.data() + at + 1, close - at - 1);
    const bool closing = !inside.empty() && inside.front() == U'/';
    if (closing) {
        inside.remove_prefix(1);
    }
    const std::size_t equals = inside.find(U'=');
    // Without an equals sign the search gives npos and the whole content is the name; "color=red"
    // gives "color". The match is exact, so upper case or added spaces make it plain text.
    const std::u32string_view name = inside.substr(0, equals);
    if (std::find(kTags.begin(), kTags.end(), name) == kTags.end()) {
        return 0;
    }
    const bool takesValue = name == U"color" || name == U"size";
    // A closing tag must carry no value, and an opening one must carry a value exactly when its
    // name takes one. "<b>", "<size=20>" and "</size>" pass; "<b=1>", "<size>" and "</size=20>" do
    // not.
    if (closing ? equals != std::u32string_view::npos : (takesValue != (equals != std::u32string_view::npos))) {
        return 0;
    }
    // Refuses an empty value such as "<size=>": the equals sign is at 4 and the content is 5 long.
    if (takesValue && !closing && equals + 1 >= inside.size()) {
        return 0;
    }
    return close - at + 1;
}

// A character with its markup already resolved, so wrapping and placement need not know about
// tags.
struct StyledChar {
    char32_t character;
    int fontSize;
    glm::vec4 color;
};

std::optional<glm::vec4> ParseColor(std::u32string_view value)
{
    static constexpr std::array<std::pair<std::u32string_view, glm::vec4>, 9> kNames = {{
        {U"white", {1, 1, 1, 1}},
        {U"black", {0, 0, 0, 1}},
        {U"red", {1, 0, 0, 1}},
        {U"green", {0, 1, 0, 1}},
        {U"blue", {0, 0, 1, 1}},
        {U"yellow", {1, 0.92f, 0.016f, 1}},
        {U"grey", {0.5f, 0.5f, 0.5f, 1}},
        {U"gray", {0.5f, 0.5f, 0.5f, 1}},
        {U"orange", {1, 0.65f, 0, 1}},
    }};
    for (const auto& [name, color] : kNames) {
        if (value == name) {
            return color;
        }
    }
    // A hash with six digits, or with eight when alpha is given.
    if (value.empty() || value.front() != U'#' || (value.size() != 7 && value.size() != 9)) {
        return std::nullopt;
    }
    // Starts opaque white; six digits fill only the first three channels, so alpha stays 1.
    glm::vec4 color(1.0f);
    for (std::size_t channel = 0; channel * 2 + 1 < value.size(); ++channel) {
        int byte = 0;
        // Channel 0 reads digits 1 and 2, channel 1 digits 3 and 4, and so on past the hash. In
        // "#FF8000" the green pair 80 becomes 8 * 16 + 0 = 128, stored as about 0.502.
        for (std::size_t k = 1 + channel * 2; k < 3 + channel * 2; ++k) {
            const char32_t h = value[k];
            const int digit = h >= U'0' && h <= U'9'   ? static_cast<int>(h - U'0')
                              : h >= U'a' && h <= U'f' ? static_cast<int>(h - U'a') + 10
                              : h >= U'A' && h <= U'F' ? static_cast<int>(h - U'A') + 10
                                                       : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            byte = byte * 16 + digit;
        }
        color[static_cast<int>(channel)] = static_cast<float>(byte) / 255.0f;
    }
    return color;
}

std::optional<int> ParseSize(std::u32string_view value)
{
    int size = 0;
    // Four digits at most keep the result within 9999, so the sum below cannot overflow. Signs are
    // not digits and are refused too.
    if (value.empty() || value.size() > 4) {
        return std::nullopt;
    }
    for (char32_t c : value) {
        if (c < U'0' || c > U'9') {
            return std::nullopt;
        }
        size = size * 10 + static_cast<int>(c - U'0');
    }
    return size;
}

// The shown characters with the colour and size their enclosing tags give them; a tag whose
// value does not parse is markup that changes nothing.
std::vector<StyledChar> Style(const std::u32string& decoded, bool richText, int fontSize, const glm::vec4& color)
{
    std::vector<StyledChar> styled;
    // Both stacks start with the component's own values. The closing tags never pop that last
    // entry, so back() is valid throughout.
    std::vector<glm::vec4> colors{color};
    std::vector<int> sizes{fontSize};
    for (std::size_t i = 0; i < decoded.size();) {
        const std::size_t tag = richText ? TagLength(decoded, i) : 0;
        if (tag == 0) {
            styled.push_back({decoded[i++], sizes.back(), colors.back()});
            continue;
        }
        // The content without its two brackets. Bold and italic tags match none of the branches
        // below: they vanish from the text and change no style.
        const std::u32string_view inside(decoded.data() + i + 1, tag - 2);
        i += tag;
        // An unmatched closing tag is still removed from the text but pops nothing. Colours and
        // sizes have separate stacks, so their tags may overlap without nesting properly.
        if (inside == U"/color" && colors.size() > 1) {
            colors.pop_back();
        } else if (inside == U"/size" && sizes.size() > 1) {
            sizes.pop_back();
        } else if (inside.starts_with(U"color=")) {
            // The tag's alpha is scaled by the component's, so fading the component fades coloured
            // parts too: an alpha of 0.5 inside a component at 0.5 gives 0.25.
            colors.push_back(ParseColor(inside.substr(6)).value_or(colors.back()) * glm::vec4(1, 1, 1, color.a));
        } else if (inside.starts_with(U"size=")) {
            // A size that does not parse pushes a copy of the current one, so its closing tag
            // removes that copy and not the enclosing size.
            sizes.push_back(ParseSize(inside.substr(5)).value_or(sizes.back()));
        }
    }
    return styled;
}

// Where lines break: true before a character that starts a wrapped line.
std::vector<bool> WrapPoints(const std::vector<StyledChar>& chars, const std::vector<float>& advances, float width)
{
    std::vector<bool> breakBefore(chars.size(), false);
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t lineStart = 0;
    // Index of the character that would start the next line if the current one overflows.
    std::size_t lastBreak = kNone;
    float pen = 0.0f;
    for (std::size_t i = 0; i < chars.size();) {
        const char32_t c = chars[i].character;
        if (c == U'\n') {
            pen = 0.0f;
            lineStart = i + 1;
            lastBreak = kNone;
            ++i;
            continue;
        }
        // A wide character allows a break right before it, without needing a space.
        if (TextMetric::IsWide(c) && i > lineStart) {
            lastBreak = i;
        }
        // A small tolerance: a line of exactly the rectangle's width fits despite rounding.
        if (i > lineStart && pen + advances[i] > width + 0.01f) {
            // Prefers the last break opportunity and otherwise splits the word at the character
            // that does not fit. With advances of 10 and a width of 50, "aaaa bbb" fills the line
            // up to the space and breaks at index 5. Requiring i past the line's start gives every
            // line at least one character, so even a width of 0 makes progress.
            const std::size_t at = lastBreak != kNone && lastBreak > lineStart ? lastBreak : i;
            breakBefore[at] = true;
            lineStart = at;
            lastBreak = kNone;
            pen = 0.0f;
            // Goes back to the break, since the characters after it have to be measured again from
            // the new line's start.
            i = at;
            continue;
        }
        pen += advances[i];
        if (c == U' ') {
            // The break falls after the space, which stays at the end of the earlier line.
            lastBreak = i + 1;
        }
        ++i;
    }
    return breakBefore;
}

}  // namespace

void UiText::SetText(std::string text)
{
    if (text == m_text) {
        return;
    }
    m_text = std::move(text);
    SetVerticesDirty();
    SetLayoutDirty();
}

void UiText::SetFontSize(int size)
{
    // Zero is accepted; only negative sizes are refused.
    if (size < 0) {
        ConsoleLog::Warning("UiText: font size {0} refused; it must not be negative", size);
        return;
    }
    if (size == m_fontSize) {
        return;
    }
    m_fontSize = size;
    SetVerticesDirty();
    SetLayoutDirty();
}

void UiText::SetLineSpacing(float spacing)
{
    if (!std::isfinite(spacing)) {
        ConsoleLog::Warning("UiText: a line spacing that is not finite was refused");
        return;
    }
    if (spacing == m_lineSpacing) {
        return;
    }
    m_lineSpacing = spacing;
    SetVerticesDirty();
    SetLayoutDirty();
}

void UiText::SetSupportRichText(bool richText)
{
    if (richText == m_richText) {
        return;
    }
    m_richText = richText;
    SetVerticesDirty();
    SetLayoutDirty();
}

std::u32string UiText::VisibleText() const
{
    const std::u32string decoded = CSLib::Utility::Utf8::Decode(m_text);
    if (!m_richText) {
        return decoded;
    }
    // The characters the styled walk keeps, so what is shown and what is laid out never differ.
    const std::vector<StyledChar> styled = Style(decoded, true, m_fontSize, Color());
    std::u32string visible;
    visible.reserve(styled.size());
    for (const StyledChar& shown : styled) {
        visible.push_back(shown.character);
    }
    return visible;
}

void UiText::SetWrap(bool wrap)
{
    if (wrap == m_wrap) {
        return;
    }
    m_wrap = wrap;
    SetVerticesDirty();
    SetLayoutDirty();
}

void UiText::SetAlignment(TextAnchor alignment)
{
    if (alignment == m_alignment) {
        return;
    }
    m_alignment = alignment;
    // Alignment only shifts glyphs inside the rectangle and the preferred sizes are measured
    // unaligned, so the layout need not be marked.
    SetVerticesDirty();
}

float UiText::Advance(char32_t character, int fontSize)
{
    return TextMetric::Current().Advance(character, fontSize);
}

std::vector<UiText::Glyph> UiText::LayoutGlyphs(bool wrap, bool aligned) const
{
    const TextMetric& metric = TextMetric::Current();
    const glm::vec4 rect = LocalRect();
    const std::vector<StyledChar> chars = Style(CSLib::Utility::Utf8::Decode(m_text), m_richText, m_fontSize, Color());
    std::vector<float> advances(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        advances[i] = metric.Advance(chars[i].character, chars[i].fontSize);
    }
    const std::vector<bool> breakBefore =
        wrap ? WrapPoints(chars, advances, rect.z) : std::vector<bool>(chars.size(), false);

    std::vector<Glyph> glyphs;
    glyphs.reserve(chars.size());
    // Y points up, so the first line starts at the rectangle's upper edge and later lines subtract
    // from it.
    float lineTop = rect.y + rect.w;
    for (std::size_t lineStart = 0; lineStart < chars.size();) {
        std::size_t lineEnd = lineStart;
        int largest = 0;
        while (lineEnd < chars.size()) {
            largest = std::max(largest, chars[lineEnd].fontSize);
            // The index advances inside the first test: a line break thus belongs to the line it
            // ends, while the second test looks at the character after it.
            if (chars[lineEnd++].character == U'\n' || (lineEnd < chars.size() && breakBefore[lineEnd])) {
                break;
            }
        }
        float lineWidth = 0.0f;
        for (std::size_t i = lineStart; i < lineEnd; ++i) {
            lineWidth += chars[i].character == U'\n' ? 0.0f : advances[i];
        }
        float penX = rect.x;
        if (aligned) {
            // The remainder 0, 1 or 2 adds none, half or all of the free width. A line of 120 in a
            // width of 200 starts 0, 40 or 80 from the left. A line that is too wide gives a
            // negative shift and overhangs to the left.
            penX += (rect.z - lineWidth) * 0.5f * static_cast<float>(static_cast<int>(m_alignment) % 3);
        }
        for (std::size_t i = lineStart; i < lineEnd; ++i) {
            glyphs.push_back({chars[i].character, penX, lineTop, advances[i], chars[i].fontSize, chars[i].color});
            penX += advances[i];
        }
        // All glyphs of a line share its top, and the largest font size in it sets the step down,
        // so mixed sizes do not run into the next line at normal spacing.
        lineTop -= metric.LineHeight(largest) * m_lineSpacing;
        lineStart = lineEnd;
    }
    const int row = static_cast<int>(m_alignment) / 3;
    if (aligned && row > 0 && !glyphs.empty()) {
        // The lines' block moves down by the room left under it: half of it, or all of it.
        const float used = rect.y + rect.w - lineTop;
        // With a height of 100 and 40 used, row 1 moves the block down by 30 and row 2 by 60. Row
        // 0 is already in place.
        const float shift = (rect.w - used) * 0.5f * static_cast<float>(row);
        for (Glyph& glyph : glyphs) {
            glyph.top -= shift;
        }
    }
    return glyphs;
}

std::vector<UiText::Glyph> UiText::Layout() const
{
    return LayoutGlyphs(m_wrap, true);
}

float UiText::PreferredWidth() const
{
    float widest = 0.0f;
    const float left = LocalRect().x;
    for (const Glyph& glyph : LayoutGlyphs(false, false)) {
        // Pen positions start at the rectangle's left edge, so that is taken off to get a plain
        // width.
        widest = std::max(widest, glyph.x + glyph.advance - left);
    }
    return widest;
}

float UiText::PreferredHeight() const
{
    const std::vector<Glyph> glyphs = LayoutGlyphs(false, false);
    if (glyphs.empty()) {
        return 0.0f;
    }
    const glm::vec4 rect = LocalRect();
    int largest = 0;
    // Glyphs of one line were given the very same top value, so exact comparison finds the last
    // line when walking back from the end.
    for (auto it = glyphs.rbegin(); it != glyphs.rend() && it->top == glyphs.back().top; ++it) {
        largest = std::max(largest, it->fontSize);
    }
    const float lastHeight = TextMetric::Current().LineHeight(largest) * m_lineSpacing;
    // A text ending in a line break ends with an empty line of the break's size.
    const float trailing = glyphs.back().character == U'\n' ? lastHeight : 0.0f;
    // The distance from the upper edge to the last line's top covers the lines before it. At 20 a
    // line, "a\nb" gives 20 + 20 = 40, and "a\n" gives 0 + 20 + 20 = 40 as well.
    return rect.y + rect.w - glyphs.back().top + lastHeight + trailing;
}

void UiText::PopulateMesh(MeshBuilder& mesh) const
{
    const TextMetric& metric = TextMetric::Current();
    for (const Glyph& glyph : Layout()) {
        const float right = glyph.x + glyph.advance;
        // The quad's height follows the glyph's own font size, without the line spacing, which
        // only moves lines apart.
        const float bottom = glyph.top - metric.LineHeight(glyph.fontSize);
        mesh.AddQuad(UiVertex{glm::vec3(glyph.x, glyph.top, 0.0f), glyph.color, glm::vec2(0.0f, 1.0f)},
                     UiVertex{glm::vec3(right, glyph.top, 0.0f), glyph.color, glm::vec2(1.0f, 1.0f)},
                     UiVertex{glm::vec3(right, bottom, 0.0f), glyph.color, glm::vec2(1.0f, 0.0f)},
                     UiVertex{glm::vec3(glyph.x, bottom, 0.0f), glyph.color, glm::vec2(0.0f, 0.0f)});
    }
}

}  // namespace Engine::UI
