#pragma once

#include <memory>

#include "cslib/utility/Delegate.h"

namespace CSLib::Utility {

// A timer that raises Elapsed on its own worker thread each time its interval has passed, or once
// when AutoReset is false. It is created stopped; Start, Stop and Close control it.
//
//   std::shared_ptr<CIntervalTimer> timer = CSimpleThreadPool::Instance().NewTimersTimer();
//   timer->AddElapsed(Delegate<>(this, &CPoller::OnTick));  timer->SetInterval(250);  timer->Start();
//
// The handlers run one after the other on the timer's worker thread, never two at once; an
// exception from a handler is logged and the timer carries on. Settings and handlers may be
// changed from any thread. Close (and destruction) stop the timer for good and wait for a handler
// that is running, except when called from a handler of this timer: then the worker ends right
// after that handler returns.
class CIntervalTimer {
public:
    CIntervalTimer();
    ~CIntervalTimer();
    CIntervalTimer(const CIntervalTimer&) = delete;
    CIntervalTimer& operator=(const CIntervalTimer&) = delete;

    // Milliseconds between raises, 100 at first. A value that is not above 0, or above 2147483647,
    // is refused (false).
    double Interval() const;
    bool SetInterval(double milliseconds);

    // Whether the timer raises Elapsed again after each interval (true at first) or only once.
    bool AutoReset() const;
    void SetAutoReset(bool value);

    bool Enabled() const;
    void SetEnabled(bool value);

    // Starts counting the interval from now; does nothing while already running or once closed.
    void Start();
    void Stop();
    void Close();

    void AddElapsed(const Delegate<>& handler);
    void RemoveElapsed(const Delegate<>& handler);

private:
    struct State;
    void EnsureWorker();

    std::shared_ptr<State> m_state;
};

}  // namespace CSLib::Utility
