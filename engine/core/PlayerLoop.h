#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cslib/utility/Delegate.h"
#include "engine/core/FrameStage.h"

namespace Engine {

class BehaviourRegistry;
class RoutineScheduler;
class SceneManager;

// How the loop measures time between frames.
enum class ClockMode : int {
    RealTime = 0,  // measured time; waits between frames through the idle waiter
    Virtual = 1,   // a fixed delta per frame and no waiting: 150 s of game time cost no wall time
};

// The frame: one pass over the stages of FrameStage, in their order. There is one loop per
// process, reached through Instance().
//
//   Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
//   loop.SetMode(Engine::ClockMode::Virtual);
//   loop.AddStageHandler(Engine::FrameStage::WebRequests, Delegate<>(this, &Requests::Progress));
//   loop.RunUntilQuit();
//
// Real time never spins: between frames the loop calls the idle waiter once with the time left
// until the next frame is due (with a target frame rate), or with at most MaxIdleWait() (without
// one). A waiter may return early, for example when a socket becomes readable; the next frame then
// runs at once so that it can handle what arrived. The default waiter sleeps.
class PlayerLoop {
public:
    using IdleWaiter = std::function<void(std::chrono::microseconds)>;
    // Told after each stage how long it took (its engine work and its handlers); the profiler's hook.
    using StageTimer = std::function<void(FrameStage, std::chrono::nanoseconds)>;

    static PlayerLoop& Instance();

    PlayerLoop(const PlayerLoop&) = delete;
    PlayerLoop& operator=(const PlayerLoop&) = delete;

    // Hook points. A handler added or removed while a stage runs takes effect from the next frame.
    void AddStageHandler(FrameStage stage, const CSLib::Utility::Delegate<>& handler);
    void RemoveStageHandler(FrameStage stage, const CSLib::Utility::Delegate<>& handler);

    // One timer at a time; an empty one removes it. It is measured only while set, and Reset
    // leaves it in place: its owner (the profiler) switches it off itself.
    void SetStageTimer(StageTimer timer) { m_stageTimer = std::move(timer); }

    // An empty waiter restores the default (sleep for the given time).
    void SetIdleWaiter(IdleWaiter waiter);
    // The longest wait between frames when no target frame rate is set (default 10 ms).
    std::chrono::microseconds MaxIdleWait() const { return m_maxIdleWait; }
    void SetMaxIdleWait(std::chrono::microseconds wait);

    ClockMode Mode() const { return m_mode; }
    void SetMode(ClockMode mode) { m_mode = mode; }
    // Seconds per frame on the virtual clock (default 1/60); values not positive and finite are refused.
    double VirtualDelta() const { return m_virtualDelta; }
    void SetVirtualDelta(double seconds);

    // Frames per second in real time; 0 or less (the default): as fast as work needs.
    int TargetFrameRate() const { return m_targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) { m_targetFrameRate = framesPerSecond; }

    // At most this many physics steps run in one frame; time beyond them is dropped so that a
    // slow frame cannot start a spiral of ever longer frames (default 8).
    int MaxFixedStepsPerFrame() const { return m_maxFixedSteps; }
    void SetMaxFixedStepsPerFrame(int steps);

    // Runs one frame without waiting before it. False (and nothing runs) once the loop has quit.
    bool RunFrame();
    // Runs up to `frames` frames (waiting between them in real time); returns how many ran.
    std::int64_t RunFrames(std::int64_t frames);
    // Runs frames until a quit request has run its quit steps, or `maxFrames` frames have run.
    std::int64_t RunUntilQuit(std::optional<std::int64_t> maxFrames = std::nullopt);

    // True once a quit request has run its quit steps; no frame runs after that until Reset.
    bool HasQuit() const { return m_hasQuit; }
    bool InFrame() const { return m_inFrame; }
    // The stage running now; meaningful while InFrame().
    FrameStage CurrentStage() const { return m_stage; }

    // Destroys every scene and surviving object (with their disable and destruction steps), drops
    // all routines and stage handlers, and returns time, application values and loop settings to
    // their start state. The player calls it at shutdown; tests call it between cases.
    void Reset();

    BehaviourRegistry& Behaviours() { return *m_behaviours; }
    RoutineScheduler& Routines() { return *m_routines; }
    SceneManager& Scenes() { return *m_scenes; }

private:
    PlayerLoop();
    ~PlayerLoop();

    void RunStage(FrameStage stage);
    void RunHandlers(FrameStage stage);
    void RunPhysics();
    void AdvanceTime();
    void RunQuitSteps();
    void WaitForNextFrame();

    std::unique_ptr<BehaviourRegistry> m_behaviours;
    std::unique_ptr<RoutineScheduler> m_routines;
    std::unique_ptr<SceneManager> m_scenes;

    // A stage's handlers, and the additions and removals asked for while that stage runs them,
    // applied in order once it is done (the handlers run in place, so the list must not move).
    struct PendingChange {
        bool add = false;
        CSLib::Utility::Delegate<> handler;
    };
    struct StageHandlers {
        std::vector<CSLib::Utility::Delegate<>> handlers;
        std::vector<PendingChange> pending;
        int running = 0;
    };
    void Add(StageHandlers& stage, const CSLib::Utility::Delegate<>& handler);
    void Remove(StageHandlers& stage, const CSLib::Utility::Delegate<>& handler);

    std::array<StageHandlers, kFrameStageCount> m_handlers;
    IdleWaiter m_idleWaiter;
    StageTimer m_stageTimer;
    std::chrono::microseconds m_maxIdleWait{10000};
    ClockMode m_mode = ClockMode::RealTime;
    double m_virtualDelta = 1.0 / 60.0;
    int m_targetFrameRate = 0;
    int m_maxFixedSteps = 8;

    double m_fixedAccumulator = 0.0;
    std::optional<std::chrono::steady_clock::time_point> m_lastFrameStart;
    std::optional<std::chrono::steady_clock::time_point> m_lastAdvance;
    bool m_inFrame = false;
    bool m_hasQuit = false;
    FrameStage m_stage = FrameStage::InputEvents;
};

}  // namespace Engine
