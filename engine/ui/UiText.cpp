#include "engine/ui/UiText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "cslib/utility/Utf8.h"
#include "engine/core/ConsoleLog.h"

namespace Engine::UI {

namespace {

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Length of the markup tag starting at `at`, or 0 when the text there is not one.
std::size_t TagLength(const std::u32string& text, std::size_t at)
{
    static constexpr std::array<std::u32string_view, 4> kTags = {U"b", U"i", U"color", U"size"};
    const std::size_t close = text.find(U'>', at);
    if (text[at] != U'<' || close == std::u32string::npos) {
        return 0;
    }
    std::u32string_view inside(text.data() + at + 1, close - at - 1);
    const bool closing = !inside.empty() && inside.front() == U'/';
    if (closing) {
        inside.remove_prefix(1);
    }
    const std::size_t equals = inside.find(U'=');
    const std::u32string_view name = inside.substr(0, equals);
    if (std::find(kTags.begin(), kTags.end(), name) == kTags.end()) {
        return 0;
    }
    const bool takesValue = name == U"color" || name == U"size";
    if (closing ? equals != std::u32string_view::npos : (takesValue != (equals != std::u32string_view::npos))) {
        return 0;
    }
    if (takesValue && !closing && equals + 1 >= inside.size()) {
        return 0;
    }
    return close - at + 1;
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
    std::u32string visible;
    visible.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size();) {
        if (const std::size_t tag = TagLength(decoded, i); tag > 0) {
            i += tag;
            continue;
        }
        visible.push_back(decoded[i++]);
    }
    return visible;
}

float UiText::Advance(char32_t character, int fontSize)
{
    if (character == U'\n') {
        return 0.0f;
    }
    return static_cast<float>(fontSize) * (IsWide(character) ? 1.0f : 0.5f);
}

float UiText::PreferredWidth() const
{
    float widest = 0.0f;
    float line = 0.0f;
    for (char32_t c : VisibleText()) {
        if (c == U'\n') {
            line = 0.0f;
            continue;
        }
        line += Advance(c, m_fontSize);
        widest = std::max(widest, line);
    }
    return widest;
}

float UiText::PreferredHeight() const
{
    const std::u32string visible = VisibleText();
    if (visible.empty()) {
        return 0.0f;
    }
    const auto lines = static_cast<float>(std::count(visible.begin(), visible.end(), U'\n') + 1);
    return lines * static_cast<float>(m_fontSize) * m_lineSpacing;
}

void UiText::PopulateMesh(MeshBuilder& mesh) const
{
    const glm::vec4 rect = LocalRect();
    const float lineHeight = static_cast<float>(m_fontSize) * m_lineSpacing;
    const auto size = static_cast<float>(m_fontSize);
    const glm::vec4& color = Color();
    float penX = rect.x;
    float lineTop = rect.y + rect.w;
    for (char32_t c : VisibleText()) {
        const float right = penX + Advance(c, m_fontSize);
        const float bottom = lineTop - size;
        mesh.AddQuad(UiVertex{glm::vec3(penX, lineTop, 0.0f), color, glm::vec2(0.0f, 1.0f)},
                     UiVertex{glm::vec3(right, lineTop, 0.0f), color, glm::vec2(1.0f, 1.0f)},
                     UiVertex{glm::vec3(right, bottom, 0.0f), color, glm::vec2(1.0f, 0.0f)},
                     UiVertex{glm::vec3(penX, bottom, 0.0f), color, glm::vec2(0.0f, 0.0f)});
        if (c == U'\n') {
            penX = rect.x;
            lineTop -= lineHeight;
        } else {
            penX = right;
        }
    }
}

}  // namespace Engine::UI
