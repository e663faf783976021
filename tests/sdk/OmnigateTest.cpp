/*
 * Drives the Omnigate singleton against a recording host adapter and checks both directions of the
 * bridge: the module, function and JSON text going out, and the typed answers coming back. A call
 * passes from Omnigate through OmnigateCallAndroid to the adapter class named by the current
 * package, and the tests read it back from Adapter().Calls(). The singletons, the host
 * configuration and the current package are shared by the whole process, and a cached adapter
 * object follows a new package once Reset() has run. A refused call gives a default answer plus an
 * error line; off Android the same defaults come back without the adapter being called.
 */
#include "sdk/Omnigate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostClass.h"
#include "engine/host/HostObject.h"
#include "engine/storage/ApplicationPackage.h"
#include "sdk/ErrorCode.h"
#include "sdk/OmnigateCallAndroid.h"
#include "sdk/OmnigateCallIOS.h"
#include "sdk/OmnigatePlatform.h"
#include "sdk/OmnigateThirdPlatformType.h"
#include "support/OmnigateFixture.h"

namespace {

using Json = nlohmann::json;
using OmnigateTestSupport::RecordingCallBack;
using OmnigateV4::Omnigate;
using OmnigateV4::OmnigateCallAndroid;
using OmnigateV4::OmnigatePlatform;

// Adds nothing of its own and gives the suite its name; Adapter(), Lines(), Logged() and
// UsePlatform() are inherited.
class OmnigateTest : public OmnigateTestSupport::OmnigateFixture {};

// A package in memory whose app.json carries `buildSettings`; entries are stored uncompressed.
std::shared_ptr<Engine::ApplicationPackage> PackageWith(const std::string& buildSettings)
{
    const std::string name = "app.json";
    // The settings are pasted in unescaped, so the caller has to pass the text of a complete JSON
    // value, braces included.
    const std::string body =
        R"({"applicationId":"com.example.sdk","version":"1.0.0","buildSettings":)" + buildSettings + "}";
    // Lookup table for the CRC-32 that ZIP uses. Entry n is the byte n after eight shift steps,
    // which lets the loop over the body take a whole byte at a time: table[0] is 0 and table[1] is
    // 0x77073096.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    // Starting from all ones and inverting at the end both belong to the ZIP checksum; dropping
    // either one gives a value that does not match the body.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (unsigned char byte : body) {
        crc = table[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
    }
    crc ^= 0xFFFFFFFFU;
    std::vector<std::uint8_t> zip;
    // ZIP numbers are little-endian, so the low byte goes first: u32(0x04034b50) appends the bytes
    // 50 4b 03 04.
    auto u16 = [&zip](std::uint32_t v) {
        zip.push_back(v & 0xFF);
        zip.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&u16](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto text = [&zip](const std::string& s) { zip.insert(zip.end(), s.begin(), s.end()); };
    // A stored entry has equal compressed and uncompressed sizes, which is why this one number is
    // written twice in both headers.
    const auto size = static_cast<std::uint32_t>(body.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    // The local header takes 30 bytes and the name 8, so the body begins at offset 38.
    u32(0x04034b50);
    u16(20);
    u16(0);
    u16(0);
    u16(0);
    u16(0x21);
    u32(crc);
    u32(size);
    u32(size);
    u16(nameSize);
    u16(0);
    text(name);
    text(body);
    // Has to be read before the directory is appended, because the end record points back to this
    // offset: 38 plus the size of the body.
    const auto central = static_cast<std::uint32_t>(zip.size());
    u32(0x02014b50);
    u16(20);
    u16(20);
    u16(0);
    u16(0);
    u16(0);
    u16(0x21);
    u32(crc);
    u32(size);
    u32(size);
    u16(nameSize);
    u16(0);
    u16(0);
    u16(0);
    u16(0);
    u32(0);
    // Offset of the entry's local header, which is 0 because that header was written first. A
    // further entry would need its own offset here.
    u32(0);
    text(name);
    // Measured before the end record is added, so it covers the directory alone: 46 fixed bytes
    // and the 8-byte name make 54.
    const auto centralSize = static_cast<std::uint32_t>(zip.size()) - central;
    // A ZIP reader starts from this closing record. The two ones are the entry counts for this
    // disk and for the archive, and both would have to grow with a second entry.
    u32(0x06054b50);
    u16(0);
    u16(0);
    u16(1);
    u16(1);
    u32(centralSize);
    u32(central);
    u16(0);
    auto package = std::make_shared<Engine::ApplicationPackage>();
    // ASSERT_TRUE cannot be used in a function that returns a value, so a package that fails to
    // open is recorded as a failure and still returned.
    EXPECT_TRUE(package->OpenMemory(zip)) << package->ErrorText();
    return package;
}

TEST_F(OmnigateTest, TheFirstRegisteredHandlersStay)
{
    auto first = std::make_shared<RecordingCallBack>();
    auto second = std::make_shared<RecordingCallBack>();
    Omnigate& omnigate = Omnigate::getInstance();
    EXPECT_FALSE(omnigate.IsInitialized());

    omnigate.Init("SdkGateway", first);
    // The second Init keeps the first handler but still passes its own receiver name on to the
    // adapter.
    omnigate.Init("OtherGateway", second);
    EXPECT_EQ(omnigate.callbackImp(), first);
    EXPECT_TRUE(omnigate.IsInitialized());
    EXPECT_EQ(Adapter().ReceiverObject(), "OtherGateway") << "each Init names its receiver again";
    EXPECT_EQ(Adapter().ReceiverMethod(), "CallBack");
    EXPECT_EQ(OmnigateCallAndroid::getInstance().methodName(), "CallBack");

    // Registered in the opposite order to Init, so the result shows that the pay handler has a
    // slot of its own and that its first registration wins too.
    omnigate.InitPayCallBack(second);
    omnigate.InitPayCallBack(first);
    EXPECT_EQ(omnigate.payCallBackImp(), second);
}

TEST_F(OmnigateTest, AFailingInitIsReportedToTheHandlerAndLeavesTheBridgeUninitialised)
{
    // The adapter object made earlier belongs to a class the host no longer has.
    Engine::HostSettings moved;
    moved.sdkAdapterClass = "my.MovedAdapter";
    Engine::HostSide::Instance().Configure(moved);
    auto handler = std::make_shared<RecordingCallBack>();

    // The handler has to be stored before the adapter is called, or this failure would have nobody
    // to be reported to.
    Omnigate::getInstance().Init("SdkGateway", handler);
    EXPECT_FALSE(Omnigate::getInstance().IsInitialized());
    ASSERT_EQ(handler->m_failures.size(), 1U);
    EXPECT_EQ(handler->m_failures[0].code, -2);
    EXPECT_EQ(handler->m_failures[0].code, OmnigateV4::ErrorCode::INIT_FAILED);
    // The message names the old class, since the call was made on the object created before the
    // host was reconfigured.
    EXPECT_NE(handler->m_failures[0].msg.find("pelago.host.SdkAdapter"), std::string::npos)
        << handler->m_failures[0].msg;
}

TEST_F(OmnigateTest, ParametersTravelAsOneJsonTextAndAbsentOnesAsTheEmptyText)
{
    Omnigate& omnigate = Omnigate::getInstance();
    // No parameters and an empty parameter set differ on the wire: the first is sent as "", the
    // second as "{}".
    omnigate.Invoke(OmnigatePlatform::MODULE_NAME, OmnigatePlatform::FUNC_LOGIN);
    omnigate.Invoke(OmnigatePlatform::MODULE_NAME, OmnigatePlatform::FUNC_LOGOUT, Omnigate::FuncParams{});
    omnigate.Invoke(OmnigatePlatform::MODULE_NAME, OmnigatePlatform::FUNC_PAY,
                    Omnigate::FuncParams{{std::string(OmnigatePlatform::KEY_PRODUCT_ID), "gem_60"},
                                         {std::string(OmnigatePlatform::KEY_PRICE), 6},
                                         {"rate", 0.1F},
                                         {"beta", true},
                                         {"nothing", nullptr},
                                         {"name", "中文"}});
    const std::vector<Engine::HostCall> calls = Adapter().Calls();
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[0].method, "invoke");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"platform", "login", ""}));
    EXPECT_EQ(calls[1].args.at(2), "{}");
    // Compared as parsed JSON, so key order does not matter. The rate still has to be exact: 0.1F
    // widened to double is 0.10000000149..., which would not equal the 0.1 expected here.
    EXPECT_EQ(Json::parse(calls[2].args.at(2)),
              Json::parse(R"({"productId":"gem_60","price":6,"rate":0.1,"beta":true,"nothing":null,"name":"中文"})"));
    EXPECT_EQ(calls[2].args.at(2).find("0.100000"), std::string::npos) << "floats are sent by their shortest text";
}

