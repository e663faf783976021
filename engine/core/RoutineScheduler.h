#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/LifeToken.h"
#include "engine/core/Routine.h"

namespace Engine {

class Behaviour;

namespace RoutineDetail {

// One started routine: its frame, its host, its owner if it has one, and what it waits for.
class RoutineState {
public:
    enum class Wait { Frame, Seconds, RealtimeSeconds, EndOfFrame, Condition, Operation, OtherRoutine };

    bool OwnerRevoked() const { return m_owner && m_owner->IsRevoked(); }

    Routine::Handle m_frame;
    Behaviour* m_host = nullptr;  // cleared when the routine ends; the host ends its routines before it goes
    // Not the host: the owner may go while its host stays, so the scheduler asks before every step.
    std::optional<LifeToken::Observer> m_owner;
    Wait m_wait = Wait::Frame;
    std::int64_t m_earliestFrame = 0;
    double m_until = 0.0;
    std::function<bool()> m_condition;
    AsyncOperation* m_operation = nullptr;
    LifeToken::Observer m_operationToken;
    std::weak_ptr<RoutineState> m_awaited;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_ended = false;
};

}  // namespace RoutineDetail

// Runs resumable routines: the first step inside Start, later steps in the routines stage (or the
// end-of-frame stage), one step per routine per frame at most, in the order the routines started.
// A routine that awaits another continues at once when that one ends during a routines stage, and
// at the next routines stage when it was stopped from elsewhere.
//
// A routine's frame is destroyed when it finishes or is stopped; a routine stopped while its own
// step runs (it destroyed its host, say) is destroyed as soon as that step suspends. No routine is
// resumed after its host is gone, nor after its owner's token is revoked (a routine started with an
// owner ends at the first stage or step after the revocation, without running again).
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Behaviour& host, Routine routine);
    RoutineHandle Start(Behaviour& host, const LifeToken& owner, Routine routine);
    void Stop(const RoutineHandle& routine);
    void StopAll(Behaviour& host);

    void RunRoutinesStage();
    void RunEndOfFrameStage();

    // The frame in which a routine suspended now may continue at the earliest.
    static std::int64_t NextFrameIndex();
    static std::int64_t EndOfFrameIndex();

    std::size_t Count() const;
    // Ends every routine without resuming it.
    void Clear();

private:
    using StatePtr = std::shared_ptr<RoutineDetail::RoutineState>;
    static std::shared_ptr<RoutineDetail::RoutineState> StateOf(const RoutineHandle& handle)
    {
        return handle.m_state.lock();
    }

    RoutineHandle Launch(Behaviour& host, Routine routine, std::optional<LifeToken::Observer> owner);
    friend RoutineHandle RoutineDetail::StartOnSameHost(RoutineDetail::RoutineState& state, Routine routine);
    void Resume(const StatePtr& state);
    void Finish(const StatePtr& state);
    void Stop(const StatePtr& state);
    bool IsReady(RoutineDetail::RoutineState& state);
    void RunWaiters(const RoutineDetail::RoutineState& ended);
    void Compact();

    std::vector<StatePtr> m_routines;
    int m_walkDepth = 0;
};

}  // namespace Engine
