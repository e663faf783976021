// Fetches a list of URLs with the engine's web requests, at most N in flight, on the real-time
// player loop (which waits on network readiness between frames), and writes each body to a file
// of the output folder named after the URL's last segment, as `curl -o` does.
// bench/compare-web.sh times it as a whole process beside curl's parallel mode against the same
// nginx and checks every file both wrote.
//
//   WebFetchBench URL_LIST_FILE OUTPUT_FOLDER [MAX_IN_FLIGHT=5]
//
// The requests are driven the way the asset downloader drives its transfers: a per-frame step
// that starts new requests while fewer than N are running and collects the finished ones.
// Exit status 0 only when every request succeeded and every file was written whole.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cslib/utility/Delegate.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestManager.h"

namespace {

// Writes the body through stdio as it arrives, the way curl writes its output files.
class FileSink : public Engine::DownloadHandler {
public:
    explicit FileSink(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")), m_failed(m_file == nullptr) {}
    ~FileSink() override { Close(); }

    bool ReceiveData(std::span<const std::uint8_t> data) override
    {
        if (m_file == nullptr || std::fwrite(data.data(), 1, data.size(), m_file) != data.size()) {
            m_failed = true;
            return false;
        }
        return true;
    }
    void CompleteContent() override { Close(); }
    bool Failed() const { return m_failed; }

private:
    void Close()
    {
        if (m_file != nullptr && std::fclose(m_file) != 0) {
            m_failed = true;
        }
        m_file = nullptr;
    }

    std::FILE* m_file;
    bool m_failed;
};

struct Running {
    std::unique_ptr<Engine::WebRequest> request;
    std::shared_ptr<FileSink> sink;
};

struct Fetch {
    std::vector<std::string> urls;
    std::vector<std::string> paths;
    std::size_t maxInFlight = 5;
    std::size_t next = 0;
    std::size_t finished = 0;
    std::size_t failed = 0;
    std::uint64_t bytes = 0;
    std::vector<Running> running;

    void Step()
    {
        for (auto it = running.begin(); it != running.end();) {
            if (!it->request->IsDone()) {
                ++it;
                continue;
            }
            const std::string& error = it->request->Error();
            if (!error.empty() || it->sink->Failed()) {
                if (failed++ == 0) {
                    std::fprintf(stderr, "WebFetchBench: %s: %s\n", it->request->Url().c_str(),
                                 error.empty() ? "the file could not be written" : error.c_str());
                }
            }
            bytes += it->request->DownloadedBytes();
            ++finished;
            it = running.erase(it);
        }
        while (running.size() < maxInFlight && next < urls.size()) {
            auto sink = std::make_shared<FileSink>(paths[next]);
            running.push_back({std::make_unique<Engine::WebRequest>(urls[next], 30, sink), sink});
            ++next;
            running.back().request->Send();
        }
    }
};

Fetch* g_fetch = nullptr;

void StepFetch()
{
    g_fetch->Step();
}

// The URL's last path segment; empty when it has none a file could safely be named after.
std::string FileName(const std::string& url)
{
    const std::string name = url.substr(url.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
        return {};
    }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL_LIST_FILE OUTPUT_FOLDER [MAX_IN_FLIGHT]\n", argv[0]);
        return 2;
    }
    Fetch fetch;
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "WebFetchBench: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string folder = argv[2];
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) {
            continue;
        }
        const std::string name = FileName(line);
        if (name.empty()) {
            std::fprintf(stderr, "WebFetchBench: no file name in %s\n", line.c_str());
            return 2;
        }
        fetch.urls.push_back(line);
        fetch.paths.push_back(folder + "/" + name);
    }
    if (argc > 3) {
        fetch.maxInFlight = static_cast<std::size_t>(std::max(1, std::atoi(argv[3])));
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

    std::int64_t frames = 0;
    while (fetch.finished < fetch.urls.size()) {
        frames += loop.RunFrames(1);
    }

    std::printf("files=%zu failed=%zu bytes=%llu frames=%lld\n", fetch.finished, fetch.failed,
                static_cast<unsigned long long>(fetch.bytes), static_cast<long long>(frames));
    Engine::WebRequestManager::Shutdown();
    loop.Reset();
    return fetch.failed == 0 ? 0 : 1;
}