TEST_F(OmnigateTest, InvokeLogsItsParametersWithCredentialsMasked)
{
    Omnigate::getInstance().Invoke("platform", "login");
    Omnigate::getInstance().Invoke("platform", "pay",
                                   Omnigate::FuncParams{{"sign", "s3cr3t"}, {"accessToken", "t0k3n"}, {"price", 6}});
    const std::vector<std::string> lines = Lines(Engine::LogType::Warning, "call sdk Invoke :");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "call sdk Invoke :");
    EXPECT_EQ(lines[1].rfind("call sdk Invoke :", 0), 0U);
    // The prefix "call sdk Invoke :" is 17 characters long, so the rest of the line is the masked
    // JSON.
    EXPECT_EQ(Json::parse(lines[1].substr(17)), Json::parse(R"({"sign":"***","accessToken":"***","price":6})"));
    EXPECT_FALSE(Logged("s3cr3t"));
    EXPECT_FALSE(Logged("t0k3n"));
    EXPECT_EQ(Json::parse(Adapter().Calls().at(1).args.at(2)).at("sign"), "s3cr3t") << "the SDK gets the real value";
}

TEST_F(OmnigateTest, TypedCallsAnswerSynchronouslyWithoutALogLine)
{
    // Answers are keyed by "module.function" and written as JSON text, which is why the language
    // below carries its own quotes.
    Adapter().SetAnswer("platform.hasForum", "true");
    Adapter().SetAnswer("tools.getVersionCode", "42");
    Adapter().SetAnswer("stats.rate", "0.5");
    Adapter().SetAnswer("tools.getLanguage", R"("zh-CN")");
    Omnigate& omnigate = Omnigate::getInstance();
    EXPECT_TRUE(omnigate.InvokeBool("platform", "hasForum"));
    EXPECT_EQ(omnigate.InvokeInt("tools", "getVersionCode", Omnigate::FuncParams{{"key", "x"}}), 42);
    EXPECT_FLOAT_EQ(omnigate.InvokeFloat("stats", "rate"), 0.5F);
    EXPECT_EQ(omnigate.InvokeString("tools", "getLanguage"), "zh-CN");
    EXPECT_TRUE(Lines(Engine::LogType::Warning, "call sdk").empty());
    const std::vector<Engine::HostCall> calls = Adapter().Calls();
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(calls[0].method, "invokeBool");
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"tools", "getVersionCode", R"({"key":"x"})"}));

    omnigate.OpenLog(true);
    omnigate.ForbidMoudle("push");
    EXPECT_TRUE(Adapter().LogOpen());
    EXPECT_EQ(Adapter().ForbiddenModules(), std::set<std::string>{"push"});
}

