/*
 * Checks how a LifeToken ends the work that was tied to its owner. The first tests read observers
 * directly, the next ones wrap delegates and callables with Engine::Guard, and the rest start
 * routines on a Host under a token the host does not own. Revoking, renewing or destroying the
 * token ends one life: whatever was bound to that life goes quiet, even if the token is live again
 * later. The routine tests share the PlayerLoop singleton, so the fixture resets it around each
 * test, and what a routine did is recorded outside the owner so that it can be read after the
 * owner is gone.
 */
#include "engine/core/LifeToken.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cslib/utility/Action.h"
#include "cslib/utility/Callback.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

namespace {

using Engine::LifeToken;
using Engine::PlayerLoop;
using Engine::Routine;
using Engine::RoutineHandle;
using Engine::SceneObject;

TEST(LifeTokenTest, ObserversFollowRevokeRenewAndDestruction)
{
    EXPECT_TRUE(LifeToken::Observer().IsRevoked()) << "an observer of nothing reads as revoked";

    // Held by pointer so that the test can destroy the token while its observers live on.
    auto token = std::make_unique<LifeToken>();
    const LifeToken::Observer first = token->Observe();
    const LifeToken::Observer copy = first;
    EXPECT_FALSE(token->IsRevoked());
    EXPECT_FALSE(first.IsRevoked());

    token->Renew();
    EXPECT_TRUE(first.IsRevoked()) << "what the ended life handed out stays revoked";
    EXPECT_TRUE(copy.IsRevoked());
    const LifeToken::Observer second = token->Observe();
    EXPECT_FALSE(second.IsRevoked());
    EXPECT_FALSE(token->IsRevoked());

    token->Revoke();
    // The second call shows that revoking twice is the same as revoking once.
    token->Revoke();
    EXPECT_TRUE(second.IsRevoked());
    EXPECT_TRUE(token->IsRevoked());
    EXPECT_TRUE(token->Observe().IsRevoked()) << "observing a revoked token gives a revoked observer";

    // Renewing also works from the revoked state, so the observer taken next starts out live and
    // its later revocation can come from nothing but the destruction.
    token->Renew();
    const LifeToken::Observer third = token->Observe();
    token.reset();
    EXPECT_TRUE(third.IsRevoked()) << "destruction revokes";
}

TEST(LifeTokenTest, SceneObjectsAndComponentsCarryTheTokenTheirReferencesRead)
{
    PlayerLoop::Instance().Reset();
    SceneObject& object = SceneObject::Create("Owner");
    Engine::Component& component = object.GetTransform();
    // Both observers are taken while the object exists, because after the destruction neither
    // object nor component may be touched to ask for them.
    const LifeToken::Observer objectLife = object.LifeToken().Observe();
    const LifeToken::Observer componentLife = component.LifeToken().Observe();
    Engine::ObjectRef<SceneObject> reference = object;
    EXPECT_FALSE(objectLife.IsRevoked());
    EXPECT_FALSE(componentLife.IsRevoked());
    // Outside a step the object's memory goes at once: only the observers are read afterwards.
    object.DestroyImmediate();
    EXPECT_TRUE(objectLife.IsRevoked());
    EXPECT_TRUE(componentLife.IsRevoked()) << "the object's components go with it";
    EXPECT_TRUE(reference.IsAbsent());
    PlayerLoop::Instance().Reset();
}

struct Counter {
    std::vector<int> received;
    void Add(int value) { received.push_back(value); }
};

// A guarded action passes calls on while the life it was bound to lasts, then swallows them. Here
// 1 and 2 arrive, 3 is dropped after Renew and 4 after the token is destroyed, so the counter
// holds {1, 2}.
TEST(LifeTokenTest, GuardedDelegateKeepsItsTargetAndActsOnlyWhileTheTokenLives)
{
    Counter counter;
    auto owner = std::make_unique<LifeToken>();
    const CSLib::Utility::Action<int> plain(&counter, &Counter::Add);
    const CSLib::Utility::Action<int> guarded = Engine::Guard(*owner, plain);
    EXPECT_EQ(guarded.Target(), &counter) << "the target stays for removal by target";
    guarded(1);
    guarded(2);
    // The token itself is live again after this, but the guard belongs to the life that was
    // current when Guard was called, so it stays shut.
    owner->Renew();
    guarded(3);
    owner.reset();
    guarded(4);
    EXPECT_EQ(counter.received, (std::vector<int>{1, 2}));

    LifeToken live;
    // A guard around nothing must still test as empty, or code that checks an action before
    // calling it would take the wrapper for a real target.
    EXPECT_FALSE(static_cast<bool>(Engine::Guard(live, CSLib::Utility::Action<int>())))
        << "an empty action stays empty";
    // The downloader's progress callback has four arguments.
    std::vector<float> fractions;
    const auto progress = Engine::Guard(live, CSLib::Utility::Callback<float, std::int64_t, std::int64_t, std::int64_t>(
                                                  [&fractions](float fraction, std::int64_t, std::int64_t,
                                                               std::int64_t) { fractions.push_back(fraction); }));
    progress(0.5f, 1, 2, 3);
    live.Revoke();
    progress(1.0f, 1, 2, 3);
    EXPECT_EQ(fractions, (std::vector<float>{0.5f}));
}

TEST(LifeTokenTest, GuardedPlainCallableActsOnlyWhileTheTokenLives)
{
    LifeToken owner;
    std::string seen;
    // Guard also takes a bare lambda and forwards its arguments: the first call appends "a" and
    // '1', the second comes after the revoke and appends nothing.
    const auto append = Engine::Guard(owner, [&seen](const std::string& text, char tail) { seen += text + tail; });
    append("a", '1');
    owner.Revoke();
    append("b", '2');
    EXPECT_EQ(seen, "a1");
}

class Host : public Engine::Cloneable<Host, Engine::Behaviour> {};

// Sets a flag when the routine's frame is destroyed, so a test sees an ended routine's locals go.
struct FrameGuard {
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

// Reports itself done from the start, so an await on it has no reason of its own to suspend. That
// makes it a probe for a suspension forced by a revoked owner.
class ReadyOperation : public Engine::AsyncOperation {
public:
    bool IsDone() const override { return true; }
    float Progress() const override { return 1.0f; }
};

// What an owner's routine did; shared with the routine so the test reads it after the owner is gone.
struct Trace {
    std::vector<std::string> steps;
    bool frameDestroyed = false;
};

// An owner that runs its work as routines on a host it does not own, as the launcher's managers do.
class Owner {
public:
    explicit Owner(Trace& trace) : m_trace(trace) {}
    LifeToken& Life() { return m_life; }
    void Note(const std::string& step) { m_trace.steps.push_back(step); }
    bool Flag() const { return m_flag; }

