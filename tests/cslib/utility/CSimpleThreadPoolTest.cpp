/*
 * Runs real threads and timers through the process-wide pool and checks how they start, stop and
 * leave its registry. The tests share the single pool from Instance(), so the fixture ends what is
 * still registered after each test. Callbacks report by raising a Counter, and the test thread
 * waits on that count instead of sleeping. Many callbacks refer to locals of the test body, so
 * their thread or timer has to end before the body returns; TearDown runs after those locals are
 * gone.
 */
#include "cslib/utility/CSimpleThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>

#include <pthread.h>

using namespace CSLib::Utility;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// A count that other threads raise and the test waits on.
class Counter {
public:
    void Increment()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        // Notified under the lock, so a waiter cannot return and let the counter be destroyed
        // while notify_all still uses m_changed.
        m_changed.notify_all();
    }
    int Value()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    bool WaitAtLeast(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_count >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// A gate that threads wait at until the test opens it.
class Gate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class CSimpleThreadPoolTest : public ::testing::Test {
protected:
    void TearDown() override { Pool().FinishAll(); }
    static CSimpleThreadPool& Pool() { return CSimpleThreadPool::Instance(); }

    // Waits until another timer has ticked a few more times, giving a stopped timer the chance to
    // show that it no longer fires, without guessing at a sleep.
    static void LetTimePass()
    {
        Counter ticks;
        auto clock =
            std::make_shared<CCallbackTimer>([&ticks](const std::any&) { ticks.Increment(); }, std::any(), 0, 5);
        EXPECT_TRUE(ticks.WaitAtLeast(5));
        clock->Dispose();
    }
};

}  // namespace

TEST_F(CSimpleThreadPoolTest, ThreadsGetDistinctGuidKeysAndAreAliveUntilTheyEnd)
{
    Gate gate;
    Counter started;
    auto body = [&](std::any) {
        started.Increment();
        gate.Wait();
    };
    const std::string first = Pool().NewThread(body);
    const std::string second = Pool().NewThread(body, std::any(), true);
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(first, guid)) << first;
    EXPECT_TRUE(std::regex_match(second, guid)) << second;
    EXPECT_NE(first, second);

    ASSERT_TRUE(started.WaitAtLeast(2));
    EXPECT_TRUE(Pool().HaveAliveThread());
    // The gate has to open first: AwakeThread is relied on to return only after the thread has
    // ended, and it would wait for ever on one still held at the gate.
    gate.Open();
    Pool().AwakeThread(first);
    Pool().AwakeThread(second);
    EXPECT_FALSE(Pool().HaveAliveThread());
}

TEST_F(CSimpleThreadPoolTest, TypedParametersReachTheCallback)
{
    std::atomic<int> seen{0};
    const std::string key = Pool().NewThread<int>([&seen](int value) { seen = value; }, 42);
    Pool().AwakeThread(key);
    EXPECT_EQ(seen.load(), 42);

    // A plain string is enough because it is read only after AwakeThread has seen the writing
    // thread end.
    std::string text;
    const std::string other = Pool().NewThread([&text](std::any value) { text = std::any_cast<std::string>(value); },
                                               std::any(std::string("payload")));
    Pool().AwakeThread(other);
    EXPECT_EQ(text, "payload");
}

TEST_F(CSimpleThreadPoolTest, UnknownKeysDoNothing)
{
    Pool().DelThread("no-such-key");
    Pool().AwakeThread("no-such-key");
    Pool().DelThreadingTimer(12345);
    EXPECT_FALSE(Pool().HaveAliveThread());
}

// DelThread treats the two states differently: a running thread is told to stop, waited for and
// removed, while one that has already ended keeps its entry.
TEST_F(CSimpleThreadPoolTest, DelThreadStopsARunningThreadAndKeepsAnEndedOne)
{
    std::atomic<bool> ended{false};
    Counter started;
    const std::string running = Pool().NewThread([&](std::any) {
        started.Increment();
        while (!CSimpleThreadPool::StopRequested()) {
            std::this_thread::yield();
        }
        ended = true;
    });
    ASSERT_TRUE(started.WaitAtLeast(1));
    Pool().DelThread(running);
    // Read without any further wait, which holds only if DelThread returns after the callback has
    // finished.
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(Pool().ContainsThread(running));

    const std::string finished = Pool().NewThread([](std::any) {});
    Pool().AwakeThread(finished);
    Pool().DelThread(finished);
    EXPECT_TRUE(Pool().ContainsThread(finished));
    EXPECT_FALSE(Pool().HaveAliveThread());
    EXPECT_FALSE(CSimpleThreadPool::StopRequested());
}

