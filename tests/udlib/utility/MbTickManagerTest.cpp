/*
 * Checks how a manager hands elapsed time to the tickers on its list. Start puts a ticker on the
 * current manager's list and Stop takes it off; a running frame, or a direct DoTick call, then
 * passes the time to those listed. The inherited fixture supplies a manager and frames of a
 * quarter second. RecordingTicker keeps the times it receives and can run an action inside its own
 * tick, which is how tests change the list or throw in the middle of a delivery.
 */
#include "udlib/utility/MbTickManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "support/TickTestSupport.h"
#include "udlib/utility/CTicker.h"
#include "udlib/utility/CTimeTicker.h"

namespace {

using UDLib::Utility::CTicker;
using UDLib::Utility::MbTickManager;

// Records the time it is given; can act inside its tick.
class RecordingTicker : public CTicker {
public:
    std::vector<float> times;
    std::function<void()> onTick;
    void Tick(float time) override
    {
        // Recorded before the action runs, so a tick that stops the ticker or throws still leaves
        // its entry.
        times.push_back(time);
        if (onTick) {
            onTick();
        }
    }
};

float Sum(const std::vector<float>& times)
{
    float total = 0;
    for (float time : times) {
        total += time;
    }
    return total;
}

class MbTickManagerTest : public UDLibTest::TickFixture {};

TEST_F(MbTickManagerTest, EachFrameDeliversItsTimeOnceAndStoppedTimeNever)
{
    auto ticker = std::make_shared<RecordingTicker>();
    ticker->Start();
    RunFrames(4);
    // A quarter is exact in binary, so the times can be compared for equality.
    EXPECT_EQ(ticker->times, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));

    m_manager->StopTick();
    RunFrames(8);  // two seconds stopped
    EXPECT_EQ(ticker->times.size(), 4u);

    m_manager->StartTick();
    RunFrames(3);  // the first frame after StartTick delivers what passed since StartTick: nothing
    // The four frames before the stop make 1.0; the three after StartTick add 0, 0.25 and 0.25.
    EXPECT_FLOAT_EQ(Sum(ticker->times), 1.5f);
    EXPECT_FLOAT_EQ(ticker->times.back(), 0.25f);

    m_manager->SetEnabled(false);
    RunFrames(4);
    m_manager->SetEnabled(true);
    RunFrames(2);
    // Enabling again behaves like StartTick: the first of the two frames delivers no time, the
    // second 0.25.
    EXPECT_FLOAT_EQ(Sum(ticker->times), 1.5f + 0.25f) << "time spent disabled is not delivered either";
}

TEST_F(MbTickManagerTest, NothingIsDeliveredBeforeStartTick)
{
    // Removes the fixture's manager, which is already running and would make a second one fail.
    // From here on m_manager must not be used.
    Engine::PlayerLoop::Instance().Reset();
    Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    Engine::PlayerLoop::Instance().SetVirtualDelta(kFrame);
    MbTickManager& fresh = Engine::SceneObject::Create("Fresh").AddComponent<MbTickManager>();
    ASSERT_EQ(MbTickManager::Instance(), &fresh);
    EXPECT_FALSE(fresh.IsRunning());
    auto ticker = std::make_shared<RecordingTicker>();
    ticker->Start();
    RunFrames(5);
    EXPECT_TRUE(ticker->times.empty());
}

TEST_F(MbTickManagerTest, SecondManagerFailsAndTheFirstStays)
{
    Engine::SceneObject::Create("Second").AddComponent<MbTickManager>();
    EXPECT_TRUE(Logged("SingleTon Class!Get it by Instance attribute!"));
    EXPECT_EQ(MbTickManager::Instance(), m_manager);

    m_manager->Owner().DestroyImmediate();
    // The refused second manager is not moved up into the free place.
    EXPECT_EQ(MbTickManager::Instance(), nullptr);
}

