#pragma once

#include <string_view>

namespace OmnigateV4 {

// The advertising module: tracked events.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigateAdVert::MODULE_NAME, OmnigateAdVert::FUNC_TRACK);
class OmnigateAdVert {
public:
    OmnigateAdVert() = delete;

    static constexpr std::string_view MODULE_NAME = "advert";

    static constexpr std::string_view FUNC_TRACK = "track";

    static constexpr std::string_view KEY_EVENT_ID = "event_id";
};

}  // namespace OmnigateV4
