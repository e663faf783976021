#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/FrameStage.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequest.h"

// The player loop on the virtual clock with a clean web-request service per test, and a handler
// that records its steps.
namespace TestSupport {

// Runs frames of the player loop until `done` answers true, waiting on the network between frames
// so an idle test does not spin. The wall-clock limit only keeps a broken test from hanging.
bool RunFramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));

class WebRequestFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames until `done` answers true. The wall-clock limit only keeps a broken test from
    // hanging; it is far above what any case needs.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));
    bool RunUntilDone(Engine::WebRequest& request);
    void RunFrames(int frames);
};

// Records every step with the stage it ran in; `onData` may act on the request mid-body.
class RecordingHandler : public Engine::DownloadHandler {
public:
    explicit RecordingHandler(std::size_t chunkSize = 0) : DownloadHandler(chunkSize) {}

    void ReceiveContentLength(std::uint64_t contentLength) override;
    bool ReceiveData(std::span<const std::uint8_t> data) override;
    void CompleteContent() override;

    std::vector<std::string> steps;
    std::string body;
    std::vector<std::size_t> chunkSizes;
    bool allInWebStage = true;
    int completions = 0;
    std::function<bool()> onData;  // answers what ReceiveData answers
    std::function<void()> onComplete;
};

std::string PatternBody(std::size_t size);

}  // namespace TestSupport