    // The guard is a local declared before the await, so it lives in the coroutine frame and fires
    // when that frame is destroyed, whether the body finished or not. It points into the Trace
    // rather than into the owner, which may be gone by then.
    Routine AwaitFrame()
    {
        FrameGuard guard{&m_trace.frameDestroyed};
        Note("before");
        co_await Engine::NextFrame{};
        Note("after");
    }
    Routine AwaitCondition()
    {
        FrameGuard guard{&m_trace.frameDestroyed};
        Note("before");
        // A condition that reads the owner: never asked once the owner is gone.
        auto flagged = [this] { return Flag(); };
        co_await Engine::WaitUntil(flagged);
        Note("after");
    }
    // Two routines are suspended here at once, this one on the child and the child on the next
    // frame. Neither may continue after the owner dies, since both call Note through this.
    Routine AwaitChild()
    {
        FrameGuard guard{&m_trace.frameDestroyed};
        Note("before");
        co_await Child();
        Note("after");
    }
    Routine Child()
    {
        Note("child before");
        co_await Engine::NextFrame{};
        Note("child after");
    }

private:
    // A reference to a Trace held by the test, which must outlive both the owner and the frames of
    // its routines.
    Trace& m_trace;
    // Destroyed together with the owner, which is what revokes the routines started under it
    // without the owner stopping them itself.
    LifeToken m_life;
    bool m_flag = false;
};

class GuardedRoutineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        m_host = &SceneObject::Create("Host").AddComponent<Host>();
    }
    void TearDown() override { PlayerLoop::Instance().Reset(); }

    // Checks the returned count as well, so a loop that ran fewer frames than asked fails the
    // test. The assertion leaves this helper only, not the test that called it.
    void RunFrames(int frames) { ASSERT_EQ(PlayerLoop::Instance().RunFrames(frames), frames); }

    Host* m_host = nullptr;
};

