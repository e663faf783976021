/*
 * Drives the game frame by frame: RunFrame walks the stages in order, RunStage does a stage's
 * engine work, and RunHandlers then calls the handlers hooked to it. RunFrames and RunUntilQuit
 * repeat this, with WaitForNextFrame pacing real time in between. AdvanceTime, in the last stage,
 * sets the delta that RunPhysics accumulates in the next frame. A quit request is acted on once
 * the stages are done, and no frame runs after that until Reset. The loop's state has no lock.
 */
#include "engine/core/PlayerLoop.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/BehaviourRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/ImmediateGui.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace Engine {

using Clock = std::chrono::steady_clock;

namespace {

// Physics steps compare accumulated sums of deltas against the fixed step.
constexpr double kStepTolerance = 1e-9;

}  // namespace

PlayerLoop& PlayerLoop::Instance()
{
    // Never destroyed: objects still alive at process exit would otherwise run their destruction
    // steps after the logging they use has gone.
    static PlayerLoop* instance = new PlayerLoop();
    return *instance;
}

PlayerLoop::PlayerLoop()
    : m_behaviours(std::make_unique<BehaviourRegistry>()),
      m_routines(std::make_unique<RoutineScheduler>()),
      m_scenes(std::make_unique<SceneManager>())
{
}

// Defined here because the unique_ptr members need their complete types to destroy them, and the
// header only declares those types.
PlayerLoop::~PlayerLoop() = default;

// Duplicates are not filtered: a handler added twice runs twice per stage, and each removal takes
// away one of them.
void PlayerLoop::AddStageHandler(FrameStage stage, const CSLib::Utility::Delegate<>& handler)
{
    if (!handler) {
        ConsoleLog::Warning("AddStageHandler: an empty handler was not added");
        return;
    }
    StageHandlers& handlers = m_handlers[static_cast<std::size_t>(stage)];
    if (handlers.running > 0) {
        handlers.pending.push_back({true, handler});
        return;
    }
    Add(handlers, handler);
}

void PlayerLoop::RemoveStageHandler(FrameStage stage, const CSLib::Utility::Delegate<>& handler)
{
    StageHandlers& handlers = m_handlers[static_cast<std::size_t>(stage)];
    if (handlers.running > 0) {
        handlers.pending.push_back({false, handler});
        return;
    }
    Remove(handlers, handler);
}

void PlayerLoop::Add(StageHandlers& stage, const CSLib::Utility::Delegate<>& handler)
{
    stage.handlers.push_back(handler);
}

// Removes the most recently added match only; a handler that is not in the list is ignored.
void PlayerLoop::Remove(StageHandlers& stage, const CSLib::Utility::Delegate<>& handler)
{
    auto& handlers = stage.handlers;
    auto found = std::find(handlers.rbegin(), handlers.rend(), handler);
    if (found != handlers.rend()) {
        // A reverse iterator's base() is one element further on, hence the step with next. For [A,
        // B, A] and handler A, found refers to index 2, and next(found).base() points at index 2
        // as well.
        handlers.erase(std::next(found).base());
    }
}

void PlayerLoop::SetIdleWaiter(IdleWaiter waiter)
{
    m_idleWaiter = std::move(waiter);
}

void PlayerLoop::SetMaxIdleWait(std::chrono::microseconds wait)
{
    // A negative wait becomes zero, which WaitForNextFrame takes as no wait at all.
    m_maxIdleWait = wait < std::chrono::microseconds::zero() ? std::chrono::microseconds::zero() : wait;
}

void PlayerLoop::SetVirtualDelta(double seconds)
{
    // The finite test is needed as well because NaN compares false with everything and would pass
    // the second test.
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        ConsoleLog::Warning("SetVirtualDelta: {0} refused; the delta must be above 0", seconds);
        return;
    }
    m_virtualDelta = seconds;
}

void PlayerLoop::SetMaxFixedStepsPerFrame(int steps)
{
    if (steps < 1) {
        ConsoleLog::Warning("SetMaxFixedStepsPerFrame: {0} refused; at least one step", steps);
        return;
    }
    m_maxFixedSteps = steps;
}

