/*
 * Checks how routines, written as coroutines, are started on a host, suspended on the various
 * awaits and resumed by the stages of the PlayerLoop. Starting runs the first step at once, and
 * later steps run when a frame finds the await satisfied, so tests count steps or note the frame
 * number of a resume. Other tests end routines from outside, through handles, hosts, exceptions or
 * destroyed operations, and check that frames are released and waiters go on. Many routines hold
 * references to locals of their test, so a routine that is still running must be ended before
 * those locals go.
 */
#include "engine/core/RoutineScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace {

using Engine::Behaviour;
using Engine::PlayerLoop;
using Engine::Routine;
using Engine::RoutineHandle;
using Engine::SceneObject;
using Engine::Time;

class Host : public Engine::Cloneable<Host, Behaviour> {
public:
    // Optional: while it is null the host logs nothing, so tests that only need somewhere to run
    // routines can leave it alone.
    std::vector<std::string>* m_log = nullptr;

protected:
    void Update() override
    {
        if (m_log != nullptr) {
            m_log->push_back("Update");
        }
    }
    void LateUpdate() override
    {
        if (m_log != nullptr) {
            m_log->push_back("LateUpdate");
        }
    }
};

// Sets a flag when the routine's frame is destroyed, so a test sees that a stopped routine's
// locals went away.
struct FrameGuard {
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

class RoutineSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        m_host = &SceneObject::Create("Host").AddComponent<Host>();
    }
    // Some table tests call this and SetUp by hand for each case, so the pair must be repeatable
    // within one test. Each SetUp replaces m_host, and a pointer kept from before is dead.
    void TearDown() override { PlayerLoop::Instance().Reset(); }

    void RunFrames(int frames) { ASSERT_EQ(PlayerLoop::Instance().RunFrames(frames), frames); }

    Host* m_host = nullptr;
};

// Takes one step more than it waits for frames: with frames = 3 the count is 1 after the start, 2
// after one frame and 4 after three, when the body ends.
Routine CountFrames(int& steps, int frames)
{
    for (int index = 0; index < frames; ++index) {
        ++steps;
        co_await Engine::NextFrame{};
    }
    ++steps;
}

TEST_F(RoutineSchedulerTest, FirstStepRunsInsideStartThenOneStepPerFrame)
{
    int steps = 0;
    RoutineHandle handle = m_host->StartRoutine(CountFrames(steps, 3));
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(handle.IsRunning());
    RunFrames(1);
    EXPECT_EQ(steps, 2);
    RunFrames(2);
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(m_host->RoutineCount(), 0u);
}

// Reports the number of the frame it continued in. Callers preset resumedAt to -1, because 0 is a
// real frame number.
Routine WaitThenRecord(double seconds, bool realtime, std::int64_t& resumedAt)
{
    if (realtime) {
        co_await Engine::WaitSecondsRealtime(seconds);
    } else {
        co_await Engine::WaitSeconds(seconds);
    }
    resumedAt = Time::FrameCount();
}

TEST_F(RoutineSchedulerTest, WaitSecondsFollowsScaledTimeOnTheVirtualClock)
{
    struct Case {
        float timeScale;
        bool realtime;
        double seconds;
        // Frame numbers start at 0 with no time elapsed, so frame n sees n/60 s of unscaled time.
        // One second is reached in frame 60, or in frame 120 at half speed, and 3.5 s in frame
        // 210.
        std::int64_t expectedFrame;
    };
    const Case cases[] = {
        {1.0f, false, 1.0, 60},   // 60 frames of 1/60 s
        {0.5f, false, 1.0, 120},  // half speed
        {0.5f, true, 1.0, 60},    // unscaled time ignores the scale
        {1.0f, false, 0.0, 0},    // no time still waits for a routines stage: frame 0 is the next
        {1.0f, false, 3.5, 210},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << test.timeScale << " realtime " << test.realtime << " seconds "
                                        << test.seconds);
        TearDown();
        SetUp();
        Time::SetTimeScale(test.timeScale);
        std::int64_t resumedAt = -1;
        m_host->StartRoutine(WaitThenRecord(test.seconds, test.realtime, resumedAt));
        // Runs frames 0 up to the one before the expected frame, which must not resume the
        // routine; the single frame after that must. Together they pin the resume to one exact
        // frame.
        PlayerLoop::Instance().RunFrames(test.expectedFrame);
        EXPECT_EQ(resumedAt, -1);
        RunFrames(1);
        EXPECT_EQ(resumedAt, test.expectedFrame);
    }
}

