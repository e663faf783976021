/*
 * Tests a static messenger that maps event names to lists of typed callbacks. Listeners are added
 * under a name, a broadcast calls them in order, and the argument types of both sides have to
 * match exactly or an exception is raised. The event table is shared by the whole process, so the
 * fixture empties it around each test, and some tests edit it directly to set up states such as a
 * null entry. Other tests cover changes made during a broadcast, listeners that throw, permanent
 * events and the printed table.
 */
#include "cslib/utility/CMessenger.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Format.h"

using namespace CSLib::Utility;

namespace {

// Collects the lines that reach the debug output instead of writing files.
class CapturedOut : public CDebugOut {
public:
    struct Line {
        LEVEL level;
        std::string text;
    };

    // Formats the arguments into the text before storing it, so tests compare the finished line.
    // The flag and the first string are ignored, and nothing is passed on to the base class.
    void DisplayMsg(bool, LEVEL iLevel, const std::string&, const Value& strFormat,
                    const std::vector<Value>& aArgs) override
    {
        m_lines.push_back({iLevel, Format(strFormat.ToString(), std::span<const Value>(aArgs))});
    }

    std::vector<Line> m_lines;
};

class CMessengerTest : public ::testing::Test {
protected:
    void SetUp() override { CMessenger::eventTable().clear(); }
    void TearDown() override { CMessenger::eventTable().clear(); }

    // Runs the call and returns the text of the expected exception type. Another exception type is
    // not caught here and fails the test, while a call that raises nothing gives a marker text
    // that can't equal an expected message.
    template <typename Exception>
    static std::string MessageOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const Exception& error) {
            return error.what();
        }
        return "(nothing raised)";
    }
};

// Each handler appends its name and arguments to one list, so a single comparison checks which
// handlers ran, in what order and with which values.
struct Counter {
    std::vector<std::string> calls;
    void OnNone() { calls.push_back("none"); }
    void OnInt(int value) { calls.push_back("int " + std::to_string(value)); }
    void OnText(std::string value) { calls.push_back("text " + value); }
    void OnPair(int a, std::string b) { calls.push_back("pair " + std::to_string(a) + b); }
    void OnFive(int a, int b, int c, int d, int e) { calls.push_back("five " + std::to_string(a + b + c + d + e)); }
};

}  // namespace

TEST_F(CMessengerTest, BroadcastCallsListenersInRegistrationOrderWithEveryArity)
{
    Counter counter;
    CMessenger::AddListener("none", Callback<>(&counter, &Counter::OnNone));
    CMessenger::AddListener("pair", Callback<int, std::string>(&counter, &Counter::OnPair));
    CMessenger::AddListener("five", Callback<int, int, int, int, int>(&counter, &Counter::OnFive));
    // The argument type is given explicitly because it can't be deduced from a lambda. This
    // listener is added before OnInt under the same name, so "lambda 7" has to come before "int
    // 7".
    CMessenger::AddListener<int>("int",
                                 [&counter](int value) { counter.calls.push_back("lambda " + std::to_string(value)); });
    CMessenger::AddListener("int", Callback<int>(&counter, &Counter::OnInt));

    CMessenger::Broadcast("none");
    CMessenger::Broadcast<int, std::string>("pair", 1, "x");
    CMessenger::Broadcast("five", 1, 2, 3, 4, 5);
    CMessenger::Broadcast("int", 7);
    // Broadcasting a name without listeners is no error and leaves the list of calls as it is.
    CMessenger::Broadcast("not registered", 7);

    EXPECT_EQ(counter.calls, (std::vector<std::string>{"none", "pair 1x", "five 15", "lambda 7", "int 7"}));
}

TEST_F(CMessengerTest, TextLiteralsAndViewsBroadcastAsStrings)
{
    Counter counter;
    CMessenger::AddListener("name", Callback<std::string>(&counter, &Counter::OnText));
    CMessenger::AddListener("pair", Callback<int, std::string>(&counter, &Counter::OnPair));
    const std::string_view view = "Bob";
    const char literal[] = "Cy";

    // The listeners take std::string, and types have to match exactly, so literals, char arrays
    // and views only arrive because Broadcast turns them into strings first.
    CMessenger::Broadcast("name", "Ann");
    CMessenger::Broadcast("name", view);
    CMessenger::Broadcast("name", literal);
    CMessenger::Broadcast("name", std::string("Dee"));
    CMessenger::Broadcast("pair", 2, "y");
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"text Ann", "text Bob", "text Cy", "text Dee", "pair 2y"}));

    // A const char* variable is left unconverted, so the broadcast looks for a listener of that
    // pointer type and finds one for std::string.
    const char* pointer = "Eve";
    EXPECT_THROW(CMessenger::Broadcast("name", pointer), CMessenger::BroadcastException)
        << "a pointer is not a literal: it keeps its own type";
}

