#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/ui/CanvasElement.h"

namespace Engine::UI {

class Graphic;

// A 2D rectangle mask: the graphics below it are clipped to its rectangle. A graphic wholly
// outside is culled (not drawn); the others carry the clip rectangle to drawing. Nested masks
// clip to the overlap of their rectangles.
//
//   Engine::UI::RectMask& mask = viewport.AddComponent<Engine::UI::RectMask>();
//   bool hidden = item.GetComponent<Engine::UI::CanvasRenderer>()->Culled();   // after a rebuild
//
// Content below a mask moves without telling it, so an enabled mask takes part in every frame's
// canvas rebuild (at the pre-render stage, before the graphics rebuild): its cost is one pass
// over its own subtree.
class RectMask : public Cloneable<RectMask, Behaviour>, public CanvasElement {
public:
    // The clip rectangle in world space (x min, y min, x max, y max): the overlap of this mask's
    // rectangle and those of the enabled masks above it. Absent before the first rebuild and
    // while disabled.
    const std::optional<glm::vec4>& ClipRect() const { return m_clipRect; }
    // The world rectangle of this mask's own UI rectangle (corners 0 and 2).
    glm::vec4 WorldRect() const;
    // Whether the graphic lies wholly outside this mask's clip rectangle.
    bool IsCulled(const Graphic& graphic) const;

    // Works out the clip now (also what the rebuild does).
    void UpdateClip();

    void Rebuild(CanvasRebuildStage stage) override;
    bool IsElementAlive() const override { return IsAttached() && !IsDestroyed(); }
    const Transform* ElementTransform() const override;

    // The world rectangle (x min, y min, x max, y max) of a graphic's local rectangle.
    static glm::vec4 WorldRectOf(const Graphic& graphic);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void ClipSubtree(class SceneObject& object, bool clear);

    std::optional<glm::vec4> m_clipRect;
};

}  // namespace Engine::UI
