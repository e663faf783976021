/*
 * Drives the bridge between engine and host in both directions. Static calls, fields and objects
 * of a registered host class answer at once, and what goes wrong there surfaces as a
 * `HostCallError`. Traffic from the host comes through a `HostProxy` listener or through
 * `SendMessage` to a named scene object. Messages, and proxy methods marked for the main thread,
 * wait until `PlayerLoop::RunFrame`, so the tests check state before and after a frame. Bridge,
 * loop and console log are shared by the whole process, which is why the fixture sets them up and
 * clears them around each test.
 */
#include "engine/host/HostBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostClass.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostProxy.h"
#include "engine/host/MessageReceiver.h"

namespace {

using Engine::ConsoleLog;
using Engine::HostArgs;
using Engine::HostBridge;
using Engine::HostCallError;
using Engine::HostClass;
using Engine::HostProxy;
using Engine::HostValue;
using Engine::LogType;
using Engine::PlayerLoop;
using Engine::SceneObject;

// Scene component that records what reaches it. The names given to `RegisterMessage` are what
// `SendMessage` looks for, and a method may take the text or, like `Ping`, no argument.
class Receiver : public Engine::Cloneable<Receiver, Engine::Behaviour>, public Engine::MessageReceiver {
public:
    Receiver()
    {
        RegisterMessage("OnLogin", &Receiver::OnLogin);
        RegisterMessage("Ping", &Receiver::Ping);
    }
    void OnLogin(const std::string& text)
    {
        m_texts.push_back(text);
        // The thread id is stored with the text so that a test can prove delivery happened on the
        // main thread, whichever thread sent the message.
        m_threads.push_back(std::this_thread::get_id());
    }
    void Ping() { ++m_pings; }
    std::vector<std::string> m_texts;
    std::vector<std::thread::id> m_threads;
    int m_pings = 0;
};

// Receiver whose handler throws. It is added to the same object ahead of a `Receiver` to show that
// the failure ends up as an error line and the next component still gets the message.
class Thrower : public Engine::Cloneable<Thrower, Engine::Behaviour>, public Engine::MessageReceiver {
public:
    Thrower() { RegisterMessage("OnLogin", &Thrower::OnLogin); }
    void OnLogin(const std::string&) { throw std::runtime_error("bad reply"); }
};

// Fixture that registers a small host class, `test.Calculator`, and collects console lines so that
// tests can count the errors a call leaves behind.
class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        // The handler captures `this`, so `TearDown` has to take it off again before the fixture
        // object is destroyed.
        ConsoleLog::MessageLogged() += m_onMessage;

        auto calculator = std::make_shared<HostClass>("test.Calculator");
        // The host method reads its arguments with `at`, so a call with one argument throws inside
        // the lambda. The bridge reports that as `test.Calculator.add failed`, which the failure
        // table below relies on.
        calculator->DefineStatic(
            "add", [](const HostArgs& args) { return HostValue(args.at(0).AsInt() + args.at(1).AsInt()); });
        calculator->DefineStatic("describe",
                                 [](const HostArgs& args) { return HostValue("got " + args.at(0).Describe()); });
        // The explicit return type is needed because the body only throws and would otherwise be
        // deduced as `void`.
        calculator->DefineStatic("fail",
                                 [](const HostArgs&) -> HostValue { throw std::runtime_error("host is down"); });
        calculator->DefineField("precision", HostValue(2));
        HostBridge::Instance().RegisterClass(calculator);
    }
    void TearDown() override
    {
        HostBridge::Instance().UnregisterClass("test.Calculator");
        ConsoleLog::MessageLogged() -= m_onMessage;
        PlayerLoop::Instance().Reset();
    }

    // Picks the error and exception lines out of everything logged, in the order they arrived.
    // Tests that index the result depend on that order.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& [type, text] : m_lines) {
            if (type == LogType::Error || type == LogType::Exception) {
                errors.push_back(text);
            }
        }
        return errors;
    }

    // Declared before the handler that fills it, so it is constructed first and destroyed last.
    std::vector<std::pair<LogType, std::string>> m_lines;
    ConsoleLog::Handler m_onMessage{
        this, [this](const std::string& text, const std::string&, LogType type) { m_lines.emplace_back(type, text); }};
};

