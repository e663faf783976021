/*
 * Common ground for the bridge tests: a callback handler that stores what it receives, and a
 * fixture that puts the process-wide player, host side and bridge singletons into a known state
 * before and after each test. Console lines are collected from the end of SetUp to the start of
 * TearDown, and the search helpers work on that collection.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/host/HostSide.h"
#include "engine/storage/ApplicationPackage.h"
#include "sdk/AndroidCallOmnigate.h"
#include "sdk/ICallBackManager.h"
#include "sdk/Omnigate.h"
#include "sdk/OmnigateCallAndroid.h"

namespace OmnigateTestSupport {

// A handler that remembers what reached it, and can be told to fail.
class RecordingCallBack : public OmnigateV4::ICallBackManager {
public:
    struct Result {
        std::string moduleName;
        std::string funcName;
        std::string result;
    };
    struct Failure {
        std::int32_t code;
        std::string msg;
    };

    void OnCallBack(const std::string& moduleName, const std::string& funcName, const std::string& result) override
    {
        // Stored before the throw, so a test can still see the call that was told to fail.
        m_results.push_back({moduleName, funcName, result});
        if (m_throwOnCallBack) {
            throw std::runtime_error("handler gave up");
        }
    }
    void OnException(std::int32_t code, const std::string& msg) override { m_failures.push_back({code, msg}); }

    std::vector<Result> m_results;
    std::vector<Failure> m_failures;
    // Affects OnCallBack alone; OnException records and returns in either case.
    bool m_throwOnCallBack = false;
};

// A fresh player on the virtual clock presenting itself as the Android player, the default host
// side, and the bridge's singletons back at their start state. Console lines are captured.
class OmnigateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::ApplicationPackage::SetCurrent(nullptr);
        Engine::HostSide::Instance().Configure(Engine::HostSettings());
        UsePlatform(Engine::PlayerPlatform::AndroidPlayer);
        OmnigateV4::Omnigate::getInstance().Reset();
        OmnigateV4::AndroidCallOmnigate::getInstance().Reset();
        // Subscribed last, and unsubscribed first in TearDown, so lines logged by the resets stay
        // out of m_lines.
        Engine::ConsoleLog::MessageLogged() += m_capture;
    }
    void TearDown() override
    {
        Engine::ConsoleLog::MessageLogged() -= m_capture;
        OmnigateV4::Omnigate::getInstance().Reset();
        OmnigateV4::AndroidCallOmnigate::getInstance().Reset();
        Engine::HostSide::Instance().Configure(Engine::HostSettings());
        Engine::PlayerLoop::Instance().Reset();
        OmnigateV4::OmnigateCallAndroid::getInstance().Reset();
    }

    // Tests that switch platform should do it through here: the reset after the change keeps the
    // singleton from carrying state over from the previous platform.
    static void UsePlatform(Engine::PlayerPlatform platform)
    {
        Engine::Application::SetPlatform(platform);
        OmnigateV4::OmnigateCallAndroid::getInstance().Reset();
    }

    static Engine::HostSdkAdapter& Adapter() { return Engine::HostSide::Instance().SdkAdapter(); }

    // Lines of one type that contain `part`.
    std::vector<std::string> Lines(Engine::LogType type, const std::string& part = "") const
    {
        // An empty part is found in any text, so leaving it out returns all lines of the type, in
        // the order logged.
        std::vector<std::string> found;
        for (const auto& [text, lineType] : m_lines) {
            if (lineType == type && text.find(part) != std::string::npos) {
                found.push_back(text);
            }
        }
        return found;
    }
    // Looks at lines of any type. Like Lines, it does not deliver pending console lines, so it
    // sees what has reached m_capture so far.
    bool Logged(const std::string& part) const
    {
        for (const auto& line : m_lines) {
            if (line.first.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Must stay above m_capture, whose initializer takes its address.
    std::vector<std::pair<std::string, Engine::LogType>> m_lines;
    Engine::ConsoleLog::Handler m_capture{&m_lines, [this](const std::string& text, const std::string&,
                                                           Engine::LogType type) { m_lines.emplace_back(text, type); }};
};

}  // namespace OmnigateTestSupport
