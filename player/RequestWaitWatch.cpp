/*
 * Turns the list of running requests into a short note about one that stays silent. Observe
 * remembers by serial when each request was first seen, and counts by address how often it was
 * sent; the first silent one in the given order supplies the note.
 */
#include "player/RequestWaitWatch.h"

#include <cmath>
#include <set>

namespace PelagoPlayer {

std::string RequestWaitWatch::HostOf(const std::string& url)
{
    std::string_view rest = url;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        const std::string_view name = rest.substr(0, scheme);
        // Other schemes, such as file, give an empty host, which Observe passes over.
        if (name != "http" && name != "https") {
            return {};
        }
        rest.remove_prefix(scheme + 3);
    }
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

std::optional<TerminalLoadingScreen::Waiting> RequestWaitWatch::Observe(
    double now, const std::vector<Engine::WebRequestManager::RunningRequest>& running)
{
    std::set<std::uint64_t> live;
    std::optional<TerminalLoadingScreen::Waiting> note;
    for (const Engine::WebRequestManager::RunningRequest& request : running) {
        live.insert(request.serial);
        auto [seen, isNew] = m_running.try_emplace(request.serial);
        if (isNew) {
            // A resend arrives under a new serial, so its quiet time restarts while its address
            // counts on.
            seen->second = Seen{now, ++m_sends[request.url]};
        }
        const std::string host = HostOf(request.url);
        const double quiet = now - seen->second.since;
        // The loop goes on after a note is found, so later requests are still registered.
        if (note || host.empty() || request.receivedBytes > 0 || quiet < kQuietSeconds) {
            continue;
        }
        note = TerminalLoadingScreen::Waiting{
            "正在连接 " + host + "…（第 " + std::to_string(seen->second.attempt) + " 次）",
            static_cast<int>(std::floor(quiet))};
    }
    // Ended serials are dropped; m_sends stays, or attempts would restart at 1.
    std::erase_if(m_running, [&live](const auto& entry) { return !live.contains(entry.first); });
    return note;
}

}  // namespace PelagoPlayer