Routine WaitEndOfFrame(std::vector<std::string>& log)
{
    log.push_back("first step");
    co_await Engine::EndOfFrame{};
    log.push_back("end of frame");
    co_await Engine::EndOfFrame{};
    log.push_back("end of next frame");
}

// Starts its routine from inside Update, so the first wait for the end of a frame begins in the
// middle of that very frame.
class StartsInUpdate : public Engine::Cloneable<StartsInUpdate, Behaviour> {
public:
    std::vector<std::string>* m_log = nullptr;
    // Update runs in each frame, so without this flag a second routine would start in the second
    // frame and mix its entries into the log.
    bool m_started = false;

protected:
    void Update() override
    {
        m_log->push_back("Update");
        if (!m_started) {
            m_started = true;
            StartRoutine(WaitEndOfFrame(*m_log));
        }
    }
    void LateUpdate() override { m_log->push_back("LateUpdate"); }
    void OnGui() override { m_log->push_back("OnGui"); }
};

TEST_F(RoutineSchedulerTest, EndOfFrameResumesAfterTheGuiPassOfTheSameFrame)
{
    std::vector<std::string> log;
    // The fixture's own Host sits on the same object but has no log, so the entries come from
    // StartsInUpdate and its routine alone.
    m_host->Owner().AddComponent<StartsInUpdate>().m_log = &log;
    RunFrames(2);
    // The second wait begins in the EndOfFrame stage of the first frame and must not be satisfied
    // by that same stage, so its entry comes after the second OnGui.
    const std::vector<std::string> expected = {"Update",     "first step",   "LateUpdate",
                                               "OnGui",      "end of frame", "Update",
                                               "LateUpdate", "OnGui",        "end of next frame"};
    EXPECT_EQ(log, expected);
}

// The condition reads the caller's variable by reference, so the test can flip it between frames
// and must keep it alive while the routine waits.
Routine WaitForFlag(const bool& flag, std::int64_t& resumedAt)
{
    co_await Engine::WaitUntil([&flag] { return flag; });
    resumedAt = Time::FrameCount();
}

TEST_F(RoutineSchedulerTest, WaitUntilContinuesAtOnceOrInTheFrameTheConditionHolds)
{
    bool flag = true;
    std::int64_t resumedAt = -1;
    m_host->StartRoutine(WaitForFlag(flag, resumedAt));
    EXPECT_EQ(resumedAt, 0) << "a condition that already holds does not suspend";

    flag = false;
    resumedAt = -1;
    m_host->StartRoutine(WaitForFlag(flag, resumedAt));
    // Frames 0 to 4 ask the condition and find it false. It is set before frame 5, which is
    // therefore the frame that resumes.
    RunFrames(5);
    EXPECT_EQ(resumedAt, -1);
    flag = true;
    RunFrames(1);
    EXPECT_EQ(resumedAt, 5);
}

Routine Child(std::vector<std::string>& log)
{
    log.push_back("child 1");
    co_await Engine::NextFrame{};
    log.push_back("child 2");
}

Routine Parent(std::vector<std::string>& log)
{
    log.push_back("parent 1");
    co_await Child(log);
    log.push_back("parent 2");
}

