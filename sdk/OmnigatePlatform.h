/*
 * Collects the texts that select a platform request and label its parameters. A module and a
 * function text go to Omnigate::Invoke or a typed variant, and key texts become the member names
 * of the JSON object built by SerializeParams. Nothing on the C++ side checks these texts, so a
 * changed value still compiles and simply reaches the adapter as a different name. The identifiers
 * can be renamed freely within the game; the quoted values cannot.
 */
#pragma once

#include <string_view>

namespace OmnigateV4 {

// The platform module: account, payment, exit, community pages, role reports and operator payments.
// Module, function and parameter-key names the game passes to Omnigate::Invoke.
//
//   Omnigate::getInstance().Invoke(OmnigatePlatform::MODULE_NAME, OmnigatePlatform::FUNC_SHOW_LOGO);
class OmnigatePlatform {
public:
    // The class serves only as a scope for constants, so no object of it can be made.
    OmnigatePlatform() = delete;

    // Goes into the first argument of a request. It also separates equal function names: "report"
    // exists here and in OmnigateStats, and only the module tells the two apart.
    static constexpr std::string_view MODULE_NAME = "platform";

    static constexpr std::string_view FUNC_SHOW_LOGO = "showLogo";
    static constexpr std::string_view FUNC_INIT = "init";
    static constexpr std::string_view FUNC_LOGIN = "login";
    static constexpr std::string_view FUNC_LOGOUT = "logout";
    static constexpr std::string_view FUNC_PAY = "pay";
    static constexpr std::string_view FUNC_EXIT = "exit";
    static constexpr std::string_view FUNC_OTHER_FUNCTION = "otherFunction";
    // If this is asked through InvokeBool, false is also the answer when there is no adapter or
    // the host refuses the call.
    static constexpr std::string_view FUNC_HAS_FORUM = "hasForum";
    static constexpr std::string_view FUNC_OPEN_FORUM = "openForum";
    static constexpr std::string_view FUNC_HAS_USER_CENTER = "hasUserCenter";
    static constexpr std::string_view FUNC_OPEN_USER_CENTER = "openUserCenter";
    // The identifier and the value are spelled differently here; the adapter sees only
    // "hasCustomerService".
    static constexpr std::string_view FUNC_HAS_CUSOMER_SERVICE = "hasCustomerService";
    static constexpr std::string_view FUNC_OPEN_CUSOMER_SERVICE = "openCustomerService";
    static constexpr std::string_view FUNC_HAS_FLOAT_WINDOW = "hasFloatWindow";
    static constexpr std::string_view FUNC_OPEN_FLOAT_WINDOW = "openFloatWindow";
    static constexpr std::string_view FUNC_CLOSE_FLOAT_WINDOW = "closeFloatWindow";
    static constexpr std::string_view FUNC_ENTER_GAME = "enterGame";
    static constexpr std::string_view FUNC_CREATE_ROLE = "createRole";
    static constexpr std::string_view FUNC_LEVEL_UP = "levelUp";
    static constexpr std::string_view FUNC_OPEN_LOGIN_PAGE = "openLoginPage";
    static constexpr std::string_view FUNC_OPEN_HOME_PAGE = "openHomePage";
    static constexpr std::string_view FUNC_HAS_GUEST = "hasGuest";
    static constexpr std::string_view FUNC_GUEST_UPGRADE = "guestUpgrade";
    static constexpr std::string_view FUNC_HAS_LOGOUT = "hasLogout";
    static constexpr std::string_view FUNC_PAY_ORDER_ID = "payOrderId";
    static constexpr std::string_view FUNC_HAS_PLATFORM_PAY = "hasPlatformPay";
    static constexpr std::string_view FUNC_REPORT = "report";
    // The value ends in "Json" although the identifier does not, so the text cannot be derived
    // from the constant's name.
    static constexpr std::string_view FUNC_ACCOUNT_INFO = "accountInfoJson";
    static constexpr std::string_view FUNC_SHOW_ACCOUNT_LINK = "showAccountLinkJson";
    static constexpr std::string_view FUNC_QUERY_BIND_Email = "queryBindEmail";
    static constexpr std::string_view FUNC_SHOW_BIND_Email = "showBindEmail";
    static constexpr std::string_view Func_H5_SDK = "h5sdk";
    static constexpr std::string_view FUNC_CHECK_TAPTAP_UPDATE = "tapTapUpdateGame";
    // Has the same value as FUNC_CHECK_TAPTAP_UPDATE, so both constants send the same request, and
    // code that compares function names cannot tell them apart.
    static constexpr std::string_view FUNC_CHECK_TAPTAP_UPDATE_NEW = "tapTapUpdateGame";
    static constexpr std::string_view FUNC_GET_SIM_TYPE = "getSIMType";
    static constexpr std::string_view FUNC_OPERATOR_PAY_FILTER = "operatorPayFilter";
    static constexpr std::string_view FUNC_PAY_EGAME = "egamePay";
    static constexpr std::string_view FUNC_PAY_UNICOM = "unicomPay";
    static constexpr std::string_view FUNC_PAY_MOBILE = "mobilePay";
    static constexpr std::string_view FUNC_PAY_MOBILE_MM = "mobilemmPay";
    static constexpr std::string_view FUNC_PLAYING_PAUSE = "playingPause";
    // A separate function from FUNC_EXIT, whose text is "exit".
    static constexpr std::string_view FUNC_EXIT_GAME = "exitGame";

