#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>

namespace CSLib::Utility {

// A timer that calls timerDelegate(state) on its own worker thread, first after dueTime and then
// every period milliseconds. It runs from creation until Dispose.
//
//   auto timer = std::make_shared<CCallbackTimer>([](const std::any& state) { ... }, std::any(7), 0, 1000);
//   timer->Dispose();   // no call starts after this returns
//
// dueTime −1 (or any negative value) means the timer never fires; period −1 or 0 means it fires
// once; longer times than 4294967294 ms are cut to that. Calls never overlap. An exception from the callback is logged and the timer carries on.
// Dispose waits for a call that is running, except when called from the timer's own callback:
// then the worker ends right after that call returns.
class CCallbackTimer {
public:
    using TimerCallback = std::function<void(const std::any& state)>;

    CCallbackTimer(TimerCallback timerDelegate, std::any state, std::int64_t dueTime, std::int64_t period);
    ~CCallbackTimer();
    CCallbackTimer(const CCallbackTimer&) = delete;
    CCallbackTimer& operator=(const CCallbackTimer&) = delete;

    void Dispose();
    bool Disposed() const;
    // True once no call can start any more: disposed, never due (dueTime < 0), or a one-shot
    // timer whose call has returned.
    bool Ended() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace CSLib::Utility
