#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "cslib/utility/CCallbackTimer.h"
#include "cslib/utility/CCollectionContainerDictionaryType.h"
#include "cslib/utility/CCollectionContainerListType.h"
#include "cslib/utility/CIntervalTimer.h"
#include "cslib/utility/CSingleton.h"

namespace CSLib::Utility {

// The process-wide registry of the threads and timers the game code starts, so that they can be
// found by key, waited for, stopped one by one, and all stopped at shutdown.
//
//   std::string key = CSimpleThreadPool::Instance().NewThread<int>(
//       [](int chunk) { while (!CSimpleThreadPool::Instance().Exit()) { ... } }, 4);
//   CSimpleThreadPool::Instance().DelThread(key);   // asks the thread to stop and waits for it
//
// Stopping is cooperative; nothing is stopped by force. Each thread started here has its own stop
// request; DelThread and FinishAll set it and then wait until the thread has ended (so a callback
// that polls neither Exit nor StopRequested makes them wait for its end). Inside a thread asked to
// stop, Exit() reads true as StopRequested() does; the pool-wide flag set by SetExit is another
// reason for Exit() to be true, which the pool itself never sets. A thread is never left running
// detached, except when a thread deletes itself (DelThread or FinishAll on its own key): it cannot
// wait for itself, so it is detached and ends when its callback returns.
//
// The registries are not synchronised: call the pool's operations from one controlling thread
// (or from a pool thread while the controlling thread leaves the pool alone).
class CSimpleThreadPool : public CSingleton<CSimpleThreadPool> {
    friend class CSingleton<CSimpleThreadPool>;

public:
    using ThreadCallback = std::function<void(std::any paramaters)>;

    // Starts a thread running callBack(paramaters) and returns its key, a new random GUID text
    // ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case). The entry is complete before the
    // callback runs, so the callback may stop itself at once. A thread that cannot be started (the
    // system's thread limit) is logged and gives an empty key, and no entry is left. STAMode has
    // no effect on this platform.
    std::string NewThread(ThreadCallback callBack, std::any paramaters = {}, bool STAMode = false);

    // The same with a typed parameter: NewThread<int>([](int n) { ... }, 4).
    template <typename Param, typename Callable>
    requires(!std::is_same_v<std::decay_t<Param>, std::any> && std::is_invocable_v<Callable&, Param&>) std::string
        NewThread(Callable callBack, Param paramaters, bool STAMode = false)
    {
        return NewThread(ThreadCallback([callBack = std::move(callBack)](std::any value) mutable {
                             callBack(*std::any_cast<Param>(&value));
                         }),
                         std::any(std::move(paramaters)), STAMode);
    }

    // Asks a running thread to stop, removes its entry and waits for it to end. An ended thread
    // keeps its entry; an unknown key does nothing.
    void DelThread(const std::string& key);

    // Waits until the thread under key has ended; an unknown key, or a thread waiting for itself,
    // returns at once.
    void AwakeThread(const std::string& key);

    bool HaveAliveThread() const;
    // Whether a thread entry is registered under key, running or ended.
    bool ContainsThread(const std::string& key) const { return m_Threads.ContainsKey(key); }

    // A new stopped interval timer with default settings, registered for FinishAll.
    std::shared_ptr<CIntervalTimer> NewTimersTimer();

    // A running callback timer, registered under key when key >= 0 and the key is free. Any other
    // timer is held by the pool until it is disposed, so it keeps running when the returned
    // handle is dropped; FinishAll and DelThreadingTimer do not touch it, its handle's Dispose does.
    std::shared_ptr<CCallbackTimer> NewThreadingTimer(CCallbackTimer::TimerCallback timerDelegate, std::any state,
                                                      std::int64_t dueTime, std::int64_t period, std::int32_t key);

    void DelThreadingTimer(std::int32_t key);

    // Stops and closes every interval timer, disposes every registered callback timer, then asks
    // every running thread to stop and waits for it; all three registries are emptied.
    void FinishAll();

    // The pool-wide flag, or inside a thread started by NewThread also its own stop request.
    bool Exit() const;
    void SetExit(bool value) { m_Exit.store(value); }

    // True inside a thread started by NewThread once DelThread or FinishAll asked it to stop;
    // false on any other thread.
    static bool StopRequested();

private:
    struct ThreadRecord;

    CSimpleThreadPool() = default;
    void StopAndJoin(ThreadRecord& record);
    static std::string NewGuidText();

    std::atomic<bool> m_Exit{false};
    CCollectionContainerDictionaryType<std::string, std::shared_ptr<ThreadRecord>> m_Threads;
    CCollectionContainerListType<std::shared_ptr<CIntervalTimer>> m_IntervalTimers;
    CCollectionContainerDictionaryType<std::int32_t, std::shared_ptr<CCallbackTimer>> m_CallbackTimers;
    std::vector<std::shared_ptr<CCallbackTimer>> m_UnregisteredTimers;
};

}  // namespace CSLib::Utility
