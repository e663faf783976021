#pragma once

#include <cstdint>

namespace OmnigateV4 {

// Codes the bridge passes to ICallBackManager::OnException.
class ErrorCode {
public:
    ErrorCode() = delete;

    static constexpr std::int32_t INIT_FAILED = -2;
    static constexpr std::int32_t LOGIN_FAILED = -3;
    static constexpr std::int32_t LOGOUT_FAILED = -4;
    static constexpr std::int32_t HAS_FASTLOGIN_FAILED = -5;
    static constexpr std::int32_t GET_LOGOUT_TYPE_FAILED = -6;
    static constexpr std::int32_t PAY_FAILED = -7;
    // Also the code of a callback message that could not be dispatched (malformed, or its handler failed).
    static constexpr std::int32_t NOT_INIT = -100;
};

}  // namespace OmnigateV4
