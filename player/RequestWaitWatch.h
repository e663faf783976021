#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/WebRequestManager.h"
#include "player/TerminalLoadingScreen.h"

namespace PelagoPlayer {

// What the client waits for while nothing arrives: the oldest running network request that has
// received nothing for kQuietSeconds, named by its host, with its attempt number (how many times
// that address was sent this run). A server that accepts and never answers otherwise leaves a
// person looking at 0% with no sign of life until the timeout.
//
//   std::optional<TerminalLoadingScreen::Waiting> note =
//       watch.Observe(Engine::Time::UnscaledTimeSinceStartExact(), Engine::WebRequestManager::Running());
class RequestWaitWatch {
public:
    static constexpr double kQuietSeconds = 2.0;

    // Once per frame, with the loop's time in seconds and the running requests.
    std::optional<TerminalLoadingScreen::Waiting> Observe(
        double now, const std::vector<Engine::WebRequestManager::RunningRequest>& running);

    // "localhost:8443" of "https://localhost:8443/a/b?x"; empty for local files and package entries.
    static std::string HostOf(const std::string& url);

private:
    struct Seen {
        double since = 0.0;
        int attempt = 0;
    };
    std::map<std::uint64_t, Seen> m_running;  // by serial
    std::map<std::string, int> m_sends;       // by address
};

}  // namespace PelagoPlayer