TEST_F(CSimpleThreadPoolTest, FinishAllStopsEveryThreadAndEmptiesTheRegistry)
{
    Counter started;
    std::atomic<int> ended{0};
    std::string keys[3];
    for (std::string& key : keys) {
        key = Pool().NewThread([&](std::any) {
            started.Increment();
            while (!CSimpleThreadPool::StopRequested()) {
                std::this_thread::yield();
            }
            ++ended;
        });
    }
    ASSERT_TRUE(started.WaitAtLeast(3));
    Pool().FinishAll();
    EXPECT_EQ(ended.load(), 3);
    EXPECT_FALSE(Pool().HaveAliveThread());
    for (const std::string& key : keys) {
        EXPECT_FALSE(Pool().ContainsThread(key));
    }
}

TEST_F(CSimpleThreadPoolTest, AThrowingCallbackEndsOnlyItsThread)
{
    // An exception that escapes a std::thread function ends the whole process through
    // std::terminate, so reaching the next line at all shows that the pool catches it.
    const std::string key = Pool().NewThread([](std::any) { throw std::runtime_error("callback failed"); });
    Pool().AwakeThread(key);
    EXPECT_FALSE(Pool().HaveAliveThread());
}

TEST_F(CSimpleThreadPoolTest, ExitIsAPlainFlag)
{
    EXPECT_FALSE(Pool().Exit());
    Pool().SetExit(true);
    EXPECT_TRUE(Pool().Exit());
    // Put back to false because the pool outlives this test and later tests poll Exit.
    Pool().SetExit(false);
    EXPECT_FALSE(Pool().Exit());
}

TEST_F(CSimpleThreadPoolTest, CallbackTimersFireWithTheirStateAndPeriod)
{
    Counter calls;
    std::atomic<int> state{0};
    // The last three arguments are the delay before the first call, the period and the registry
    // key: here at once, then every 2, under key 1.
    auto repeating = Pool().NewThreadingTimer(
        [&](const std::any& value) {
            state = std::any_cast<int>(value);
            calls.Increment();
        },
        std::any(9), 0, 2, 1);
    EXPECT_TRUE(calls.WaitAtLeast(3));
    EXPECT_EQ(state.load(), 9);

    Counter once;
    // A period of -1 means a single call, after a delay of 1.
    auto single = Pool().NewThreadingTimer([&](const std::any&) { once.Increment(); }, std::any(), 1, -1, 2);
    Counter never;
    // A delay of -1 means the timer does not start, whatever its period.
    auto idle = Pool().NewThreadingTimer([&](const std::any&) { never.Increment(); }, std::any(), -1, 1, 3);
    ASSERT_TRUE(once.WaitAtLeast(1));
    LetTimePass();
    EXPECT_EQ(once.Value(), 1);
    EXPECT_EQ(never.Value(), 0);
    // The pool still holds the timers; dispose them before the counters they use go away.
    Pool().FinishAll();
}

TEST_F(CSimpleThreadPoolTest, NoCallStartsAfterDispose)
{
    Counter calls;
    auto timer = Pool().NewThreadingTimer([&](const std::any&) { calls.Increment(); }, std::any(), 0, 1, 7);
    ASSERT_TRUE(calls.WaitAtLeast(2));
    Pool().DelThreadingTimer(7);
    const int afterDispose = calls.Value();
    LetTimePass();
    EXPECT_EQ(calls.Value(), afterDispose);
    EXPECT_TRUE(timer->Disposed());
    Pool().DelThreadingTimer(7);
}

