/*
 * Measures text by a fixed-advance rule, unless a metric was installed, in which case Current
 * hands that one out.
 */
#include "engine/ui/TextMetric.h"

namespace Engine::UI {

namespace {

std::shared_ptr<const TextMetric>& Installed()
{
    static std::shared_ptr<const TextMetric> installed;
    return installed;
}

}  // namespace

float TextMetric::Advance(char32_t character, int fontSize) const
{
    // Widths are not rounded: at size 15 U'A' gives 7.5 and the wide U+4E00 gives 15.
    if (character == U'\n') {
        return 0.0f;
    }
    return static_cast<float>(fontSize) * (IsWide(character) ? 1.0f : 0.5f);
}

float TextMetric::LineHeight(int fontSize) const
{
    return static_cast<float>(fontSize);
}

const TextMetric& TextMetric::Current()
{
    // The fallback is a static, so callers get a valid reference even when nothing is installed.
    static const TextMetric fixedAdvance;
    const std::shared_ptr<const TextMetric>& installed = Installed();
    return installed ? *installed : fixedAdvance;
}

void TextMetric::Install(std::shared_ptr<const TextMetric> metric)
{
    Installed() = std::move(metric);
}

bool TextMetric::IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace Engine::UI
