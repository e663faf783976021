/*
 * Draws a sprite or plain colour as one quad, cut on the right by the fill amount. The setters
 * store a value and mark what must be rebuilt; PopulateMesh reads the stored values.
 */
#include "engine/ui/UiImage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ConsoleLog.h"

namespace Engine::UI {

void UiImage::SetSprite(std::optional<Sprite> sprite)
{
    m_sprite = std::move(sprite);
    // The preferred size comes from the sprite, so more than the vertices can change; type and
    // fill amount do not affect it.
    SetAllDirty();
}

void UiImage::SetType(UiImageType type)
{
    if (type == m_type) {
        return;
    }
    m_type = type;
    SetVerticesDirty();
}

void UiImage::SetFillAmount(float amount)
{
    // Comparisons with NaN are false, so it would pass the clamp and the equality test and end up
    // in the vertices.
    if (std::isnan(amount)) {
        ConsoleLog::Warning("UiImage: a fill amount that is not a number was refused");
        return;
    }
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount == m_fillAmount) {
        return;
    }
    m_fillAmount = amount;
    SetVerticesDirty();
}

float UiImage::PreferredWidth() const
{
    return m_sprite ? static_cast<float>(m_sprite->Width()) : 0.0f;
}

float UiImage::PreferredHeight() const
{
    return m_sprite ? static_cast<float>(m_sprite->Height()) : 0.0f;
}

void UiImage::PopulateMesh(MeshBuilder& mesh) const
{
    const glm::vec4 rect = LocalRect();
    const glm::vec4 uv = m_sprite ? m_sprite->OuterUv() : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    const float fill = m_type == UiImageType::Filled ? m_fillAmount : 1.0f;
    if (fill <= 0.0f) {
        return;
    }
    const float left = rect.x;
    const float bottom = rect.y;
    const float right = rect.x + rect.z * fill;
    const float top = rect.y + rect.w;
    // Cut by the same share as the width, so the sprite is cropped, not squeezed: fill 0.5 on U
    // 0.25 to 0.75 ends at 0.5.
    const float uvRight = uv.x + (uv.z - uv.x) * fill;
    const glm::vec4& color = Color();
    mesh.AddQuad(UiVertex{glm::vec3(left, bottom, 0.0f), color, glm::vec2(uv.x, uv.y)},
                 UiVertex{glm::vec3(left, top, 0.0f), color, glm::vec2(uv.x, uv.w)},
                 UiVertex{glm::vec3(right, top, 0.0f), color, glm::vec2(uvRight, uv.w)},
                 UiVertex{glm::vec3(right, bottom, 0.0f), color, glm::vec2(uvRight, uv.y)});
}

}  // namespace Engine::UI
