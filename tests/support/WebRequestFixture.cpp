/*
 * Runs web requests frame by frame on the shared player loop. SetUp resets the loop and puts it on
 * the virtual clock, tests then pump frames, and TearDown shuts the request manager down before
 * resetting the loop. RecordingHandler logs the download callbacks it gets during those frames and
 * checks the stage of each.
 */
#include "tests/support/WebRequestFixture.h"

#include "engine/core/PlayerLoop.h"
#include "engine/net/WebRequestManager.h"
#include "engine/net/WebRequestSettings.h"

namespace TestSupport {

namespace {

// A callback outside a frame counts as wrong, whatever stage the loop reports.
bool InWebStage()
{
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    return loop.InFrame() && loop.CurrentStage() == Engine::FrameStage::WebRequests;
}

}  // namespace

void WebRequestFixture::SetUp()
{
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.Reset();
    loop.SetMode(Engine::ClockMode::Virtual);
    Engine::WebRequestSettings::SetExtraCaFile("");
}

void WebRequestFixture::TearDown()
{
    Engine::WebRequestManager::Shutdown();
    Engine::PlayerLoop::Instance().Reset();
    Engine::WebRequestSettings::SetExtraCaFile("");
}

bool RunFramesUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    // The condition is tested first, so one that already holds runs no frame. The limit is checked
    // between frames and cannot interrupt a frame that blocks.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        loop.RunFrame();
        // The virtual clock never waits; this keeps the test from spinning while sockets are idle.
        Engine::WebRequestManager::WaitForNetwork(std::chrono::milliseconds(5));
    }
    return true;
}

bool WebRequestFixture::RunUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    return RunFramesUntil(done, limit);
}

bool WebRequestFixture::RunUntilDone(Engine::WebRequest& request)
{
    return RunUntil([&] { return request.IsDone(); });
}

// Unlike RunFramesUntil this does not wait for the network, so all the frames may pass before any
// data arrives.
void WebRequestFixture::RunFrames(int frames)
{
    for (int i = 0; i < frames; ++i) {
        Engine::PlayerLoop::Instance().RunFrame();
    }
}

void RecordingHandler::ReceiveContentLength(std::uint64_t contentLength)
{
    // Once false the flag stays false, so one check at the end of a test covers every callback.
    allInWebStage = allInWebStage && InWebStage();
    steps.push_back("length " + std::to_string(contentLength));
}

bool RecordingHandler::ReceiveData(std::span<const std::uint8_t> data)
{
    allInWebStage = allInWebStage && InWebStage();
    // Neighbouring chunks share one step, which keeps the steps independent of how the body was
    // split: chunks of 4, 4 and 2 bytes give one "data" and three chunkSizes.
    if (steps.empty() || steps.back() != "data") {
        steps.push_back("data");
    }
    chunkSizes.push_back(data.size());
    body.append(reinterpret_cast<const char*>(data.data()), data.size());
    // The hook runs after the chunk is stored, so it already sees it in the body.
    return onData ? onData() : true;
}

void RecordingHandler::CompleteContent()
{
    allInWebStage = allInWebStage && InWebStage();
    steps.push_back("complete");
    ++completions;
    if (onComplete) {
        onComplete();
    }
}

std::string PatternBody(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // With i * 31 alone the bytes would repeat every 256; adding i / 7 makes byte 256 equal 36
        // where byte 0 is 0, so a block shifted by 256 is noticed.
        body[i] = static_cast<char>((i * 31 + i / 7) & 0xFF);
    }
    return body;
}

}  // namespace TestSupport