TEST_F(GuardedRoutineTest, CodeAfterTheAwaitNeverRunsOnceTheOwnerIsDestroyed)
{
    struct Case {
        const char* name;
        // A pointer to member lets one loop body start each of the owner's routines on a fresh
        // owner.
        Routine (Owner::*routine)();
        std::vector<std::string> started;
    };
    const Case cases[] = {
        {"next frame", &Owner::AwaitFrame, {"before"}},
        {"condition on the owner", &Owner::AwaitCondition, {"before"}},
        {"a child routine", &Owner::AwaitChild, {"before", "child before"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Trace trace;
        auto owner = std::make_unique<Owner>(trace);
        // StartRoutine runs the first step before it returns, which is why the started steps are
        // expected before a single frame has run.
        RoutineHandle handle = m_host->StartRoutine(owner->Life(), ((*owner).*test.routine)());
        EXPECT_EQ(trace.steps, test.started);
        EXPECT_TRUE(handle.IsRunning());
        // The host still holds the suspended frame at this point. The handle already reads as
        // ended, while the frame itself is checked after the next frames have run.
        owner.reset();
        EXPECT_FALSE(handle.IsRunning()) << "a routine of a revoked owner reads as ended at once";
        RunFrames(3);
        EXPECT_EQ(trace.steps, test.started) << "no step ran after the owner was destroyed";
        EXPECT_TRUE(trace.frameDestroyed) << "the routine's frame went at the next stage";
        EXPECT_EQ(m_host->RoutineCount(), 0u);
    }
}

TEST_F(GuardedRoutineTest, TheHostAndTheOwnersOtherRoutinesAreUntouched)
{
    Trace kept;
    Trace dropped;
    Owner stays(kept);
    auto goes = std::make_unique<Owner>(dropped);
    // Both routines wait on the same host for the same frame, and the doomed one was started
    // first, so ending it must not make the scheduler skip the one behind it.
    m_host->StartRoutine(goes->Life(), goes->AwaitFrame());
    m_host->StartRoutine(stays.Life(), stays.AwaitFrame());
    goes.reset();
    RunFrames(1);
    EXPECT_EQ(dropped.steps, (std::vector<std::string>{"before"}));
    EXPECT_EQ(kept.steps, (std::vector<std::string>{"before", "after"}));
    EXPECT_FALSE(m_host->IsDestroyed());
}

TEST_F(GuardedRoutineTest, AnOwnerRevokedEarlyOrBeforeTheStartRunsNothingMore)
{
    Trace trace;
    Owner owner(trace);
    owner.Life().Revoke();
    // Calling AwaitFrame creates the coroutine without entering its body, so "before" is not noted
    // unless StartRoutine runs the first step, and for a revoked owner it does not.
    RoutineHandle handle = m_host->StartRoutine(owner.Life(), owner.AwaitFrame());
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(trace.steps.empty()) << "nothing starts for a revoked owner";
    EXPECT_EQ(m_host->RoutineCount(), 0u);

    owner.Life().Renew();
    handle = m_host->StartRoutine(owner.Life(), owner.AwaitFrame());
    EXPECT_TRUE(handle.IsRunning());
    // Renewed while the routine is suspended: the token is live when the next frame runs, but it
    // is a new life, so "after" must not appear.
    owner.Life().Renew();
    RunFrames(1);
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"before"})) << "a renewed token ends the routines of the old life";
}

// These revoke their owner inside their own step, then await something already ready: the await
// must still suspend, or the code after it would run on the revoked owner.
Routine AwaitReadyCondition(LifeToken& owner, std::vector<std::string>& steps)
{
    owner.Revoke();
    auto always = [] { return true; };
    co_await Engine::WaitUntil(always);
    steps.push_back("after");
}

Routine AwaitDoneOperation(LifeToken& owner, std::vector<std::string>& steps)
{
    ReadyOperation done;
    owner.Revoke();
    co_await done;
    steps.push_back("after");
}

Routine Empty()
{
    co_return;
}

// The child has an empty body and would finish at once under a live owner. Under the revoked one
// it cannot start, and the parent must not take that for a finished child and go on.
Routine AwaitFinishedChild(LifeToken& owner, std::vector<std::string>& steps)
{
    owner.Revoke();
    co_await Empty();
    steps.push_back("after");
}

TEST_F(GuardedRoutineTest, AnAwaitAfterTheOwnerWasRevokedInTheSameStepSuspendsAndEnds)
{
    struct Case {
        const char* name;
        Routine (*routine)(LifeToken&, std::vector<std::string>&);
    };
    const Case cases[] = {
        {"a condition that holds", &AwaitReadyCondition},
        {"a finished operation", &AwaitDoneOperation},
        {"a child that cannot start", &AwaitFinishedChild},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LifeToken owner;
        std::vector<std::string> steps;
        // The owner is still live when StartRoutine is entered and gets revoked inside the first
        // step. By the time the call returns, the routine has suspended and been removed, so no
        // frame is needed to see it end.
        RoutineHandle handle = m_host->StartRoutine(owner, test.routine(owner, steps));
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(m_host->RoutineCount(), 0u) << "ended as soon as its step suspended";
        RunFrames(2);
        EXPECT_TRUE(steps.empty());
    }
}

Routine AwaitAndNote(RoutineHandle awaited, std::vector<std::string>& steps)
{
    co_await awaited;
    steps.push_back("waiter continued");
}

TEST_F(GuardedRoutineTest, AWaiterOfAnEndedOwnersRoutineContinues)
{
    Trace trace;
    auto owner = std::make_unique<Owner>(trace);
    // Nothing sets the owner's flag, so this routine cannot end by its condition. The waiter below
    // can continue only because the owner's end counts as the routine's end.
    RoutineHandle owned = m_host->StartRoutine(owner->Life(), owner->AwaitCondition());
    std::vector<std::string> steps;
    // Started without a token, so the waiter depends on the host alone and survives the owner.
    m_host->StartRoutine(AwaitAndNote(owned, steps));
    RunFrames(1);
    EXPECT_TRUE(steps.empty());
    owner.reset();
    RunFrames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"waiter continued"}));
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"before"}));
}

}  // namespace