TEST_F(CMessengerTest, AddingAnotherSignatureIsRefusedAndChangesNothing)
{
    Counter counter;
    CMessenger::AddListener("e", Callback<std::string>(&counter, &Counter::OnText));
    const std::string text = MessageOf<CMessenger::ListenerException>(
        [&] { CMessenger::AddListener("e", Callback<int>(&counter, &Counter::OnInt)); });
    // The type name in the message gives the number of arguments, not their types. String and int
    // listeners both appear as Callback`1, so the two names can be equal although the signatures
    // differ. A callback without arguments has no suffix.
    EXPECT_EQ(text,
              "Attempting to add listener with inconsistent signature for event type e. Current listeners have type "
              "Callback`1 and listener being added has type Callback`1");
    EXPECT_EQ(MessageOf<CMessenger::ListenerException>(
                  [&] { CMessenger::AddListener("e", Callback<>(&counter, &Counter::OnNone)); }),
              "Attempting to add listener with inconsistent signature for event type e. Current listeners have type "
              "Callback`1 and listener being added has type Callback");

    // The refused additions must leave the first listener in place and still callable.
    CMessenger::Broadcast<std::string>("e", "still");
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"text still"}));
}

TEST_F(CMessengerTest, RemovalFailuresCarryTheirTexts)
{
    Counter counter;
    const Callback<int> onInt(&counter, &Counter::OnInt);
    EXPECT_EQ(MessageOf<CMessenger::ListenerException>([&] { CMessenger::RemoveListener("ghost", onInt); }),
              "Attempting to remove listener for type \"ghost\" but Messenger doesn't know about this event type.");

    // A null entry is put into the table by hand, since removing the last listener erases the name
    // instead of leaving null behind. It leads to a different message from that of an unknown
    // name.
    CMessenger::eventTable()["empty"] = nullptr;
    EXPECT_EQ(MessageOf<CMessenger::ListenerException>([&] { CMessenger::RemoveListener("empty", onInt); }),
              "Attempting to remove listener with for event type \"empty\" but current listener is null.");

    CMessenger::AddListener("e", Callback<int, std::string>(&counter, &Counter::OnPair));
    EXPECT_EQ(MessageOf<CMessenger::ListenerException>([&] { CMessenger::RemoveListener("e", onInt); }),
              "Attempting to remove listener with inconsistent signature for event type e. Current listeners have type "
              "Callback`2 and listener being removed has type Callback`1");
    // A failed removal must not drop the event or its listener.
    EXPECT_EQ(CMessenger::eventTable().count("e"), 1u);
}

TEST_F(CMessengerTest, RemovingTakesOneRegistrationAndTheLastRemovesTheEvent)
{
    Counter counter;
    const Callback<int> onInt(&counter, &Counter::OnInt);
    CMessenger::AddListener("e", onInt);
    // Adding an equal callback again is not filtered out: it counts as a second registration, and
    // one broadcast calls it twice.
    CMessenger::AddListener("e", onInt);
    CMessenger::Broadcast("e", 1);
    EXPECT_EQ(counter.calls.size(), 2u);

    // A handler of the right type that is not registered changes nothing.
    Counter other;
    // Same method but another target object, so it equals neither registration. Unlike the
    // failures with a wrong type or unknown event, this passes without an exception.
    CMessenger::RemoveListener("e", Callback<int>(&other, &Counter::OnInt));
    CMessenger::RemoveListener("e", onInt);
    CMessenger::Broadcast("e", 2);
    // Two calls came from the first broadcast and one from this one, because one of the two equal
    // registrations is left.
    EXPECT_EQ(counter.calls.size(), 3u);

    CMessenger::RemoveListener("e", onInt);
    // Taking away the last listener erases the name itself, so the next broadcast is treated like
    // one for an unknown event.
    EXPECT_EQ(CMessenger::eventTable().count("e"), 0u);
    CMessenger::Broadcast("e", 3);
    EXPECT_EQ(counter.calls.size(), 3u);
}

