/*
 * Plays the host's SDK adapter from a script: a host class whose static methods record their calls
 * and answer from tables filled by the settings or the setters. setGameObject stores where
 * callbacks go, and invoke sends its scripted reply there through the bridge, so a reply before
 * setGameObject is dropped with a warning. The typed invoke variants return a value directly
 * instead, parsed from JSON text. The lambdas hold a raw `this`, so the adapter must outlive the
 * class it builds.
 */
#include "engine/host/HostSdkAdapter.h"

#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"
#include "engine/core/ConsoleLog.h"
#include "engine/host/CredentialMask.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostClass.h"
#include "engine/host/HostSettings.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

// Checks the number of arguments first, so callers can index the result without a range check. A
// wrong count throws before Record runs, so a refused call is not among the recorded ones.
std::vector<std::string> Texts(const HostArgs& args, std::size_t count, const std::string& method)
{
    if (args.size() != count) {
        throw HostCallError(method + " takes " + std::to_string(count) + " arguments, not " +
                            std::to_string(args.size()));
    }
    std::vector<std::string> texts;
    for (const HostValue& arg : args) {
        texts.push_back(arg.AsText());
    }
    return texts;
}

// A scripted answer comes from the host settings file; one too deep is no value at all.
Json ParseAnswer(const std::string& text)
{
    // With exceptions turned off, bad JSON parses to a discarded value, the same as text nested
    // too deep. It fails the callers' type checks, so both end as the default result.
    return CSLib::Utility::JsonNesting::Within(text) ? Json::parse(text, nullptr, false)
                                                     : Json(Json::value_t::discarded);
}

}  // namespace

std::shared_ptr<HostClass> HostSdkAdapter::Build(const HostSettings& settings)
{
    {
        // Replies, answers, receiver and recorded calls are all reset, so nothing of them carries
        // over from an earlier Build.
        std::lock_guard lock(m_mutex);
        m_className = settings.sdkAdapterClass;
        m_replies.clear();
        for (const auto& [key, list] : settings.replies) {
            m_replies[key] = std::deque<std::string>(list.begin(), list.end());
        }
        m_defaultReply = settings.defaultReply;
        m_answers = settings.answers;
        m_receiverObject.clear();
        m_receiverMethod.clear();
        m_receiveCallBackCount = 0;
        m_logOpen = false;
        m_forbidden.clear();
        m_calls.clear();
    }
    auto hostClass = std::make_shared<HostClass>(settings.sdkAdapterClass);
    hostClass->DefineStatic("setGameObject", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 2, "setGameObject");
        // Record takes m_mutex too, so it runs before the lock below; with a non-recursive mutex
        // the other order would deadlock.
        Record("setGameObject", texts);
        std::lock_guard lock(m_mutex);
        m_receiverObject = texts[0];
        m_receiverMethod = texts[1];
        return HostValue();
    });
    hostClass->DefineStatic("setReceiveCallBack", [this](const HostArgs& args) {
        // Called only to refuse arguments; the empty result is not needed.
        Texts(args, 0, "setReceiveCallBack");
        Record("setReceiveCallBack", {});
        std::lock_guard lock(m_mutex);
        ++m_receiveCallBackCount;
        return HostValue();
    });
    hostClass->DefineStatic("invoke", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 3, "invoke");
        Record("invoke", texts);
        // The key is the first two arguments joined by a dot: ("login", "open", "{}") looks up
        // "login.open". The third argument is recorded but does not affect the choice. With
        // neither a scripted nor a default reply, nothing is sent.
        if (std::optional<std::string> reply = NextReply(texts[0] + "." + texts[1])) {
            SendReply(texts[0], texts[1], *reply);
        }
        return HostValue();
    });
    hostClass->DefineStatic("invokeInt", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 3, "invokeInt");
        Record("invokeInt", texts);
        const Json value = ParseAnswer(Answer(texts[0] + "." + texts[1]));
        // Only a JSON integer counts: 7 gives 7, while 7.0, "7" and null give 0.
        return HostValue(value.is_number_integer() ? value.get<std::int32_t>() : 0);
    });
    hostClass->DefineStatic("invokeBool", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 3, "invokeBool");
        Record("invokeBool", texts);
        const Json value = ParseAnswer(Answer(texts[0] + "." + texts[1]));
        // Only the JSON value true gives true; 1 and "true" give false.
        return HostValue(value.is_boolean() && value.get<bool>());
    });
    hostClass->DefineStatic("invokeFloat", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 3, "invokeFloat");
        Record("invokeFloat", texts);
        const Json value = ParseAnswer(Answer(texts[0] + "." + texts[1]));
        // Integers are accepted as well: 3 gives 3.0F.
        return HostValue(value.is_number() ? value.get<float>() : 0.0F);
    });
    hostClass->DefineStatic("invokeString", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 3, "invokeString");
        Record("invokeString", texts);
        const Json value = ParseAnswer(Answer(texts[0] + "." + texts[1]));
        // The scripted text must be a JSON string with its quotes: "ok" gives ok, while a bare ok
        // is not valid JSON and gives an empty string.
        return HostValue(value.is_string() ? value.get<std::string>() : std::string());
    });
    hostClass->DefineStatic("openLog", [this](const HostArgs& args) {
        if (args.size() != 1) {
            throw HostCallError("openLog takes 1 argument");
        }
        const bool show = args[0].AsBool();
        Record("openLog", {show ? "true" : "false"});
        std::lock_guard lock(m_mutex);
        m_logOpen = show;
        return HostValue();
    });
    hostClass->DefineStatic("forbidMoudle", [this](const HostArgs& args) {
        const std::vector<std::string> texts = Texts(args, 1, "forbidMoudle");
        Record("forbidMoudle", texts);
        std::lock_guard lock(m_mutex);
        // A set, so forbidding the same module twice leaves one entry.
        m_forbidden.insert(texts[0]);
        return HostValue();
    });
    return hostClass;
}

