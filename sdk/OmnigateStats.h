#pragma once

#include <string_view>

namespace OmnigateV4 {

// The statistics module: event reports, device information and DNS lookups.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigateStats::MODULE_NAME, OmnigateStats::FUNC_REPORT);
class OmnigateStats {
public:
    OmnigateStats() = delete;

    static constexpr std::string_view MODULE_NAME = "stats";

    static constexpr std::string_view FUNC_REPORT = "report";
    static constexpr std::string_view FUNC_GET_DEVICE_INFO = "getDeviceInfo";
    static constexpr std::string_view FUNC_GET_DNS_DATA = "httpDNSParse";

    static constexpr std::string_view KEY_EVENT_ID = "event_id";
    static constexpr std::string_view KEY_EVENT_LABEL = "event_label";
    static constexpr std::string_view KEY_DESC = "desc";
    static constexpr std::string_view KEY_STACK = "stack";
    static constexpr std::string_view KEY_EXTRA = "extra";
    static constexpr std::string_view KEY_HOST = "host";
};

}  // namespace OmnigateV4
