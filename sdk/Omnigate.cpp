/*
 * Turns the game's generic SDK requests into host calls and holds the two result handlers.
 * SerializeParams makes one JSON text of a request's parameters, OmnigateCallAndroid carries it to
 * the Java adapter, and a typed call returns the adapter's answer directly. Engine::HostCallError
 * stops here: Init reports it to the general handler, while the other requests log it and return a
 * neutral value through Answered. Init is also the step that tells the Java side which scene
 * object receives callbacks.
 */
#include "sdk/Omnigate.h"

#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/core/ConsoleLog.h"
#include "engine/host/CredentialMask.h"
#include "engine/host/HostCallError.h"
#include "sdk/ErrorCode.h"
#include "sdk/OmnigateCallAndroid.h"

namespace OmnigateV4 {

namespace {

using Json = nlohmann::json;

// Picks the JSON form by the type the value holds, so numbers and booleans stay unquoted in the
// parameter text.
Json ToJson(const CSLib::Utility::Value& value)
{
    // The lambda names Json as its return type because std::visit needs one type from all
    // branches. It captures value as well, since ToString belongs to the wrapper and not to the
    // held alternative.
    return std::visit(
        [&value](const auto& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                                 std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double>) {
                return held;
            } else if constexpr (std::is_same_v<T, float>) {
                // Through the shortest text, so 0.1F is sent as 0.1 and not as 0.10000000149011612.
                const Json number = Json::parse(value.ToString(), nullptr, false);
                // The non-throwing parse yields a discarded value for text that is not JSON, and
                // is_number is false for it, so such a float is sent as null.
                return number.is_number() ? number : Json(nullptr);
            } else if constexpr (std::is_same_v<T, CSLib::Utility::Decimal>) {
                const Json number = Json::parse(value.ToString(), nullptr, false);
                // A decimal whose text is 12.5 is sent as the number 12.5; text that does not
                // parse as a JSON number is kept as a string, so its digits are not lost.
                return number.is_number() ? number : Json(value.ToString());
            } else {
                // Characters, date-times and texts travel as their text.
                return value.ToString();
            }
        },
        value.Get());
}

// Logs the refusal and answers the safe value of a missing SDK.
template <typename T>
T Answered(const std::string& call, T safeValue, const Engine::HostCallError& error)
{
    Engine::ConsoleLog::Error("call sdk {0} failed, answered as without the SDK: {1}", call, std::string(error.what()));
    return safeValue;
}

// Builds the label for the log line: "invokeInt", "platform" and "login" give "invokeInt
// platform.login".
std::string Call(std::string_view method, std::string_view moduleName, std::string_view funcName)
{
    return std::string(method) + " " + std::string(moduleName) + "." + std::string(funcName);
}

}  // namespace

