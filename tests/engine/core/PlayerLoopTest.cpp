/*
 * Checks the frame loop that drives the engine: the order of its stages, the clocks behind Time,
 * idle waiting, stage handlers, and the reset to a start state. Tests hook delegates into stages,
 * run a number of frames and compare what was logged or counted. Time moves forward in the last
 * stage of a frame, so a handler sees the values the previous frame ended with, and the first
 * frame sees a delta of 0. For that reason tests that need N frames of elapsed time run N + 1
 * frames. The loop is a singleton shared by all tests here, as are Time and Application.
 */
#include "engine/core/PlayerLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "support/Probe.h"

namespace {

using CSLib::Utility::Delegate;
using Engine::FrameStage;
using Engine::PlayerLoop;
using Engine::SceneObject;
using Engine::Time;
using EngineTest::Probe;
using EngineTest::Steps;
using Strings = std::vector<std::string>;

class PlayerLoopTest : public ::testing::Test, public EngineTest::EngineTestBase {
protected:
    PlayerLoop& m_loop = PlayerLoop::Instance();
};

// The table is indexed by the numeric value of the stage, so its names must stay in the order of
// the enum and cover each value; a new stage needs its name at the same position here.
const char* StageName(FrameStage stage)
{
    static const char* const names[] = {"InputEvents", "PendingStarts", "Physics",    "Update",
                                        "WebRequests", "Routines",      "LateUpdate", "CanvasRebuild",
                                        "Drawing",     "ImmediateGui",  "EndOfFrame", "DeferredDestruction",
                                        "TimeAdvance"};
    return names[static_cast<int>(stage)];
}

// Alternates between the two resume points of a frame. The first step logs nothing, since it
// suspends before the first push, so a routine begun in one frame shows its first entry in the
// next.
Engine::Routine RoutineSteps()
{
    while (true) {
        co_await Engine::NextFrame{};
        Steps().push_back("routine");
        co_await Engine::EndOfFrame{};
        Steps().push_back("end-of-frame routine");
    }
}

TEST_F(PlayerLoopTest, OneFrameRunsItsStagesInOrder)
{
    for (std::size_t index = 0; index < Engine::kFrameStageCount; ++index) {
        auto stage = static_cast<FrameStage>(index);
        // The handler's entry comes after the engine's own work in that stage: "a.Update" precedes
        // "[Update]", so each bracketed name marks the end of its stage in the log.
        m_loop.AddStageHandler(stage,
                               Delegate<>([stage] { Steps().push_back(std::string("[") + StageName(stage) + "]"); }));
    }
    // Matches the default virtual delta of 1/60 s, so each frame with elapsed time makes exactly
    // one physics step and the expected log stays simple.
    Time::SetFixedDeltaTime(1.0f / 60.0f);
    Probe& probe = SceneObject::Create("A").AddComponent<Probe>("a");
    probe.On("Start", [](Probe& self) { self.StartRoutine(RoutineSteps()); });
    Probe& doomed = SceneObject::Create("B").AddComponent<Probe>("b", false);
    // Destroy is deferred: b asks for it in the PendingStarts stage, but its OnDisable and
    // OnDestroy appear in DeferredDestruction, near the end of the same frame.
    doomed.On("Start", [](Probe& self) { self.Owner().Destroy(); });
    // Drops whatever creating the objects logged, so that the comparison begins with the frame
    // itself.
    Steps().clear();

    ASSERT_TRUE(m_loop.RunFrame());
    const Strings first = {"[InputEvents]",   "a.Start",         "b.Start",
                           "[PendingStarts]", "a.Update",        "[Update]",
                           "[WebRequests]",   "[Routines]",      "a.LateUpdate",
                           "[LateUpdate]",    "[CanvasRebuild]", "[Drawing]",
                           "a.OnGui",         "[ImmediateGui]",  "[EndOfFrame]",
                           "b.OnDisable",     "b.OnDestroy",     "[DeferredDestruction]",
                           "[TimeAdvance]"};
    EXPECT_EQ(Steps(), first) << "the first frame has no elapsed time, so no physics step";

    Steps().clear();
    ASSERT_TRUE(m_loop.RunFrame());
    // Now there is elapsed time, so FixedUpdate appears, and the routine resumes twice: in
    // Routines, before LateUpdate, and in EndOfFrame, after the GUI pass. Nothing is left of b.
    const Strings second = {"[InputEvents]",  "[PendingStarts]",
                            "a.FixedUpdate",  "[Physics]",
                            "a.Update",       "[Update]",
                            "[WebRequests]",  "routine",
                            "[Routines]",     "a.LateUpdate",
                            "[LateUpdate]",   "[CanvasRebuild]",
                            "[Drawing]",      "a.OnGui",
                            "[ImmediateGui]", "end-of-frame routine",
                            "[EndOfFrame]",   "[DeferredDestruction]",
                            "[TimeAdvance]"};
    EXPECT_EQ(Steps(), second);
}

TEST_F(PlayerLoopTest, VirtualClockTimeValues)
{
    // A quarter has an exact binary form, as do its sums here, so the vectors below can be
    // compared with plain equality.
    m_loop.SetVirtualDelta(0.25);
    std::vector<float> deltas;
    std::vector<float> times;
    std::vector<std::int64_t> frames;
    m_loop.AddStageHandler(FrameStage::Update, Delegate<>([&] {
                               deltas.push_back(Time::DeltaTime());
                               times.push_back(Time::TimeSinceStart());
                               frames.push_back(Time::FrameCount());
                           }));
    m_loop.RunFrames(3);
    // Takes effect one frame late for the handler. Frame 3 still reads 0.25, computed at the end
    // of frame 2 under scale 1; frame 4 is the first to read 0.5.
    Time::SetTimeScale(2.0f);
    m_loop.RunFrames(2);
    EXPECT_EQ(deltas, (std::vector<float>{0.0f, 0.25f, 0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(times, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.25f}));
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    // Read after the fifth frame has advanced the clock: unscaled time is 5 * 0.25 = 1.25, scaled
    // time is 3 * 0.25 + 2 * 0.5 = 1.75.
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::UnscaledTimeSinceStart(), 1.25f);
    EXPECT_FLOAT_EQ(Time::TimeSinceStart(), 1.75f);
    EXPECT_EQ(Time::FrameCount(), 5);
}

TEST_F(PlayerLoopTest, PhysicsStepsFollowAccumulatedTimeUpToTheCap)
{
    struct Case {
        double frameDelta;
        float fixedDelta;
        int frames;
        int expectedSteps;
    };
    const Case cases[] = {
        {1.0 / 60.0, 0.02f, 61, 50},  // 60 frames of elapsed time: 1 s of 0.02 s steps
        {0.1, 0.02f, 2, 5},           // five steps in one frame
        {1.0, 0.02f, 2, 8},           // capped at 8; the rest is dropped
        {0.01, 0.02f, 3, 1},          // two frames make one step
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "delta " << test.frameDelta << " fixed " << test.fixedDelta);
        // The reset also matters for lifetime: the handler added below refers to steps and
        // stepDeltas of this iteration, so it must not stay registered into the next one.
        m_loop.Reset();
        m_loop.SetMode(Engine::ClockMode::Virtual);
        m_loop.SetVirtualDelta(test.frameDelta);
        Time::SetFixedDeltaTime(test.fixedDelta);
        int steps = 0;
        bool stepDeltas = true;
        m_loop.AddStageHandler(FrameStage::Physics, Delegate<>([&] {
                                   ++steps;
                                   stepDeltas = stepDeltas && Time::DeltaTime() == test.fixedDelta;
                               }));
        m_loop.RunFrames(test.frames);
        EXPECT_EQ(steps, test.expectedSteps);
        EXPECT_TRUE(stepDeltas) << "inside a physics step the delta is the fixed step";
        // Outside the physics steps the delta is the frame's again. The case with a delta of 1.0
        // also shows that the virtual clock is not held to the default maximum delta of 1/3.
        EXPECT_FLOAT_EQ(Time::DeltaTime(), static_cast<float>(test.frameDelta));
    }
}

