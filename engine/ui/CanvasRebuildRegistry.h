#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/ui/CanvasElement.h"

namespace Engine::UI {

// The queues of dirty canvas elements and the rebuild that empties them. The rebuild runs once
// per frame in the canvas-rebuild stage of the player loop (after the after-update steps, before
// drawing) and touches only registered elements:
//
//   1. layout part, over the layout queue sorted by transform depth (parents before children,
//      ties in registration order): PreLayout for all, Layout for all, PostLayout for all;
//   2. graphics part, over the graphic queue in registration order: PreRender for all, then
//      GraphicRebuild for all;
//   3. LayoutComplete for every element of the layout part, then GraphicUpdateComplete for
//      every element of the graphics part.
//
//   Engine::UI::CanvasRebuildRegistry::RegisterForLayoutRebuild(rebuilder);
//   Engine::UI::CanvasRebuildRegistry::ForceUpdateCanvases();   // rebuild now, not at the frame's stage
//
// Registration rules. An element is in each queue at most once (a pending flag): registering a
// pending element again answers false and changes nothing. While a part runs, its queue is the
// pass's: an element registered for graphics during the layout part joins this pass's graphics
// part; an element registered for the part that is running (or already finished this pass) is
// kept for the next rebuild, so nothing is lost and a pass never grows while it runs. Layout
// code should therefore mark layout dirty only on a real change, or it is rebuilt every frame.
// Elements skipped because they are not alive are dropped. Exceptions from an element are
// logged and end only that element's call. Main thread only.
class CanvasRebuildRegistry {
public:
    CanvasRebuildRegistry() = delete;

    // True when queued (for this pass or the next), false when already pending.
    static bool RegisterForLayoutRebuild(CanvasElement& element);
    static bool RegisterForGraphicRebuild(CanvasElement& element);
    // Removes the element from the queue (also from the pass that is running); no effect when it
    // is not there.
    static void UnregisterForLayoutRebuild(const CanvasElement& element);
    static void UnregisterForGraphicRebuild(const CanvasElement& element);
    static void Unregister(const CanvasElement& element);

    static bool IsLayoutPending(const CanvasElement& element);
    static bool IsGraphicPending(const CanvasElement& element);
    static std::size_t PendingLayoutCount();
    static std::size_t PendingGraphicCount();

    // True while the layout part of a rebuild runs (its three stages).
    static bool IsRebuildingLayout();
    // True while the graphics part of a rebuild runs (its two stages).
    static bool IsRebuildingGraphics();
    // True from the first stage of a rebuild to its last completion call.
    static bool IsRebuilding();

    // Runs a rebuild now for every canvas (all dirty elements). Called during a rebuild it does
    // nothing but log a warning: the running pass cannot restart itself.
    static void ForceUpdateCanvases();

    // Rebuilds run so far (frame stages that found work and forced updates); for tests and tools.
    static std::uint64_t RebuildCount();
    // Rebuild calls made to elements by the last rebuild (one per element and stage).
    static std::size_t LastRebuildCalls();

    // Empties both queues without rebuilding; for tests between cases.
    static void Clear();
};

}  // namespace Engine::UI