// Key -1 keeps a timer out of the registry, and so does a key already in use: the second timer
// under key 4 runs but is not registered. FinishAll reaches registered timers only.
TEST_F(CSimpleThreadPoolTest, FinishAllLeavesUnregisteredTimersRunning)
{
    Counter unregisteredCalls;
    auto unregistered =
        Pool().NewThreadingTimer([&](const std::any&) { unregisteredCalls.Increment(); }, std::any(), 0, 2, -1);
    auto registered = Pool().NewThreadingTimer([](const std::any&) {}, std::any(), 0, 2, 4);
    auto sameKey = Pool().NewThreadingTimer([](const std::any&) {}, std::any(), 0, 2, 4);

    Pool().FinishAll();
    EXPECT_TRUE(registered->Disposed());
    EXPECT_FALSE(sameKey->Disposed());
    EXPECT_FALSE(unregistered->Disposed());
    const int before = unregisteredCalls.Value();
    // Two more calls are required because one may already have been under way when the count was
    // read.
    EXPECT_TRUE(unregisteredCalls.WaitAtLeast(before + 2));

    // Key 4 was released with the first timer and does not pass to the second, so this finds
    // nothing.
    Pool().DelThreadingTimer(4);
    EXPECT_FALSE(sameKey->Disposed());
    unregistered->Dispose();
    sameKey->Dispose();
}

TEST_F(CSimpleThreadPoolTest, IntervalTimerStartsStoppedAndRaisesElapsedRepeatedly)
{
    std::shared_ptr<CIntervalTimer> timer = Pool().NewTimersTimer();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 100.0);
    EXPECT_TRUE(timer->AutoReset());
    EXPECT_FALSE(timer->SetInterval(0));
    EXPECT_FALSE(timer->SetInterval(-5));
    EXPECT_EQ(timer->Interval(), 100.0);

    Counter ticks;
    std::atomic<std::thread::id> tickThread{};
    timer->AddElapsed(Delegate<>(&ticks, [&] {
        tickThread = std::this_thread::get_id();
        ticks.Increment();
    }));
    ASSERT_TRUE(timer->SetInterval(2));
    timer->Start();
    EXPECT_TRUE(timer->Enabled());
    ASSERT_TRUE(ticks.WaitAtLeast(3));
    timer->Stop();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_NE(tickThread.load(), std::this_thread::get_id());
    const int stoppedAt = ticks.Value();
    LetTimePass();
    EXPECT_EQ(ticks.Value(), stoppedAt);

    timer->Start();
    EXPECT_TRUE(ticks.WaitAtLeast(stoppedAt + 1));
    // Besides closing the timer, this ends its calls before ticks is destroyed: timer is declared
    // first and therefore outlives ticks.
    Pool().FinishAll();
    EXPECT_FALSE(timer->Enabled());
    timer->Start();  // closed for good
    EXPECT_FALSE(timer->Enabled());
}

TEST_F(CSimpleThreadPoolTest, IntervalTimerWithoutAutoResetRaisesOnce)
{
    Counter ticks;
    CIntervalTimer timer;
    timer.AddElapsed(Delegate<>(&ticks, [&] {
        ticks.Increment();
        throw std::runtime_error("handler failed");  // logged; the timer carries on
    }));
    timer.SetAutoReset(false);
    timer.SetInterval(1);
    timer.Start();
    ASSERT_TRUE(ticks.WaitAtLeast(1));
    LetTimePass();
    EXPECT_EQ(ticks.Value(), 1);
    EXPECT_FALSE(timer.Enabled());

    // Without auto-reset the timer turns itself off after one call, and Start arms it for one
    // more. A second call also shows that the exception from the first did no lasting harm.
    timer.Start();
    EXPECT_TRUE(ticks.WaitAtLeast(2));
}

// Close and Dispose must not wait for the running callback when that callback is the caller, or
// the timer thread would wait for itself.
TEST_F(CSimpleThreadPoolTest, TimersMayBeClosedFromTheirOwnCallbacks)
{
    Counter closed;
    auto interval = std::make_shared<CIntervalTimer>();
    // A raw pointer, because a shared_ptr captured in the timer's own handler would form a cycle
    // and keep the timer alive.
    interval->AddElapsed(Delegate<>(interval.get(), [&closed, raw = interval.get()] {
        raw->Close();
        closed.Increment();
    }));
    interval->SetInterval(1);
    interval->Start();

    std::shared_ptr<CCallbackTimer> callbackTimer;
    std::mutex mutex;
    // With a delay of 0 the callback may run before the result of make_shared has been assigned.
    // It takes this mutex first, so holding it until after the assignment keeps the callback from
    // using an empty callbackTimer.
    std::unique_lock<std::mutex> hold(mutex);
    callbackTimer = std::make_shared<CCallbackTimer>(
        [&](const std::any&) {
            std::lock_guard<std::mutex> lock(mutex);
            callbackTimer->Dispose();
            closed.Increment();
        },
        std::any(), 0, 1);
    hold.unlock();

    ASSERT_TRUE(closed.WaitAtLeast(2));
    LetTimePass();
    EXPECT_EQ(closed.Value(), 2);
    EXPECT_TRUE(callbackTimer->Disposed());
    EXPECT_FALSE(interval->Enabled());
}

