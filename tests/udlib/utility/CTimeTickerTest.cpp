/*
 * Drives a single ticker by calling Tick directly, without a manager or a clock, so each elapsed
 * time is exact. Tables of delays, repeat counts and tick lengths cover how many periods fire,
 * when the ticker completes and what time is left over. The remaining tests cover stopping from
 * inside a callback, the completion callbacks and the reset done by Dispose.
 */
#include "udlib/utility/CTimeTicker.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using UDLib::Utility::CTicker;
using UDLib::Utility::CTimeTicker;

TEST(CTimeTickerTest, NegativeArgumentsFailWithTheirTextsDelayFirst)
{
    struct Case {
        float delay;
        int repeatCount;
        const char* text;
    };
    // In the first case both arguments are negative and the delay's text is expected, which fixes
    // the order of the two checks.
    const Case cases[] = {
        {-1.0f, -1, "delay不能为负数"},
        {-0.5f, 2, "delay不能为负数"},
        {0.0f, -1, "repeatCount 不能为负数"},
    };
    for (const Case& c : cases) {
        try {
            CTimeTicker ticker(c.delay, c.repeatCount);
            ADD_FAILURE() << "no failure for delay " << c.delay << ", repeat count " << c.repeatCount;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

// Counts periodic callbacks and completions separately, so a ticker that ends too early or too
// often is told apart from one that fires wrongly.
TEST(CTimeTickerTest, AdvanceFiresOncePerElapsedPeriod)
{
    struct Case {
        const char* what;
        float delay;
        int repeatCount;
        bool periodic;
        std::vector<float> ticks;
        int fires;      // periodic callbacks
        int completes;  // completion hook calls
        int currentCount;
    };
    // With a delay of 1, a tick of 3.5 holds three whole periods and leaves 0.5. Repeat 3 ends at
    // a count of 3 even when one tick brings 5.0. A delay of 0 fires once per tick, including a
    // tick of 0.0.
    const Case cases[] = {
        {"interval, half periods", 1.0f, 0, true, {0.5f, 0.5f, 0.5f, 0.5f}, 2, 0, 2},
        {"interval, three periods in one tick", 1.0f, 0, true, {3.5f}, 3, 0, 3},
        {"interval, period 0 fires once per tick", 0.0f, 0, true, {0.1f, 0.2f, 0.0f}, 3, 0, 3},
        {"timeout, repeat 0 fires once", 1.0f, 0, false, {2.5f, 1.0f}, 0, 1, 1},
        {"timeout, repeat 3, one period a tick", 1.0f, 3, false, {1.0f, 1.0f, 1.0f, 1.0f}, 0, 1, 3},
        {"timeout, repeat 3, all in one tick", 1.0f, 3, false, {5.0f}, 0, 1, 3},
        {"timeout, not yet due", 2.0f, 1, false, {1.0f, 0.75f}, 0, 0, 0},
        {"periodic with repeat 2 ends after two", 1.0f, 2, true, {1.0f, 1.0f, 1.0f}, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ticker = std::make_shared<CTimeTicker>(c.delay, c.repeatCount);
        int fires = 0;
        int completes = 0;
        // The periodic callback decides what repeat 0 means: with it the ticker runs on without
        // end, without it the ticker completes after one period.
        if (c.periodic) {
            ticker->TimerFuncEmpty = [&fires] { ++fires; };
        }
        ticker->ATickCompleteFunc = [&completes](CTicker&) { ++completes; };
        for (float time : c.ticks) {
            if (completes == 0) {  // a completed ticker has left the manager and is not ticked
                ticker->Tick(time);
            }
        }
        EXPECT_EQ(fires, c.fires);
        EXPECT_EQ(completes, c.completes);
        // The count advances per period whether or not a periodic callback is set: the timeout
        // with repeat 3 fires nothing and still counts to 3.
        EXPECT_EQ(ticker->CurrentCount(), c.currentCount);
    }
}

TEST(CTimeTickerTest, TinyDelaysStillEndEveryTick)
{
    // Below half a float step of the accumulated time, subtracting the delay once changed nothing.
    struct Case {
        const char* what;
        float delay;
        std::vector<float> ticks;
        int fires;
    };
    // The first two ticks hold about 160 million and 41 million periods, so the ceiling per tick
    // decides. The last case stays below it: 500 / 0.125 = 4000 and 312.5 / 0.125 = 2500, together
    // 6500. Its delay of 0.125 is exact in binary, so no rounding blurs the count.
    const Case cases[] = {
        {"1e-10 s at a 16 ms frame", 1e-10f, {0.016f}, static_cast<int>(CTimeTicker::kMaxPeriodsPerTick)},
        {"0.0001 s after a 4096 s tick", 0.0001f, {4096.0f}, static_cast<int>(CTimeTicker::kMaxPeriodsPerTick)},
        {"periods under the ceiling all fire", 0.125f, {500.0f, 312.5f}, 6500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ticker = std::make_shared<CTimeTicker>(c.delay, 0);
        int fires = 0;
        ticker->TimerFuncEmpty = [&fires] { ++fires; };
        for (float time : c.ticks) {
            ticker->Tick(time);
            // The leftover must be less than one period even when the ceiling cut the tick short;
            // periods beyond the ceiling are dropped and not carried into the next tick.
            EXPECT_GE(ticker->TickTime(), 0.0);
            EXPECT_LT(ticker->TickTime(), c.delay);
        }
        EXPECT_EQ(fires, c.fires);
    }
}

TEST(CTimeTickerTest, CallbackThatStopsTheTickerEndsTheAdvance)
{
    auto ticker = std::make_shared<CTimeTicker>(1.0f, 0, std::any(std::string("payload")));
    std::vector<std::string> seen;
    // Captures the shared pointer by reference. A captured copy would have the ticker own itself
    // through its callback.
    ticker->TimerFuncData = [&](const std::any& data) {
        seen.push_back(std::any_cast<std::string>(data));
        ticker->Stop();
    };
    // Four periods are due in this tick, but the stop in the first callback must keep the other
    // three from firing.
    ticker->Tick(4.0f);
    EXPECT_EQ(seen, std::vector<std::string>{"payload"});
}

TEST(CTimeTickerTest, WithoutACompletionHookTheUserCallbacksRun)
{
    auto ticker = std::make_shared<CTimeTicker>(0.5f, 1, std::any(7));
    int empty = 0;
    int withData = 0;
    ticker->CompleteFuncEmpty = [&] { ++empty; };
    ticker->CompleteFuncData = [&](const std::any& data) { withData += std::any_cast<int>(data); };
    // The elapsed time equals the delay exactly, and that already counts as a full period.
    ticker->Tick(0.5f);
    EXPECT_EQ(empty, 1);
    // The data is added up, so a second run of the callback would show as 14.
    EXPECT_EQ(withData, 7);
}

TEST(CTimeTickerTest, DisposeResetsAndKeepsTheUserCompletionCallbacks)
{
    auto ticker = std::make_shared<CTimeTicker>(1.0f, 0);
    ticker->TimerFuncEmpty = [] {};
    ticker->TimerFuncData = [](const std::any&) {};
    ticker->ATickCompleteFunc = [](CTicker&) {};
    ticker->CompleteFuncEmpty = [] {};
    ticker->CompleteFuncData = [](const std::any&) {};
    // Leaves a count of 2 and 0.5 s of leftover time, so that both resets below have something to
    // clear.
    ticker->Tick(2.5f);
    ticker->Dispose();
    EXPECT_EQ(ticker->CurrentCount(), 0);
    EXPECT_EQ(ticker->TickTime(), 0.0f);
    // The periodic callbacks and the completion hook are released, while the two user completion
    // callbacks stay set.
    EXPECT_TRUE(ticker->TimerFuncEmpty.IsNull());
    EXPECT_TRUE(ticker->TimerFuncData.IsNull());
    EXPECT_TRUE(ticker->ATickCompleteFunc.IsNull());
    EXPECT_FALSE(ticker->CompleteFuncEmpty.IsNull());
    EXPECT_FALSE(ticker->CompleteFuncData.IsNull());
}

}  // namespace
