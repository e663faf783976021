#pragma once

#include <deque>
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/ObjectRef.h"

namespace Engine::UI {
class UiEventSystem;
class UiRect;
}  // namespace Engine::UI

// A scripted finger for headless runs: gestures become pointer input injected into the event
// system, as a window would deliver it, so the lists see real presses, drags and releases. The
// script runs one step per frame, and no step before its time of play, so a slow frame delays a
// gesture but never squeezes it into fewer frames.
//
//   script.Drag(0.5f, listRect, {0, -100}, {0, 300}, 15, 10);   // press, 15 moves, rest, release
//   script.Call(2.5f, [list] { list->SrollToCell(1234, 50000.0f); });
//   script.Step(playSeconds);                                      // once per frame
class DemoScrollScript {
public:
    explicit DemoScrollScript(Engine::UI::UiEventSystem& events);

    // From `start` (relative to the target's centre, screen units, y up) the pointer is pressed,
    // moves by `by` in `moves` equal steps, one per frame, rests `restFrames` frames and is
    // released. No rest makes a fling: the release comes while the finger still moves.
    void Drag(float at, const Engine::ObjectRef<Engine::UI::UiRect>& target, glm::vec2 start, glm::vec2 by, int moves,
              int restFrames);
    void Call(float at, std::function<void()> call);

    // Runs the next step when it is due.
    void Step(float playSeconds);
    bool Finished() const { return m_steps.empty(); }

private:
    struct TimedStep {
        float at;
        std::function<void()> run;
    };

    void Add(float at, std::function<void()> run);

    Engine::ObjectRef<Engine::UI::UiEventSystem> m_events;
    std::deque<TimedStep> m_steps;
};