TEST_F(OmnigateTest, ACallTheHostRefusesIsAnErrorLineAndTheSafeAnswer)
{
    // The host answers each typed call with a value of the wrong kind, and refuses the others.
    auto odd = std::make_shared<Engine::HostClass>("pelago.host.SdkAdapter");
    for (const char* method : {"invokeInt", "invokeBool", "invokeFloat", "invokeString"}) {
        odd->DefineStatic(method, [](const Engine::HostArgs&) { return Engine::HostValue(std::string("odd")); });
    }
    // Defined again with a number, because the string set by the loop would be a valid answer for
    // invokeString.
    odd->DefineStatic("invokeString", [](const Engine::HostArgs&) { return Engine::HostValue(3); });
    // Registered under the adapter's usual class name, so calls now reach this class, which has no
    // invoke method nor any for logging and module bans.
    Engine::HostBridge::Instance().RegisterClass(odd);
    Omnigate& omnigate = Omnigate::getInstance();
    EXPECT_EQ(omnigate.InvokeInt("tools", "getVersionCode"), 0);
    EXPECT_FALSE(omnigate.InvokeBool("platform", "hasForum"));
    EXPECT_EQ(omnigate.InvokeFloat("stats", "rate"), 0.0F);
    EXPECT_EQ(omnigate.InvokeString("tools", "getLanguage"), "");
    omnigate.Invoke("platform", "login");
    omnigate.OpenLog(true);
    omnigate.ForbidMoudle("push");
    // Four typed calls plus Invoke, OpenLog and ForbidMoudle make the seven lines.
    EXPECT_EQ(Lines(Engine::LogType::Error, "failed, answered as without the SDK").size(), 7U);
    EXPECT_EQ(Lines(Engine::LogType::Error, "invokeInt tools.getVersionCode").size(), 1U);
    // Puts the default host settings back, since the host side is shared by the tests that follow.
    Engine::HostSide::Instance().Configure(Engine::HostSettings());
}

