/*
 * Maps C++ constants to the literal strings that name the tools module, its functions and its
 * parameter keys. The class holds no state and has no behaviour: callers combine its constants
 * when they build an Invoke call, so the text of each constant, not its identifier, is what gets
 * passed on.
 */
#pragma once

#include <string_view>

namespace OmnigateV4 {

// The tools module: device, package and locale queries, clipboard, alerts, stored values and sharing.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigateTools::MODULE_NAME, OmnigateTools::FUNC_GET_IPINFO);
class OmnigateTools {
public:
    // The class is only a scope for its constants, so creating an object of it is a compile error.
    OmnigateTools() = delete;

    static constexpr std::string_view MODULE_NAME = "tools";

    // Static constexpr members are implicitly inline, so including this header in several source
    // files needs no separate definition.
    static constexpr std::string_view FUNC_GET_IPINFO = "getClientIPInfo";
    static constexpr std::string_view FUNC_GET_LANGUAGE = "getLanguage";
    static constexpr std::string_view FUNC_GET_COUNTRY = "getCountry";
    static constexpr std::string_view FUNC_COPY_TOCLIPBOARD = "copyToClipboard";
    static constexpr std::string_view FUNC_ALERT = "alert";
    static constexpr std::string_view FUNC_GET_PACKAGE_NAME = "getPackageName";
    static constexpr std::string_view FUNC_GET_VERSION_NAME = "getVersionName";
    static constexpr std::string_view FUNC_SET_SCREEN_LIGHT = "setScreenLight";
    static constexpr std::string_view FUNC_SAVE_DATA = "saveData";
    static constexpr std::string_view FUNC_GET_DATA = "getData";
    static constexpr std::string_view FUNC_GET_DEVICE_ID = "getDeviceId";
    static constexpr std::string_view FUNC_GET_COLLECTION_DATA = "getCollectionData";
    static constexpr std::string_view FUNC_GET_SHORT_VERSION = "getShortVersion";
    static constexpr std::string_view FUNC_GET_BUILD_VERSION = "getBuildVersion";
    static constexpr std::string_view FUNC_GET_INFO_PLIST_VALUE = "getInfoPlistValue";
    static constexpr std::string_view FUNC_GET_STORE_REVIEW = "getStoreReview";
    static constexpr std::string_view FUNC_GET_META_DATA = "getMetaData";
    static constexpr std::string_view FUNC_GET_VERSION_CODE = "getVersionCode";
    static constexpr std::string_view FUNC_GET_APP_NAME = "getAppName";
    // The function's string is "tarnsharesdk" while its key below is "tarnShare": they differ in
    // case and ending, so neither can stand in for the other.
    static constexpr std::string_view FUNC_MOB_SHARE = "tarnsharesdk";

    static constexpr std::string_view KEY = "key";
    static constexpr std::string_view KEY_VALUE = "value";
    // These three strings carry a "tools_" prefix that the plain "key" and "value" above lack.
    static constexpr std::string_view KEY_TOOLS_TITLE = "tools_title";
    static constexpr std::string_view KEY_TOOLS_CONTENT = "tools_content";
    static constexpr std::string_view KEY_TOOLS_BUTTON = "tools_button";
    static constexpr std::string_view KEY_MOB_SHARE = "tarnShare";
};

}  // namespace OmnigateV4
