/*
 * Keeps one entry per rectangle, matched by address: adding SizeDeltaX (64) and then SizeDeltaY
 * (128) leaves a single mask of 192. The rectangles are not owned.
 */
#include "engine/ui/DrivenRectProperties.h"

namespace Engine::UI {

void DrivenRectProperties::Add(const UiRect& rect, DrivenProperty properties)
{
    for (auto& [at, mask] : m_entries) {
        if (at == &rect) {
            mask = mask | properties;
            return;
        }
    }
    m_entries.emplace_back(&rect, properties);
}

DrivenProperty DrivenRectProperties::PropertiesOf(const UiRect& rect) const
{
    for (const auto& [at, mask] : m_entries) {
        if (at == &rect) {
            return mask;
        }
    }
    return DrivenProperty::None;
}

}  // namespace Engine::UI
