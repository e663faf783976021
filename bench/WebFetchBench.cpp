// Fetches a list of URLs with the engine's web requests, at most N in flight, on the real-time
// player loop (which waits on network readiness between frames), and prints files per second.
// bench/compare-web.sh runs it beside curl's parallel mode against the same nginx.
//
//   WebFetchBench URL_LIST_FILE [MAX_IN_FLIGHT=5]
//
// The requests are driven the way the asset downloader drives its transfers: a per-frame step
// that starts new requests while fewer than N are running and collects the finished ones.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cslib/utility/Delegate.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestManager.h"

namespace {

struct Fetch {
    std::vector<std::string> urls;
    std::size_t maxInFlight = 5;
    std::size_t next = 0;
    std::size_t finished = 0;
    std::size_t failed = 0;
    std::uint64_t bytes = 0;
    std::vector<std::unique_ptr<Engine::WebRequest>> running;

    void Step()
    {
        for (auto it = running.begin(); it != running.end();) {
            if ((*it)->IsDone()) {
                if (!(*it)->Error().empty()) {
                    if (failed++ == 0) {
                        std::fprintf(stderr, "WebFetchBench: %s: %s\n", (*it)->Url().c_str(), (*it)->Error().c_str());
                    }
                }
                bytes += (*it)->DownloadedBytes();
                ++finished;
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        while (running.size() < maxInFlight && next < urls.size()) {
            running.push_back(std::make_unique<Engine::WebRequest>(urls[next++], 30));
            running.back()->Send();
        }
    }
};

Fetch* g_fetch = nullptr;

void StepFetch() { g_fetch->Step(); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL_LIST_FILE [MAX_IN_FLIGHT]\n", argv[0]);
        return 2;
    }
    Fetch fetch;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty()) {
            fetch.urls.push_back(line);
        }
    }
    if (argc > 2) {
        fetch.maxInFlight = static_cast<std::size_t>(std::max(1, std::atoi(argv[2])));
    }
    if (fetch.urls.empty()) {
        std::fprintf(stderr, "WebFetchBench: no URLs in %s\n", argv[1]);
        return 2;
    }
    g_fetch = &fetch;

    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.SetMode(Engine::ClockMode::RealTime);
    loop.SetTargetFrameRate(0);
    loop.AddStageHandler(Engine::FrameStage::Update, CSLib::Utility::Delegate<>(&StepFetch));

    auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    while (fetch.finished < fetch.urls.size()) {
        frames += loop.RunFrames(1);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("files=%zu failed=%zu bytes=%llu seconds=%.6f frames=%lld files_per_second=%.1f\n", fetch.finished,
                fetch.failed, static_cast<unsigned long long>(fetch.bytes), seconds, static_cast<long long>(frames),
                static_cast<double>(fetch.finished) / seconds);
    Engine::WebRequestManager::Shutdown();
    loop.Reset();
    return fetch.failed == 0 ? 0 : 1;
}
