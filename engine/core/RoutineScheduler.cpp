/*
 * Steps coroutines across frames on behalf of host behaviours. Launch() registers a shared
 * RoutineState and runs the first step; when a routine suspends, the Suspend functions at the end
 * write into that state what it waits for, and the two stage walks later resume it through
 * Resume(). Finish() alone destroys a coroutine frame. Walks go over a copy of m_routines, since a
 * step may start or stop routines, and ended entries stay in the list until Compact() or Clear()
 * removes them.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/Behaviour.h"
#include "engine/core/BehaviourRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Engine {

using RoutineDetail::RoutineState;

namespace {

// Frame times are sums of deltas; a wait of exactly 1 s over 60 frames of 1/60 s must not miss.
constexpr double kTimeTolerance = 1e-9;

}  // namespace

bool RoutineHandle::IsRunning() const
{
    std::shared_ptr<RoutineState> state = m_state.lock();
    // A requested stop or a revoked owner counts as ended here, although the frame may still be on
    // the stack. A default handle and one whose state is gone both lock to null.
    return state && !state->m_ended && !state->m_stopRequested && !state->OwnerRevoked();
}

void RoutineHandle::Stop()
{
    PlayerLoop::Instance().Routines().Stop(*this);
}

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler()
{
    // Coroutine handles do not free their frames by themselves, so each remaining routine has to
    // be stopped before the list goes.
    Clear();
}

std::int64_t RoutineScheduler::NextFrameIndex()
{
    // A routine suspended during frame 10 gets 11, so no later check in frame 10 can resume it.
    // Between frames the current count is returned as it is.
    return PlayerLoop::Instance().InFrame() ? Time::FrameCount() + 1 : Time::FrameCount();
}

std::int64_t RoutineScheduler::EndOfFrameIndex()
{
    const PlayerLoop& loop = PlayerLoop::Instance();
    if (!loop.InFrame()) {
        return Time::FrameCount();
    }
    // Awaited in frame 10 before the end-of-frame stage this gives 10; awaited during that stage
    // it gives 11, so a loop over EndOfFrame takes one step per frame.
    return loop.CurrentStage() < FrameStage::EndOfFrame ? Time::FrameCount() : Time::FrameCount() + 1;
}

RoutineHandle RoutineScheduler::Start(Behaviour& host, Routine routine)
{
    return Launch(host, std::move(routine), std::nullopt);
}

RoutineHandle RoutineScheduler::Start(Behaviour& host, const LifeToken& owner, Routine routine)
{
    return Launch(host, std::move(routine), owner.Observe());
}

RoutineHandle RoutineScheduler::Launch(Behaviour& host, Routine routine, std::optional<LifeToken::Observer> owner)
{
    if (!routine.IsValid()) {
        ConsoleLog::Warning("StartRoutine: the routine was already started or moved from; nothing runs");
        return {};
    }
    // The order matters: Owner() is asked only once the host is known to be attached. Returning
    // early destroys the unstarted frame along with the routine parameter.
    if (host.IsDestroyed() || !host.IsAttached() || !host.Owner().IsLive() || !host.Owner().ActiveInHierarchy()) {
        ConsoleLog::Warning(
            "StartRoutine on \"{0}\": the object is not active in a loaded scene; the routine does not run",
            host.IsAttached() ? host.Owner().Name() : std::string());
        return {};
    }
    if (owner && owner->IsRevoked()) {
        // An owner already gone: the routine is dropped unstarted, as it would end at its first step.
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->m_frame = routine.Release();
    // The awaitables and the owner gate dereference this pointer, so it must be set before the
    // first step.
    state->m_frame.promise().m_state = state.get();
    state->m_host = &host;
    state->m_owner = std::move(owner);
    ++host.m_routineCount;
    // Registered before the first step, so that a StopAll() called from within that step finds the
    // routine.
    m_routines.push_back(state);
    Resume(state);
    return RoutineHandle(state);
}

void RoutineScheduler::Resume(const StatePtr& state)
{
    if (state->OwnerRevoked()) {
        Finish(state);
        return;
    }
    // A routine that suspends on something other than the engine's awaitables waits one frame.
    state->m_wait = RoutineState::Wait::Frame;
    // Set before resume(), because the engine's awaitables overwrite the wait while the step runs.
    state->m_earliestFrame = NextFrameIndex();
    state->m_running = true;
    {
        BehaviourRegistry::StepScope scope(PlayerLoop::Instance().Behaviours());
        state->m_frame.resume();
    }
    state->m_running = false;
    // The frame is still there to be asked: Stop() only marks a running routine. One whose
    // exception escaped has reached its final suspension, so it is done as well.
    if (state->m_frame.done() || state->m_stopRequested || state->OwnerRevoked()) {
        Finish(state);
    }
}

void RoutineScheduler::Finish(const StatePtr& state)
{
    if (state->m_ended) {
        return;
    }
    // Marked first, so that a Stop() reached from the destructors of the frame's locals returns at
    // once instead of finishing twice.
    state->m_ended = true;
    // Already null when the routine was stopped during its own step; the host's count has then
    // been lowered.
    if (state->m_host != nullptr) {
        --state->m_host->m_routineCount;
        state->m_host = nullptr;
    }
    state->m_condition = nullptr;
    state->m_operation = nullptr;
    if (Routine::Handle frame = std::exchange(state->m_frame, {})) {
        // The frame's locals are destroyed here and may run code of their own.
        BehaviourRegistry::StepScope scope(PlayerLoop::Instance().Behaviours());
        frame.destroy();
    }
}

void RoutineScheduler::Stop(const RoutineHandle& routine)
{
    if (StatePtr state = StateOf(routine)) {
        Stop(state);
    }
}

void RoutineScheduler::Stop(const StatePtr& state)
{
    if (state->m_ended) {
        return;
    }
    if (state->m_running) {
        // Its frame is on the stack; it is destroyed as soon as the current step suspends.
        state->m_stopRequested = true;
        // The host is let go now, as it may be destroyed before the step suspends.
        if (state->m_host != nullptr) {
            --state->m_host->m_routineCount;
            state->m_host = nullptr;
        }
        return;
    }
    Finish(state);
}

void RoutineScheduler::StopAll(Behaviour& host)
{
    if (host.m_routineCount == 0) {
        return;
    }
    const std::vector<StatePtr> routines = m_routines;
    for (const StatePtr& state : routines) {
        if (state->m_host == &host) {
            Stop(state);
        }
    }
}

bool RoutineScheduler::IsReady(RoutineState& state)
{
    const std::int64_t frame = Time::FrameCount();
    switch (state.m_wait) {
    case RoutineState::Wait::Frame:
        return frame >= state.m_earliestFrame;
    case RoutineState::Wait::Seconds:
        // The frame test makes even a wait of 0 seconds last until the next frame.
        return frame >= state.m_earliestFrame && Time::TimeSinceStartExact() + kTimeTolerance >= state.m_until;
    case RoutineState::Wait::RealtimeSeconds:
        return frame >= state.m_earliestFrame && Time::UnscaledTimeSinceStartExact() + kTimeTolerance >= state.m_until;
    case RoutineState::Wait::EndOfFrame:
        // These waits are resumed by RunEndOfFrameStage(), which checks the earliest frame itself.
        return false;
    case RoutineState::Wait::Condition:
        // The frame test comes first, so the condition is not evaluated again in the frame in
        // which await_ready() already asked it.
        return frame >= state.m_earliestFrame && state.m_condition && state.m_condition();
    case RoutineState::Wait::Operation:
        // The token is asked before the pointer is used, because the operation is not kept alive
        // by the wait.
        if (state.m_operationToken.IsRevoked()) {
            ConsoleLog::Warning("A routine waited on an operation that was destroyed; it continues");
            return true;
        }
        return state.m_operation->IsDone();
    case RoutineState::Wait::OtherRoutine: {
        StatePtr awaited = state.m_awaited.lock();
        return !awaited || awaited->m_ended || awaited->OwnerRevoked();
    }
    }
    return true;
}

// Resumes the routines that awaited the ended one, and recurses when they end too: if A awaits B
// and B awaits C, the end of C can carry through B to A within the same stage.
void RoutineScheduler::RunWaiters(const RoutineState& ended)
{
    const std::vector<StatePtr> routines = m_routines;
    for (const StatePtr& state : routines) {
        if (!state->m_ended && !state->m_running && state->m_wait == RoutineState::Wait::OtherRoutine &&
            state->m_awaited.lock().get() == &ended) {
            Resume(state);
            if (state->m_ended) {
                RunWaiters(*state);
            }
        }
    }
}

void RoutineScheduler::RunRoutinesStage()
{
    if (m_routines.empty()) {
        return;
    }
    // While this is above zero, Compact() leaves the list alone.
    ++m_walkDepth;
    const std::vector<StatePtr> routines = m_routines;
    for (const StatePtr& state : routines) {
        if (state->m_ended || state->m_running) {
            continue;
        }
        if (state->OwnerRevoked()) {
            // Its wait is not asked: a condition may read the owner that is gone.
            Stop(state);
            continue;
        }
        if (state->m_wait == RoutineState::Wait::EndOfFrame) {
            continue;
        }
        bool ready = false;
        // A condition runs outside the coroutine, so the promise does not catch what it throws.
        // Uncaught, it would leave the stage with m_walkDepth still raised, and Compact() would
        // stop erasing.
        try {
            ready = IsReady(*state);
        } catch (...) {
            RoutineDetail::LogEscapedException(state.get());
            Stop(state);
            continue;
        }
        if (ready) {
            Resume(state);
            if (state->m_ended) {
                RunWaiters(*state);
            }
        }
    }
    --m_walkDepth;
    Compact();
}

void RoutineScheduler::RunEndOfFrameStage()
{
    if (m_routines.empty()) {
        return;
    }
    ++m_walkDepth;
    const std::int64_t frame = Time::FrameCount();
    const std::vector<StatePtr> routines = m_routines;
    for (const StatePtr& state : routines) {
        // Revoked owners need no test here, since Resume() finishes such a routine without
        // stepping it.
        if (!state->m_ended && !state->m_running && state->m_wait == RoutineState::Wait::EndOfFrame &&
            frame >= state->m_earliestFrame) {
            Resume(state);
            if (state->m_ended) {
                RunWaiters(*state);
            }
        }
    }
    --m_walkDepth;
    Compact();
}

void RoutineScheduler::Compact()
{
    if (m_walkDepth == 0) {
        std::erase_if(m_routines, [](const StatePtr& state) { return state->m_ended; });
    }
}

std::size_t RoutineScheduler::Count() const
{
    return static_cast<std::size_t>(
        std::count_if(m_routines.begin(), m_routines.end(), [](const StatePtr& state) { return !state->m_ended; }));
}

void RoutineScheduler::Clear()
{
    const std::vector<StatePtr> routines = m_routines;
    for (const StatePtr& state : routines) {
        Stop(state);
    }
    m_routines.clear();
    m_walkDepth = 0;
}

namespace RoutineDetail {

void SuspendForFrame(RoutineState& state)
{
    state.m_wait = RoutineState::Wait::Frame;
    state.m_earliestFrame = RoutineScheduler::NextFrameIndex();
}

void SuspendForSeconds(RoutineState& state, double seconds, bool realtime)
{
    state.m_wait = realtime ? RoutineState::Wait::RealtimeSeconds : RoutineState::Wait::Seconds;
    state.m_earliestFrame = RoutineScheduler::NextFrameIndex();
    const double now = realtime ? Time::UnscaledTimeSinceStartExact() : Time::TimeSinceStartExact();
    // Negative seconds count as 0. A wait of 3.5 begun at 12.0 ends at 15.5.
    state.m_until = now + (seconds > 0.0 ? seconds : 0.0);
}

void SuspendForEndOfFrame(RoutineState& state)
{
    state.m_wait = RoutineState::Wait::EndOfFrame;
    state.m_earliestFrame = RoutineScheduler::EndOfFrameIndex();
}

void SuspendUntil(RoutineState& state, std::function<bool()> predicate)
{
    state.m_wait = RoutineState::Wait::Condition;
    state.m_earliestFrame = RoutineScheduler::NextFrameIndex();
    state.m_condition = std::move(predicate);
}

void SuspendForOperation(RoutineState& state, AsyncOperation& operation)
{
    state.m_wait = RoutineState::Wait::Operation;
    state.m_operation = &operation;
    state.m_operationToken = operation.LifeToken().Observe();
}

void SuspendForRoutine(RoutineState& state, const RoutineHandle& other)
{
    state.m_wait = RoutineState::Wait::OtherRoutine;
    state.m_awaited = other.m_state;
}

RoutineHandle StartOnSameHost(RoutineState& state, Routine routine)
{
    // The host is null once a stop was requested during the current step. The new routine is then
    // dropped unstarted, and the empty handle counts as not running.
    if (state.m_host == nullptr) {
        return {};
    }
    return PlayerLoop::Instance().Routines().Launch(*state.m_host, std::move(routine), state.m_owner);
}

bool OwnerRevoked(const RoutineState& state)
{
    return state.OwnerRevoked();
}

void LogEscapedException(RoutineState* state) noexcept
{
    try {
        std::string host = state != nullptr && state->m_host != nullptr ? state->m_host->Owner().Name() : std::string();
        try {
            // Rethrows the exception being handled to learn its type, so this function may be
            // called only while one is being handled, as in unhandled_exception() or a catch
            // block.
            throw;
        } catch (const std::exception& error) {
            ConsoleLog::Error("A routine of \"{0}\" ended with an exception: {1}", host, error.what());
        } catch (...) {
            ConsoleLog::Error("A routine of \"{0}\" ended with an exception", host);
        }
    } catch (...) {
        // Logging never throws into the routine's frame.
    }
}

}  // namespace RoutineDetail

}  // namespace Engine