TEST_F(HostBridgeTest, StaticCallsAndFieldsOfANamedClass)
{
    HostBridge& bridge = HostBridge::Instance();
    EXPECT_EQ(bridge.CallStatic("test.Calculator", "add", {HostValue(2), HostValue(40)}).AsInt(), 42);
    EXPECT_EQ(bridge.CallStatic("test.Calculator", "describe", {HostValue(true)}).AsText(), "got true");
    EXPECT_EQ(bridge.GetStatic("test.Calculator", "precision").AsInt(), 2);
    // The field held the integer 2 and now takes a float: setting a field may change the kind of
    // value it holds.
    bridge.SetStatic("test.Calculator", "precision", HostValue(5.5F));
    EXPECT_FLOAT_EQ(bridge.GetStatic("test.Calculator", "precision").AsFloat(), 5.5F);

    // A static method called through an object of the class.
    const std::shared_ptr<Engine::HostObject> object = bridge.NewObject("test.Calculator");
    // This overload finds the class through the object, so no class name is passed. The class
    // defines no constructor, and `NewObject` still creates one.
    EXPECT_EQ(bridge.CallStatic(object, "add", {HostValue(1), HostValue(1)}).AsInt(), 2);
    EXPECT_TRUE(Errors().empty());
}

// Each failure must throw a `HostCallError` and, with one exception, write a single error line
// with the same reason. Any other exception type would pass the catch below and fail the test.
TEST_F(HostBridgeTest, WhatTheHostDoesNotHaveIsACatchableFailureWithAnErrorLine)
{
    HostBridge& bridge = HostBridge::Instance();
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"unknown class", [&] { bridge.CallStatic("test.Nothing", "add"); }, "no host class test.Nothing"},
        {"unknown method", [&] { bridge.CallStatic("test.Calculator", "multiply"); }, "no static method multiply"},
        {"unknown field", [&] { bridge.GetStatic("test.Calculator", "scale"); }, "no static field scale"},
        {"unknown field set", [&] { bridge.SetStatic("test.Calculator", "scale", HostValue(1)); },
         "no static field scale"},
        {"failing host method", [&] { bridge.CallStatic("test.Calculator", "fail"); }, "host is down"},
        {"missing argument", [&] { bridge.CallStatic("test.Calculator", "add", {HostValue(1)}); },
         "test.Calculator.add failed"},
        {"wrong result kind",
         [&] {
             // The call succeeds and returns the number 3. It is `AsText` on that number that
             // throws.
             bridge.CallStatic("test.Calculator", "add", {HostValue(1), HostValue(2)}).AsText();
         },
         "not a text"},
        {"method of no object", [&] { bridge.Call(nullptr, "isPAPassed"); }, "called on no object"},
        {"unknown instance method", [&] { bridge.Call(bridge.NewObject("test.Calculator"), "isPAPassed"); },
         "no method isPAPassed"},
    };
    for (const auto& item : cases) {
        // Cleared for each case, so the count of one below belongs to this call alone.
        m_lines.clear();
        try {
            item.call();
            ADD_FAILURE() << item.what << ": no failure";
        } catch (const HostCallError& error) {
            EXPECT_NE(std::string(error.what()).find(item.message), std::string::npos)
                << item.what << ": " << error.what();
        }
        // Here the conversion of a returned value fails and not the call, so no error line is
        // required.
        if (std::string(item.what) != "wrong result kind") {
            ASSERT_EQ(Errors().size(), 1U) << item.what;
            EXPECT_NE(Errors()[0].find(item.message), std::string::npos) << Errors()[0];
        }
    }
}

// Covers the two ways a proxy delivers. By default a method runs on the thread that invokes it and
// can give an answer back, while `Delivery::MainThread` queues the call for the next frame.
TEST_F(HostBridgeTest, AListenerCalledFromAHostThreadSetsFlagsAndReachesTheMainThread)
{
    // Shared between the host thread and the test. `path` is a plain string, so the order in
    // `onStart` matters: first the text, then the store to `start`. A reader that sees the flag
    // set then also sees the whole path.
    struct Flags {
        std::atomic<bool> start{false};
        std::atomic<bool> testing{false};
        std::string path;  // written before `start` is released
    } flags;
    // Needs no lock, because its method is delivered on the main thread, where the test reads it
    // too.
    std::vector<std::thread::id> mainThreadCalls;
    auto listener = std::make_shared<HostProxy>("test.Listener");
    listener->Define("onStart", [&flags](const HostArgs& args) {
        flags.path = args.at(0).AsText();
        flags.start.store(true);
        return HostValue();
    });
    listener->Define("isTesting", [&flags](const HostArgs&) { return HostValue(flags.testing.load()); });
    listener->Define(
        "onFrame",
        [&mainThreadCalls](const HostArgs&) {
            mainThreadCalls.push_back(std::this_thread::get_id());
            return HostValue();
        },
        HostProxy::Delivery::MainThread);
    // A proxy travels as an ordinary argument value. The answer is not used here.
    HostBridge::Instance().CallStatic("test.Calculator", "describe", {HostValue(listener)});

    flags.testing = true;
    // A plain `bool` is enough, because `join` orders the host thread's write before the read
    // below.
    bool answered = false;
    std::thread host([&] {
        listener->Invoke("onStart", {HostValue("/tmp/profiles")});
        answered = listener->Invoke("isTesting", {}).AsBool();
        listener->Invoke("onFrame", {});
        // `onPause` was not defined, so the refusal is thrown back into the calling thread. It
        // must be caught there, since an exception that leaves a thread function ends the program.
        EXPECT_THROW(listener->Invoke("onPause", {}), HostCallError);
    });
    host.join();

    EXPECT_TRUE(flags.start.load());
    EXPECT_EQ(flags.path, "/tmp/profiles");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(mainThreadCalls.empty()) << "main-thread methods wait for the frame";
    PlayerLoop::Instance().RunFrame();
    ASSERT_EQ(mainThreadCalls.size(), 1U);
    EXPECT_EQ(mainThreadCalls[0], std::this_thread::get_id());

    // A detached proxy refuses calls and drops those still queued.
    std::thread late([&] { listener->Invoke("onFrame", {}); });
    // Joining first makes certain that the call is already queued when `Detach` runs. The count
    // staying at 1 after the next frame then shows that the queued call was dropped.
    late.join();
    listener->Detach();
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(mainThreadCalls.size(), 1U);
    EXPECT_THROW(listener->Invoke("onStart", {HostValue("x")}), HostCallError);
}