// Runs each stage once, then any requested quit steps. A nested call, for example from a handler,
// is refused before it changes any state.
bool PlayerLoop::RunFrame()
{
    if (m_hasQuit) {
        return false;
    }
    if (m_inFrame) {
        ConsoleLog::Error("RunFrame: a frame is already running; frames cannot nest");
        return false;
    }
    m_inFrame = true;
    Application::SetPlaying(true);
    const Clock::time_point frameStart = Clock::now();
    m_lastFrameStart = frameStart;
    // Without an earlier advance, the first real-time delta is measured from the start of this
    // frame.
    if (!m_lastAdvance) {
        m_lastAdvance = frameStart;
    }
    for (std::size_t index = 0; index < kFrameStageCount; ++index) {
        m_stage = static_cast<FrameStage>(index);
        if (m_stageTimer) {
            const Clock::time_point stageStart = Clock::now();
            RunStage(m_stage);
            const StageTimer timer = m_stageTimer;  // the timer may replace itself
            if (timer) {  // or be removed by the stage (the profiler switched off in an Update)
                timer(m_stage, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - stageStart));
            }
        } else {
            RunStage(m_stage);
        }
        // Runs between stages, once the engine work, handlers and timer of this one have returned.
        m_behaviours->FreeGraveyard();
    }
    m_scenes->FreeRetired();
    // Tested only after the last stage, so a quit requested during Update still lets the rest of
    // the frame run.
    if (Application::IsQuitRequested()) {
        RunQuitSteps();
        m_behaviours->FreeGraveyard();
        m_hasQuit = true;
        Application::SetPlaying(false);
    }
    m_inFrame = false;
    return true;
}

void PlayerLoop::RunStage(FrameStage stage)
{
    switch (stage) {
    case FrameStage::PendingStarts:
        m_behaviours->RunStarts();
        break;
    case FrameStage::Physics:
        // Physics handlers run once per fixed step, inside RunPhysics.
        RunPhysics();
        // Returning skips the RunHandlers call below, which would run the physics handlers once
        // more than there were steps.
        return;
    case FrameStage::Update:
        m_behaviours->RunUpdate();
        break;
    case FrameStage::Routines:
        m_routines->RunRoutinesStage();
        break;
    case FrameStage::LateUpdate:
        m_behaviours->RunLateUpdate();
        break;
    case FrameStage::ImmediateGui:
        ImmediateGui::BeginPass();
        m_behaviours->RunGui();
        break;
    case FrameStage::EndOfFrame:
        m_routines->RunEndOfFrameStage();
        break;
    case FrameStage::DeferredDestruction:
        m_scenes->ApplyPendingLoad();
        m_behaviours->RunDeferredDestruction();
        break;
    case FrameStage::TimeAdvance:
        AdvanceTime();
        break;
    case FrameStage::InputEvents:
    case FrameStage::WebRequests:
    case FrameStage::CanvasRebuild:
    case FrameStage::Drawing:
        break;
    }
    RunHandlers(stage);
}

// A handler that throws is logged and the ones after it still run. The running count makes
// AddStageHandler and RemoveStageHandler defer their changes until the pass is over.
void PlayerLoop::RunHandlers(FrameStage stage)
{
    StageHandlers& handlers = m_handlers[static_cast<std::size_t>(stage)];
    if (handlers.handlers.empty()) {
        return;
    }
    // Run in place, without a copy of the list each frame: changes asked for meanwhile wait in
    // `pending`, so the handlers that were there when the stage began run, and only those.
    {
        BehaviourRegistry::StepScope scope(*m_behaviours);
        ++handlers.running;
        const std::size_t count = handlers.handlers.size();
        for (std::size_t index = 0; index < count; ++index) {
            try {
                handlers.handlers[index]();
            } catch (const std::exception& error) {
                ConsoleLog::Error("A frame-stage handler failed: {0}", error.what());
            } catch (...) {
                ConsoleLog::Error("A frame-stage handler failed");
            }
        }
        --handlers.running;
    }
    if (handlers.running == 0 && !handlers.pending.empty()) {
        for (const PendingChange& change : handlers.pending) {
            // Applied in the order asked, so a removal followed by an addition of the same handler
            // leaves it registered, now at the end.
            change.add ? Add(handlers, change.handler) : Remove(handlers, change.handler);
        }
        handlers.pending.clear();
    }
}

// Turns the frame's scaled delta into whole fixed steps and carries the remainder over. With a
// step of 0.02 and a delta of 0.05, two steps run and 0.01 stays for the next frame.
void PlayerLoop::RunPhysics()
{
    m_fixedAccumulator += Time::s_deltaTime;
    int steps = 0;
    // Inside a physics step the step is the delta, so FixedUpdate code can use DeltaTime() alike.
    const double frameDelta = Time::s_deltaTime;
    // The tolerance lets a step run when rounding has left the sum a hair below the fixed delta.
    while (m_fixedAccumulator + kStepTolerance >= Time::s_fixedDeltaTime && steps < m_maxFixedSteps) {
        Time::s_deltaTime = Time::s_fixedDeltaTime;
        m_behaviours->RunFixedUpdate();
        RunHandlers(FrameStage::Physics);
        // Restored before the subtraction and after every step, so later stages see the frame's
        // own delta again.
        Time::s_deltaTime = frameDelta;
        m_fixedAccumulator -= Time::s_fixedDeltaTime;
        ++steps;
    }
    // With a cap of 8 and a step of 0.02, an accumulated 0.25 leaves 0.09 after eight steps. All
    // of it goes, including the part smaller than a step.
    if (m_fixedAccumulator + kStepTolerance >= Time::s_fixedDeltaTime) {
        m_fixedAccumulator = 0.0;  // beyond the cap: dropped
    }
    // A step admitted by the tolerance can leave a tiny negative remainder.
    if (m_fixedAccumulator < 0.0) {
        m_fixedAccumulator = 0.0;
    }
}

