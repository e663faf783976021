/*
 * Tests the state machine behind a request at three levels. The table of legal steps is queried
 * directly, a single transfer is pushed into an illegal step, and whole requests are run with
 * tracing on. For the last of these, the fixture collects the trace lines from the console and the
 * tests compare them with the expected walk from created to disposed. The main rules are that a
 * request ends once, that nothing follows disposed, and that an illegal step leaves the state as
 * it was.
 */
#include "engine/net/internal/WebTransfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestManager.h"
#include "engine/net/WebRequestSettings.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebRequestFixture.h"

using Engine::WebRequest;
using Engine::WebTransfer;
using State = Engine::WebTransfer::State;
using TestSupport::PatternBody;
using TestSupport::RecordingHandler;
using TestSupport::Reply;
using TestSupport::ScriptedServer;

namespace {

// Written out by hand, so a new state has to be added here too or the loop over all states will
// pass it by.
constexpr State kAllStates[] = {State::Created, State::Queued, State::Sent,    State::Receiving,
                                State::Ending,  State::Ended,  State::Disposed};

TEST(WebTransferTest, StepsTheDriverReliesOn)
{
    // One step with the expected verdict. The reason is printed when the check fails, so a broken
    // rule explains itself.
    struct Step {
        State from;
        State to;
        bool legal;
        const char* why;
    };
    const Step steps[] = {
        // The walks a request takes.
        {State::Created, State::Queued, true, "Send lists the request"},
        {State::Queued, State::Sent, true, "a network request joins the multi handle"},
        {State::Queued, State::Receiving, true, "a local file or entry opens"},
        {State::Sent, State::Receiving, true, "the response begins"},
        {State::Queued, State::Ending, true, "an unusable URL, an unreadable file"},
        {State::Sent, State::Ending, true, "a refused connection, a timeout before any header"},
        {State::Receiving, State::Ending, true, "the body is in, refused or aborted"},
        {State::Ending, State::Ended, true, "completion after the last bytes reached the handler"},
        {State::Created, State::Disposed, true, "dispose before Send"},
        {State::Receiving, State::Disposed, true, "dispose mid-body, also inside the handler's own step"},
        {State::Ending, State::Disposed, true, "dispose inside the last data step"},
        {State::Ended, State::Disposed, true, "dispose inside the completion step, or after it"},
        // Faults: each would run a handler step or complete an operation that is gone or done.
        {State::Disposed, State::Ended, false, "a request disposed inside its handler step is never completed"},
        {State::Disposed, State::Ending, false, "a disposed request is not ended by a late network result"},
        {State::Disposed, State::Queued, false, "a disposed request is not sent"},
        {State::Receiving, State::Ended, false, "completion before the ending bytes were delivered"},
        {State::Queued, State::Ended, false, "completion of a request that never ended"},
        {State::Ended, State::Ending, false, "a completed request does not end again (a second completion)"},
        {State::Ended, State::Queued, false, "a completed request is not sent again"},
        {State::Ending, State::Receiving, false, "an ended read does not resume"},
        {State::Sent, State::Queued, false, "a request is queued once"},
        {State::Created, State::Sent, false, "nothing reaches the wire without Send"},
        {State::Created, State::Ending, false, "nothing ends without Send"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(WebTransfer::IsLegalStep(step.from, step.to), step.legal)
            << WebTransfer::StateName(step.from) << " -> " << WebTransfer::StateName(step.to) << ": " << step.why;
    }
    // Three rules that hold for each state: none leads back to created, none leads to itself, and
    // disposed leads nowhere.
    for (State from : kAllStates) {
        EXPECT_FALSE(WebTransfer::IsLegalStep(from, State::Created)) << WebTransfer::StateName(from);
        EXPECT_FALSE(WebTransfer::IsLegalStep(from, from)) << "no step to itself: " << WebTransfer::StateName(from);
        EXPECT_FALSE(WebTransfer::IsLegalStep(State::Disposed, from)) << "disposed is final";
    }
}

TEST(WebTransferDeathTest, AnIllegalStepIsLoggedAndAssertedAndTheStateStays)
{
    // In this style GoogleTest starts the test binary again for the child process instead of
    // carrying on from a plain fork, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The transfer is never sent, so the URL is not opened and no handler is needed.
    WebTransfer transfer("file:///nowhere", 0, nullptr);
    // Debug builds stop at the assert; without asserts the step is logged and refused.
    EXPECT_DEBUG_DEATH(transfer.SetState(State::Ended), "illegal step from created to ended");
    EXPECT_EQ(transfer.CurrentState(), State::Created);
    EXPECT_FALSE(transfer.IsRunning());
    EXPECT_FALSE(transfer.WasSent());
}

// The trace on, the phases a request passes through as the console shows them.
class WebTransferTraceTest : public TestSupport::WebRequestFixture {
protected:
    void SetUp() override
    {
        WebRequestFixture::SetUp();
        // Tracing and the console handler are global, so TearDown has to undo both or later tests
        // would be traced as well.
        Engine::WebRequestSettings::SetTraceStates(true);
        Engine::ConsoleLog::SetHandler(
            Engine::ConsoleLog::Handler([this](const std::string& text, const std::string&, Engine::LogType type) {
                // Keeps the part behind the first ": ", so "Web request #7: created -> queued" is
                // stored as "created -> queued". The number is dropped because it differs from
                // request to request.
                const std::string::size_type colon = text.find(": ");
                if (type == Engine::LogType::Info && text.starts_with("Web request #") && colon != std::string::npos) {
                    steps.push_back(text.substr(colon + 2));
                } else if (type != Engine::LogType::Info) {
                    // Anything above plain information is collected and fails the test in
                    // TearDown. Other information lines are ignored.
                    others.push_back(text);
                }
            }));
    }

    void TearDown() override
    {
        // The handler captures this fixture and must be removed before the fixture is destroyed.
        Engine::ConsoleLog::ClearHandler();
        Engine::WebRequestSettings::SetTraceStates(false);
        WebRequestFixture::TearDown();
        // The message is evaluated only if the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(others.empty()) << others.front();
    }

    std::vector<std::string> steps;
    std::vector<std::string> others;
    ScriptedServer server;
    TestSupport::TemporaryDirectory folder{"web-transfer"};
};

TEST_F(WebTransferTraceTest, EachKindOfRequestWalksItsPhases)
{
    server.Map("/body", Reply(PatternBody(3000)));
    server.Map("/missing", Reply("gone").WithStatus(404));
    int closedPort = 0;
    {
        ScriptedServer gone;
        // Nothing listens on this port once the block ends, which gives the refused connection its
        // address.
        closedPort = gone.Port();
    }
    const std::string file = (folder.Path() / "data.bin").string();
    std::ofstream(file, std::ios::binary) << PatternBody(1000);

    struct Case {
        std::string name;
        std::string url;
        std::vector<std::string> walk;
    };
    // The walks differ in what they skip. A 404 is still a response and walks like a success, a
    // refused connection never gets to receiving, a local file never passes through sent, and a
    // missing file or an unusable URL goes from queued straight to ending.
    const Case cases[] = {
        {"network",
         server.Url("/body"),
         {"created -> queued", "queued -> sent", "sent -> receiving", "receiving -> ending", "ending -> ended"}},
        {"error status",
         server.Url("/missing"),
         {"created -> queued", "queued -> sent", "sent -> receiving", "receiving -> ending", "ending -> ended"}},
        {"refused connection",
         "http://127.0.0.1:" + std::to_string(closedPort) + "/x",
         {"created -> queued", "queued -> sent", "sent -> ending", "ending -> ended"}},
        {"local file",
         "file://" + file,
         {"created -> queued", "queued -> receiving", "receiving -> ending", "ending -> ended"}},
        {"missing file", "file://" + file + ".not", {"created -> queued", "queued -> ending", "ending -> ended"}},
        {"unusable URL", "ftp://example.com/a", {"created -> queued", "queued -> ending", "ending -> ended"}},
    };
    for (const Case& item : cases) {
        steps.clear();
        {
            // The inner block ends the request's life before the comparison, so that the step
            // logged by the destructor is part of the walk.
            WebRequest request(item.url, 10);
            request.Send();
            ASSERT_TRUE(RunUntilDone(request)) << item.name;
        }
        std::vector<std::string> expected = item.walk;
        expected.push_back("ended -> disposed");  // the destructor
        EXPECT_EQ(steps, expected) << item.name;
    }
}

TEST_F(WebTransferTraceTest, ADisposeOrAbortInsideAHandlerStepEndsTheWalkOnce)
{
    server.Map("/half", Reply(PatternBody(4000)).StallAfter(500));
    // The part of the walk that both requests share. Each is interrupted in its first data step,
    // so they differ only in what follows receiving.
    const std::vector<std::string> receiving = {"created -> queued", "queued -> sent", "sent -> receiving"};

    // Disposed inside its own data step: no completion follows, now or in later frames.
    auto disposing = std::make_shared<RecordingHandler>();
    WebRequest disposed(server.Url("/half"), 0, disposing);
    disposing->onData = [&] {
        // Dispose takes effect at once, even in the middle of the handler's step, and leads from
        // receiving straight to disposed. Ending and ended are skipped, which is why no completion
        // follows.
        disposed.Dispose();
        return true;
    };
    disposed.Send();
    ASSERT_TRUE(RunUntilDone(disposed));
    RunFrames(3);
    std::vector<std::string> expected = receiving;
    expected.push_back("receiving -> disposed");
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(disposing->completions, 0);

    // Aborted inside its own data step: finished once, after the step returned.
    steps.clear();
    auto aborting = std::make_shared<RecordingHandler>();
    WebRequest aborted(server.Url("/half"), 0, aborting);
    aborting->onData = [&] {
        aborted.Abort();
        // Inside a handler step, Abort only marks the end, and the request is not done until that
        // step has returned. Called from outside a step, it would have finished the request at
        // once.
        EXPECT_FALSE(aborted.IsDone());
        return true;
    };
    aborted.Send();
    ASSERT_TRUE(RunUntilDone(aborted));
    RunFrames(3);
    // The request has already ended, so this Abort adds no step. The Dispose after it adds the
    // last one.
    aborted.Abort();
    aborted.Dispose();
    expected = receiving;
    expected.insert(expected.end(), {"receiving -> ending", "ending -> ended", "ended -> disposed"});
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(aborted.Error(), "Request aborted");
    EXPECT_EQ(aborting->completions, 1);
    EXPECT_EQ(Engine::WebRequestManager::ActiveCount(), 0u);
}

TEST_F(WebTransferTraceTest, ShutdownEndsWhatRunsAndTheTraceIsOffWhenSwitchedOff)
{
    server.Map("/half", Reply(PatternBody(4000)).StallAfter(500));
    WebRequest request(server.Url("/half"), 0);
    request.Send();
    ASSERT_TRUE(RunUntil([&] { return request.DownloadedBytes() == 500; }));
    // The walk runs through to ended within this call. The expected steps stop there because the
    // request has not been disposed yet.
    Engine::WebRequestManager::Shutdown();
    EXPECT_EQ(steps, (std::vector<std::string>{"created -> queued", "queued -> sent", "sent -> receiving",
                                               "receiving -> ending", "ending -> ended"}));
    EXPECT_EQ(request.Error(), "Web requests were shut down");

    steps.clear();
    Engine::WebRequestSettings::SetTraceStates(false);
    // Disposing the old request and sending and disposing a new one would each log steps if
    // tracing were still on. The switch therefore has to apply to existing requests as well as new
    // ones.
    request.Dispose();
    WebRequest later(server.Url("/half"), 0);
    later.Send();
    later.Dispose();
    EXPECT_TRUE(steps.empty());
}

}  // namespace