// One message is sent from a host thread and one from the main thread. Both wait for the frame,
// and the object carries two receivers to show that `OnLogin` goes to each of them.
TEST_F(HostBridgeTest, SendMessageReachesTheNamedObjectsReceiversOnTheMainThread)
{
    SceneObject& gateway = SceneObject::Create("SdkGateway");
    Receiver& receiver = gateway.AddComponent<Receiver>();
    Receiver& second = gateway.AddComponent<Receiver>();

    std::thread host([] { HostBridge::Instance().SendMessage("SdkGateway", "OnLogin", R"({"code":1})"); });
    host.join();
    HostBridge::Instance().SendMessage("SdkGateway", "Ping", "");
    EXPECT_TRUE(receiver.m_texts.empty()) << "delivery waits for the frame";

    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(receiver.m_texts, std::vector<std::string>{R"({"code":1})"});
    EXPECT_EQ(second.m_texts.size(), 1U) << "every receiver that declares the method";
    ASSERT_EQ(receiver.m_threads.size(), 1U);
    EXPECT_EQ(receiver.m_threads[0], std::this_thread::get_id());
    // `Ping` takes no argument, so the empty text sent with it is not passed on.
    EXPECT_EQ(receiver.m_pings, 1);
    EXPECT_TRUE(Errors().empty());
}

// Sends five messages that each leave one error line: no such object, an inactive object, a method
// nobody declares, a receiver that throws, and a long text to no object.
TEST_F(HostBridgeTest, SendMessageToAMissingObjectOrMethodIsAnErrorLineNotACrash)
{
    SceneObject& gateway = SceneObject::Create("SdkGateway");
    gateway.AddComponent<Thrower>();
    Receiver& receiver = gateway.AddComponent<Receiver>();
    SceneObject& hidden = SceneObject::Create("Hidden");
    hidden.AddComponent<Receiver>();
    // An inactive object is treated like one that does not exist, so its error says that no active
    // object has the name.
    hidden.SetActive(false);

    HostBridge::Instance().SendMessage("Nobody", "OnLogin", R"({"token":"secret-value"})");
    HostBridge::Instance().SendMessage("Hidden", "OnLogin", "x");
    HostBridge::Instance().SendMessage("SdkGateway", "OnLogout", "y");
    HostBridge::Instance().SendMessage("SdkGateway", "OnLogin", "z");
    // A long text that is not JSON, with a credential after the part a line shows.
    HostBridge::Instance().SendMessage("Nobody", "OnLogin", std::string(200000, 'x') + " token=secret-value");
    PlayerLoop::Instance().RunFrame();

    const std::vector<std::string> errors = Errors();
    // The indexes below follow the order of sending, so an additional message above shifts them.
    ASSERT_EQ(errors.size(), 5U);
    EXPECT_NE(errors[0].find("no active scene object is named \"Nobody\""), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("secret-value"), std::string::npos) << "credentials are masked: " << errors[0];
    EXPECT_NE(errors[1].find("\"Hidden\""), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("declares OnLogout"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("bad reply"), std::string::npos) << errors[3];
    // 200000 letters and the 19 characters of ` token=secret-value` make 200019. The end of the
    // text is shown as well, so the credential there has to be masked and not just cut away.
    EXPECT_NE(errors[4].find("x ... (200019 bytes) ... xx"), std::string::npos) << errors[4].substr(0, 200);
    EXPECT_EQ(errors[4].find("secret-value"), std::string::npos);
    EXPECT_LT(errors[4].size(), 5000U);
    EXPECT_EQ(receiver.m_texts, std::vector<std::string>{"z"}) << "a throwing receiver does not stop the others";
}

}  // namespace
