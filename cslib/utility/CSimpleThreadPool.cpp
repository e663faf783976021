#include "cslib/utility/CSimpleThreadPool.h"

#include <array>
#include <exception>
#include <latch>
#include <random>
#include <system_error>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/WorkerThread.h"

namespace CSLib::Utility {

// What the pool and its thread share: the worker reads only its own flags.
struct CSimpleThreadPool::ThreadRecord {
    struct Flags {
        std::atomic<bool> running{true};
        std::atomic<bool> stopRequested{false};
        // Opened once the record is complete and registered: the callback may reach the pool
        // (FinishAll on itself) and must find the record's thread already in place.
        std::latch ready{1};
    };
    std::shared_ptr<Flags> flags = std::make_shared<Flags>();
    std::thread thread;
};

namespace {

thread_local const std::atomic<bool>* t_stopRequest = nullptr;

}  // namespace

std::string CSimpleThreadPool::NewThread(ThreadCallback callBack, std::any paramaters, bool /*STAMode*/)
{
    std::string key = NewGuidText();
    auto record = std::make_shared<ThreadRecord>();
    try {
        record->thread = std::thread(
            [flags = record->flags, callBack = std::move(callBack), paramaters = std::move(paramaters)]() mutable {
                flags->ready.wait();
                t_stopRequest = &flags->stopRequested;
                try {
                    // A stop requested before the start is a registration that failed: never begun.
                    if (callBack && !flags->stopRequested.load()) {
                        callBack(std::move(paramaters));
                    }
                } catch (const std::exception& error) {
                    // An exception leaving a thread would end the process; it ends only this thread.
                    CDebugOut::LogError("thread callback failed: {0}", std::string(error.what()));
                } catch (...) {
                    CDebugOut::LogError("thread callback failed");
                }
                t_stopRequest = nullptr;
                flags->running.store(false);
            });
    } catch (const std::system_error& error) {
        // No thread, no entry: an entry would read as running for ever.
        CDebugOut::LogError("cannot start a thread: {0}", std::string(error.what()));
        return std::string();
    }
    // Until `ready` opens the thread only waits, so a failure to register can still end it.
    try {
        m_Threads.Set(key, record);
    } catch (...) {
        record->flags->stopRequested.store(true);
        record->flags->ready.count_down();
        record->thread.join();
        throw;
    }
    record->flags->ready.count_down();
    return key;
}

void CSimpleThreadPool::DelThread(const std::string& key)
{
    std::shared_ptr<ThreadRecord>* found = m_Threads.Find(key);
    if (found == nullptr || !(*found)->flags->running.load()) {
        return;
    }
    std::shared_ptr<ThreadRecord> record = *found;
    m_Threads.Remove(key);
    StopAndJoin(*record);
}

void CSimpleThreadPool::AwakeThread(const std::string& key)
{
    std::shared_ptr<ThreadRecord>* found = m_Threads.Find(key);
    if (found == nullptr) {
        return;
    }
    std::thread& thread = (*found)->thread;
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    }
}

bool CSimpleThreadPool::HaveAliveThread() const
{
    for (const std::shared_ptr<ThreadRecord>& record : m_Threads.Values()) {
        if (record->flags->running.load()) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<CIntervalTimer> CSimpleThreadPool::NewTimersTimer()
{
    auto timer = std::make_shared<CIntervalTimer>();
    m_IntervalTimers.Add(timer);
    return timer;
}

std::shared_ptr<CCallbackTimer> CSimpleThreadPool::NewThreadingTimer(CCallbackTimer::TimerCallback timerDelegate,
                                                                     std::any state, std::int64_t dueTime,
                                                                     std::int64_t period, std::int32_t key)
{
    auto timer = std::make_shared<CCallbackTimer>(std::move(timerDelegate), std::move(state), dueTime, period);
    if (key >= 0 && !m_CallbackTimers.ContainsKey(key)) {
        m_CallbackTimers.Add(key, timer);
        return timer;
    }
    // Unregistered, the pool still holds the timer so that it runs until it is disposed, whether
    // or not the caller keeps the handle; timers that can never call again are let go here.
    std::erase_if(m_UnregisteredTimers, [](const std::shared_ptr<CCallbackTimer>& held) { return held->Ended(); });
    m_UnregisteredTimers.push_back(timer);
    return timer;
}

void CSimpleThreadPool::DelThreadingTimer(std::int32_t key)
{
    std::shared_ptr<CCallbackTimer>* found = m_CallbackTimers.Find(key);
    if (found == nullptr) {
        return;
    }
    std::shared_ptr<CCallbackTimer> timer = *found;
    m_CallbackTimers.Remove(key);
    timer->Dispose();
}

void CSimpleThreadPool::FinishAll()
{
    // Moved out first, so that a timer or thread reaching the pool meanwhile sees it already empty.
    auto intervalTimers = std::move(m_IntervalTimers.ObjectList());
    m_IntervalTimers.Clear();
    for (const std::shared_ptr<CIntervalTimer>& timer : intervalTimers) {
        timer->Stop();
        timer->Close();
    }

    auto callbackTimers = std::move(m_CallbackTimers.ObjectList());
    m_CallbackTimers.Clear();
    for (auto& [key, timer] : callbackTimers) {
        timer->Dispose();
    }

    auto threads = std::move(m_Threads.ObjectList());
    m_Threads.Clear();
    for (auto& entry : threads) {
        entry.second->flags->stopRequested.store(true);
    }
    for (auto& entry : threads) {
        StopAndJoin(*entry.second);
    }
}

bool CSimpleThreadPool::StopRequested()
{
    return t_stopRequest != nullptr && t_stopRequest->load();
}

bool CSimpleThreadPool::Exit() const
{
    return m_Exit.load() || StopRequested();
}

void CSimpleThreadPool::StopAndJoin(ThreadRecord& record)
{
    record.flags->stopRequested.store(true);
    JoinOrDetachSelf(record.thread);
}

std::string CSimpleThreadPool::NewGuidText()
{
    // random_device reads the operating system's random source here; one generator per thread.
    thread_local std::random_device device;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned int word = device();
        for (std::size_t j = 0; j < 4; ++j) {
            bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[bytes[i] >> 4]);
        text.push_back(kHex[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace CSLib::Utility
