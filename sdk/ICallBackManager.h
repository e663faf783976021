#pragma once

#include <cstdint>
#include <string>

namespace OmnigateV4 {

// Receives the platform SDK's answers. Registered with Omnigate::Init (general results) and
// Omnigate::InitPayCallBack (payment results); called on the main thread. A handler must not
// block; an exception it throws is reported to the general handler's OnException (-100).
//
//   class GameSdkHandler : public OmnigateV4::ICallBackManager { ... };
//   OmnigateV4::Omnigate::getInstance().Init("SdkGateway", std::make_shared<GameSdkHandler>());
class ICallBackManager {
public:
    virtual ~ICallBackManager() = default;

    // `result` is the result document as text: {"code": 1, "msg": "...", "data": ...}.
    virtual void OnCallBack(const std::string& moduleName, const std::string& funcName, const std::string& result) = 0;
    virtual void OnException(std::int32_t code, const std::string& msg) = 0;

protected:
    ICallBackManager() = default;
    ICallBackManager(const ICallBackManager&) = default;
    ICallBackManager& operator=(const ICallBackManager&) = default;
};

}  // namespace OmnigateV4
