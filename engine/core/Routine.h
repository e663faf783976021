#pragma once

#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/AsyncOperation.h"

namespace Engine {

class Routine;
class RoutineHandle;

namespace RoutineDetail {

// The scheduler's record of one running routine; defined in RoutineScheduler.h.
class RoutineState;

// The suspension steps the awaitables below hand to the scheduler.
void SuspendForFrame(RoutineState& state);
void SuspendForSeconds(RoutineState& state, double seconds, bool realtime);
void SuspendForEndOfFrame(RoutineState& state);
void SuspendUntil(RoutineState& state, std::function<bool()> predicate);
void SuspendForOperation(RoutineState& state, AsyncOperation& operation);
void SuspendForRoutine(RoutineState& state, const RoutineHandle& other);
// Starts `routine` on the host of `state`, for its owner if it has one (its first step runs at once).
RoutineHandle StartOnSameHost(RoutineState& state, Routine routine);
// The routine was started for an owner whose token is now revoked.
bool OwnerRevoked(const RoutineState& state);
void LogEscapedException(RoutineState* state) noexcept;

template <typename Inner>
struct OwnerGate;

}  // namespace RoutineDetail

// A handle to a started routine, returned by Behaviour::StartRoutine. It does not own the routine:
// once the routine has finished, was stopped, its host was destroyed or its owner's token revoked,
// IsRunning() is false.
// Awaiting a handle waits until the routine it names has ended, whatever the reason.
class RoutineHandle {
public:
    RoutineHandle() = default;

    bool IsRunning() const;
    // Ends the routine without resuming it again; nothing for a routine that has already ended.
    void Stop();

    friend bool operator==(const RoutineHandle& left, const RoutineHandle& right)
    {
        return !left.m_state.owner_before(right.m_state) && !right.m_state.owner_before(left.m_state);
    }

    bool await_ready() const noexcept { return !IsRunning(); }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiting) const
    {
        RoutineDetail::SuspendForRoutine(*awaiting.promise().m_state, *this);
    }
    void await_resume() const noexcept {}

private:
    friend class RoutineScheduler;
    friend void RoutineDetail::SuspendForRoutine(RoutineDetail::RoutineState& state, const RoutineHandle& other);
    explicit RoutineHandle(std::weak_ptr<RoutineDetail::RoutineState> state) : m_state(std::move(state)) {}

    std::weak_ptr<RoutineDetail::RoutineState> m_state;
};

// The return type of a resumable routine (a C++20 coroutine). A routine runs only once started on
// a host behaviour; its first step runs at once, inside StartRoutine, and every later step in a
// later frame, when what it awaits is ready.
//
//   Engine::Routine Splash::Wait() { co_await Engine::WaitSeconds(3.5f); StartRun(); }
//   StartRoutine(Wait());
//
// Inside a routine, `co_await Other();` starts Other on the same host (for the same owner, when the
// routine was started with one) and waits for its end;
// `co_await someOperation;` waits for an AsyncOperation. A routine that is never started is
// dropped without running. An exception that escapes a routine is logged and ends that routine.
class Routine {
public:
    struct promise_type {
        RoutineDetail::RoutineState* m_state = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { RoutineDetail::LogEscapedException(m_state); }

        // Every await passes the owner gate (RoutineDetail::OwnerGate).
        template <typename Operation>
        requires std::derived_from<std::remove_cvref_t<Operation>, AsyncOperation>
        auto await_transform(Operation& operation);
        auto await_transform(Routine&& routine);
        template <typename Awaitable>
        requires(!std::derived_from<std::remove_cvref_t<Awaitable>, AsyncOperation> &&
                 !std::same_as<std::remove_cvref_t<Awaitable>, Routine>) decltype(auto)
            await_transform(Awaitable&& awaitable);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            Drop();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Drop(); }

    // False for a moved-from or already started routine.
    bool IsValid() const { return static_cast<bool>(m_handle); }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Handle Release() { return std::exchange(m_handle, {}); }
    void Drop()
    {
        if (m_handle) {
            m_handle.destroy();
            m_handle = {};
        }
    }

    Handle m_handle;
};

// Waits for the next frame's routines stage.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const { RoutineDetail::SuspendForFrame(*awaiting.promise().m_state); }
    void await_resume() const noexcept {}
};

