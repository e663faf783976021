#pragma once

namespace Engine {
class Transform;
}

namespace Engine::UI {

// The stages of a canvas rebuild, in the order they run. The three layout stages run over the
// elements registered for a layout rebuild (parents before children); the two graphics stages
// over the elements registered for a graphic rebuild (in registration order).
enum class CanvasRebuildStage : int {
    PreLayout = 0,       // cache what layout will read (a scroll view's scrollbar sizes)
    Layout = 1,          // layout groups compute their sizes and place their children
    PostLayout = 2,      // read the finished placement (a scroll view's bounds and scrollbars)
    PreRender = 3,       // masks work out their clip rectangles and which graphics are culled
    GraphicRebuild = 4,  // graphics rebuild their meshes and materials
};

// Something that takes part in a canvas rebuild: a layout rebuilder, a scroll view, a graphic,
// a mask. Register it with CanvasRebuildRegistry when it is dirty; the registry calls Rebuild
// once per stage of the part it is registered for, and the completion call after all stages.
//
//   class Gauge : public Engine::Behaviour, public Engine::UI::CanvasElement { ... };
//   Engine::UI::CanvasRebuildRegistry::RegisterForGraphicRebuild(gauge);
//
// An element that is destroyed leaves every queue in its destructor; one that reports itself
// not alive (a component destroyed earlier this frame) is skipped.
class CanvasElement {
public:
    virtual ~CanvasElement();

    virtual void Rebuild(CanvasRebuildStage stage) = 0;
    // After every layout stage of the pass (for an element registered for layout).
    virtual void LayoutComplete() {}
    // After both graphics stages of the pass (for an element registered for graphics).
    virtual void GraphicUpdateComplete() {}
    // False once the element must no longer be rebuilt (for a component: once it is destroyed).
    virtual bool IsElementAlive() const { return true; }
    // The transform whose depth orders layout rebuilds (parents first); null sorts as a root.
    virtual const Transform* ElementTransform() const = 0;

protected:
    CanvasElement() = default;
    // A copy (a cloned component) starts unregistered.
    CanvasElement(const CanvasElement&) {}
    CanvasElement& operator=(const CanvasElement&) { return *this; }
};

}  // namespace Engine::UI
