/*
 * Checks how requests work together with routines: a coroutine awaits the operation that Send
 * returns and goes on once the request has ended. Fetcher hosts these coroutines and leaves its
 * results in a log and two frame numbers, which the tests poll while frames run. Destroying the
 * host in the middle of a request has to remove the request from the manager as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestManager.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WebRequestFixture.h"

using Engine::WebRequest;
using TestSupport::Reply;

namespace {

class Fetcher : public Engine::Cloneable<Fetcher, Engine::Behaviour> {
public:
    // The URL is taken by value so that it lives in the coroutine's own frame. A reference could
    // dangle once the routine suspends and its caller's temporary is gone.
    Engine::Routine Fetch(std::string url, int timeout)
    {
        WebRequest request(url, timeout);
        // This Send starts the request, and the one awaited below returns the same operation. The
        // callback is therefore attached before the wait begins and records the frame in which the
        // request completed.
        request.Send().Completed() += CSLib::Utility::Delegate<Engine::AsyncOperation&>(
            [this](Engine::AsyncOperation&) { completedFrame = Engine::Time::FrameCount(); });
        log.push_back("sent");
        co_await request.Send();
        resumedFrame = Engine::Time::FrameCount();
        log.push_back(request.Error().empty() ? "ok " + request.Text() : "error " + request.Error());
    }

    Engine::Routine FetchInTurn(std::vector<std::string> urls)
    {
        for (const std::string& url : urls) {
            // The request is local to the loop body, so it is destroyed before the next one is
            // created and no two of them overlap.
            WebRequest request(url, 10);
            co_await request.Send();
            log.push_back(request.Text());
        }
    }

    std::vector<std::string> log;
    std::int64_t completedFrame = -1;
    std::int64_t resumedFrame = -1;
};

class WebRequestRoutineTest : public TestSupport::WebRequestFixture {
protected:
    void SetUp() override
    {
        WebRequestFixture::SetUp();
        fetcher = &Engine::SceneObject::Create("Fetcher").AddComponent<Fetcher>();
    }

    TestSupport::ScriptedServer server;
    // Borrowed from the scene object that holds the component, so it must not be used after that
    // object is destroyed.
    Fetcher* fetcher = nullptr;
};

TEST_F(WebRequestRoutineTest, ARoutineResumesInTheFrameItsRequestEnds)
{
    server.Map("/config.json", Reply("{}"));
    fetcher->StartRoutine(fetcher->Fetch(server.Url("/config.json"), 10));
    EXPECT_EQ(fetcher->log, (std::vector<std::string>{"sent"}));  // the first step ran inside the start
    ASSERT_TRUE(RunUntil([&] { return fetcher->log.size() == 2; }));
    EXPECT_EQ(fetcher->log[1], "ok {}");
    // The web-request stage runs before the routines stage of the same frame.
    EXPECT_EQ(fetcher->resumedFrame, fetcher->completedFrame);
}

TEST_F(WebRequestRoutineTest, ARoutineFetchesOneFileAfterTheOther)
{
    server.Map("/a", Reply("A"));
    server.Map("/b", Reply("B"));
    fetcher->StartRoutine(fetcher->FetchInTurn({server.Url("/a"), server.Url("/b"), server.Url("/a")}));
    ASSERT_TRUE(RunUntil([&] { return fetcher->log.size() == 3; }));
    EXPECT_EQ(fetcher->log, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(WebRequestRoutineTest, DestroyingTheHostMidRequestDisposesTheRequest)
{
    server.Map("/never", Reply().Stall());
    fetcher->StartRoutine(fetcher->Fetch(server.Url("/never"), 0));
    // Waiting for the server to see the request makes sure that the destruction hits a running
    // transfer and not one that is still queued.
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount("/never") == 1; }));
    EXPECT_EQ(Engine::WebRequestManager::ActiveCount(), 1u);

    fetcher->Owner().Destroy();
    RunFrames(2);
    EXPECT_EQ(Engine::WebRequestManager::ActiveCount(), 0u);
}

}  // namespace