// Moves the clock by the virtual delta, or by the measured time since the last advance. An
// unscaled 0.02 at time scale 0.5 adds 0.02 to the unscaled time and 0.01 to the scaled time.
void PlayerLoop::AdvanceTime()
{
    double unscaled = m_virtualDelta;
    if (m_mode == ClockMode::RealTime) {
        const Clock::time_point now = Clock::now();
        unscaled = std::chrono::duration<double>(now - m_lastAdvance.value_or(now)).count();
        // A long stall counts as no more than the maximum delta, though m_lastAdvance still moves
        // to now, so the excess is not made up later.
        unscaled = std::min(unscaled, Time::s_maximumDeltaTime);
        m_lastAdvance = now;
    }
    Time::s_unscaledDeltaTime = unscaled;
    Time::s_deltaTime = unscaled * Time::s_timeScale;
    Time::s_unscaledTime += unscaled;
    Time::s_time += Time::s_deltaTime;
    ++Time::s_frameCount;
}

void PlayerLoop::RunQuitSteps()
{
    m_behaviours->RunQuit();
}

// Waits at most once and does not check that the full time passed, since a waiter may return
// early. The virtual clock and the very first frame do not wait.
void PlayerLoop::WaitForNextFrame()
{
    if (m_mode != ClockMode::RealTime || !m_lastFrameStart) {
        return;
    }
    std::chrono::microseconds wait = m_maxIdleWait;
    if (m_targetFrameRate > 0) {
        const auto period = std::chrono::duration<double>(1.0 / m_targetFrameRate);
        // Due time counts from the start of the last frame, so its work is part of the period. At
        // 50 frames per second the period is 20 ms; if 5 ms have passed, 15 ms remain.
        const Clock::time_point due = *m_lastFrameStart + std::chrono::duration_cast<Clock::duration>(period);
        const Clock::time_point now = Clock::now();
        if (now >= due) {
            return;
        }
        // Rounded up, because rounding down could ask for a wait that ends just before the frame
        // is due.
        wait = std::chrono::ceil<std::chrono::microseconds>(due - now);
    }
    if (wait <= std::chrono::microseconds::zero()) {
        return;
    }
    if (m_idleWaiter) {
        m_idleWaiter(wait);
    } else {
        std::this_thread::sleep_for(wait);
    }
}

std::int64_t PlayerLoop::RunFrames(std::int64_t frames)
{
    std::int64_t ran = 0;
    while (ran < frames && !m_hasQuit) {
        WaitForNextFrame();
        // A refused frame ends the loop. When called from inside a frame, m_hasQuit can stay
        // false, and the loop would otherwise never finish.
        if (!RunFrame()) {
            break;
        }
        ++ran;
    }
    return ran;
}

// Without maxFrames only a quit or a refused frame ends the loop; a maxFrames of zero runs
// nothing.
std::int64_t PlayerLoop::RunUntilQuit(std::optional<std::int64_t> maxFrames)
{
    std::int64_t ran = 0;
    while (!m_hasQuit && (!maxFrames || ran < *maxFrames)) {
        WaitForNextFrame();
        if (!RunFrame()) {
            break;
        }
        ++ran;
    }
    return ran;
}

void PlayerLoop::Reset()
{
    if (m_inFrame || m_behaviours->InStep()) {
        ConsoleLog::Error("PlayerLoop::Reset inside a frame or an engine step is refused; call it between frames");
        return;
    }
    // Scenes go first, while the routines and behaviours they may still use exist; the retired
    // ones are freed after both have been cleared.
    m_scenes->DestroyAll();
    m_routines->Clear();
    m_behaviours->Clear();
    m_scenes->FreeRetired();
    for (StageHandlers& handlers : m_handlers) {
        handlers.handlers.clear();
        handlers.pending.clear();
    }
    m_idleWaiter = nullptr;
    // The values from here on repeat the member initialisers in the header, so a changed default
    // must be changed in both places.
    m_maxIdleWait = std::chrono::microseconds(10000);
    m_mode = ClockMode::RealTime;
    m_virtualDelta = 1.0 / 60.0;
    m_targetFrameRate = 0;
    m_maxFixedSteps = 8;
    m_fixedAccumulator = 0.0;
    m_lastFrameStart.reset();
    m_lastAdvance.reset();
    m_hasQuit = false;
    m_stage = FrameStage::InputEvents;
    Time::ResetClock();
    Application::ResetState();
}

}  // namespace Engine