TEST_F(MbTickManagerTest, TickerStartedTwiceIsListedTwiceAndStopRemovesBoth)
{
    auto ticker = std::make_shared<RecordingTicker>();
    ticker->Start();
    ticker->Start();
    EXPECT_EQ(m_manager->TickerCount(), 2u);
    RunFrames(1);
    // One frame calls the ticker once for each place it has on the list.
    EXPECT_EQ(ticker->times.size(), 2u);
    ticker->Stop();
    EXPECT_EQ(m_manager->TickerCount(), 0u);
}

TEST_F(MbTickManagerTest, TickersChangedByACallbackDoNotDisturbTheTick)
{
    auto first = std::make_shared<RecordingTicker>();
    auto second = std::make_shared<RecordingTicker>();
    auto third = std::make_shared<RecordingTicker>();
    auto added = std::make_shared<RecordingTicker>();
    first->Start();
    second->Start();
    third->Start();
    // The first removes itself and the second, and adds a new one; the third must still tick once.
    CTicker* secondRaw = second.get();
    first->onTick = [&] {
        first->Stop();
        secondRaw->Stop();
        added->Start();
    };
    second.reset();  // the list keeps the second alive until it is removed
    m_manager->DoTick(0.5f);
    EXPECT_EQ(first->times, std::vector<float>{0.5f});
    EXPECT_EQ(third->times, std::vector<float>{0.5f});
    EXPECT_TRUE(added->times.empty()) << "a ticker added during a tick waits for the next one";
    // Removal keeps the order of the rest, and the new ticker goes to the end.
    EXPECT_EQ(m_manager->Tickers(), (std::vector<std::shared_ptr<CTicker>>{third, added}));

    m_manager->DoTick(0.25f);
    EXPECT_EQ(added->times, std::vector<float>{0.25f});
}

TEST_F(MbTickManagerTest, TickerOwnedOnlyByTheListSurvivesItsOwnDispose)
{
    auto ticker = std::make_shared<UDLib::Utility::CTimeTicker>(0.25f, 0);
    UDLib::Utility::CTimeTicker* raw = ticker.get();
    int fires = 0;
    ticker->TimerFuncEmpty = [&] {
        ++fires;
        // The list is the last owner at this point, so Dispose removes that reference while the
        // ticker's own Tick is still on the stack. The object has to stay alive until the call
        // returns.
        raw->Dispose();
    };
    ticker->Start();
    ticker.reset();
    // Three full periods pass, yet the timer fires once, because it left the list in its first
    // firing.
    RunFrames(3);
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(m_manager->TickerCount(), 0u);

    // Outside a tick as well: Dispose of a ticker whose last owner is the list.
    auto other = std::make_shared<UDLib::Utility::CTimeTicker>(1.0f, 0);
    UDLib::Utility::CTimeTicker* otherRaw = other.get();
    other->Start();
    other.reset();
    otherRaw->Dispose();
    EXPECT_EQ(m_manager->TickerCount(), 0u);
}

TEST_F(MbTickManagerTest, FailingTickerIsLoggedAndOthersTick)
{
    auto failing = std::make_shared<RecordingTicker>();
    auto healthy = std::make_shared<RecordingTicker>();
    failing->onTick = [] { throw std::runtime_error("broken timer"); };
    // Started first, so the healthy ticker's entry proves that the round went on past the
    // exception.
    failing->Start();
    healthy->Start();
    m_manager->DoTick(0.1f);
    EXPECT_EQ(healthy->times.size(), 1u);
    EXPECT_TRUE(Logged("broken timer"));

    // A negative time is refused before any ticker sees it: the count stays at 1 and the refusal
    // is logged.
    m_manager->DoTick(-1.0f);
    EXPECT_EQ(healthy->times.size(), 1u);
    EXPECT_TRUE(Logged("DoTick refuses"));
}

TEST_F(MbTickManagerTest, StartWithoutManagerIsLoggedAndRegistersNothing)
{
    // Leaves m_manager pointing at a destroyed object, so the rest of the test goes through the
    // ticker alone.
    m_manager->Owner().DestroyImmediate();
    auto ticker = std::make_shared<RecordingTicker>();
    ticker->Start();
    EXPECT_TRUE(Logged("there is no MbTickManager"));
    ticker->Stop();  // harmless without a manager
}

}  // namespace
