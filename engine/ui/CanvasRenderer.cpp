/*
 * Stores the alpha and mask clip under which a graphic is drawn.
 */
#include "engine/ui/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ConsoleLog.h"

namespace Engine::UI {

void CanvasRenderer::SetAlpha(float alpha)
{
    // std::clamp would hand NaN straight back, as both its comparisons fail; infinities do clamp,
    // to 0 or 1.
    if (std::isnan(alpha)) {
        ConsoleLog::Warning("CanvasRenderer: an alpha that is not a number was refused");
        return;
    }
    m_alpha = std::clamp(alpha, 0.0f, 1.0f);
}

void CanvasRenderer::SetClip(const glm::vec4& clipRect, bool culled)
{
    m_clipRect = clipRect;
    m_culled = culled;
}

void CanvasRenderer::ClearClip()
{
    m_clipRect.reset();
    m_culled = false;
}

}  // namespace Engine::UI