    // Same text as FUNC_SHOW_LOGO, but used as a parameter key, so the two do not collide. A
    // std::string_view converts to std::string only explicitly, so a FuncParams list needs
    // std::string(KEY_SHOW_LOGO) as its key.
    static constexpr std::string_view KEY_SHOW_LOGO = "showLogo";
    static constexpr std::string_view KEY_OTHER_NAME = "otherFuncName";
    // A nested document under this key has to be JSON text in a string value, as FuncParams holds
    // no nested objects.
    static constexpr std::string_view KEY_OTHER_PARAMS = "otherFuncParams";
    static constexpr std::string_view KEY_CHANGE_PAY = "changepay";
    static constexpr std::string_view KEY_PRICE = "price";
    static constexpr std::string_view KEY_PRODUCT_ID = "productId";
    static constexpr std::string_view KEY_PRODUCT_NAME = "productName";
    static constexpr std::string_view KEY_PRODUCT_DESC = "productDesc";
    static constexpr std::string_view KEY_POINT_RATE = "pointRate";
    static constexpr std::string_view KEY_POINT_NAME = "pointName";
    static constexpr std::string_view KEY_ORDER_TITLE = "orderTitle";
    static constexpr std::string_view KEY_PAY_EXTRA = "payExtra";
    // The key values mix two styles, "role_id" beside "productId" and "roleCreateTime", so copy
    // the constant rather than typing the key by hand.
    static constexpr std::string_view KEY_ROLE_ID = "role_id";
    static constexpr std::string_view KEY_ROLE_NAME = "role_name";
    static constexpr std::string_view KEY_ROLE_LEVEL = "level";
    static constexpr std::string_view KEY_SERVER_ID = "server_id";
    static constexpr std::string_view KEY_SERVER_NAME = "server_name";
    static constexpr std::string_view KEY_ROLE_CREATE_TIME = "roleCreateTime";
    static constexpr std::string_view KEY_VIP_GRADE = "vip_grade";
    static constexpr std::string_view KEY_OP_SID = "opSid";
    // Written with underscores, while the neighbouring "opSid" is not.
    static constexpr std::string_view KEY_OP_GAME_ID = "op_game_id";
    static constexpr std::string_view KEY_EVENT_ID = "event_id";
    static constexpr std::string_view KEY_DESC = "desc";

    // A module name of its own, distinct from MODULE_NAME; a request carries exactly one module
    // text, so "aisdk" replaces "platform" there instead of being added to it.
    static constexpr std::string_view AI_MODULE = "aisdk";
    static constexpr std::string_view AI_SHOW_VIEW = "AIShowFloatView";
    static constexpr std::string_view AI_HIDEN_VIEW = "AIHidenFloatView";
    static constexpr std::string_view AI_DID_OPEN = "AIH5ViewDidOpen";
    static constexpr std::string_view AI_DID_CLOSE = "AIH5ViewDidClose";
};

}  // namespace OmnigateV4
