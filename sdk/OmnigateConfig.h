#pragma once

#include <string_view>

namespace OmnigateV4 {

// The configuration module: values the package was configured with.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigateConfig::MODULE_NAME, OmnigateConfig::FUNC_GET_VALUE);
class OmnigateConfig {
public:
    OmnigateConfig() = delete;

    static constexpr std::string_view MODULE_NAME = "config";

    static constexpr std::string_view FUNC_GET_VALUE = "getValue";

    static constexpr std::string_view KEY = "key";
    static constexpr std::string_view KEY_TARN_GAME_ID = "tarn_game_id";
    static constexpr std::string_view KEY_EXTEND = "extend";
    static constexpr std::string_view KEY_EXT2 = "extend2";
    static constexpr std::string_view KEY_EXT3 = "extend3";
    static constexpr std::string_view KEY_EXT4 = "extend4";
};

}  // namespace OmnigateV4
