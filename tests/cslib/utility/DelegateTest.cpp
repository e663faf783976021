/*
 * Exercises delegates, the callback types and events by letting handlers append a line to one
 * global list and comparing that list with the expected calls in order. The fixture empties the
 * list before each test, and a test that raises twice clears it in between. Equality of delegates
 * is tested first because removing a handler from an event depends on it: the handler to remove is
 * given as a newly built delegate that must match the stored one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cslib/utility/Action.h"
#include "cslib/utility/Callback.h"
#include "cslib/utility/Event.h"

using namespace CSLib::Utility;

namespace {

// Shared by the free functions, the listeners and the lambdas, so the order of entries shows the
// order of calls across different kinds of handler.
std::vector<std::string> g_calls;

void FreeHandler(int value)
{
    g_calls.push_back("free " + std::to_string(value));
}
void OtherFreeHandler(int value)
{
    g_calls.push_back("other " + std::to_string(value));
}

struct Listener {
    std::string name;
    void OnValue(int value) { g_calls.push_back(name + " " + std::to_string(value)); }
    void OnOther(int value) { g_calls.push_back(name + " other " + std::to_string(value)); }
};

class DelegateTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

TEST_F(DelegateTest, EqualityFollowsTargetAndFunction)
{
    Listener first{"first"};
    Listener second{"second"};
    // Captures first by reference, whatever target a delegate is later given. In the cases with an
    // explicit target, that target therefore decides equality and not which listener the lambda
    // would reach.
    auto lambda = [&first](int value) { first.OnValue(value); };

    struct Case {
        const char* what;
        Delegate<int> left;
        Delegate<int> right;
        bool equal;
    };
    const Case cases[] = {
        {"same member, same object", {&first, &Listener::OnValue}, {&first, &Listener::OnValue}, true},
        {"same member, other object", {&first, &Listener::OnValue}, {&second, &Listener::OnValue}, false},
        {"other member, same object", {&first, &Listener::OnValue}, {&first, &Listener::OnOther}, false},
        {"same free function", {&FreeHandler}, {&FreeHandler}, true},
        {"other free function", {&FreeHandler}, {&OtherFreeHandler}, false},
        {"copies of one lambda", lambda, lambda, true},
        {"lambda with explicit target", {&first, lambda}, {&first, lambda}, true},
        {"lambda with other target", {&first, lambda}, {&second, lambda}, false},
        {"two absent", {}, nullptr, true},
        {"absent and set", {}, {&FreeHandler}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
    }
    // Two lambda expressions have two distinct closure types even when their text is the same, so
    // they cannot match.
    EXPECT_FALSE(Delegate<int>([](int) {}) == Delegate<int>([](int) {})) << "two lambda expressions differ";
}

// One lambda expression, written once, made for several objects: what a class does when each
// instance registers [this] { ... }.
auto ForListener(Listener* listener)
{
    return [listener](int value) { listener->OnValue(value); };
}

auto Named(std::string name)
{
    // Captures a string by value, so two calls with the same name give closures that own separate
    // strings. Unlike the plain pointer captured in ForListener, such state does not make two
    // separately built delegates equal; copies of one delegate still are.
    return [name](int value) { g_calls.push_back(name + " " + std::to_string(value)); };
}

TEST_F(DelegateTest, CallablesAreEqualOnlyWithTheSameState)
{
    Listener first{"first"};
    Listener second{"second"};
    // Stored once and copied into both sides of a case below, in contrast to the two separate
    // Named("a") calls.
    const Delegate<int> kept(Named("kept"));
    auto stateless = [](int) {};

    struct Case {
        const char* what;
        Delegate<int> left;
        Delegate<int> right;
        bool equal;
    };
    const Case cases[] = {
        {"one lambda, two objects", ForListener(&first), ForListener(&second), false},
        {"one lambda, one object", ForListener(&first), ForListener(&first), true},
        {"one lambda, two objects, one target", {&first, ForListener(&first)}, {&first, ForListener(&second)}, false},
        {"owned state, two delegates", Named("a"), Named("a"), false},
        {"owned state, copies of one delegate", kept, kept, true},
        {"captureless lambda, copies", stateless, stateless, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
    }

    Event<int> event;
    event += Delegate<int>(ForListener(&first));
    event += Delegate<int>(ForListener(&second));
    // This delegate is built anew, yet removes the first registration because the captured pointer
    // is the same. If the lambda's type alone decided, the handler for second would be removed
    // instead, being the most recent.
    event -= Delegate<int>(ForListener(&first));
    event(5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"second 5"})) << "removing one object's handler keeps the other's";
}

TEST_F(DelegateTest, CallsAndAbsentCallsNothing)
{
    Listener listener{"l"};
    Callback<int>(&listener, &Listener::OnValue)(1);
    Action<int>{&FreeHandler}(2);
    Callback<int>([](int value) { g_calls.push_back("lambda " + std::to_string(value)); })(3);
    // An empty callback may be called and does nothing, which is why the list below has three
    // entries for four calls.
    Callback<int>{}(4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"l 1", "free 2", "lambda 3"}));
    // The name carries a backtick and the number of parameters, and neither when there are none.
    EXPECT_EQ(Callback<>::ShortTypeName(), "Callback");
    EXPECT_EQ((Callback<int, std::string>::ShortTypeName()), "Callback`2");
    EXPECT_EQ(Action<float>::ShortTypeName(), "Action`1");
}

TEST_F(DelegateTest, EventRemovesMostRecentEqualHandlerAndRaisesOnACopy)
{
    Listener listener{"l"};
    Event<int> event;
    event += Delegate<int>(&listener, &Listener::OnValue);
    event += Delegate<int>(&FreeHandler);
    event += Delegate<int>(&listener, &Listener::OnValue);
    // Two equal handlers are registered, at the first and third place. Removing the later one
    // leaves "l 7", "free 7"; removing the earlier one would give "free 7", "l 7".
    event -= Delegate<int>(&listener, &Listener::OnValue);
    event(7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"l 7", "free 7"}));

    g_calls.clear();
    Event<int> selfRemoving;
    Delegate<int> other(&OtherFreeHandler);
    // The handler changes the event while it is being raised. The first raise still reaches other,
    // since it runs over the handlers as they were at its start; the second finds just this
    // handler, which logs nothing and tries to remove an absent one without effect.
    selfRemoving += Delegate<int>(&selfRemoving, [&](int) { selfRemoving -= other; });
    selfRemoving += other;
    selfRemoving(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"other 1"})) << "removal during a raise applies to the next";
    g_calls.clear();
    selfRemoving(2);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
