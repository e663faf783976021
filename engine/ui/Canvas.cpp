/*
 * Answers questions about canvases by climbing the parent links of the scene hierarchy, and guards
 * the scale factor; rebuilding is left to CanvasRebuildRegistry.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/world/Camera.h"

namespace Engine::UI {

void Canvas::SetScaleFactor(float factor)
{
    // The negated comparison also catches NaN, for which every ordering test is false; positive
    // infinity passes it and needs the second test.
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        ConsoleLog::Warning("Canvas: scale factor {0} refused; it must be positive and finite", factor);
        return;
    }
    m_scaleFactor = factor;
}

bool Canvas::IsRootCanvas() const
{
    const SceneObject* parent = Owner().Parent();
    return parent == nullptr || Find(*parent) == nullptr;
}

const Canvas& Canvas::RootCanvas() const
{
    const Canvas* root = this;
    // The walk does not stop at the first canvas: each one found replaces the last, so the topmost
    // remains.
    for (const SceneObject* at = Owner().Parent(); at != nullptr; at = at->Parent()) {
        if (const Canvas* canvas = at->GetComponent<Canvas>()) {
            root = canvas;
        }
    }
    return *root;
}

Canvas* Canvas::Find(const SceneObject& object)
{
    for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) {
        if (Canvas* canvas = at->GetComponent<Canvas>()) {
            return canvas;
        }
    }
    return nullptr;
}

void Canvas::ForceUpdateCanvases()
{
    CanvasRebuildRegistry::ForceUpdateCanvases();
}

}  // namespace Engine::UI
