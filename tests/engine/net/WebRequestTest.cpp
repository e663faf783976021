/*
 * Exercises requests over plain HTTP against a server inside the test whose reply is scripted for
 * each path. A typical test maps its replies, sends requests, waits until they are done and then
 * looks at the request and at a recording handler. Together the tests pin down what a caller may
 * rely on: Send does not complete a request itself, a handler is completed at most once, and a
 * disposed request makes no further handler calls. Several tests finish by checking that the
 * manager has no active requests left.
 */
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/MemoryDownloadHandler.h"
#include "engine/net/WebRequestManager.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WebRequestFixture.h"

using Engine::WebRequest;
using TestSupport::PatternBody;
using TestSupport::RecordingHandler;
using TestSupport::Reply;
using TestSupport::ScriptedServer;

namespace {

// GoogleTest builds a new fixture for each test, so mapped paths and request counts do not carry
// over. As a member, the server also outlives the requests that are local to a test body.
class WebRequestTest : public TestSupport::WebRequestFixture {
protected:
    ScriptedServer server;
};

TEST_F(WebRequestTest, TextAndBytesOfASuccessfulGet)
{
    std::string binary;
    // Covers all 256 byte values, so a zero byte that ended the body early or a changed high byte
    // would show up.
    for (int i = 0; i < 256; ++i) {
        binary.push_back(static_cast<char>(i));
    }
    server.Map("/hello.txt", Reply("\xEF\xBB\xBFhello 世界").WithContentType("text/plain"));
    server.Map("/all.bin", Reply(binary));

    WebRequest text(server.Url("/hello.txt"), 10);
    WebRequest bytes(server.Url("/all.bin"), 10);
    text.Send();
    bytes.Send();
    ASSERT_TRUE(RunUntil([&] { return text.IsDone() && bytes.IsDone(); }));

    EXPECT_EQ(text.Error(), "");
    EXPECT_EQ(text.ResponseCode(), 200);
    EXPECT_EQ(text.Text(), "hello 世界");  // the byte-order mark is not text
    // Counts the bytes as received: 3 for the byte-order mark, 6 for "hello " and 3 for each of
    // the two Chinese characters make 15. Text leaves out the first 3.
    EXPECT_EQ(text.DownloadedBytes(), 15u);
    EXPECT_EQ(bytes.Error(), "");
    EXPECT_TRUE(std::string(bytes.Bytes().begin(), bytes.Bytes().end()) == binary);
    EXPECT_FLOAT_EQ(bytes.DownloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, HandlerStepsRunInOrderInTheWebRequestStageInChunksOfItsSize)
{
    const std::string body = PatternBody(5000);
    server.Map("/file.bin", Reply(body));
    // With at most 1024 bytes in a piece, the 5000 bytes need five or more data calls. The sizes
    // are checked against the limit below and not against an exact split, which depends on how the
    // network delivers the data.
    auto handler = std::make_shared<RecordingHandler>(1024);
    WebRequest request(server.Url("/file.bin"), 10, handler);

    Engine::WebRequestOperation& operation = request.Send();
    EXPECT_FALSE(operation.IsDone());
    ASSERT_TRUE(RunUntilDone(request));

    EXPECT_TRUE(operation.IsDone());
    EXPECT_EQ(request.Error(), "");
    EXPECT_EQ(handler->steps, (std::vector<std::string>{"length 5000", "data", "complete"}));
    EXPECT_TRUE(handler->body == body);
    EXPECT_TRUE(handler->allInWebStage);
    for (std::size_t size : handler->chunkSizes) {
        EXPECT_LE(size, 1024u);
        EXPECT_GT(size, 0u);
    }
}

TEST_F(WebRequestTest, ErrorStatusesGiveTheStatusLineAndStillDeliverTheBody)
{
    struct Case {
        int status;
        const char* error;
    };
    const Case cases[] = {
        {404, "HTTP/1.1 404 Not Found"},
        {403, "HTTP/1.1 403 Forbidden"},
        {500, "HTTP/1.1 500 Internal Server Error"},
        {503, "HTTP/1.1 503 Service Unavailable"},
    };
    // An HTTP error status is still a complete response, so the error text and the body are both
    // there. Callers have to look at Error, since a body alone does not mean success.
    for (const Case& item : cases) {
        std::string path = "/status" + std::to_string(item.status);
        server.Map(path, Reply("error page").WithStatus(item.status));
        WebRequest request(server.Url(path), 10);
        request.Send();
        ASSERT_TRUE(RunUntilDone(request));
        EXPECT_EQ(request.Error(), item.error);
        EXPECT_EQ(request.ResponseCode(), item.status);
        EXPECT_EQ(request.Text(), "error page");
    }

    // No reply was mapped for this path, so the 404 comes from the server's own default.
    WebRequest missing(server.Url("/not-mapped"), 10);
    missing.Send();
    ASSERT_TRUE(RunUntilDone(missing));
    EXPECT_EQ(missing.Error(), "HTTP/1.1 404 Not Found");
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyToHttpAndHttps)
{
    // The Location is relative and has to be resolved against the server's address. The request
    // then reports the final response, 200 and "here", and nothing of the 302.
    server.Map("/old", Reply("moved").WithStatus(302).WithHeader("Location", "/new"));
    server.Map("/new", Reply("here"));
    // The client can read file: URLs itself, so a redirect must not carry a network request over
    // to that scheme.
    server.Map("/to-file", Reply("moved").WithStatus(302).WithHeader("Location", "file:///etc/hostname"));
    WebRequest moved(server.Url("/old"), 10);
    WebRequest toFile(server.Url("/to-file"), 10);
    moved.Send();
    toFile.Send();
    ASSERT_TRUE(RunUntil([&] { return moved.IsDone() && toFile.IsDone(); }));
    EXPECT_EQ(moved.Error(), "");
    EXPECT_EQ(moved.ResponseCode(), 200);
    EXPECT_EQ(moved.Text(), "here");
    EXPECT_TRUE(toFile.Error().starts_with("Unsupported protocol")) << toFile.Error();
}

TEST_F(WebRequestTest, ClosedPortAndUnresolvableHostEndWithAnError)
{
    int closedPort = 0;
    {
        // The server picks a port and is destroyed at the end of the block. That leaves a port
        // number on which nothing listens any more.
        ScriptedServer gone;
        closedPort = gone.Port();
    }
    WebRequest refused("http://127.0.0.1:" + std::to_string(closedPort) + "/x", 10);
    // The top-level domain .invalid is reserved and never resolves, so the result does not depend
    // on a real host.
    WebRequest unknownHost("http://nonexistent.invalid/", 10);
    refused.Send();
    unknownHost.Send();
    ASSERT_TRUE(RunUntil([&] { return refused.IsDone() && unknownHost.IsDone(); }));

    EXPECT_TRUE(refused.Error().starts_with("Cannot connect to destination host")) << refused.Error();
    // The code stays 0 when no HTTP response has arrived, which sets a failed connection apart
    // from an error status.
    EXPECT_EQ(refused.ResponseCode(), 0);
    // Without a name server the lookup may also run into the timeout; either way it is an error.
    EXPECT_TRUE(unknownHost.Error().starts_with("Cannot resolve destination host") ||
                unknownHost.Error().starts_with("Request timeout"))
        << unknownHost.Error();
    EXPECT_EQ(unknownHost.ResponseCode(), 0);
}

TEST_F(WebRequestTest, StalledServerEndsWithATimeout)
{
    // The three replies cover no answer at all, a body that stops after 1500 of 4000 bytes, and an
    // answer that is late but within its limit. They run side by side, so a timeout of one must
    // not end another.
    server.Map("/never", Reply().Stall());
    server.Map("/half", Reply(PatternBody(4000)).StallAfter(1500));
    server.Map("/slow", Reply("late but in time").WithDelay(std::chrono::milliseconds(200)));
    auto handler = std::make_shared<RecordingHandler>();
    WebRequest never(server.Url("/never"), 1);
    WebRequest half(server.Url("/half"), 1, handler);
    WebRequest slow(server.Url("/slow"), 20);
    never.Send();
    half.Send();
    slow.Send();
    ASSERT_TRUE(RunUntil([&] { return never.IsDone() && half.IsDone() && slow.IsDone(); }));
    EXPECT_EQ(slow.Error(), "");
    EXPECT_EQ(slow.Text(), "late but in time");

    EXPECT_TRUE(never.Error().starts_with("Request timeout")) << never.Error();
    EXPECT_TRUE(half.Error().starts_with("Request timeout")) << half.Error();
    // The headers had arrived before the time ran out, so the status remains 200 although the
    // request failed. The 1500 bytes received stay with the handler, which is still completed
    // once.
    EXPECT_EQ(half.ResponseCode(), 200);
    EXPECT_TRUE(handler->body == PatternBody(4000).substr(0, 1500));
    EXPECT_EQ(handler->completions, 1);
}

TEST_F(WebRequestTest, MalformedBodiesAreReportedOrFramedAndNeverCrash)
{
    const std::string body = PatternBody(5000);
    // Four framings: a connection closed after 1000 of 5000 bytes, a chunked body of seven
    // 700-byte chunks and one of 100, a length of 1000 announced for 5000 bytes, and an ordinary
    // reply for the request that follows.
    server.Map("/dropped", Reply(body).DropAfter(1000));
    server.Map("/chunked", Reply(body).Chunked(700));
    server.Map("/longer", Reply(body).AnnounceLength(1000));
    server.Map("/after", Reply("next"));

    auto dropped = std::make_shared<RecordingHandler>();
    auto chunked = std::make_shared<Engine::MemoryDownloadHandler>();
    WebRequest droppedRequest(server.Url("/dropped"), 10, dropped);
    WebRequest chunkedRequest(server.Url("/chunked"), 10, chunked);
    WebRequest longerRequest(server.Url("/longer"), 10);
    droppedRequest.Send();
    chunkedRequest.Send();
    longerRequest.Send();
    ASSERT_TRUE(RunUntil([&] { return droppedRequest.IsDone() && chunkedRequest.IsDone() && longerRequest.IsDone(); }));

    EXPECT_TRUE(droppedRequest.Error().starts_with("Connection closed before the response was complete"))
        << droppedRequest.Error();
    // What arrived before the connection closed is delivered first and completion comes last, so a
    // handler cannot take being completed as a sign of success.
    EXPECT_TRUE(dropped->body == body.substr(0, 1000));
    EXPECT_EQ(dropped->steps.back(), "complete");

    EXPECT_EQ(chunkedRequest.Error(), "");
    EXPECT_TRUE(chunkedRequest.Text() == body);
    // A chunked response announces no total, so the handler must cope without a length.
    EXPECT_FALSE(chunked->ContentLength().has_value());

    // The announced length frames the body; the surplus is not part of it.
    EXPECT_EQ(longerRequest.Error(), "");
    EXPECT_TRUE(longerRequest.Text() == body.substr(0, 1000));

    // The connection that carried the surplus is not reused for the next request.
    WebRequest after(server.Url("/after"), 10);
    // If that connection were used again, the 4000 surplus bytes would be read as the start of
    // this response.
    after.Send();
    ASSERT_TRUE(RunUntilDone(after));
    EXPECT_EQ(after.Error(), "");
    EXPECT_EQ(after.Text(), "next");
}

TEST_F(WebRequestTest, AbortEndsARunningRequestAndCompletesItsHandler)
{
    server.Map("/half", Reply(PatternBody(4000)).StallAfter(500));
    auto handler = std::make_shared<RecordingHandler>();
    // The server stalls after 500 bytes and the timeout is 0, so the test counts on Abort alone to
    // end the request.
    WebRequest request(server.Url("/half"), 0, handler);
    int completedEvents = 0;
    request.Send().Completed() +=
        CSLib::Utility::Delegate<Engine::AsyncOperation&>([&](Engine::AsyncOperation&) { ++completedEvents; });
    ASSERT_TRUE(RunUntil([&] { return request.DownloadedBytes() == 500; }));

    // Called from outside a handler step, Abort finishes the request before it returns. The checks
    // that follow run without another frame in between.
    request.Abort();
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Error(), "Request aborted");
    EXPECT_EQ(handler->completions, 1);
    EXPECT_EQ(completedEvents, 1);
    // Further frames and a second Abort give a wrongly repeated completion the chance to show up
    // in the two counters.
    RunFrames(3);
    request.Abort();
    EXPECT_EQ(handler->completions, 1);
    EXPECT_EQ(completedEvents, 1);
    EXPECT_EQ(Engine::WebRequestManager::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, DisposeStopsHandlerStepsAtAnyTime)
{
    server.Map("/half", Reply(PatternBody(4000)).StallAfter(500));
    server.Map("/big", Reply(PatternBody(200000)));

    // Mid-transfer, from outside.
    auto outside = std::make_shared<RecordingHandler>();
    WebRequest first(server.Url("/half"), 0, outside);
    first.Send();
    ASSERT_TRUE(RunUntil([&] { return first.DownloadedBytes() == 500; }));
    first.Dispose();
    EXPECT_TRUE(first.IsDone());
    EXPECT_TRUE(first.IsDisposed());
    // The request lets go of its handler on Dispose. The local shared pointer keeps the recorder
    // alive, so its counters can still be read.
    EXPECT_EQ(first.Handler(), nullptr);
    RunFrames(3);
    // Unlike Abort, Dispose drops the request without completing its handler.
    EXPECT_EQ(outside->completions, 0);

    // From inside the handler's own data step, with the handler owned by the request: the
    // handler must outlive its running step.
    auto owned = std::make_unique<RecordingHandler>(100);
    // The request owns the handler after the move. This pointer serves to install the callback
    // before Send and is not touched after that.
    RecordingHandler* inside = owned.get();
    auto second = std::make_unique<WebRequest>(server.Url("/big"), 10, std::move(owned));
    int calls = 0;
    inside->onData = [&] {
        ++calls;
        second->Dispose();
        // Returning true asks for more data, yet the disposed request must not make another call.
        // At 100 bytes a piece, the 200000 bytes would otherwise take at least 2000 calls.
        return true;
    };
    second->Send();
    ASSERT_TRUE(RunUntil([&] { return second->IsDone(); }));
    EXPECT_EQ(calls, 1);
    // Destroys a request that is already disposed, then runs frames so that any late step on it
    // would come to light.
    second.reset();
    RunFrames(3);

    // Before Send, and twice.
    WebRequest never(server.Url("/big"));
    never.Dispose();
    never.Dispose();
    // A disposed request ignores Send, so it never counts as sent and never reaches the manager.
    never.Send();
    EXPECT_FALSE(never.IsSent());
    EXPECT_EQ(Engine::WebRequestManager::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, AHandlerThatRefusesDataEndsTheTransfer)
{
    server.Map("/big", Reply(PatternBody(100000)));
    auto handler = std::make_shared<RecordingHandler>(1000);
    // Returning false refuses the data. The transfer has to stop after this first piece of at most
    // 1000 bytes, out of 100000, and the handler is still completed.
    handler->onData = [] { return false; };
    WebRequest request(server.Url("/big"), 10, handler);
    request.Send();
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request.Error(), "The download handler refused the received data");
    EXPECT_EQ(handler->chunkSizes.size(), 1u);
    EXPECT_EQ(handler->completions, 1);
}

TEST_F(WebRequestTest, ManyRequestsInFlightAllComplete)
{
    constexpr int kCount = 60;
    std::vector<std::unique_ptr<WebRequest>> requests;
    for (int i = 0; i < kCount; ++i) {
        std::string path = "/file" + std::to_string(i);
        // Each body has its own length, from 1000 bytes for the first to 3183 for the last (1000 +
        // 59 * 37). Bodies mixed up between requests would therefore fail the comparison.
        server.Map(path, Reply(PatternBody(1000 + static_cast<std::size_t>(i) * 37)));
        requests.push_back(std::make_unique<WebRequest>(server.Url(path), 20));
        requests.back()->Send();
    }
    // A request counts as active as soon as it is sent, before any frame has run.
    EXPECT_EQ(Engine::WebRequestManager::ActiveCount(), static_cast<std::size_t>(kCount));
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& request : requests) {
            if (!request->IsDone()) {
                return false;
            }
        }
        return true;
    }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[static_cast<std::size_t>(i)]->Error(), "");
        EXPECT_TRUE(requests[static_cast<std::size_t>(i)]->Text() ==
                    PatternBody(1000 + static_cast<std::size_t>(i) * 37));
        // One hit for each path shows that no request was repeated or sent twice.
        EXPECT_EQ(server.RequestCount("/file" + std::to_string(i)), 1);
    }
}

