#pragma once

#include <string_view>

namespace OmnigateV4 {

// The server-list module.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigateXSDK::MODULE_NAME, OmnigateXSDK::FUNC_QUERY_SERVERS);
class OmnigateXSDK {
public:
    OmnigateXSDK() = delete;

    static constexpr std::string_view MODULE_NAME = "xsdk";

    static constexpr std::string_view FUNC_QUERY_SERVERS = "queryServers";
};

}  // namespace OmnigateV4
