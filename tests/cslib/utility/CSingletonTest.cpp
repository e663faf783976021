/*
 * Checks that CSingleton runs the constructor once when threads race for the first Instance() call
 * and runs it again after one that threw, using helper classes that count their constructor runs
 * in global atomics.
 */
#include "cslib/utility/CSingleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace CSLib::Utility;

namespace {

std::atomic<int> g_racedConstructions{0};

class Raced : public CSingleton<Raced> {
    // Lets the base class call the private constructor.
    friend class CSingleton<Raced>;
    Raced()
    {
        ++g_racedConstructions;
        // Widen the window in which other threads ask for the instance.
        std::this_thread::yield();
    }
};

std::atomic<int> g_flakyAttempts{0};

class Flaky : public CSingleton<Flaky> {
public:
    Flaky()
    {
        if (++g_flakyAttempts == 1) {
            throw std::runtime_error("first construction fails");
        }
    }
};

}  // namespace

TEST(CSingletonTest, ThreadsRacingOnTheFirstCallShareOneInstance)
{
    constexpr int kThreads = 16;
    std::mutex mutex;
    std::condition_variable start;
    bool go = false;
    std::vector<Raced*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                // All threads are held here until go is set, so that they reach Instance() close
                // together rather than one by one as they are created.
                start.wait(lock, [&go] { return go; });
            }
            // Each thread writes only its own element, so seen needs no lock.
            seen[static_cast<std::size_t>(i)] = &Raced::Instance();
        });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    start.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(g_racedConstructions.load(), 1);
    for (Raced* instance : seen) {
        EXPECT_EQ(instance, &Raced::Instance());
    }
}

TEST(CSingletonTest, AFailedConstructionIsRetriedByTheNextCall)
{
    EXPECT_THROW(Flaky::Instance(), std::runtime_error);
    Flaky& instance = Flaky::Instance();
    EXPECT_EQ(&instance, &Flaky::Instance());
    // One failed attempt and one successful; the third call reused the instance.
    EXPECT_EQ(g_flakyAttempts.load(), 2);
}