TEST_F(PlayerLoopTest, RealTimeWaitsThroughTheIdleWaiterInsteadOfSpinning)
{
    m_loop.SetMode(Engine::ClockMode::RealTime);
    std::vector<std::chrono::microseconds> waits;
    m_loop.SetIdleWaiter([&waits](std::chrono::microseconds wait) { waits.push_back(wait); });

    m_loop.RunFrames(3);
    ASSERT_EQ(waits.size(), 2u) << "one wait between each pair of frames, none before the first";
    for (std::chrono::microseconds wait : waits) {
        EXPECT_EQ(wait, m_loop.MaxIdleWait()) << "without a target frame rate the wait is the idle maximum";
    }

    waits.clear();
    m_loop.SetTargetFrameRate(20);
    m_loop.RunFrames(2);
    // The number of waits is not fixed here, because the recording waiter returns early and the
    // loop may have to ask again until the frame is due.
    ASSERT_FALSE(waits.empty());
    for (std::chrono::microseconds wait : waits) {
        EXPECT_GT(wait.count(), 0);
        // At 20 frames per second a period is 1/20 s = 50000 microseconds.
        EXPECT_LE(wait, std::chrono::microseconds(50000)) << "never longer than one frame period";
    }

    waits.clear();
    m_loop.SetMode(Engine::ClockMode::Virtual);
    m_loop.RunFrames(5);
    EXPECT_TRUE(waits.empty()) << "the virtual clock never waits";
}

