#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cslib/utility/CSingleton.h"
#include "cslib/utility/Value.h"
#include "sdk/ICallBackManager.h"

namespace OmnigateV4 {

// The game's entry to the platform SDK: one generic call per request (module, function, the
// parameters as one JSON text), results later through the registered ICallBackManager.
//
//   Omnigate::getInstance().Invoke(OmnigatePlatform::MODULE_NAME, OmnigatePlatform::FUNC_PAY,
//                                  Omnigate::FuncParams{{"productId", "gem_60"}, {"price", 6}});
//
// Main thread. A call the host refuses is an error line and answers like a missing SDK (nothing,
// 0, false, 0.0, ""), so a running game keeps running; only Init reports it to the handler.
class Omnigate : public CSLib::Utility::CSingleton<Omnigate> {
public:
    // Parameters by key; serialised as one JSON object (keys in sorted order). Nested documents
    // travel as JSON text in a string value.
    using FuncParams = std::map<std::string, CSLib::Utility::Value, std::less<>>;

    static Omnigate& getInstance() { return Instance(); }

    const std::shared_ptr<ICallBackManager>& callbackImp() const { return m_callbackImp; }
    const std::shared_ptr<ICallBackManager>& payCallBackImp() const { return m_payCallBackImp; }
    bool IsInitialized() const { return m_isInitialized; }

    // Keeps the first handler ever registered; names the receiver object to the Java side. A
    // failing Java call is reported as OnException(ErrorCode::INIT_FAILED, reason) and leaves the
    // bridge uninitialised.
    void Init(std::string_view gameObjectName, std::shared_ptr<ICallBackManager> callback);
    // Keeps the first payment handler ever registered.
    void InitPayCallBack(std::shared_ptr<ICallBackManager> callback);

    // Absent parameters are sent as the empty text, an empty dictionary as "{}".
    void Invoke(std::string_view moduleName, std::string_view funcName,
                const std::optional<FuncParams>& funcParams = std::nullopt);
    std::int32_t InvokeInt(std::string_view moduleName, std::string_view funcName,
                           const std::optional<FuncParams>& funcParams = std::nullopt);
    bool InvokeBool(std::string_view moduleName, std::string_view funcName,
                    const std::optional<FuncParams>& funcParams = std::nullopt);
    float InvokeFloat(std::string_view moduleName, std::string_view funcName,
                      const std::optional<FuncParams>& funcParams = std::nullopt);
    std::string InvokeString(std::string_view moduleName, std::string_view funcName,
                             const std::optional<FuncParams>& funcParams = std::nullopt);

    void OpenLog(bool isShow);
    void ForbidMoudle(std::string_view moduleName);

    // The parameter text Invoke sends.
    static std::string SerializeParams(const std::optional<FuncParams>& funcParams);

    // Forgets both handlers and the initialised state (a restart of the player, tests).
    void Reset();

private:
    friend class CSLib::Utility::CSingleton<Omnigate>;
    Omnigate() = default;

    std::shared_ptr<ICallBackManager> m_callbackImp;
    std::shared_ptr<ICallBackManager> m_payCallBackImp;
    bool m_isInitialized = false;
};

}  // namespace OmnigateV4
