/*
 * Runs a timer as a worker thread that sleeps on a condition variable until a deadline and then
 * calls the handlers. The public methods change the shared State under its mutex, and those that
 * affect the waiting wake the worker so that it looks again. The worker is created by the first
 * Start and kept through Stop and later Starts, until Close ends it for good.
 */
#include "cslib/utility/CIntervalTimer.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Event.h"
#include "cslib/utility/WorkerThread.h"

namespace CSLib::Utility {

using Clock = std::chrono::steady_clock;

// Shared with the worker so that a worker left to finish on its own never outlives its state.
struct CIntervalTimer::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    double interval = 100.0;
    bool autoReset = true;
    bool enabled = false;
    bool closed = false;
    Clock::time_point deadline{};
    Event<> elapsed;
    std::thread worker;

    // Reads interval, so the caller holds the mutex. Going through double milliseconds keeps the
    // fraction of an interval such as 2.5.
    Clock::duration IntervalDuration() const
    {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(interval));
    }

    static void Run(const std::shared_ptr<State>& state)
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        while (!state->closed) {
            if (!state->enabled) {
                // Each wake-up goes back to the loop head, so spurious wake-ups, a moved deadline,
                // Stop and Close are all handled by the same tests.
                state->changed.wait(lock);
                continue;
            }
            if (Clock::now() < state->deadline) {
                state->changed.wait_until(lock, state->deadline);
                continue;
            }
            if (state->autoReset) {
                // Counting from the old deadline keeps late wake-ups from adding up: with interval
                // 100, a deadline of 1000 served at 1003 is followed by 1100. If that is past too,
                // as when served at 1250, the missed raises are dropped and the next is due at
                // 1350.
                state->deadline += state->IntervalDuration();
                if (state->deadline < Clock::now()) {
                    state->deadline = Clock::now() + state->IntervalDuration();
                }
            } else {
                // Cleared before the handlers run, so a handler can call Start to arm the timer
                // again.
                state->enabled = false;
            }
            // The handlers run from a copy and without the lock, because they may call methods of
            // this timer, which lock the same non-recursive mutex.
            const Event<> handlers = state->elapsed;
            lock.unlock();
            try {
                handlers();
            } catch (const std::exception& error) {
                CDebugOut::LogError("interval timer handler failed: {0}", std::string(error.what()));
            } catch (...) {
                CDebugOut::LogError("interval timer handler failed");
            }
            lock.lock();
        }
    }
};

CIntervalTimer::CIntervalTimer() : m_state(std::make_shared<State>()) {}

CIntervalTimer::~CIntervalTimer()
{
    Close();
}

double CIntervalTimer::Interval() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->interval;
}

bool CIntervalTimer::SetInterval(double milliseconds)
{
    // Written as a negation so that NaN, for which every comparison is false, is refused as well.
    if (!(milliseconds > 0.0) || milliseconds > 2147483647.0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->interval = milliseconds;
    // A running timer counts the new interval from now.
    m_state->deadline = Clock::now() + m_state->IntervalDuration();
    m_state->changed.notify_all();
    return true;
}

bool CIntervalTimer::AutoReset() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->autoReset;
}

void CIntervalTimer::SetAutoReset(bool value)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->autoReset = value;
}

bool CIntervalTimer::Enabled() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->enabled;
}

void CIntervalTimer::SetEnabled(bool value)
{
    if (value) {
        Start();
    } else {
        Stop();
    }
}

void CIntervalTimer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->closed || m_state->enabled) {
            return;
        }
        m_state->enabled = true;
        m_state->deadline = Clock::now() + m_state->IntervalDuration();
        m_state->changed.notify_all();
    }
    // Called after the block has released the mutex, since EnsureWorker locks it again.
    EnsureWorker();
}

void CIntervalTimer::Stop()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->enabled = false;
    m_state->changed.notify_all();
}

void CIntervalTimer::Close()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->closed = true;
        m_state->enabled = false;
        m_state->changed.notify_all();
        // The thread is taken out under the lock but joined after it: the worker needs the mutex
        // to see closed and leave.
        worker = std::move(m_state->worker);
    }
    JoinOrDetachSelf(worker);
}

void CIntervalTimer::AddElapsed(const Delegate<>& handler)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->elapsed.Add(handler);
}

void CIntervalTimer::RemoveElapsed(const Delegate<>& handler)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->elapsed.Remove(handler);
}

void CIntervalTimer::EnsureWorker()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The closed test covers a Close that slips in between the two locked sections of Start;
    // without it a new thread would start after Close had already taken the old one.
    if (!m_state->worker.joinable() && !m_state->closed) {
        m_state->worker = std::thread(&State::Run, m_state);
    }
}

}  // namespace CSLib::Utility
