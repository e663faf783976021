/*
 * Exercises the static timer functions together with the tick manager behind them, with frames run
 * by hand. Timeouts and intervals get ids from one sequence, and each registered timer has a
 * ticker in the manager, so tests look at both sides to see that nothing is left behind. The
 * fixture's frames last 0.25 s unless a test changes the delta, and the expected counts follow
 * from that.
 */
#include "udlib/utility/CTimer.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "support/TickTestSupport.h"

namespace {

using CSLib::Utility::Callback;
using UDLib::Utility::CTimer;

// Target for callbacks bound to an object and a method. Tick and Other do the same work but are
// different methods, which gives two distinct callbacks for one object.
class Counter {
public:
    int ticks = 0;
    std::vector<int> values;
    void Tick() { ++ticks; }
    void Other() { ++ticks; }
    void TickWith(const std::any& data) { values.push_back(std::any_cast<int>(data)); }
};

// Turns a thrown std::exception into its message so that it can be compared in one line. Anything
// thrown that is not a std::exception passes through to the test.
template <typename Call>
std::string FailureText(Call call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class CTimerTest : public UDLibTest::TickFixture {};

// The literal ids hold only if numbering starts afresh for this test. Mixing both kinds, with and
// without data, shows that they draw from one sequence.
TEST_F(CTimerTest, IdsStartAtOneAndAreSharedByTimeoutsAndIntervals)
{
    Counter counter;
    EXPECT_EQ(CTimer::SetTimeout(Callback<>([] {}), 1.0f, 1), 1);
    EXPECT_EQ(CTimer::SetInterval(Callback<>(&counter, &Counter::Tick), 1.0f), 2);
    EXPECT_EQ(CTimer::SetTimeout(Callback<const std::any&>([](const std::any&) {}), 1.0f, std::any(1), 1), 3);
    EXPECT_EQ(CTimer::SetInterval(Callback<const std::any&>(&counter, &Counter::TickWith), 1.0f, std::any(1)), 4);
    EXPECT_EQ(CTimer::TimerCount(), 4u);
    EXPECT_EQ(CTimer::Find(2)->id, 2);
    EXPECT_EQ(m_manager->TickerCount(), 4u);
}

TEST_F(CTimerTest, RegistrationErrors)
{
    Counter counter;
    const Callback<> tick(&counter, &Counter::Tick);
    CTimer::SetInterval(tick, 1.0f);
    // The different delay does not help: the callback alone decides whether an interval counts as
    // a duplicate.
    EXPECT_EQ(FailureText([&] { CTimer::SetInterval(tick, 2.0f); }), "this function couldn't be setInterval twice!");

    // A negative delay fails, and the callback still counts as an interval afterwards.
    const Callback<> other(&counter, &Counter::Other);
    EXPECT_EQ(FailureText([&] { CTimer::SetInterval(other, -1.0f); }), "delay不能为负数");
    EXPECT_EQ(FailureText([&] { CTimer::SetInterval(other, 1.0f); }), "this function couldn't be setInterval twice!");

    EXPECT_EQ(FailureText([] { CTimer::SetTimeout(Callback<>([] {}), -0.1f, 1); }), "delay不能为负数");
    EXPECT_EQ(FailureText([] { CTimer::SetTimeout(Callback<>([] {}), 1.0f, -2); }), "repeatCount 不能为负数");
    // Of the six calls above only the first succeeded, so one timer remains.
    EXPECT_EQ(CTimer::TimerCount(), 1u) << "failed calls leave no timer";
}

TEST_F(CTimerTest, IntervalFiresOncePerPeriodUntilClearedAndCanBeSetAgain)
{
    Counter counter;
    const Callback<> tick(&counter, &Counter::Tick);
    // Eight frames of 0.25 s make 2 s, which is four periods of 0.5 s.
    const int id = CTimer::SetInterval(tick, 0.5f);
    RunFrames(8);  // 2 s
    EXPECT_EQ(counter.ticks, 4);

    EXPECT_TRUE(CTimer::ClearInterval(id));
    EXPECT_EQ(CTimer::Find(id), nullptr);
    EXPECT_EQ(m_manager->TickerCount(), 0u);
    RunFrames(4);
    EXPECT_EQ(counter.ticks, 4);
    EXPECT_FALSE(CTimer::ClearInterval(id)) << "an id that names no timer is ignored";

    // Clearing also gave the callback free for a new interval. The id moves on by one, so a
    // cleared id is not handed out again.
    const int again = CTimer::SetInterval(tick, 1.0f);
    EXPECT_EQ(again, id + 1);
    RunFrames(4);
    // Four more frames make 1 s and therefore one period of the new interval, on top of the four
    // ticks from before.
    EXPECT_EQ(counter.ticks, 5);
}

// Each blinker registers the same lambda expression for itself, as a class does with [this].
class Blinker {
public:
    int ticks = 0;
    int Start()
    {
        return CTimer::SetInterval(Callback<>([this] { ++ticks; }), 0.5f);
    }
};

// Both callbacks come from one lambda expression and so have the same type. The duplicate check
// must therefore tell them apart by more than that type, or the second object could not register.
TEST_F(CTimerTest, TheSameLambdaOfTwoObjectsMakesTwoIntervals)
{
    Blinker first;
    Blinker second;
    const int firstId = first.Start();
    const int secondId = second.Start();
    EXPECT_NE(firstId, secondId);
    RunFrames(4);  // 1 s
    EXPECT_EQ(first.ticks, 2);
    EXPECT_EQ(second.ticks, 2);

    EXPECT_TRUE(CTimer::ClearInterval(firstId));
    // Another 0.5 s is one more period, which only the second blinker may count.
    RunFrames(2);
    EXPECT_EQ(first.ticks, 2);
    EXPECT_EQ(second.ticks, 3) << "clearing one object's interval leaves the other's";
}

TEST_F(CTimerTest, IntervalWithDataAndALongFrame)
{
    Counter counter;
    CTimer::SetInterval(Callback<const std::any&>(&counter, &Counter::TickWith), 0.1f, std::any(9));
    Engine::PlayerLoop::Instance().SetVirtualDelta(0.5);
    RunFrames(1);
    RunFrames(1);  // the first frame still had the old delta; this one holds five periods
    // The first frame's 0.25 s holds two periods of 0.1 s and leaves 0.05 s. The next brings 0.5
    // s, and the resulting 0.55 s holds five.
    EXPECT_EQ(counter.values.size(), 2u + 5u);
    EXPECT_EQ(counter.values.front(), 9);
}

TEST_F(CTimerTest, TimeoutCompletesOnceAndClearsItsId)
{
    struct Case {
        float delay;
        int repeatCount;
        int framesBefore;  // frames of 0.25 s after which it has not completed yet
        int framesToEnd;   // frames after which it has
    };
    // Frames to the end are delay times repeat count divided by 0.25 s: 0.5 s three times is 1.5
    // s, or six frames. The frame before is checked too, so completing early fails as well.
    const Case cases[] = {
        {1.0f, 1, 3, 4},
        {1.0f, 0, 3, 4},  // repeat count 0 is one period
        {0.5f, 3, 5, 6},
        {0.0f, 2, 1, 2},  // period 0: one period a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", repeat " << c.repeatCount);
        int completed = 0;
        const int id = CTimer::SetTimeout(Callback<>([&completed] { ++completed; }), c.delay, c.repeatCount);
        RunFrames(c.framesBefore);
        EXPECT_EQ(completed, 0);
        EXPECT_NE(CTimer::Find(id), nullptr);
        RunFrames(c.framesToEnd - c.framesBefore);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(CTimer::Find(id), nullptr);
        // Two further seconds are enough for each of these timeouts to complete again if it had
        // not been removed.
        RunFrames(8);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(m_manager->TickerCount(), 0u);
    }
}

TEST_F(CTimerTest, TimeoutWithDataAndTimersMadeOrClearedByCallbacks)
{
    std::vector<int> seen;
    int chained = 0;
    int cancelled = 0;
    // Keeps the id of the timer made inside the callback; it stays 0 if that callback never ran.
    int later = 0;
    const int victim = CTimer::SetTimeout(Callback<>([&cancelled] { ++cancelled; }), 1.0f, 1);
    CTimer::SetTimeout(Callback<const std::any&>([&](const std::any& data) {
                           seen.push_back(std::any_cast<int>(data));
                           CTimer::ClearTimeout(victim);  // due in the same tick
                           later = CTimer::SetTimeout(Callback<>([&chained] { ++chained; }), 0.5f, 1);
                       }),
                       0.75f, std::any(42), 1);
    // Four frames make 1 s, enough for the victim to complete had the other callback not cleared
    // it.
    RunFrames(4);
    EXPECT_EQ(seen, std::vector<int>{42});
    EXPECT_EQ(cancelled, 0);
    EXPECT_GT(later, 0);
    // The chained timeout was made during the frames above and needs 0.5 s, so it is due by the
    // end of these two.
    RunFrames(2);
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(CTimer::TimerCount(), 0u);
}

TEST_F(CTimerTest, ClearingItselfInItsOwnCallback)
{
    Counter counter;
    int id = 0;
    // The lambda reads id through a reference when it fires. No frame runs before this assignment,
    // so it finds the real id and not the 0.
    id = CTimer::SetInterval(Callback<>(&counter,
                                        [&] {
                                            ++counter.ticks;
                                            CTimer::ClearInterval(id);
                                        }),
                             0.25f);
    RunFrames(3);
    // Three frames would hold three periods; clearing from inside the callback must end the
    // interval after the first.
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_EQ(CTimer::TimerCount(), 0u);
}

}  // namespace
