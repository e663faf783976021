#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// The engine's web-request service: one libcurl multi handle for all requests (so connections
// are kept and reused), moved once per frame in the web-request stage of the player loop. It
// hooks itself into the loop when the first request is sent; game code only sends requests.
//
// Progress() is that stage step: it lets the network library read and write what the sockets
// allow without waiting, then hands received bytes to the handlers and completes the requests
// that ended. In real time the loop's idle waiter is WaitForNetwork, which sleeps until the next
// frame is due or a socket of a running request becomes ready.
//
//   Engine::WebRequestManager::Shutdown();   // at exit, or between tests: ends what still runs
class WebRequestManager {
public:
    WebRequestManager() = delete;

    static void Progress();
    // Waits at most `maxWait` for network activity of running requests. Returns at once when a
    // request has work for the next stage, or one ended since the last wait (game code reacts to
    // it in the next frame). Sleeps `maxWait` when nothing runs.
    static void WaitForNetwork(std::chrono::microseconds maxWait);
    // Requests sent and not yet ended.
    static std::size_t ActiveCount();
    // What the running requests are, in the order they were sent: for a host that tells a person
    // what the client waits for. `serial` tells two sendings of one address apart.
    struct RunningRequest {
        std::uint64_t serial = 0;
        std::string url;
        std::uint64_t receivedBytes = 0;
    };
    static std::vector<RunningRequest> Running();
    // Ends every running request with the error "Web requests were shut down" (their handlers
    // complete and their operations finish), closes all connections and unhooks from the loop.
    // A later request starts the service again.
    static void Shutdown();
};

}  // namespace Engine
