#pragma once

#include "engine/core/LifeToken.h"
#include "engine/ui/CanvasElement.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

// Runs the layout passes over a rectangle's tree: horizontal input (children before parents),
// horizontal output (parents before children), then the same vertically. A dirty layout is
// rebuilt at the canvas stage through the rebuild registry; one rectangle can be rebuilt now.
//
//   Engine::UI::LayoutRebuilder::MarkLayoutForRebuild(itemRect);   // its outermost group, this frame
//   Engine::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(listRect);
class LayoutRebuilder : public CanvasElement {
public:
    explicit LayoutRebuilder(UiRect& root);
    ~LayoutRebuilder() override;

    // Marks the layout of the outermost enclosing group (walking up through parents with an
    // active group; the rectangle itself when none) for the next canvas rebuild. For a rectangle
    // that is not active in the hierarchy it marks from its parent (a group loses a child).
    static void MarkLayoutForRebuild(UiRect& rect);
    // Runs every pass over the rectangle's tree now.
    static void ForceRebuildLayoutImmediate(UiRect& rect);
    // Rebuilders kept for marked roots (for tests).
    static std::size_t PooledCount();

    void Rebuild(CanvasRebuildStage stage) override;
    void LayoutComplete() override;
    bool IsElementAlive() const override;
    const Transform* ElementTransform() const override;

private:
    UiRect* m_root;
    LifeToken::Observer m_rootLife;
};

}  // namespace Engine::UI
