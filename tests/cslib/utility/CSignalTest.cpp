/*
 * Tests a signal that keeps listeners with a priority and an optional context and calls them from
 * the highest priority down. A listener either takes the signal's arguments or none, and both
 * kinds sit in one ordered list. Removal works by equal callback or by context. A dispatch runs
 * over a copy of the list, so changes made by a listener count from the next dispatch, and an
 * exception ends the current one. Each test builds its own signal, so nothing is shared between
 * them.
 */
#include "cslib/utility/CSignal.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace CSLib::Utility;

namespace {

struct Recorder {
    std::vector<std::string> calls;
    void OnNone() { calls.push_back("none"); }
    void OnInt(int value) { calls.push_back("int " + std::to_string(value)); }
    void OnThree(int a, std::string b, double c)
    {
        calls.push_back("three " + std::to_string(a) + b + std::to_string(static_cast<int>(c)));
    }
};

// A listener that records its name, for order checks. Copies of one lambda with one target are
// the same callback, so each listener gets its own target.
Action<> Named(std::vector<std::string>& calls, const std::string& name, const void* target)
{
    // The name is copied because the caller may pass a temporary, while calls is a reference and
    // has to outlive the signal's use of the listener. The target serves only as an identity and
    // is not read here.
    return Action<>(target, [&calls, name] { calls.push_back(name); });
}

}  // namespace

TEST(CSignalTest, DispatchRunsHighestPriorityFirst)
{
    struct Case {
        std::vector<std::int32_t> priorities;
        std::vector<std::string> expected;
    };
    // The extreme pair catches an ordering that subtracts priorities, which would overflow for
    // INT_MIN and INT_MAX. In the last case the two listeners of priority 0 have the same name, so
    // their order among themselves is not checked.
    const Case cases[] = {
        {{1, 5, 3}, {"p5", "p3", "p1"}},
        {{INT_MIN, INT_MAX}, {"p" + std::to_string(INT_MAX), "p" + std::to_string(INT_MIN)}},
        {{0, 0, 7}, {"p7", "p0", "p0"}},
    };
    for (const Case& c : cases) {
        CSignal<> signal;
        std::vector<std::string> calls;
        // Only the addresses matter: they make the listeners of one case differ from each other.
        const int targets[3] = {};
        for (std::size_t i = 0; i < c.priorities.size(); ++i) {
            const std::int32_t priority = c.priorities[i];
            signal.AddListener(Named(calls, "p" + std::to_string(priority), &targets[i]), nullptr, priority);
        }
        signal.Dispatch();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST(CSignalTest, TypedAndPlainListenersBothRun)
{
    Recorder recorder;
    CSignal<int> signal;
    signal.AddListener(Action<>(&recorder, &Recorder::OnNone), nullptr, 1);
    signal.AddListener(Action<int>(&recorder, &Recorder::OnInt), nullptr, 2);
    signal.AddListener(Action<int>(&recorder, &Recorder::OnInt), nullptr, 0);
    // A null callback is not stored, so three listeners remain, and the dispatch does not try to
    // call it.
    signal.AddListener(Action<int>(nullptr));
    signal.Dispatch(4);
    // Priorities 2, 1 and 0 put the plain listener between the typed ones. The same typed callback
    // was added twice and runs at both of its places.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"int 4", "none", "int 4"}));
    EXPECT_EQ(signal.Listeners().size(), 3u);

    CSignal<int, std::string, double> three;
    three.AddListener(Action<int, std::string, double>(&recorder, &Recorder::OnThree));
    three.Dispatch(1, "b", 2.0);
    EXPECT_EQ(recorder.calls.back(), "three 1b2");
}

TEST(CSignalTest, RemoveListenerTakesEveryEqualRecordOfThatKind)
{
    Recorder recorder;
    CSignal<int> signal;
    const Action<int> onInt(&recorder, &Recorder::OnInt);
    const Action<> onNone(&recorder, &Recorder::OnNone);
    signal.AddListener(onInt);
    signal.AddListener(onInt);
    signal.AddListener(onNone);
    // Both equal records go in one call. The messenger's RemoveListener, in contrast, takes one
    // registration at a time.
    signal.RemoveListener(onInt);
    signal.RemoveListener(Action<>());  // absent: nothing
    signal.Dispatch(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"none"}));
    signal.RemoveListener(onNone);
    EXPECT_TRUE(signal.Listeners().empty());
}

TEST(CSignalTest, RemoveListenerByContextTakesBothKinds)
{
    Recorder mine;
    Recorder theirs;
    CSignal<int> signal;
    signal.AddListener(Action<>(&mine, &Recorder::OnNone), &mine);
    signal.AddListener(Action<int>(&mine, &Recorder::OnInt), &mine);
    signal.AddListener(Action<int>(&theirs, &Recorder::OnInt), &theirs);
    // Same target as the line above but no context, so removal by context can't reach it.
    signal.AddListener(Action<int>(&theirs, &Recorder::OnInt));
    // A null context matches nothing. If it were compared like any other, it would take the
    // listener added without one and leave three.
    signal.RemoveListenerByContext(nullptr);
    EXPECT_EQ(signal.Listeners().size(), 4u);
    signal.RemoveListenerByContext(&mine);
    signal.Dispatch(3);
    EXPECT_TRUE(mine.calls.empty());
    // Both listeners of theirs ran once, with and without a context.
    EXPECT_EQ(theirs.calls.size(), 2u);

    signal.Clear();
    signal.Dispatch(3);
    EXPECT_EQ(theirs.calls.size(), 2u);
}

TEST(CSignalTest, ChangesDuringDispatchApplyFromTheNextOne)
{
    CSignal<> signal;
    std::vector<std::string> calls;
    const int targets[2] = {};
    const Action<> later = Named(calls, "later", &targets[0]);
    const Action<> added = Named(calls, "added", &targets[1]);
    // Priority 10 makes this listener run while later is still waiting, so its removal happens in
    // the middle of a dispatch. The added listener gets -1, so it would run last if the running
    // dispatch could see it.
    signal.AddListener(Action<>(&signal,
                                [&] {
                                    calls.push_back("first");
                                    signal.RemoveListener(later);
                                    signal.AddListener(added, nullptr, -1);
                                }),
                       nullptr, 10);
    signal.AddListener(later, nullptr, 0);

    signal.Dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "later"}));
    calls.clear();
    signal.Dispatch();
    // The first dispatch added one listener, the second adds another after the copy was taken.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    calls.clear();
    signal.Dispatch();
    // By now two equal copies are in the list, added by the first and second dispatch. The third
    // adds one more, which does not run yet.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added", "added"}));
}

TEST(CSignalTest, AListenerExceptionEndsTheDispatch)
{
    CSignal<> signal;
    std::vector<std::string> calls;
    // The higher priority makes the throwing listener run first. An empty list of calls then shows
    // that the other one was skipped.
    signal.AddListener(Action<>(&calls, [] { throw std::runtime_error("stop"); }), nullptr, 1);
    signal.AddListener(Named(calls, "never", &signal), nullptr, 0);
    EXPECT_THROW(signal.Dispatch(), std::runtime_error);
    EXPECT_TRUE(calls.empty());
}