TEST_F(OmnigateTest, OffAndroidEveryCallIsSilentAndTypedCallsAnswerTheDefaults)
{
    for (Engine::PlayerPlatform platform :
         {Engine::PlayerPlatform::IosPlayer, Engine::PlayerPlatform::Editor, Engine::PlayerPlatform::WindowsPlayer,
          Engine::PlayerPlatform::LinuxPlayer}) {
        SCOPED_TRACE(Engine::Application::PlatformText());
        UsePlatform(platform);
        // These answers differ from the defaults, so a call that did reach the adapter would show
        // up in the checks below.
        Adapter().SetAnswer("platform.hasForum", "true");
        Adapter().SetAnswer("tools.getLanguage", R"("zh-CN")");
        EXPECT_EQ(OmnigateCallAndroid::getInstance().curActivity(), nullptr);
        Omnigate& omnigate = Omnigate::getInstance();
        // Without this, the second round would keep the first round's handler and its initialised
        // state, and the checks would prove nothing about this platform.
        omnigate.Reset();
        auto handler = std::make_shared<RecordingCallBack>();
        omnigate.Init("SdkGateway", handler);
        EXPECT_TRUE(omnigate.IsInitialized()) << "nothing failed";
        omnigate.Invoke("platform", "login");
        EXPECT_EQ(omnigate.InvokeInt("tools", "getVersionCode"), 0);
        EXPECT_FALSE(omnigate.InvokeBool("platform", "hasForum"));
        EXPECT_EQ(omnigate.InvokeFloat("stats", "rate"), 0.0F);
        EXPECT_EQ(omnigate.InvokeString("tools", "getLanguage"), "");
        omnigate.OpenLog(true);
        omnigate.ForbidMoudle("push");
        // Gives a queued reply the chance to arrive before the handler is checked for silence.
        Engine::PlayerLoop::Instance().RunFrames(3);
        EXPECT_TRUE(Adapter().Calls().empty());
        EXPECT_TRUE(handler->m_results.empty());
        EXPECT_TRUE(handler->m_failures.empty());
    }
    // The iOS holder exists and has nothing to do.
    EXPECT_EQ(&OmnigateV4::OmnigateCallIOS::getInstance(), &OmnigateV4::OmnigateCallIOS::getInstance());
}

TEST_F(OmnigateTest, TheAdapterClassComesFromThePackagesBuildSettings)
{
    EXPECT_EQ(OmnigateCallAndroid::AdapterClassName(), "pelago.host.SdkAdapter");
    Engine::HostSettings settings;
    settings.sdkAdapterClass = "com.example.sdk.Bridge";
    // The host and the package have to name the same class; the first makes it exist and the
    // second makes the bridge look for it.
    Engine::HostSide::Instance().Configure(settings);
    Engine::ApplicationPackage::SetCurrent(PackageWith(R"({"sdkAdapterClass":"com.example.sdk.Bridge"})"));
    // Drops the adapter object already held, so that the next curActivity() creates one from the
    // new class name.
    OmnigateCallAndroid::getInstance().Reset();
    ASSERT_NE(OmnigateCallAndroid::getInstance().curActivity(), nullptr);
    EXPECT_EQ(OmnigateCallAndroid::getInstance().curActivity()->ClassName(), "com.example.sdk.Bridge");
    Omnigate::getInstance().Invoke("platform", "login");
    ASSERT_EQ(Adapter().Calls().size(), 1U);
    EXPECT_EQ(Adapter().Calls()[0].className, "com.example.sdk.Bridge");

    // A package without the setting uses the default; one naming a class the host lacks has no SDK.
    Engine::ApplicationPackage::SetCurrent(PackageWith(R"({"serverCdn":"https://cdn.example.test"})"));
    // The name is read from the current package at each call, so no Reset() is needed here, unlike
    // for the object checked below.
    EXPECT_EQ(OmnigateCallAndroid::AdapterClassName(), "pelago.host.SdkAdapter");
    Engine::ApplicationPackage::SetCurrent(PackageWith(R"({"sdkAdapterClass":"com.example.Missing"})"));
    OmnigateCallAndroid::getInstance().Reset();
    EXPECT_EQ(OmnigateCallAndroid::getInstance().curActivity(), nullptr);
    EXPECT_EQ(Lines(Engine::LogType::Warning, "com.example.Missing is not available").size(), 1U);
    EXPECT_FALSE(Omnigate::getInstance().InvokeBool("platform", "hasForum"));
    // The current package is process-wide; clearing it keeps the missing class out of later tests.
    Engine::ApplicationPackage::SetCurrent(nullptr);
}

TEST_F(OmnigateTest, AccountPlatformsKeepTheirNumbersAndNames)
{
    using OmnigateV4::OmnigateThirdPlatformType;
    // The numeric values are pinned because callers can cast them, so reordering the enumerators
    // would change what a number means.
    EXPECT_EQ(static_cast<int>(OmnigateThirdPlatformType::Guest), 1);
    EXPECT_EQ(static_cast<int>(OmnigateThirdPlatformType::GameCenter), 7);
    EXPECT_EQ(static_cast<int>(OmnigateThirdPlatformType::auto_), 8);
    // The enumerator needs its underscore because auto is a C++ keyword; EnumName gives the name
    // without it.
    EXPECT_EQ(CSLib::Utility::EnumName(OmnigateThirdPlatformType::auto_), "auto");
    EXPECT_EQ(CSLib::Utility::EnumName(OmnigateThirdPlatformType::OwnAccount), "OwnAccount");
    EXPECT_EQ(OmnigatePlatform::FUNC_CHECK_TAPTAP_UPDATE, OmnigatePlatform::FUNC_CHECK_TAPTAP_UPDATE_NEW);
}

}  // namespace