TEST_F(WebRequestTest, ARequestSentFromACompletionStepRunsToo)
{
    server.Map("/a", Reply("first"));
    server.Map("/b", Reply("second"));
    auto handler = std::make_shared<RecordingHandler>();
    std::unique_ptr<WebRequest> followUp;
    // The new request is sent while the manager is still inside the completion step of another
    // one. Its bookkeeping has to accept an addition at that moment, and the addition must still
    // be served in a later frame.
    handler->onComplete = [&] {
        followUp = std::make_unique<WebRequest>(server.Url("/b"), 10);
        followUp->Send();
    };
    WebRequest request(server.Url("/a"), 10, handler);
    request.Send();
    // The pointer stays null until the completion step has run, so it is tested before it is used.
    ASSERT_TRUE(RunUntil([&] { return followUp && followUp->IsDone(); }));
    EXPECT_EQ(followUp->Text(), "second");
}

TEST_F(WebRequestTest, ShutdownEndsRunningRequestsAndLaterDisposeIsSafe)
{
    server.Map("/never", Reply().Stall());
    auto handler = std::make_shared<RecordingHandler>();
    auto request = std::make_unique<WebRequest>(server.Url("/never"), 0, handler);
    request->Send();
    RunFrames(2);

    // Shutdown completes running requests before it returns, so the results can be checked without
    // running a frame.
    Engine::WebRequestManager::Shutdown();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "Web requests were shut down");
    EXPECT_EQ(handler->completions, 1);
    // The manager has already let go of this request. Abort, Dispose and the destructor must all
    // accept that state.
    request->Abort();
    request->Dispose();
    request.reset();

    // The service starts again for the next request.
    server.Map("/again", Reply("again"));
    WebRequest again(server.Url("/again"), 10);
    again.Send();
    ASSERT_TRUE(RunUntilDone(again));
    EXPECT_EQ(again.Text(), "again");
}