// Waits until this many seconds of scaled time have passed (at least one frame).
struct WaitSeconds {
    explicit WaitSeconds(double seconds) : m_seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const
    {
        RoutineDetail::SuspendForSeconds(*awaiting.promise().m_state, m_seconds, false);
    }
    void await_resume() const noexcept {}
    double m_seconds;
};

// Waits until this many seconds of unscaled time have passed (at least one frame).
struct WaitSecondsRealtime {
    explicit WaitSecondsRealtime(double seconds) : m_seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const
    {
        RoutineDetail::SuspendForSeconds(*awaiting.promise().m_state, m_seconds, true);
    }
    void await_resume() const noexcept {}
    double m_seconds;
};

// Waits for the end-of-frame stage: of this frame when awaited before it, else of the next frame.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const
    {
        RoutineDetail::SuspendForEndOfFrame(*awaiting.promise().m_state);
    }
    void await_resume() const noexcept {}
};

// Continues at once when the condition already holds, otherwise in the first routines stage in
// which it holds. The condition is evaluated once per frame.
//
// GCC 12 may destroy a lambda written inside the co_await expression twice; one that owns what
// it captures (a shared_ptr by value) then frees it early. Name such a lambda first:
//   auto written = [handler] { return handler->IsWritten(); };
//   co_await Engine::WaitUntil(written);
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> predicate) : m_predicate(std::move(predicate)) {}
    bool await_ready() const { return !m_predicate || m_predicate(); }
    void await_suspend(Routine::Handle awaiting)
    {
        RoutineDetail::SuspendUntil(*awaiting.promise().m_state, std::move(m_predicate));
    }
    void await_resume() const noexcept {}
    std::function<bool()> m_predicate;
};

namespace RoutineDetail {

// Wraps what a routine awaits: once the routine's owner is revoked (by the routine's own step, say)
// the await suspends even when what it waits for is ready, and the scheduler ends the routine
// instead of resuming it. Without an owner it is the awaitable itself.
template <typename Inner>
struct OwnerGate {
    Inner m_inner;
    RoutineState* m_state;

    bool await_ready() { return !OwnerRevoked(*m_state) && m_inner.await_ready(); }
    template <typename Promise>
    auto await_suspend(std::coroutine_handle<Promise> awaiting)
    {
        if constexpr (std::same_as<decltype(m_inner.await_suspend(awaiting)), bool>) {
            return m_inner.await_suspend(awaiting) || OwnerRevoked(*m_state);
        } else {
            return m_inner.await_suspend(awaiting);
        }
    }
    decltype(auto) await_resume() { return m_inner.await_resume(); }
};

struct OperationAwaiter {
    AsyncOperation& m_operation;
    bool await_ready() const { return m_operation.IsDone(); }
    void await_suspend(Routine::Handle awaiting) const
    {
        SuspendForOperation(*awaiting.promise().m_state, m_operation);
    }
    void await_resume() const noexcept {}
};

}  // namespace RoutineDetail

template <typename Operation>
requires std::derived_from<std::remove_cvref_t<Operation>, AsyncOperation>
auto Routine::promise_type::await_transform(Operation& operation)
{
    return RoutineDetail::OwnerGate<RoutineDetail::OperationAwaiter>{
        RoutineDetail::OperationAwaiter{static_cast<AsyncOperation&>(operation)}, m_state};
}

inline auto Routine::promise_type::await_transform(Routine&& routine)
{
    return RoutineDetail::OwnerGate<RoutineHandle>{RoutineDetail::StartOnSameHost(*m_state, std::move(routine)),
                                                   m_state};
}

template <typename Awaitable>
requires(!std::derived_from<std::remove_cvref_t<Awaitable>, AsyncOperation> &&
         !std::same_as<std::remove_cvref_t<Awaitable>, Routine>) decltype(auto)
    Routine::promise_type::await_transform(Awaitable&& awaitable)
{
    if constexpr (requires { awaitable.await_ready(); }) {
        // Held by reference: the awaitable is a temporary of the co_await expression or a local.
        return RoutineDetail::OwnerGate<Awaitable&&>{std::forward<Awaitable>(awaitable), m_state};
    } else {
        return std::forward<Awaitable>(awaitable);
    }
}

}  // namespace Engine
