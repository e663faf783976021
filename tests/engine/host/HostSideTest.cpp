/*
 * Runs the simulated host side as a game would see it. The fixture writes JSON settings to a
 * temporary file, loads them and hands them to `HostSide::Configure`, after which the tests call
 * the configured classes by name through `HostBridge`. Replies to `invoke` come back as messages
 * on the next frame, typed queries answer directly, and the test tool calls its listener from
 * another thread. `HostSide` is one shared object, so each test configures it first and `TearDown`
 * puts the defaults back.
 */
#include "engine/host/HostSide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostProxy.h"
#include "engine/host/MessageReceiver.h"

namespace {

using Engine::HostArgs;
using Engine::HostBridge;
using Engine::HostCallError;
using Engine::HostSettings;
using Engine::HostSide;
using Engine::HostValue;
using Engine::PlayerLoop;
using Json = nlohmann::json;

// Keeps the reply texts in order of arrival. The registered name `CallBack` must match the method
// name a test passes to `setGameObject`, since replies are addressed by object name and method
// name.
class CallbackReceiver : public Engine::Cloneable<CallbackReceiver, Engine::Behaviour>, public Engine::MessageReceiver {
public:
    CallbackReceiver() { RegisterMessage("CallBack", &CallbackReceiver::CallBack); }
    void CallBack(const std::string& text) { m_messages.push_back(text); }
    std::vector<std::string> m_messages;
};

class HostSideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        // The process id in the name keeps test programs running at the same time from overwriting
        // each other's settings.
        m_file = std::filesystem::temp_directory_path() / ("host-settings-" + std::to_string(getpid()) + ".json");
    }
    void TearDown() override
    {
        // Without this, the class names and scripted answers of one test would still be in force
        // in the next.
        HostSide::Instance().Configure(HostSettings());
        // Some tests write no settings file. `remove` then just returns false.
        std::filesystem::remove(m_file);
        PlayerLoop::Instance().Reset();
    }

    HostSettings FromFile(const std::string& text)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before `Load` opens the file. A second call in the same test replaces the earlier text.
        std::ofstream(m_file) << text;
        return HostSettings::Load(m_file.string());
    }

    // Asks as a game does: read the static `currentActivity`, then call `isPAPassed` on that
    // object. Either step can throw `HostCallError`, the first when the class is not registered
    // and the second when the settings script a failure.
    bool PrivacyPassed(const std::string& activityClass)
    {
        auto activity = HostBridge::Instance().GetStatic(activityClass, "currentActivity").AsObject();
        return HostBridge::Instance().Call(activity, "isPAPassed").AsBool();
    }

    std::filesystem::path m_file;
};

TEST_F(HostSideTest, ThePrivacyQueryAnswersAsTheSettingsFileSays)
{
    HostSide::Instance().Configure(FromFile(R"({"activity": {"privacyAccepted": false}})"));
    EXPECT_FALSE(PrivacyPassed("pelago.host.PlayerActivity"));

    // A new configuration replaces the old one, including the class name under which the activity
    // is found.
    HostSide::Instance().Configure(FromFile(R"({"activity": {"className": "my.Activity", "privacyAccepted": true}})"));
    EXPECT_TRUE(PrivacyPassed("my.Activity"));
    EXPECT_THROW(PrivacyPassed("pelago.host.PlayerActivity"), HostCallError) << "the old class is gone";
    // Only the query to `my.Activity` counts. The one before it went to the earlier configuration,
    // and the one that threw found no class and so reached no activity.
    EXPECT_EQ(HostSide::Instance().Activity().PrivacyQueries(), 1);

    // Besides true and false the setting takes the text `fail`, which makes the query throw.
    HostSide::Instance().Configure(FromFile(R"({"activity": {"privacyAccepted": "fail"}})"));
    EXPECT_THROW(PrivacyPassed("pelago.host.PlayerActivity"), HostCallError);

    // Changes the answer of the running activity without a new configuration.
    HostSide::Instance().Activity().SetPrivacyAccepted(true);
    EXPECT_TRUE(PrivacyPassed("pelago.host.PlayerActivity")) << "tests script the answer";
}

TEST_F(HostSideTest, ABadSettingsFileFallsBackToTheDefaults)
{
    // Three kinds of fault: text that is no JSON, a value of the wrong type, and an event with a
    // negative delay. None of them throws, and the loaded settings have privacy accepted and no
    // tool events.
    for (const char* text : {"not json", R"({"activity": {"privacyAccepted": 3}})",
                             R"({"testTool": {"events": [{"delayMs": -1, "call": "onStop"}]}})"}) {
        const HostSettings settings = FromFile(text);
        EXPECT_EQ(settings.privacyAccepted, std::optional<bool>(true)) << text;
        EXPECT_TRUE(settings.toolEvents.empty()) << text;
    }
    // A file that cannot be opened gives the defaults too.
    EXPECT_EQ(HostSettings::Load("/nonexistent/host.json").sdkAdapterClass, "pelago.host.SdkAdapter");
}

