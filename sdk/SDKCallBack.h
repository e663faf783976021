#pragma once

#include <cstdint>
#include <string>

#include "sdk/ICallBackManager.h"

namespace OmnigateV4 {

// The default handler: logs every result (credentials masked) and acts on the platform module's
// results; an exit result with code 1 quits the application.
//
//   std::string text = SDKCallBack::DecodeBase64("GB2312", "1tDOxA==");   // "中文"
class SDKCallBack : public ICallBackManager {
public:
    // Login results the player cancelled.
    static constexpr std::int32_t kLoginCancelled = -11609;
    static constexpr std::int32_t kLoginCancelledByUser = -10105;

    void OnCallBack(const std::string& moduleName, const std::string& funcName, const std::string& result) override;
    void OnException(std::int32_t code, const std::string& msg) override;

    // The bytes `code` holds in Base64, read as text in the encoding `code_type` ("UTF-8",
    // "GB2312", "Unicode", ...) and returned as UTF-8; `code` unchanged when the encoding is not
    // known or the bytes are not text in it. Throws std::invalid_argument when `code` is not Base64.
    static std::string DecodeBase64(const std::string& code_type, const std::string& code);
};

}  // namespace OmnigateV4