TEST_F(CMessengerTest, RemovalTakesTheMostRecentEqualRegistration)
{
    std::vector<int> order;
    auto first = [&order](int) { order.push_back(1); };
    // Both callbacks use &order as their target and differ only in their lambda, so a removal that
    // compared targets alone could take the wrong one.
    const Callback<int> a(&order, first);
    const Callback<int> b(&order, [&order](int) { order.push_back(2); });
    CMessenger::AddListener("e", a);
    CMessenger::AddListener("e", b);
    CMessenger::AddListener("e", a);
    // The list is a, b, a. Removing the last a leaves a, b and gives 1, 2; removing the first
    // would leave b, a and give 2, 1.
    CMessenger::RemoveListener("e", a);
    CMessenger::Broadcast("e", 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(CMessengerTest, BroadcastWithAnotherSignatureIsRefused)
{
    Counter counter;
    CMessenger::AddListener("e", Callback<int>(&counter, &Counter::OnInt));
    const std::string expected =
        "Broadcasting message \"e\" but listeners have a different signature than the broadcaster.";
    // Too few arguments, too many, a double, and a long where the listener takes an int. The last
    // two would convert implicitly in a normal call, but here no conversion is tried.
    const std::function<void()> calls[] = {
        [] { CMessenger::Broadcast("e"); },
        [] { CMessenger::Broadcast("e", 1, 2); },
        [] { CMessenger::Broadcast("e", 1.5); },
        [] { CMessenger::Broadcast<long>("e", 1); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(MessageOf<CMessenger::BroadcastException>(call), expected);
    }
    EXPECT_TRUE(counter.calls.empty());
    EXPECT_EQ(CMessenger::CreateBroadcastSignatureException("x").what(),
              std::string("Broadcasting message \"x\" but listeners have a different signature than the broadcaster."));
}

TEST_F(CMessengerTest, BroadcastUsesTheListAsItWasAtTheStart)
{
    std::vector<std::string> calls;
    Callback<> late(&calls, [&calls] { calls.push_back("late"); });
    Callback<> added(&calls, [&calls] { calls.push_back("added"); });
    // The callbacks late and added are captured by value. The copies still equal the registered
    // ones, so removal from inside the listener finds its match.
    Callback<> first(&calls, [&calls, late, added] {
        calls.push_back("first");
        CMessenger::RemoveListener("e", late);
        CMessenger::AddListener("e", added);
    });
    CMessenger::AddListener("e", first);
    CMessenger::AddListener("e", late);

    CMessenger::Broadcast("e");
    // The removed listener still runs and the new one does not, since this broadcast works from
    // the list as it stood before the first call.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
    calls.clear();
    // Without this removal, the next broadcast would run first again and register added a second
    // time.
    CMessenger::RemoveListener("e", first);
    CMessenger::Broadcast("e");
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST_F(CMessengerTest, AListenerExceptionEndsTheBroadcast)
{
    std::vector<int> calls;
    CMessenger::AddListener<>("e", [&calls] {
        calls.push_back(1);
        throw std::runtime_error("listener failed");
    });
    CMessenger::AddListener("e", Callback<>(&calls, [&calls] { calls.push_back(2); }));
    // The exception reaches the caller of Broadcast unchanged, and the listeners after the
    // throwing one are skipped.
    EXPECT_THROW(CMessenger::Broadcast("e"), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST_F(CMessengerTest, CleanupKeepsOnlyPermanentEvents)
{
    Counter counter;
    // The fixture clears the event table but does not undo MarkAsPermanent. The name is therefore
    // specific to this test, so that a lasting mark can't affect the events of others.
    const std::string kept = "CMessengerTest.kept";
    CMessenger::AddListener(kept, Callback<>(&counter, &Counter::OnNone));
    CMessenger::AddListener("dropped", Callback<>(&counter, &Counter::OnNone));
    CMessenger::MarkAsPermanent(kept);
    CMessenger::Cleanup();
    ASSERT_EQ(CMessenger::eventTable().size(), 1u);
    EXPECT_EQ(CMessenger::eventTable().begin()->first, kept);
    CMessenger::Broadcast(kept);
    EXPECT_EQ(counter.calls.size(), 1u);
}

TEST_F(CMessengerTest, PrintEventTableListsEveryEvent)
{
    auto out = std::make_shared<CapturedOut>();
    // Holds the current output so that it can be put back. That happens before the assertions,
    // because a failing ASSERT leaves the test at once and would leave the capturing output
    // installed.
    const std::shared_ptr<CDebugOut> previous = CDebugOut::DefaultShared();
    CDebugOut::SetDefault(out);

    Counter counter;
    // The name contains a placeholder on purpose. It has to be printed as it stands, which fails
    // if the name is used as part of the format string.
    CMessenger::AddListener("a{0}", Callback<int>(&counter, &Counter::OnInt));
    CMessenger::AddListener("b", Callback<>(&counter, &Counter::OnNone));
    CMessenger::RemoveListener("b", Callback<>(&counter, &Counter::OnNone));
    CMessenger::eventTable()["c"] = nullptr;
    CMessenger::PrintEventTable();
    CDebugOut::SetDefault(previous);

    // One heading and two entries: b was erased with its only listener, while c stays in the table
    // with a null callback and prints an empty type name.
    ASSERT_EQ(out->m_lines.size(), 3u);
    EXPECT_EQ(out->m_lines[0].level, CDebugOut::LEVEL::DEBUG);
    EXPECT_EQ(out->m_lines[0].text, "\t\t\t=== MESSENGER PrintEventTable ===");
    EXPECT_EQ(out->m_lines[1].level, CDebugOut::LEVEL::ERROR);
    EXPECT_EQ(out->m_lines[1].text, "\t\t\ta{0}\t\tCSLib::Utility::Callback<int>");
    EXPECT_EQ(out->m_lines[2].text, "\t\t\tc\t\t");
}
