/*
 * Runs a callback on a dedicated thread, timed by the steady clock. The constructor fills a shared
 * State and then starts the worker, which sleeps on a condition variable until the next call is
 * due or the timer is disposed. The mutex guards the flags and the thread handle; callback, state
 * and period are fixed before the thread starts, so the worker can use the callback unlocked.
 */
#include "cslib/utility/CCallbackTimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/WorkerThread.h"

namespace CSLib::Utility {

using Clock = std::chrono::steady_clock;

// Shared with the worker so that a worker left to finish on its own never outlives its state.
struct CCallbackTimer::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool disposed = false;
    bool ended = false;  // the worker has returned, or never started
    TimerCallback callback;
    std::any state;
    std::int64_t period = -1;
    std::thread worker;

    static void Run(const std::shared_ptr<State>& self, Clock::time_point firstCall)
    {
        std::unique_lock<std::mutex> lock(self->mutex);
        RunLocked(self, lock, firstCall);
        // RunLocked returns with the lock held on both of its exits, so this write is guarded.
        self->ended = true;
    }

    static void RunLocked(const std::shared_ptr<State>& self, std::unique_lock<std::mutex>& lock,
                          Clock::time_point firstCall)
    {
        Clock::time_point next = firstCall;
        while (true) {
            // The predicate catches a Dispose that came before the wait began, when its
            // notification would have been missed.
            self->changed.wait_until(lock, next, [&self] { return self->disposed; });
            if (self->disposed) {
                return;
            }
            if (Clock::now() < next) {
                continue;
            }
            const bool repeats = self->period > 0;
            if (repeats) {
                // Counting from the planned time keeps the calls from drifting. Calls missed
                // during a slow callback are dropped: with period 1000 and a first call lasting
                // 2500 ms, the call due at 1000 starts at 2500, and the next is set to 3500 rather
                // than 2000.
                next += std::chrono::milliseconds(self->period);
                if (next < Clock::now()) {
                    next = Clock::now() + std::chrono::milliseconds(self->period);
                }
            }
            // Deciding under the lock that this call starts is what lets Dispose promise that no
            // call starts after it returns.
            lock.unlock();
            // An exception escaping the thread function would terminate the process.
            try {
                self->callback(self->state);
            } catch (const std::exception& error) {
                CDebugOut::LogError("callback timer failed: {0}", std::string(error.what()));
            } catch (...) {
                CDebugOut::LogError("callback timer failed");
            }
            lock.lock();
            if (!repeats) {
                return;
            }
        }
    }
};

CCallbackTimer::CCallbackTimer(TimerCallback timerDelegate, std::any state, std::int64_t dueTime, std::int64_t period)
    : m_state(std::make_shared<State>())
{
    m_state->callback = std::move(timerDelegate);
    m_state->state = std::move(state);
    // Times are kept within 4294967294 ms (about 49.7 days) so that the clock arithmetic cannot overflow.
    constexpr std::int64_t kLongest = 4294967294;
    // Only the upper end is cut, so negative values keep their meaning.
    m_state->period = std::min(period, kLongest);
    dueTime = std::min(dueTime, kLongest);
    // An empty callback gets no thread either, and Ended() is true at once.
    if (m_state->callback && dueTime >= 0) {
        m_state->worker = std::thread(&State::Run, m_state, Clock::now() + std::chrono::milliseconds(dueTime));
    } else {
        m_state->ended = true;
    }
}

CCallbackTimer::~CCallbackTimer()
{
    Dispose();
}

void CCallbackTimer::Dispose()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->disposed = true;
        m_state->changed.notify_all();
        // Taken under the lock, so of several Dispose calls only one receives the running thread.
        worker = std::move(m_state->worker);
    }
    // Must run after the lock is released: the worker needs the mutex to finish, and joining while
    // holding it would deadlock.
    JoinOrDetachSelf(worker);
}

bool CCallbackTimer::Disposed() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->disposed;
}

bool CCallbackTimer::Ended() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Once disposed this is true even while a last call is still running.
    return m_state->disposed || m_state->ended;
}

}  // namespace CSLib::Utility