TEST_F(HostSideTest, SdkInvokeAnswersWithScriptedCallbackMessagesToTheReceiver)
{
    // `platform.login` has two scripted replies and other functions get `defaultReply`. The
    // entries in `answers` serve the typed `invokeString`, `invokeBool`, `invokeInt` and
    // `invokeFloat` calls.
    HostSide::Instance().Configure(FromFile(R"({"sdkAdapter": {"className": "my.Adapter",
        "replies": {"platform.login": [{"code": 1, "msg": "", "data": {"token": "t-1"}}, {"code": -3, "msg": "again"}]},
        "defaultReply": {"code": 1, "msg": "ok", "data": {}},
        "answers": {"tools.getLanguage": "zh-CN", "platform.hasForum": true, "stats.count": 3, "stats.rate": 0.5}}})"));
    Engine::SceneObject& gateway = Engine::SceneObject::Create("SdkGateway");
    CallbackReceiver& receiver = gateway.AddComponent<CallbackReceiver>();
    HostBridge& bridge = HostBridge::Instance();

    // Names the object and method that replies go to, so it has to come before the first `invoke`.
    bridge.CallStatic("my.Adapter", "setGameObject", {HostValue("SdkGateway"), HostValue("CallBack")});
    // Three calls meet two scripted replies: the codes come out as 1, -3, -3, because the last
    // reply is repeated once the list is used up.
    for (int i = 0; i < 3; ++i) {
        bridge.CallStatic("my.Adapter", "invoke", {HostValue("platform"), HostValue("login"), HostValue("")});
    }
    bridge.CallStatic("my.Adapter", "invoke", {HostValue("platform"), HostValue("init"), HostValue("{}")});
    PlayerLoop::Instance().RunFrame();

    ASSERT_EQ(receiver.m_messages.size(), 4U);
    const struct {
        const char* function;
        int code;
    } expected[] = {{"login", 1}, {"login", -3}, {"login", -3}, {"init", 1}};
    for (std::size_t i = 0; i < 4; ++i) {
        // Two parses are needed: the message itself is JSON, and its `result` is a string that
        // holds another JSON document.
        const Json message = Json::parse(receiver.m_messages[i]);
        EXPECT_EQ(message.at("modulename"), "platform");
        EXPECT_EQ(message.at("methodname"), expected[i].function);
        ASSERT_TRUE(message.at("result").is_string()) << "the result document travels as a JSON string";
        EXPECT_EQ(Json::parse(message.at("result").get<std::string>()).at("code"), expected[i].code);
    }

    EXPECT_EQ(
        bridge.CallStatic("my.Adapter", "invokeString", {HostValue("tools"), HostValue("getLanguage"), HostValue("")})
            .AsText(),
        "zh-CN");
    EXPECT_TRUE(
        bridge.CallStatic("my.Adapter", "invokeBool", {HostValue("platform"), HostValue("hasForum"), HostValue("")})
            .AsBool());
    EXPECT_EQ(
        bridge.CallStatic("my.Adapter", "invokeInt", {HostValue("stats"), HostValue("count"), HostValue("")}).AsInt(),
        3);
    EXPECT_FLOAT_EQ(
        bridge.CallStatic("my.Adapter", "invokeFloat", {HostValue("stats"), HostValue("rate"), HostValue("")})
            .AsFloat(),
        0.5F);
    // A function without a scripted answer gives 0 or an empty text and does not throw.
    EXPECT_EQ(bridge.CallStatic("my.Adapter", "invokeInt", {HostValue("x"), HostValue("y"), HostValue("")}).AsInt(), 0);
    EXPECT_EQ(bridge.CallStatic("my.Adapter", "invokeString", {HostValue("x"), HostValue("y"), HostValue("")}).AsText(),
              "");

    bridge.CallStatic("my.Adapter", "setReceiveCallBack");
    bridge.CallStatic("my.Adapter", "openLog", {HostValue(true)});
    bridge.CallStatic("my.Adapter", "forbidMoudle", {HostValue("push")});
    Engine::HostSdkAdapter& adapter = HostSide::Instance().SdkAdapter();
    EXPECT_EQ(adapter.ReceiveCallBackCount(), 1);
    EXPECT_TRUE(adapter.LogOpen());
    EXPECT_EQ(adapter.ForbiddenModules(), std::set<std::string>{"push"});
    // One `setGameObject`, four `invoke`, six typed queries and the three calls just above make
    // 14. A further adapter call placed before this line changes the number.
    EXPECT_EQ(adapter.Calls().size(), 14U);
    // Too few arguments are refused. It stands after the count so that it cannot affect it.
    EXPECT_THROW(bridge.CallStatic("my.Adapter", "invoke", {HostValue("platform")}), HostCallError);
}

