#pragma once

#include <string_view>

namespace OmnigateV4 {

// The notification module: local and remote notifications.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigatePush::MODULE_NAME, OmnigatePush::FUNC_ADD_LOCAL_NOTIFICATION);
class OmnigatePush {
public:
    OmnigatePush() = delete;

    static constexpr std::string_view MODULE_NAME = "push";

    static constexpr std::string_view FUNC_ADD_LOCAL_NOTIFICATION = "addLocalNotifcation";
    static constexpr std::string_view FUNC_FETCH_LOCAL_NOTIFICATION = "fetchLocalNotification";
    static constexpr std::string_view FUNC_RECEIVE_LOCAL_NOTIFICATION = "receiveLocalNotification";
    static constexpr std::string_view FUNC_RECEIVE_REMOTE_NOTIFICATION = "receiveRemoteNotification";
};

}  // namespace OmnigateV4