// Stores the arguments as they were given, for Calls, while the log line shows them masked.
void HostSdkAdapter::Record(const std::string& method, const std::vector<std::string>& args)
{
    std::string shown;
    for (const std::string& arg : args) {
        shown += shown.empty() ? "" : ", ";
        shown += CredentialMask::Mask(arg);
    }
    std::string className;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(HostCall{m_className, method, args});
        className = m_className;
    }
    // Written after the lock is released, which is why the class name was copied out above.
    ConsoleLog::Info("host {0}.{1}({2})", className, method, shown);
}

std::optional<std::string> HostSdkAdapter::NextReply(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    auto found = m_replies.find(key);
    // An unknown key and a key with an empty list both fall back to the default reply, which may
    // itself be absent.
    if (found == m_replies.end() || found->second.empty()) {
        return m_defaultReply;
    }
    std::string reply = found->second.front();
    // The last reply stays in the queue and repeats: a list of "a", "b" answers a, b, b and so on.
    if (found->second.size() > 1) {
        found->second.pop_front();
    }
    return reply;
}

std::string HostSdkAdapter::Answer(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_answers.find(key);
    // "null" parses to a JSON null, which fails each typed check, so an unscripted call returns 0,
    // false, 0.0F or an empty string.
    return found == m_answers.end() ? std::string("null") : found->second;
}

void HostSdkAdapter::SetReplies(const std::string& key, std::vector<std::string> results)
{
    std::lock_guard lock(m_mutex);
    // Replaces the whole queue, so replies for this key that were not yet used are lost.
    m_replies[key] = std::deque<std::string>(results.begin(), results.end());
}

void HostSdkAdapter::SetDefaultReply(std::optional<std::string> result)
{
    std::lock_guard lock(m_mutex);
    m_defaultReply = std::move(result);
}

void HostSdkAdapter::SetAnswer(const std::string& key, const std::string& jsonValue)
{
    std::lock_guard lock(m_mutex);
    // Stored unparsed: a text that is not valid JSON raises no error here and later reads as the
    // default result.
    m_answers[key] = jsonValue;
}

bool HostSdkAdapter::SendRawMessage(const std::string& text)
{
    std::string object;
    std::string method;
    std::string className;
    {
        std::lock_guard lock(m_mutex);
        object = m_receiverObject;
        method = m_receiverMethod;
        className = m_className;
    }
    if (object.empty()) {
        ConsoleLog::Warning("host {0}: no receiver was set with setGameObject; a callback message was dropped",
                            className);
        return false;
    }
    // Called without the lock, on copies of the receiver's names. The true below means the message
    // was queued, not that a scene object took it.
    HostBridge::Instance().SendMessage(object, method, text);
    return true;
}

bool HostSdkAdapter::SendReply(const std::string& module, const std::string& function, const std::string& result)
{
    // Each inner pair starts with a string, so nlohmann builds an object, not an array. `result`
    // goes in as a string: JSON text in it is escaped, and the receiver has to parse it a second
    // time. dump throws on text that is not valid UTF-8; during invoke, HostClass turns that into
    // HostCallError.
    const Json message = {{"modulename", module}, {"methodname", function}, {"result", result}};
    return SendRawMessage(message.dump());
}

std::string HostSdkAdapter::ReceiverObject() const
{
    std::lock_guard lock(m_mutex);
    return m_receiverObject;
}

std::string HostSdkAdapter::ReceiverMethod() const
{
    std::lock_guard lock(m_mutex);
    return m_receiverMethod;
}

int HostSdkAdapter::ReceiveCallBackCount() const
{
    std::lock_guard lock(m_mutex);
    return m_receiveCallBackCount;
}

bool HostSdkAdapter::LogOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_logOpen;
}

std::set<std::string> HostSdkAdapter::ForbiddenModules() const
{
    std::lock_guard lock(m_mutex);
    return m_forbidden;
}

std::vector<HostCall> HostSdkAdapter::Calls() const
{
    std::lock_guard lock(m_mutex);
    // A copy, so the caller can walk through it while other threads record more calls.
    return m_calls;
}

void HostSdkAdapter::ClearCalls()
{
    std::lock_guard lock(m_mutex);
    // Clears only the record of calls; the receiver, the scripted replies and the callback count
    // stay.
    m_calls.clear();
}

}  // namespace Engine