TEST_F(CSimpleThreadPoolTest, AThreadMayStopEverythingAtOnce)
{
    // The callback reaches the pool before NewThread has returned: its entry must be complete.
    static Counter finished;
    const int before = finished.Value();
    for (int i = 1; i <= 1500; ++i) {
        const std::string key = Pool().NewThread([](std::any) {
            CSimpleThreadPool::Instance().FinishAll();
            finished.Increment();
        });
        ASSERT_FALSE(key.empty());
        // The count rises after FinishAll has returned, so a stop from this round cannot hit the
        // thread of the next.
        ASSERT_TRUE(finished.WaitAtLeast(before + i));
    }
    EXPECT_FALSE(Pool().HaveAliveThread());
}

TEST_F(CSimpleThreadPoolTest, DelThreadEndsACallbackThatPollsExit)
{
    Counter started;
    std::atomic<bool> ended{false};
    const std::string key = Pool().NewThread([&](std::any) {
        started.Increment();
        // SetExit is not called in this test: Exit has to read true here because this thread was
        // told to stop.
        while (!CSimpleThreadPool::Instance().Exit()) {
            std::this_thread::yield();
        }
        ended = true;
    });
    ASSERT_TRUE(started.WaitAtLeast(1));
    Pool().DelThread(key);
    EXPECT_TRUE(ended.load());
    EXPECT_FALSE(Pool().Exit()) << "only the stopped thread reads Exit as true";

    const std::string again = Pool().NewThread([&](std::any) {
        started.Increment();
        while (!CSimpleThreadPool::Instance().Exit()) {
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(started.WaitAtLeast(2));
    Pool().FinishAll();
    EXPECT_FALSE(Pool().HaveAliveThread());
    EXPECT_FALSE(Pool().ContainsThread(again));
}

TEST_F(CSimpleThreadPoolTest, AThreadThatCannotStartLeavesNoEntry)
{
    // A default stack larger than the address space makes every new thread fail to start.
    pthread_attr_t saved;
    // The default applies to the whole process, so it is saved here and put back before the
    // outcome is checked.
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    // The size_t operand makes the shift 64 bits wide; in an int, 120 << 40 would overflow.
    pthread_attr_setstacksize(&huge, std::size_t{120} << 40);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    std::atomic<bool> ran{false};
    const std::string key = Pool().NewThread([&ran](std::any) { ran = true; });
    ASSERT_EQ(pthread_setattr_default_np(&saved), 0);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);

    EXPECT_EQ(key, "");
    EXPECT_FALSE(Pool().HaveAliveThread());
    EXPECT_FALSE(ran.load());
}

TEST_F(CSimpleThreadPoolTest, AnUnregisteredTimerRunsWithoutItsHandle)
{
    static Counter calls;
    const int before = calls.Value();
    // The returned handle is dropped at once, before the delay of 20 is over, so something other
    // than the caller has to keep the timer alive.
    Pool().NewThreadingTimer([](const std::any&) { calls.Increment(); }, std::any(), 20, -1, -1);
    auto kept = Pool().NewThreadingTimer([](const std::any&) {}, std::any(), 0, 1, 30);
    Pool().NewThreadingTimer([](const std::any&) { calls.Increment(); }, std::any(), 20, -1, 30);  // key in use
    // One call from each single-shot timer; the one refused key 30 runs all the same.
    EXPECT_TRUE(calls.WaitAtLeast(before + 2));
    Pool().DelThreadingTimer(30);
    EXPECT_TRUE(kept->Disposed());
}
