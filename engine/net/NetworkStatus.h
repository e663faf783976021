#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cslib/utility/EnumNames.h"

namespace Engine {

// How the device reaches the network now.
enum class Reachability : int { None = 0, CarrierData = 1, LocalAreaNetwork = 2 };

// The device's network reachability, from the operating system, with overrides for tests and
// automation: SetOverride, then the environment variable PELAGO_REACHABILITY ("none", "carrier"
// or "lan"), then the system.
//
//   if (Engine::NetworkStatus::Current() == Engine::Reachability::None) { pause and ask }
//
// On Linux an interface counts when it is not a loopback, a local virtual bridge or a tunnel (which
// rides on another interface), is up (or reports an unknown state) and has carrier. Mobile-broadband interfaces (names
// wwan*, wwp*, rmnet*, ppp*, a "wwan" device type, or point-to-point link types) are carrier data;
// every other one (Ethernet, Wi-Fi) is a local-area network, which wins when both are up.
class NetworkStatus {
public:
    static constexpr const char* kOverrideVariable = "PELAGO_REACHABILITY";

    NetworkStatus() = delete;

    static Reachability Current();
    static bool IsLocalAreaNetwork() { return Current() == Reachability::LocalAreaNetwork; }

    static void SetOverride(std::optional<Reachability> reachability);
    static std::optional<Reachability> Override();
    // "none", "carrier", "lan" (any case); absent for anything else.
    static std::optional<Reachability> ParseOverride(std::string_view text);

    // The answer of the system, read from an interface folder laid out as /sys/class/net.
    static Reachability FromSystem(const std::string& interfaceFolder = "/sys/class/net");
};

}  // namespace Engine

CSLIB_ENUM_NAMES(Engine::Reachability, None, CarrierData, LocalAreaNetwork)