TEST_F(HostSideTest, SdkCallsAreLoggedWithCredentialsMasked)
{
    HostSide::Instance().Configure(HostSettings());
    std::vector<std::string> lines;
    const Engine::ConsoleLog::Handler capture(
        &lines, [&lines](const std::string& text, const std::string&, Engine::LogType) { lines.push_back(text); });
    // The handler writes to a local vector, so it is unsubscribed below before the checks and
    // before `lines` goes out of scope.
    Engine::ConsoleLog::MessageLogged() += capture;
    HostBridge::Instance().CallStatic(
        "pelago.host.SdkAdapter", "invoke",
        {HostValue("platform"), HostValue("pay"), HostValue(R"({"sign":"s3cr3t","price":6})")});
    Engine::ConsoleLog::MessageLogged() -= capture;
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(R"("sign":"***")"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("s3cr3t"), std::string::npos) << lines[0];
    // Masking applies to the log line only. The recorded call holds the original arguments, so
    // tests can compare exactly what the game sent.
    EXPECT_EQ(HostSide::Instance().SdkAdapter().Calls().at(0).args.at(2), R"({"sign":"s3cr3t","price":6})")
        << "the record keeps what was sent";
}

TEST_F(HostSideTest, TheTestToolCallsTheListenerFromItsOwnThread)
{
    HostSide::Instance().Configure(FromFile(R"({"testTool": {"events": [
        {"delayMs": 0, "call": "onStart", "args": ["/tmp/prof"]}, {"delayMs": 1, "call": "onStop"}]}})"));
    // Held by a `shared_ptr` that the listener's lambdas copy, so a late call from the tool's
    // thread still finds it alive if the test has already returned.
    struct Seen {
        std::atomic<int> starts{0};
        std::atomic<int> stops{0};
        std::atomic<bool> offMainThread{true};
        std::string path;
    };
    auto seen = std::make_shared<Seen>();
    const std::thread::id mainThread = std::this_thread::get_id();
    auto listener = std::make_shared<Engine::HostProxy>("pelago.host.TestListener");
    listener->Define("onStart", [seen, mainThread](const HostArgs& args) {
        seen->path = args.at(0).AsText();
        // Starts as true and is combined with each call, so a single call on the main thread turns
        // it false for good.
        seen->offMainThread = seen->offMainThread && std::this_thread::get_id() != mainThread;
        ++seen->starts;
        return HostValue();
    });
    listener->Define("onStop", [seen, mainThread](const HostArgs&) {
        seen->offMainThread = seen->offMainThread && std::this_thread::get_id() != mainThread;
        ++seen->stops;
        return HostValue();
    });

    HostBridge& bridge = HostBridge::Instance();
    auto activity = bridge.GetStatic("pelago.host.PlayerActivity", "currentActivity").AsObject();
    auto tool = bridge.NewObject("pelago.host.DeviceTestTool");
    bridge.CallStatic(tool, "setSwitchDeepListener", {HostValue(activity), HostValue(listener)});
    bridge.CallStatic(tool, "setCPUInfo", {HostValue(8), HostValue(2400)});
    // Arguments are checked by kind: the text "8" is not accepted as a number.
    EXPECT_THROW(bridge.CallStatic(tool, "setCPUInfo", {HostValue("8"), HostValue(2400)}), HostCallError);

    // The events run in real time on another thread, so the test polls a steady clock and not the
    // virtual one. It waits for `onStop`, the last event, and the 30 seconds only bound a run in
    // which it does not come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen->stops.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Engine::HostTestTool& host = HostSide::Instance().TestTool();
    host.StopEvents();
    EXPECT_EQ(seen->starts.load(), 1);
    EXPECT_EQ(seen->stops.load(), 1);
    // `path` is a plain string, written before `starts` is raised. It is read here after the wait
    // and `StopEvents`.
    EXPECT_EQ(seen->path, "/tmp/prof");
    EXPECT_TRUE(seen->offMainThread.load());
    EXPECT_EQ(host.CpuCount(), 8);
    EXPECT_EQ(host.CpuMhz(), 2400);

    bridge.CallStatic(tool, "sendAppExitMessage", {HostValue(activity)});
    bridge.CallStatic(tool, "sendAppExitMessage", {HostValue(activity)});
    EXPECT_EQ(host.ExitMessages(), 2);
    EXPECT_EQ(host.ListenerRegistrations(), 1);

    // Fired by a test from a thread of its choosing.
    std::thread other([&host] { host.Fire("onStart", {HostValue("/tmp/second")}); });
    // The join makes the count below final: one scripted start plus this one gives 2.
    other.join();
    EXPECT_EQ(seen->starts.load(), 2);
    // The listener defines no `onPause`, and the failure reaches the caller of `Fire`.
    EXPECT_THROW(host.Fire("onPause"), HostCallError);
}

}  // namespace