std::string Omnigate::SerializeParams(const std::optional<FuncParams>& funcParams)
{
    if (!funcParams) {
        return std::string();
    }
    // Starts as an object because a default Json is null, and an empty dictionary would then be
    // sent as "null" instead of "{}". With 6 held as a std::int64_t, productId "gem_60" and price
    // 6 become {"price":6,"productId":"gem_60"}.
    Json document = Json::object();
    for (const auto& [key, value] : *funcParams) {
        document[key] = ToJson(value);
    }
    // Texts that are not valid UTF-8 are replaced character by character, never thrown on.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Omnigate::Init(std::string_view gameObjectName, std::shared_ptr<ICallBackManager> callback)
{
    // Only an empty slot is filled, so a null callback leaves it open for a later Init. A repeated
    // Init keeps the handler but still sends the receiver name again.
    if (!m_callbackImp) {
        m_callbackImp = std::move(callback);
    }
    try {
        OmnigateCallAndroid& android = OmnigateCallAndroid::getInstance();
        android.SetGameObject(gameObjectName, android.methodName());
        // Reached whenever SetGameObject does not throw. Without an adapter object it returns
        // quietly, so the flag means that no call was refused, not that an SDK is present.
        m_isInitialized = true;
    } catch (const Engine::HostCallError& error) {
        // Clears the flag left by an earlier successful Init too.
        m_isInitialized = false;
        // The local copy keeps the handler alive during OnException, even if the handler calls
        // Reset.
        if (const std::shared_ptr<ICallBackManager> handler = m_callbackImp) {
            handler->OnException(ErrorCode::INIT_FAILED, error.what());
        }
    }
}

void Omnigate::InitPayCallBack(std::shared_ptr<ICallBackManager> callback)
{
    if (!m_payCallBackImp) {
        m_payCallBackImp = std::move(callback);
    }
}

void Omnigate::Invoke(std::string_view moduleName, std::string_view funcName,
                      const std::optional<FuncParams>& funcParams)
{
    // Serialised once, ahead of the log line: the log gets the masked text, the adapter the
    // unmasked one.
    const std::string params = SerializeParams(funcParams);
    Engine::ConsoleLog::Warning(std::string("call sdk Invoke :") + Engine::CredentialMask::Mask(params));
    try {
        OmnigateCallAndroid::getInstance().Invoke(moduleName, funcName, params);
    } catch (const Engine::HostCallError& error) {
        // Called for its log line alone; the 0 is discarded because Invoke has no result.
        Answered(Call("invoke", moduleName, funcName), 0, error);
    }
}

std::int32_t Omnigate::InvokeInt(std::string_view moduleName, std::string_view funcName,
                                 const std::optional<FuncParams>& funcParams)
{
    try {
        return OmnigateCallAndroid::getInstance().InvokeInt(moduleName, funcName, SerializeParams(funcParams));
    } catch (const Engine::HostCallError& error) {
        // The caller gets 0 both for a refused call and for a genuine answer of 0; only the log
        // line tells them apart.
        return Answered<std::int32_t>(Call("invokeInt", moduleName, funcName), 0, error);
    }
}

bool Omnigate::InvokeBool(std::string_view moduleName, std::string_view funcName,
                          const std::optional<FuncParams>& funcParams)
{
    try {
        return OmnigateCallAndroid::getInstance().InvokeBool(moduleName, funcName, SerializeParams(funcParams));
    } catch (const Engine::HostCallError& error) {
        return Answered(Call("invokeBool", moduleName, funcName), false, error);
    }
}

float Omnigate::InvokeFloat(std::string_view moduleName, std::string_view funcName,
                            const std::optional<FuncParams>& funcParams)
{
    try {
        return OmnigateCallAndroid::getInstance().InvokeFloat(moduleName, funcName, SerializeParams(funcParams));
    } catch (const Engine::HostCallError& error) {
        return Answered(Call("invokeFloat", moduleName, funcName), 0.0F, error);
    }
}

std::string Omnigate::InvokeString(std::string_view moduleName, std::string_view funcName,
                                   const std::optional<FuncParams>& funcParams)
{
    try {
        return OmnigateCallAndroid::getInstance().InvokeString(moduleName, funcName, SerializeParams(funcParams));
    } catch (const Engine::HostCallError& error) {
        return Answered(Call("invokeString", moduleName, funcName), std::string(), error);
    }
}

void Omnigate::OpenLog(bool isShow)
{
    try {
        OmnigateCallAndroid::getInstance().OpenLog(isShow);
    } catch (const Engine::HostCallError& error) {
        Answered(std::string("openLog"), 0, error);
    }
}

void Omnigate::ForbidMoudle(std::string_view moduleName)
{
    try {
        OmnigateCallAndroid::getInstance().ForbidMoudle(moduleName);
    } catch (const Engine::HostCallError& error) {
        Answered("forbidMoudle " + std::string(moduleName), 0, error);
    }
}

// Empties the slots so that the next Init and InitPayCallBack can register new handlers. The
// adapter object is not touched; OmnigateCallAndroid has its own Reset.
void Omnigate::Reset()
{
    m_callbackImp.reset();
    m_payCallBackImp.reset();
    m_isInitialized = false;
}

}  // namespace OmnigateV4
