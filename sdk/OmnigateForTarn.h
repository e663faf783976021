#pragma once

#include <string_view>

namespace OmnigateV4 {

// The operator module: operator and operator game identities.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigateForTarn::MODULE_NAME, OmnigateForTarn::FUNC_GET_VALUE);
class OmnigateForTarn {
public:
    OmnigateForTarn() = delete;

    static constexpr std::string_view MODULE_NAME = "corvane";

    static constexpr std::string_view FUNC_GET_VALUE = "getValue";

    static constexpr std::string_view KEY = "key";
    static constexpr std::string_view KEY_OPID = "opid";
    static constexpr std::string_view KEY_OPGAMEID = "opgameid";
};

}  // namespace OmnigateV4