TEST_F(RoutineSchedulerTest, AwaitingARoutineContinuesWhenItEnds)
{
    std::vector<std::string> log;
    m_host->m_log = &log;
    m_host->StartRoutine(Parent(log));
    // The child counts as a routine of the same host, so parent and child make 2 while both are
    // suspended.
    EXPECT_EQ(m_host->RoutineCount(), 2u);
    RunFrames(1);
    // The child's end and the parent's next step fall into one Routines stage, between Update and
    // LateUpdate, so awaiting a child costs the parent no extra frame.
    const std::vector<std::string> expected = {"parent 1", "child 1", "Update", "child 2", "parent 2", "LateUpdate"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(m_host->RoutineCount(), 0u);
}

Routine AwaitHandle(RoutineHandle other, bool& resumed)
{
    co_await other;
    resumed = true;
}

// Ends only from outside. The guard reports when the frame is destroyed, and both references must
// stay valid until then.
Routine Forever(bool& frameDestroyed, int& steps)
{
    FrameGuard guard{&frameDestroyed};
    while (true) {
        ++steps;
        co_await Engine::NextFrame{};
    }
}

TEST_F(RoutineSchedulerTest, AWaiterOfARoutineWhoseHostDiedContinuesInsteadOfHanging)
{
    Host& other = SceneObject::Create("Other").AddComponent<Host>();
    bool destroyed = false;
    int steps = 0;
    RoutineHandle forever = other.StartRoutine(Forever(destroyed, steps));
    bool resumed = false;
    m_host->StartRoutine(AwaitHandle(forever, resumed));
    RunFrames(2);
    EXPECT_FALSE(resumed);

    other.Owner().DestroyImmediate();
    EXPECT_TRUE(destroyed) << "the routine's frame goes with its host";
    EXPECT_FALSE(forever.IsRunning());
    RunFrames(1);
    EXPECT_TRUE(resumed);
    // One step at the start and one in each of the two frames make 3; the frame after the host's
    // destruction adds none.
    EXPECT_EQ(steps, 3);
}

TEST_F(RoutineSchedulerTest, StopAndStopAllEndRoutinesWithoutResumingThem)
{
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    int firstSteps = 0;
    int secondSteps = 0;
    RoutineHandle first = m_host->StartRoutine(Forever(firstDestroyed, firstSteps));
    m_host->StartRoutine(Forever(secondDestroyed, secondSteps));
    RunFrames(1);

    m_host->StopRoutine(first);
    // StopRoutine destroys the suspended frame before it returns; no further frame is run to clean
    // up.
    EXPECT_TRUE(firstDestroyed);
    RunFrames(1);
    // The first routine had its start and one frame, 2 steps; the second got one more frame after
    // the stop and has 3.
    EXPECT_EQ(firstSteps, 2);
    EXPECT_EQ(secondSteps, 3);

    m_host->StopAllRoutines();
    EXPECT_TRUE(secondDestroyed);
    RunFrames(3);
    EXPECT_EQ(secondSteps, 3);
    EXPECT_EQ(m_host->RoutineCount(), 0u);
    first.Stop();  // stopping an ended routine changes nothing
}

TEST_F(RoutineSchedulerTest, HostLifetimeEndsRoutines)
{
    struct Case {
        const char* name;
        void (*act)(Host& host);
        bool keepsRunning;
        // Each case has 2 steps when act is called: one at the start, one in the first frame. Two
        // more frames then add 0 for an immediate end, 1 when the destroy is deferred, and 2 when
        // the routine goes on.
        int expectedSteps;
    };
    const Case cases[] = {
        // The deferred destroy happens after the routines stage of the frame that asked for it.
        {"deferred destroy of the object", [](Host& host) { host.Owner().Destroy(); }, false, 3},
        {"immediate destroy of the behaviour", [](Host& host) { host.DestroyImmediate(); }, false, 2},
        {"deactivating the object", [](Host& host) { host.Owner().SetActive(false); }, false, 2},
        {"disabling the behaviour only", [](Host& host) { host.SetEnabled(false); }, true, 4},
    };
    // Outlive every routine, including the one that keeps running until TearDown.
    bool destroyed = false;
    int steps = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        destroyed = false;
        steps = 0;
        RoutineHandle handle = m_host->StartRoutine(Forever(destroyed, steps));
        RunFrames(1);
        test.act(*m_host);
        RunFrames(2);
        EXPECT_EQ(handle.IsRunning(), test.keepsRunning);
        EXPECT_EQ(destroyed, !test.keepsRunning);
        EXPECT_EQ(steps, test.expectedSteps);
    }
    // The last case leaves its routine running with references to destroyed and steps, so it is
    // ended here, while both still exist; the fixture's own TearDown would come after they are
    // gone.
    TearDown();
}

Routine DestroyOwnHost(Host& host, bool& finishedStep, bool& frameDestroyed, bool& resumedAfter)
{
    FrameGuard guard{&frameDestroyed};
    co_await Engine::NextFrame{};
    // From here on host refers to a destroyed behaviour, so the rest of the body touches only the
    // flags, which belong to the test.
    host.Owner().DestroyImmediate();
    finishedStep = true;  // the step that destroyed the host still runs to its end
    co_await Engine::NextFrame{};
    resumedAfter = true;
}

