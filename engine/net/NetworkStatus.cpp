/*
 * Answers how the device is connected by asking three sources in turn: the override set in code,
 * the environment variable, and the interface folder of the system. The first one with an answer
 * wins, and nothing is cached, so a change shows at the next call. The system scan sorts each
 * usable interface into carrier, tunnel or local network. One mutex guards the override and the
 * last reported bad variable value.
 */
#include "engine/net/NetworkStatus.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include <stdlib.h>

#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

// Each function that locks this releases it before another one locks it, so Current can ask the
// sources in turn without blocking itself.
std::mutex g_mutex;
std::optional<Reachability> g_override;
std::string g_lastBadVariable;  // logged once per value: the downloader asks ten times a second

// Link types of /sys/class/net/*/type (the kernel's ARPHRD_ values).
constexpr int kLinkLoopback = 772;
constexpr int kLinkPointToPoint = 512;
constexpr int kLinkRawIp = 519;
constexpr int kLinkNone = 65534;  // tunnels (and some modems, which are known by name)

// Gives the first line without trailing blanks. A file that is missing or cannot be read gives an
// empty text, which callers treat as no value.
std::string ReadSmallFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsLocalVirtual(std::string_view name)
{
    // "lo" must match the whole name, while the others are prefixes: "docker0" is skipped, but a
    // name such as "lowpan0" is not. "br-" needs its hyphen, so "br0" still counts.
    constexpr std::array<std::string_view, 5> prefixes = {"lo", "docker", "veth", "virbr", "br-"};
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return p == "lo" ? name == "lo" : StartsWith(name, p); });
}

bool IsCarrierInterface(std::string_view name, int linkType, const std::filesystem::path& folder)
{
    constexpr std::array<std::string_view, 4> prefixes = {"wwan", "wwp", "rmnet", "ppp"};
    if (std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return StartsWith(name, p); })) {
        return true;
    }
    if (linkType == kLinkPointToPoint || linkType == kLinkRawIp) {
        return true;
    }
    // Last resort for modems whose name and link type say nothing. If the file is absent the loop
    // reads no line and the answer is false.
    std::ifstream uevent(folder / "uevent");
    for (std::string line; std::getline(uevent, line);) {
        if (line == "DEVTYPE=wwan") {
            return true;
        }
    }
    return false;
}

// A tunnel rides on another interface, which is the one that says how the device is connected.
bool IsTunnel(std::string_view name, int linkType)
{
    return linkType == kLinkNone || StartsWith(name, "tun") || StartsWith(name, "tap") || StartsWith(name, "wg");
}

std::optional<Reachability> FromVariable()
{
    const char* text = getenv(NetworkStatus::kOverrideVariable);
    if (text == nullptr || text[0] == '\0') {
        return std::nullopt;
    }
    if (std::optional<Reachability> parsed = NetworkStatus::ParseOverride(text)) {
        return parsed;
    }
    std::lock_guard lock(g_mutex);
    // Only the latest bad value is remembered, so switching from one bad value to another and back
    // warns each time.
    if (g_lastBadVariable != text) {
        g_lastBadVariable = text;
        ConsoleLog::Warning("{0}={1} is not one of none, carrier, lan; ignored", NetworkStatus::kOverrideVariable,
                            std::string(text));
    }
    return std::nullopt;
}

}  // namespace

Reachability NetworkStatus::Current()
{
    // Override has released the mutex when it returns, which matters because FromVariable may lock
    // it again.
    if (std::optional<Reachability> fixed = Override()) {
        return *fixed;
    }
    if (std::optional<Reachability> fixed = FromVariable()) {
        return *fixed;
    }
    return FromSystem();
}

void NetworkStatus::SetOverride(std::optional<Reachability> reachability)
{
    std::lock_guard lock(g_mutex);
    g_override = reachability;
}

std::optional<Reachability> NetworkStatus::Override()
{
    std::lock_guard lock(g_mutex);
    return g_override;
}

std::optional<Reachability> NetworkStatus::ParseOverride(std::string_view text)
{
    std::string lower(text);
    // Lowers only A to Z, independent of the locale, so "LAN" matches. Blanks are not trimmed: "
    // lan" gives no value.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (lower == "none") {
        return Reachability::None;
    }
    if (lower == "carrier") {
        return Reachability::CarrierData;
    }
    if (lower == "lan") {
        return Reachability::LocalAreaNetwork;
    }
    return std::nullopt;
}

Reachability NetworkStatus::FromSystem(const std::string& interfaceFolder)
{
    bool carrierData = false;
    std::error_code ec;
    // If the folder cannot be opened, ec is set and the loop does not run, so the answer is None
    // instead of an exception.
    std::filesystem::directory_iterator it(interfaceFolder, ec);
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path folder = it->path();
        const std::string name = folder.filename().string();
        const std::string typeText = ReadSmallFile(folder / "type");
        // -1 matches none of the link types, so an interface without a readable type is judged by
        // its name and uevent.
        const int linkType = typeText.empty() ? -1 : std::atoi(typeText.c_str());
        if (IsLocalVirtual(name) || linkType == kLinkLoopback) {
            continue;
        }
        // Reading "carrier" of an interface that is down fails, which reads as no carrier.
        const std::string state = ReadSmallFile(folder / "operstate");
        const bool hasCarrier = ReadSmallFile(folder / "carrier") == "1";
        if (!hasCarrier || (state != "up" && state != "unknown")) {
            continue;
        }
        // Asked before the tunnel test, because a modem such as "wwan0" may report the link type
        // that otherwise marks a tunnel.
        if (IsCarrierInterface(name, linkType, folder)) {
            // Only remembered, since the folder has no fixed order and a local network may still
            // follow: "wwan0" then "eth0" gives LocalAreaNetwork. A tunnel changes nothing, so
            // "wg0" alone ends as None.
            carrierData = true;
        } else if (!IsTunnel(name, linkType)) {
            return Reachability::LocalAreaNetwork;
        }
    }
    return carrierData ? Reachability::CarrierData : Reachability::None;
}

}  // namespace Engine