TEST_F(WebRequestTest, UnusableUrlsCompleteInALaterFrameWithAnError)
{
    struct Case {
        const char* url;
        const char* errorStart;
    };
    const Case cases[] = {
        {"", "URL is empty"},
        {"ftp://example.com/a", "Unsupported URL scheme \"ftp\""},
        {"file://otherhost/a", "File URL must name an absolute local path"},
        {"jar:file:///tmp/app.pkg", "Package URL has no \"!\""},
    };
    for (const Case& item : cases) {
        WebRequest request(item.url, 10);
        request.Send();
        // Even a URL that can be rejected at once is reported later and not from within Send. A
        // caller can thus attach to Completed after Send and still be told.
        EXPECT_FALSE(request.IsDone()) << item.url;
        ASSERT_TRUE(RunUntilDone(request));
        EXPECT_TRUE(request.Error().starts_with(item.errorStart)) << item.url << ": " << request.Error();
    }
}

TEST_F(WebRequestTest, SettingsBeforeAndAfterSend)
{
    server.Map("/a", Reply("a"));
    // A negative timeout is stored as 0.
    WebRequest request(server.Url("/a"), -5);
    EXPECT_EQ(request.Timeout(), 0);
    request.SetTimeout(7);
    request.Send();
    // The timeout is fixed once the request is sent, so it stays at 7 and the 9 is ignored.
    request.SetTimeout(9);
    EXPECT_EQ(request.Timeout(), 7);
    // Repeated calls return the same operation and start nothing new, which the request count of 1
    // at the end confirms.
    EXPECT_EQ(&request.Send(), &request.Send());
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(server.RequestCount("/a"), 1);
}

}  // namespace