TEST_F(RoutineSchedulerTest, ARoutineThatDestroysItsHostFinishesItsStepAndIsNeverResumed)
{
    bool finishedStep = false;
    bool frameDestroyed = false;
    bool resumedAfter = false;
    m_host->StartRoutine(DestroyOwnHost(*m_host, finishedStep, frameDestroyed, resumedAfter));
    // Three frames are more than the one needed to reach the destruction, so a wrongly kept
    // routine would have had the chance to set resumedAfter.
    RunFrames(3);
    EXPECT_TRUE(finishedStep);
    EXPECT_TRUE(frameDestroyed);
    EXPECT_FALSE(resumedAfter);
    EXPECT_EQ(SceneObject::Find("Host"), nullptr);
}

// Throws on its second step, which a frame of the loop runs, so the exception surfaces in the
// scheduler and not in the caller of StartRoutine.
Routine Throws(int& steps)
{
    ++steps;
    co_await Engine::NextFrame{};
    throw std::runtime_error("broken step");
}

TEST_F(RoutineSchedulerTest, AnExceptionEndsOnlyItsRoutine)
{
    int throwingSteps = 0;
    int steps = 0;
    bool destroyed = false;
    RoutineHandle throwing = m_host->StartRoutine(Throws(throwingSteps));
    m_host->StartRoutine(Forever(destroyed, steps));
    RunFrames(3);
    EXPECT_FALSE(throwing.IsRunning());
    EXPECT_EQ(throwingSteps, 1);
    // One step at the start plus three frames: the endless routine missed no turn, not even in the
    // frame in which the other one threw.
    EXPECT_EQ(steps, 4);
    // The endless routine's frame refers to this test's locals: end it before they go.
    PlayerLoop::Instance().Reset();
    EXPECT_TRUE(destroyed);
}

// An operation the test completes by hand. Finish sets the flag before it raises the event, so a
// listener that asks IsDone gets true.
class ManualOperation : public Engine::AsyncOperation {
public:
    bool IsDone() const override { return m_done; }
    float Progress() const override { return m_done ? 1.0f : 0.0f; }
    void Finish()
    {
        m_done = true;
        RaiseCompleted();
    }

private:
    bool m_done = false;
};

Routine AwaitOperation(ManualOperation& operation, std::int64_t& resumedAt)
{
    co_await operation;
    resumedAt = Time::FrameCount();
}

TEST_F(RoutineSchedulerTest, AwaitingAnOperation)
{
    ManualOperation operation;
    int completions = 0;
    operation.Completed() +=
        CSLib::Utility::Delegate<Engine::AsyncOperation&>([&completions](Engine::AsyncOperation&) { ++completions; });
    std::int64_t resumedAt = -1;
    m_host->StartRoutine(AwaitOperation(operation, resumedAt));
    RunFrames(3);
    EXPECT_EQ(resumedAt, -1);
    operation.Finish();
    RunFrames(1);
    // Frames 0 to 2 pass with the operation open, and the count stands at 3 when the wait ends.
    EXPECT_EQ(resumedAt, 3);
    EXPECT_EQ(completions, 1);

    resumedAt = -1;
    m_host->StartRoutine(AwaitOperation(operation, resumedAt));
    // Four frames have run, so the count reads 4, and it is written inside StartRoutine without
    // another frame.
    EXPECT_EQ(resumedAt, 4) << "a finished operation does not suspend";

    auto doomed = std::make_unique<ManualOperation>();
    resumedAt = -1;
    m_host->StartRoutine(AwaitOperation(*doomed, resumedAt));
    // Destroys the operation while the routine still refers to it. The wait must end without
    // asking the dead operation whether it is done.
    doomed.reset();
    RunFrames(1);
    EXPECT_EQ(resumedAt, 4) << "an operation destroyed while awaited ends the wait";
}

TEST_F(RoutineSchedulerTest, StartingOnAnInactiveHostRunsNothing)
{
    int steps = 0;
    m_host->Owner().SetActive(false);
    RoutineHandle handle = m_host->StartRoutine(CountFrames(steps, 1));
    EXPECT_FALSE(handle.IsRunning());
    // Creating the coroutine does not enter its body, so 0 steps shows that the refused start did
    // not run even the first one.
    EXPECT_EQ(steps, 0);

    // Constructed directly and owned by this test instead of through SceneObject::Create. A host
    // on such an object refuses routines as an inactive one does.
    auto detached = std::make_unique<SceneObject>("Template");
    Host& templateHost = detached->AddComponent<Host>();
    EXPECT_FALSE(templateHost.StartRoutine(CountFrames(steps, 1)).IsRunning());
    EXPECT_EQ(steps, 0);
}

}  // namespace
