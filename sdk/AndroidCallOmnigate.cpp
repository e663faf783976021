/*
 * Routes each JSON callback message to the handler registered with Omnigate. CallBack is the
 * entry: it runs Dispatch, which checks the message, picks the handler by module and method name
 * and calls it. Every failure in Dispatch, a handler's own exception included, is thrown up to
 * CallBack, which reports it to the general handler and lets no exception of the dispatch or of
 * that report go further. The one state kept between messages is whether an init result was
 * delivered.
 */
#include "sdk/AndroidCallOmnigate.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"
#include "engine/core/ConsoleLog.h"
#include "engine/host/CredentialMask.h"
#include "sdk/ErrorCode.h"
#include "sdk/ICallBackManager.h"
#include "sdk/Omnigate.h"
#include "sdk/OmnigateCallAndroid.h"
#include "sdk/OmnigatePlatform.h"

namespace OmnigateV4 {

namespace {

using Json = nlohmann::json;

// The exception text becomes the reason CallBack reports, so it names the member at fault.
std::string TextMember(const Json& message, const char* name)
{
    const auto found = message.find(name);
    if (found == message.end()) {
        throw std::runtime_error(std::string("member \"") + name + "\" is missing");
    }
    if (!found->is_string()) {
        throw std::runtime_error(std::string("member \"") + name + "\" is not a text");
    }
    return found->get<std::string>();
}

// The SDK sends the result document as a JSON string; a document sent as a JSON value is taken
// as its text, so such a sender is served instead of refused.
std::string PayloadMember(const Json& message)
{
    const auto found = message.find("result");
    if (found == message.end()) {
        throw std::runtime_error("member \"result\" is missing");
    }
    return found->is_string() ? found->get<std::string>() : found->dump();
}

}  // namespace

void AndroidCallOmnigate::CallBack(const std::string& result)
{
    std::string reason;
    try {
        Dispatch(result);
        return;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "unknown error";
    }
    // Fetched anew, as Dispatch may have failed before it looked up a handler.
    const std::shared_ptr<ICallBackManager> handler = Omnigate::getInstance().callbackImp();
    if (!handler) {
        return;
    }
    try {
        handler->OnException(ErrorCode::NOT_INIT, result + ":" + reason);
    } catch (const std::exception& error) {
        // Nothing is left to report to: the line keeps the failure visible.
        Engine::ConsoleLog::Exception("SDK callback handler failed in OnException: {0}; message: {1}",
                                      std::string(error.what()), Engine::CredentialMask::Mask(result));
    } catch (...) {
        Engine::ConsoleLog::Exception("SDK callback handler failed in OnException; message: {0}",
                                      Engine::CredentialMask::Mask(result));
    }
}

void AndroidCallOmnigate::Dispatch(const std::string& result)
{
    // Nesting is checked on the raw text, before a parse builds the document.
    if (!CSLib::Utility::JsonNesting::Within(result)) {
        throw std::runtime_error("the message is not valid JSON: " + CSLib::Utility::JsonNesting::TooDeepText());
    }
    const Json message = Json::parse(result);
    // Without this check an array would be reported as a missing member, since find on a
    // non-object finds nothing.
    if (!message.is_object()) {
        throw std::runtime_error("the message is not a JSON object");
    }
    const std::string moduleName = TextMember(message, "modulename");
    const std::string funcName = TextMember(message, "methodname");
    const std::string payload = PayloadMember(message);

    Omnigate& omnigate = Omnigate::getInstance();
    // The shared_ptr copy keeps the handler alive during the call, even if it is replaced
    // meanwhile.
    const std::shared_ptr<ICallBackManager> general = omnigate.callbackImp();
    const bool isPlatform = moduleName == OmnigatePlatform::MODULE_NAME;

    if (isPlatform && funcName == OmnigatePlatform::FUNC_INIT) {
        if (m_isReceiveCallBack) {
            OmnigateCallAndroid::getInstance().SetReceiveCallBack();
            return;
        }
        if (general) {
            // Set only when a handler exists, so an init that comes too early does not use up the
            // first delivery. Set before the call, so an init arriving during it, or after the
            // handler threw, counts as a repeat.
            m_isReceiveCallBack = true;
            general->OnCallBack(moduleName, funcName, payload);
        }
        return;
    }
    if (isPlatform && funcName == OmnigatePlatform::FUNC_PAY) {
        const std::shared_ptr<ICallBackManager> pay = omnigate.payCallBackImp();
        // One handler gets the payment result, not both; the general one stands in when no payment
        // handler is set.
        if (const std::shared_ptr<ICallBackManager> target = pay ? pay : general) {
            target->OnCallBack(moduleName, funcName, payload);
        }
        return;
    }
    if (general) {
        general->OnCallBack(moduleName, funcName, payload);
    }
}

}  // namespace OmnigateV4