TEST_F(PlayerLoopTest, RealTimeFramesDeliverAtMostTheMaximumDelta)
{
    EXPECT_FLOAT_EQ(Time::MaximumDeltaTime(), 1.0f / 3.0f);
    Time::SetMaximumDeltaTime(0.0f);
    Time::SetMaximumDeltaTime(-1.0f);
    EXPECT_FLOAT_EQ(Time::MaximumDeltaTime(), 1.0f / 3.0f) << "values that are not above 0 are refused";

    // Every pause between frames is longer than the cap, as a sleeping machine's would be.
    Time::SetMaximumDeltaTime(0.005f);
    Time::SetTimeScale(2.0f);
    m_loop.SetMode(Engine::ClockMode::RealTime);
    // Sleeps 20 ms whatever was asked, four times the cap of 5 ms, so real elapsed time exceeds
    // the cap between frames however fast the machine is.
    m_loop.SetIdleWaiter([](std::chrono::microseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    m_loop.RunFrames(3);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.005f);
    // The cap is applied before the scale: 0.005 * 2 = 0.01. Capping afterwards would give 0.005.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.01f) << "the scaled delta is the capped one times the scale";

    m_loop.Reset();
    EXPECT_FLOAT_EQ(Time::MaximumDeltaTime(), 1.0f / 3.0f);
}

TEST_F(PlayerLoopTest, HandlersCanBeRemovedAndAFailingHandlerDoesNotStopTheFrame)
{
    int calls = 0;
    // Kept in a variable with a target, since removal is asked for with an equal delegate later
    // on.
    Delegate<> counter(&calls, [&calls] { ++calls; });
    // Registered ahead of the counter on purpose: the counter reaches 2 only if the exception is
    // contained and the handlers behind it still run.
    m_loop.AddStageHandler(FrameStage::Drawing, Delegate<>([] { throw std::runtime_error("draw failed"); }));
    m_loop.AddStageHandler(FrameStage::Drawing, counter);
    m_loop.RunFrames(2);
    EXPECT_EQ(calls, 2);
    m_loop.RemoveStageHandler(FrameStage::Drawing, counter);
    m_loop.RunFrames(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(PlayerLoopTest, MisuseIsRefusedWithoutHarm)
{
    // Both flags start as true, so reading false afterwards also proves that the handler ran and
    // wrote them.
    bool nestedRan = true;
    bool resetRan = true;
    m_loop.AddStageHandler(FrameStage::Update, Delegate<>([&] {
                               nestedRan = m_loop.RunFrame();
                               m_loop.Reset();
                               // Tells a refused Reset from a performed one by asking whether the
                               // loop still counts itself as inside the frame.
                               resetRan = !m_loop.InFrame();
                           }));
    m_loop.RunFrame();
    EXPECT_FALSE(nestedRan);
    EXPECT_FALSE(resetRan) << "Reset inside a frame is refused";

    m_loop.SetVirtualDelta(-1.0);
    m_loop.SetVirtualDelta(0.0);
    // Both refused values leave the default delta of 1/60 in place; they are not clamped to some
    // smallest value.
    EXPECT_DOUBLE_EQ(m_loop.VirtualDelta(), 1.0 / 60.0);
    Time::SetTimeScale(-2.0f);
    Time::SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f);
}

TEST_F(PlayerLoopTest, ResetReturnsToTheStartState)
{
    SceneObject::Create("A").AddComponent<Probe>("a", false);
    Engine::Application::SetVersion("1.2.3");
    m_loop.RunFrames(3);
    Engine::Application::Quit();
    // Quit leaves a request, and the test runs one more frame before it asks HasQuit.
    m_loop.RunFrame();
    ASSERT_TRUE(m_loop.HasQuit());

    m_loop.Reset();
    EXPECT_FALSE(m_loop.HasQuit());
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
    EXPECT_EQ(Engine::Application::Version(), "");
    EXPECT_EQ(Time::FrameCount(), 0);
    EXPECT_EQ(SceneObject::Find("A"), nullptr);
    // Reset destroys the scene through the normal callbacks, so OnDestroy is the last thing
    // logged.
    EXPECT_EQ(Steps().back(), "a.OnDestroy");
    // Worth noting for tests: the start state is real time, so a test that wants fixed deltas must
    // choose the virtual clock after a reset.
    EXPECT_EQ(m_loop.Mode(), Engine::ClockMode::RealTime);
}

// Runs without the fixture, so it resets the loop itself at both ends; otherwise the platform,
// paths and frame rate set here would reach later tests.
TEST(ApplicationTest, ValuesAndPlatform)
{
    PlayerLoop::Instance().Reset();
    EXPECT_EQ(Engine::Application::Platform(), Engine::PlayerPlatform::AndroidPlayer);
    EXPECT_EQ(Engine::Application::PlatformText(), "AndroidPlayer");
    Engine::Application::SetPlatform(Engine::PlayerPlatform::LinuxPlayer);
    EXPECT_EQ(Engine::Application::PlatformText(), "LinuxPlayer");
    Engine::Application::SetPersistentDataPath("/data/p");
    Engine::Application::SetIdentifier("com.example.game");
    Engine::Application::SetTargetFrameRate(30);
    EXPECT_EQ(Engine::Application::PersistentDataPath(), "/data/p");
    EXPECT_EQ(Engine::Application::Identifier(), "com.example.game");
    // The frame rate set through Application lands in the PlayerLoop, so there is one value to
    // keep, not two.
    EXPECT_EQ(PlayerLoop::Instance().TargetFrameRate(), 30);
    EXPECT_TRUE(Engine::Application::IsPlaying());
    PlayerLoop::Instance().Reset();
    EXPECT_EQ(Engine::Application::Platform(), Engine::PlayerPlatform::AndroidPlayer);
}

}  // namespace

namespace {

// Adding or removing a handler for the running stage takes effect at its next run. In frame one,
// second still runs after first has removed it, and late does not run yet; in the next frame late
// is the only one left.
TEST_F(PlayerLoopTest, HandlersChangedWhileTheirStageRunsChangeAfterIt)
{
    Strings calls;
    Delegate<> late(&calls, [&calls] { calls.push_back("late"); });
    Delegate<> second(&m_loop, [&calls] { calls.push_back("second"); });
    Delegate<> first(&calls, [&] {
        calls.push_back("first");
        m_loop.RemoveStageHandler(FrameStage::Drawing, second);
        m_loop.AddStageHandler(FrameStage::Drawing, late);
    });
    m_loop.AddStageHandler(FrameStage::Drawing, first);
    m_loop.AddStageHandler(FrameStage::Drawing, second);
    m_loop.RunFrame();
    EXPECT_EQ(calls, (Strings{"first", "second"})) << "the stage runs the handlers it began with";
    // Both first and late carry the target &calls, and the expectation below needs late to survive
    // this removal.
    m_loop.RemoveStageHandler(FrameStage::Drawing, first);
    calls.clear();
    m_loop.RunFrame();
    EXPECT_EQ(calls, (Strings{"late"}));
}

TEST_F(PlayerLoopTest, AHandlerMayRemoveItselfWhileItRuns)
{
    int calls = 0;
    // Declared empty first so that the lambda can capture it by reference. The lambda reads it
    // when it runs, after the assignment; a captured copy would hold the empty delegate and remove
    // nothing.
    Delegate<> self;
    self = Delegate<>(&calls, [&] {
        ++calls;
        m_loop.RemoveStageHandler(FrameStage::Update, self);
    });
    m_loop.AddStageHandler(FrameStage::Update, self);
    m_loop.RunFrames(3);
    EXPECT_EQ(calls, 1);
}

}  // namespace
