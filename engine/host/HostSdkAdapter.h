#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/host/HostCall.h"

namespace Engine {

class HostClass;
struct HostSettings;

// The platform SDK adapter of the in-process host side. Its static methods are those the SDK
// bridge calls: setGameObject, setReceiveCallBack, invoke, invokeInt/Bool/Float/String, openLog,
// forbidMoudle. "invoke" answers later, as a callback message sent to the receiver object's method
// that setGameObject named:
//
//   {"methodname":"login","modulename":"platform","result":"{\"code\":1,\"data\":{},\"msg\":\"\"}"}
//
// ("result" holds the result document as a JSON string). Replies come from the script (settings
// or SetReplies), else from the default reply. Typed calls answer from the configured answers
// (0, false, 0.0 or "" when none). Every call is recorded and logged with credentials masked.
//
//   host.SdkAdapter().SetReplies("platform.login", {R"({"code":1,"msg":"","data":{"uid":"7"}})"});
class HostSdkAdapter {
public:
    std::shared_ptr<HostClass> Build(const HostSettings& settings);

    // Result documents for "module.function", used in turn (the last one repeats).
    void SetReplies(const std::string& key, std::vector<std::string> results);
    // Absent: functions without scripted replies get no answer.
    void SetDefaultReply(std::optional<std::string> result);
    // The JSON value typed calls of "module.function" answer.
    void SetAnswer(const std::string& key, const std::string& jsonValue);
    // Sends a message of the host's own making (malformed ones included) to the receiver.
    bool SendRawMessage(const std::string& text);
    // Sends the callback message for module/function with `result` as its result document.
    bool SendReply(const std::string& module, const std::string& function, const std::string& result);

    std::string ReceiverObject() const;
    std::string ReceiverMethod() const;
    int ReceiveCallBackCount() const;
    bool LogOpen() const;
    std::set<std::string> ForbiddenModules() const;
    std::vector<HostCall> Calls() const;
    void ClearCalls();

private:
    void Record(const std::string& method, const std::vector<std::string>& args);
    std::optional<std::string> NextReply(const std::string& key);
    std::string Answer(const std::string& key) const;

    mutable std::mutex m_mutex;
    std::string m_className;
    std::map<std::string, std::deque<std::string>> m_replies;
    std::optional<std::string> m_defaultReply;
    std::map<std::string, std::string> m_answers;
    std::string m_receiverObject;
    std::string m_receiverMethod;
    int m_receiveCallBackCount = 0;
    bool m_logOpen = false;
    std::set<std::string> m_forbidden;
    std::vector<HostCall> m_calls;
};

}  // namespace Engine
