#pragma once

#include <cstddef>

namespace Engine {

// The stages of one frame, in the order the player loop runs them. Stages that other modules
// provide (input and UI events, web-request progress, canvas rebuild, drawing) are only hook
// points here; a module fills them with PlayerLoop::AddStageHandler. Handlers of a stage that
// also has engine work (starts, physics, per-frame steps, routines...) run after that work.
enum class FrameStage : int {
    InputEvents = 0,      // input and UI events (hook)
    PendingStarts,        // Start of behaviours enabled since the last pass, in enable order
    Physics,              // FixedUpdate, as many fixed steps as the accumulated time asks (capped)
    Update,               // Update
    WebRequests,          // web-request progress (hook)
    Routines,             // resumable routines waiting on a frame, seconds, a condition, an operation
    LateUpdate,           // LateUpdate
    CanvasRebuild,        // layout, then graphics (hook)
    Drawing,              // drawing (hook)
    ImmediateGui,         // OnGui
    EndOfFrame,           // routines waiting for the end of the frame
    DeferredDestruction,  // pending scene replacement, then objects and components destroyed this frame
    TimeAdvance,          // the clock moves on; after it, a requested quit runs its quit steps
};

inline constexpr std::size_t kFrameStageCount = static_cast<std::size_t>(FrameStage::TimeAdvance) + 1;

}  // namespace Engine
